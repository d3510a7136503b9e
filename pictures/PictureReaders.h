#pragma once

#include "pictures/FormatLoaders.h"
#include "pictures/PdfPages.h"
#include "pictures/PictureMasks.h"
#include "platform/FileItem.h"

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
// fallback, all within the file's budget: the readers share its deadline, and the reason of a
// refusal stays in it. A reader that fails or throws counts as giving nothing. nullptr means a
// read error.
std::shared_ptr<PicList> LoadPicList(const platform::FileItem& f, platform::PictureBudget& budget);

// In a decoding process waiting for its file: reads a small photograph as JPEG, PNG and PDF once,
// so that the libraries have met their first use (code, tables, fonts) before the file comes.
// False when any of them could not be read.
bool WarmUpReaders();

// LoadPicList for a document read by the page (a PDF, a TIFF of several pages): a list that
// knows the page count and holds the page asked for (from 0), that page having the budget a
// whole file has; nullptr when that page cannot be read (no whole read follows then). A file of
// any other kind, or a document of one page or none, is read whole by LoadPicList.
std::shared_ptr<PicList> LoadPicListPage(const platform::FileItem& f, platform::PictureBudget& budget, int page);

// The readers LoadPicList runs, one per tag. A test may pass its own set to see how the entry
// point treats a reader that fails or throws.
struct PictureReaderSet {
    using Reader = std::function<std::shared_ptr<PicList>(const platform::FileItem&)>;
    Reader pdf, jpeg, tiff, png, bmp, gif, quickTime, iconFamily;
    // The format loaders within one file's budget (which must outlive the set).
    static PictureReaderSet within(platform::PictureBudget& budget);
};
std::shared_ptr<PicList> LoadPicList(const platform::FileItem& f, const PictureReaderSet& readers);
