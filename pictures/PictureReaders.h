#pragma once

#include "platform/FileItem.h"

#include <QImage>
#include <functional>
#include <memory>

class PicList;

namespace platform {
class PictureBudget;
}

// The picture readers. Each takes the chosen file and returns the list of its pictures, or
// nullptr when it cannot read the file; a list may be empty (a PDF without pages).
// Pictures with a mask come back as ARGB32_Premultiplied, opaque ones as RGB32, and none is
// larger than PictureLimits allow. Files are read whole into memory; all a file yields is
// within one platform::PictureBudget.

// Types the file, runs the reader of its tag and, when that gives nothing, the icon-family
// fallback. A reader that fails or throws counts as giving nothing. nullptr means a read error.
// Each reader without a budget of its own takes a new one (platform::PictureBudget's defaults).
std::shared_ptr<PicList> LoadPicList(const platform::FileItem& f);
// Within the file's budget: the readers share its deadline, and the reason of a refusal stays in it.
std::shared_ptr<PicList> LoadPicList(const platform::FileItem& f, platform::PictureBudget& budget);

// The readers LoadPicList runs, one per tag; the defaults are the functions below. A test may
// pass its own set to see how the entry point treats a reader that fails or throws.
struct PictureReaderSet {
    using Reader = std::function<std::shared_ptr<PicList>(const platform::FileItem&)>;
    Reader pdf, jpeg, tiff, png, bmp, gif, quickTime, iconFamily;
    static PictureReaderSet defaults();
    // The same readers within one file's budget (which must outlive the set).
    static PictureReaderSet within(platform::PictureBudget& budget);
};
std::shared_ptr<PicList> LoadPicList(const platform::FileItem& f, const PictureReaderSet& readers);

// Every page at its crop-box size in points, on white paper, with the page's rotation, all
// within the budget; a document not drawn by the budget's deadline gives nothing.
std::shared_ptr<PicList> LoadPDFPages(const platform::FileItem& f);
std::shared_ptr<PicList> LoadPDFPages(const platform::FileItem& f, platform::PictureBudget& budget);
// The same within totalBytes for all pages together: when they need more, pages are rendered
// smaller, and pages beyond totalBytes / PictureLimits::MinShareBytes are left out.
std::shared_ptr<PicList> LoadPDFPagesWithin(const platform::FileItem& f, qint64 totalBytes);
std::shared_ptr<PicList> LoadJPEGPicture(const platform::FileItem& f);
std::shared_ptr<PicList> LoadJPEGPicture(const platform::FileItem& f, platform::PictureBudget& budget);
// Every page in file order, each with its alpha channel as its mask, all within the budget;
// reading stops at the first page that cannot be read or does not fit.
std::shared_ptr<PicList> LoadTIFFPicture(const platform::FileItem& f);
std::shared_ptr<PicList> LoadTIFFPicture(const platform::FileItem& f, platform::PictureBudget& budget);
std::shared_ptr<PicList> LoadPNGPicture(const platform::FileItem& f);
std::shared_ptr<PicList> LoadPNGPicture(const platform::FileItem& f, platform::PictureBudget& budget);
std::shared_ptr<PicList> LoadBMPPicture(const platform::FileItem& f);
std::shared_ptr<PicList> LoadBMPPicture(const platform::FileItem& f, platform::PictureBudget& budget);
// The first image, always with a mask (all opaque without a transparent colour).
std::shared_ptr<PicList> LoadGIFPicture(const platform::FileItem& f);
std::shared_ptr<PicList> LoadGIFPicture(const platform::FileItem& f, platform::PictureBudget& budget);
// Every picture of a PSD, PICT, JPEG 2000 or icon file, through our own readers, each as it
// shows over white and without a mask.
std::shared_ptr<PicList> LoadQuickTimePictures(const platform::FileItem& f);
std::shared_ptr<PicList> LoadQuickTimePictures(const platform::FileItem& f, platform::PictureBudget& budget);
// The icon family of an icon container (ICNS, ICO, CUR): at most four members, largest first,
// each with its mask (readers::IconFamily). nullptr when no member is complete.
std::shared_ptr<PicList> LoadIconFamily(const platform::FileItem& f);
std::shared_ptr<PicList> LoadIconFamily(const platform::FileItem& f, platform::PictureBudget& budget);

// The first picture when it is not null, else the second.
QImage FirstNonNil(const QImage& first, const QImage& second);
