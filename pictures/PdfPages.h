#pragma once

#include "platform/FileItem.h"

#include <QByteArray>
#include <QImage>

#include <functional>
#include <memory>

class PicList;

namespace platform {
class PictureBudget;
}

// Every page at its crop-box size in points, on white paper, with the page's rotation, all
// within the budget; a document not drawn by the budget's deadline gives nothing.
std::shared_ptr<PicList> LoadPDFPages(const platform::FileItem& f, platform::PictureBudget& budget);
// One page of the document (from 0), with the budget of a whole document: a list that knows the
// page count and holds that page (a document of one page or none gives a whole list). nullptr
// when the file is no readable PDF (opened false) or the page cannot be drawn (opened true).
std::shared_ptr<PicList> LoadPDFPage(const platform::FileItem& f, platform::PictureBudget& budget, int index,
                                     bool* opened);
// In a decoding process waiting for its request: opens the PDF and draws its first page once,
// so that the document, the library, the fonts and the memory a page takes are ready when a
// page of it is asked for (LoadPDFPage renders its pages from there on). Does nothing for a file
// that is no readable PDF. The drawing ends early once stop says so (the request has come). The
// first page drawn goes to `first` when given (null when it was not drawn).
void OpenPdfAhead(const platform::FileItem& f, const std::function<bool()>& stop, QImage* first = nullptr);
// Closes the document opened ahead: pages of it are read from the file again.
void ClosePdfAhead();
// In a decoding process waiting for a file: draws a small document holding the photograph
// (JPEG bytes) once, so that the library and what it draws with are ready. False when the page
// could not be drawn.
bool WarmUpPdf(const QByteArray& jpeg);
// The same within totalBytes for all pages together: when they need more, pages are rendered
// smaller, and pages beyond totalBytes / PictureLimits::MinShareBytes are left out.
std::shared_ptr<PicList> LoadPDFPagesWithin(const platform::FileItem& f, qint64 totalBytes);
