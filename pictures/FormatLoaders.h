#pragma once

#include "platform/FileItem.h"

#include <memory>

class PicList;

namespace platform {
class PictureBudget;
}

// One loader per picture format, each within the file's budget; nullptr when it cannot read
// the file (the budget says why).
std::shared_ptr<PicList> LoadJPEGPicture(const platform::FileItem& f, platform::PictureBudget& budget);
// Every page in file order, each with its alpha channel as its mask, all within the budget;
// reading stops at the first page that cannot be read or does not fit.
std::shared_ptr<PicList> LoadTIFFPicture(const platform::FileItem& f, platform::PictureBudget& budget);
// One page (from 0) of a TIFF of several, with the budget of a whole file: a list that knows the
// page count and holds that page. nullptr when the file holds fewer than two pages that libtiff
// finds (opened false: read it whole), or when the page cannot be read (opened true).
std::shared_ptr<PicList> LoadTIFFPage(const platform::FileItem& f, platform::PictureBudget& budget, int index,
                                      bool* opened);
std::shared_ptr<PicList> LoadPNGPicture(const platform::FileItem& f, platform::PictureBudget& budget);
std::shared_ptr<PicList> LoadBMPPicture(const platform::FileItem& f, platform::PictureBudget& budget);
// The first image, always with a mask (all opaque without a transparent colour).
std::shared_ptr<PicList> LoadGIFPicture(const platform::FileItem& f, platform::PictureBudget& budget);
// Every picture of a PSD, PICT, JPEG 2000 or icon file, through our own readers, each as it
// shows over white and without a mask.
std::shared_ptr<PicList> LoadQuickTimePictures(const platform::FileItem& f, platform::PictureBudget& budget);
// The icon family of an icon container (ICNS, ICO, CUR): at most four members, largest first,
// each with its mask (readers::IconFamily). nullptr when no member is complete.
std::shared_ptr<PicList> LoadIconFamily(const platform::FileItem& f, platform::PictureBudget& budget);
