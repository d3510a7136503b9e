#include "pictures/PdfPages.h"

#include "pictures/LibraryReason.h"
#include "pictures/PicList.h"
#include "pictures/PictureMasks.h"
#include "pictures/PicturesLog.h"
#include "platform/Conversions.h"
#include "platform/HandedFile.h"
#include "platform/PictureBudget.h"
#include "platform/PictureLimits.h"
#include "platform/ResultPixels.h"

#include <QDeadlineTimer>

#include <poppler-qt6.h>

#include <algorithm>
#include <functional>

namespace {

// The library's first complaint while it opens a document on this thread: the reason when it
// cannot.
thread_local QString popplerComplaint;

void quietPoppler(const QString& message, const QVariant&)
{
    qCDebug(lcPictures) << "pdf:" << message;
    if (popplerComplaint.isEmpty())
        popplerComplaint = message;
}

// Ends a drawing early when it says so (a page drawn ahead of a request that has come).
thread_local std::function<bool()> stopDrawing;

bool pastDeadline(const QVariant& deadline)
{
    if (stopDrawing && stopDrawing())
        return true;
    QDeadlineTimer timer;
    timer.setDeadline(deadline.toLongLong());
    return timer.hasExpired();
}

// The page drawn at the resolution and cut to 0, 0, w, h, opaque, padded with paper to w x h; a
// null picture when rendering fails or outlasts the deadline.
QImage renderOpaque(const Poppler::Page& page, double resolution, int w, int h, const QDeadlineTimer& deadline)
{
    const QImage rendered = page.renderToImage(resolution, resolution, 0, 0, w, h, Poppler::Page::Rotate0, nullptr,
                                               nullptr, pastDeadline, QVariant(deadline.deadline()));
    // An aborted rendering still returns what it drew so far.
    if (rendered.isNull() || deadline.hasExpired())
        return {};
    if (rendered.width() == w && rendered.height() == h) {
        // In the decoding process the page is copied into room readied for it, which costs less
        // than handing the library's own memory over.
        QImage ready = platform::ResultPixels::allocateWarm(w, h, QImage::Format_RGB32);
        if (ready.isNull() || (rendered.format() != QImage::Format_RGB32 && rendered.format() != QImage::Format_ARGB32))
            return PictureMasks::opaqueCopy(rendered);
        for (int y = 0; y < h; ++y) {
            const auto* from = reinterpret_cast<const QRgb*>(rendered.constScanLine(y));
            auto* to = reinterpret_cast<QRgb*>(ready.scanLine(y));
            for (int x = 0; x < w; ++x)
                to[x] = from[x] | 0xFF000000u;
        }
        return ready;
    }
    // A box a fraction of a point larger than its rendering: pad with paper.
    return PictureMasks::onWhite(rendered, QSize(w, h));
}

// A page at its crop-box size in points (1 pixel a point), scaled down only when that size is
// beyond the limits or beyond maxBytes. The crop box is rendered whole whatever its origin.
QImage renderPage(const Poppler::Page& page, qint64 maxBytes, const QDeadlineTimer& deadline)
{
    // The crop box as the page is shown: a page turned by a quarter comes out turned at full
    // size, as a viewer shows it, rather than fitted sideways and shrunk into the unturned box.
    const QSizeF box = page.pageSizeF();
    const int w = platform::toInt(box.width());
    const int h = platform::toInt(box.height());
    if (w <= 0 || h <= 0)
        return {};
    double scale = 1.0;
    int targetW = w;
    int targetH = h;
    if (!PictureLimits::fits(w, h, maxBytes)) {
        scale = PictureLimits::fitScale(w, h, maxBytes);
        targetW = std::max(1, platform::toInt(w * scale));
        targetH = std::max(1, platform::toInt(h * scale));
    }
    // The library checks the deadline only between drawing operations: one giant image runs on
    // regardless, which is why the program reads pictures in a decoding process it can kill.
    return renderOpaque(page, 72.0 * scale, targetW, targetH, deadline);
}

} // namespace

std::shared_ptr<PicList> LoadPDFPagesWithin(const platform::FileItem& f, qint64 totalBytes)
{
    // The pages share totalBytes; the document's own bytes come on top.
    platform::PictureBudget budget(totalBytes + std::max<qint64>(0, platform::HandedFile(f.path()).size()));
    return LoadPDFPages(f, budget);
}

namespace {

// The document of those bytes, ready to render; nullptr (with the budget's reason) when it
// cannot be read.
std::unique_ptr<Poppler::Document> openDocument(const QByteArray& bytes, platform::PictureBudget& budget)
{
    static const bool quiet = [] {
        Poppler::setDebugErrorFunction(quietPoppler, QVariant());
        return true;
    }();
    Q_UNUSED(quiet);
    popplerComplaint.clear();
    std::unique_ptr<Poppler::Document> doc = Poppler::Document::loadFromData(bytes);
    if (!doc) {
        budget.refuse(popplerComplaint.isEmpty() ? QStringLiteral("not a pdf file") : libraryReason(popplerComplaint));
        return nullptr;
    }
    if (doc->isLocked()) {
        budget.refuse(QStringLiteral("encrypted"));
        return nullptr;
    }
    doc->setPaperColor(Qt::white);
    doc->setRenderHint(Poppler::Document::Antialiasing, true);
    doc->setRenderHint(Poppler::Document::TextAntialiasing, true);
    return doc;
}

// The document of the file within the budget.
std::unique_ptr<Poppler::Document> openDocument(const platform::FileItem& f, platform::PictureBudget& budget)
{
    if (f.isFolder()) {
        budget.refuse(QStringLiteral("a folder"));
        return nullptr;
    }
    const QByteArray bytes = budget.readFile(f.path());
    if (bytes.isEmpty())
        return nullptr;
    return openDocument(bytes, budget);
}

} // namespace

std::shared_ptr<PicList> LoadPDFPages(const platform::FileItem& f, platform::PictureBudget& budget)
{
    const std::unique_ptr<Poppler::Document> doc = openDocument(f, budget);
    if (!doc)
        return nullptr;
    auto list = std::make_shared<PicList>(QStringLiteral("PDF"));
    // Every page is made now, so they share one budget: a page gets at most an even share of
    // what the pages before it left.
    const int pages = int(std::min<qint64>({qint64(doc->numPages()), qint64(budget.picturesLeft()),
                                            budget.bytesLeft() / PictureLimits::MinShareBytes}));
    for (int i = 0; i < pages; ++i) {
        if (budget.expired())
            return nullptr;
        const std::unique_ptr<Poppler::Page> page = doc->page(i);
        if (!page)
            continue;
        const qint64 share = std::min(PictureLimits::MaxBytes, budget.bytesLeft() / (pages - i));
        const QImage picture = renderPage(*page, share, budget.deadline());
        if (budget.expired())
            return nullptr;
        if (!picture.isNull() && budget.take(picture.width(), picture.height()))
            list->Add(picture);
    }
    return list;
}

namespace {

// The document a decoding process opened while it waited for its request.
struct Ahead {
    QString path;
    qint64 bytes = 0;
    std::unique_ptr<Poppler::Document> doc;
};
Ahead ahead;

} // namespace

void OpenPdfAhead(const platform::FileItem& f, const std::function<bool()>& stop, QImage* first)
{
    platform::PictureBudget budget;
    std::unique_ptr<Poppler::Document> doc = openDocument(f, budget);
    if (!doc)
        return;
    // The first page drawn sets up the renderer and the fonts the document shares, and leaves
    // the memory a page takes ready for the next.
    if (const std::unique_ptr<Poppler::Page> page = doc->numPages() > 0 ? doc->page(0) : nullptr) {
        stopDrawing = stop;
        QImage drawn = renderPage(*page, PictureLimits::MaxBytes, budget.deadline());
        stopDrawing = nullptr;
        if (first)
            *first = std::move(drawn);
    }
    if (budget.expired())
        return;
    ahead = {f.path(), std::max<qint64>(0, platform::HandedFile(f.path()).size()), std::move(doc)};
}

void ClosePdfAhead()
{
    ahead = Ahead();
}

bool WarmUpPdf(const QByteArray& jpeg)
{
    // One page of 48 x 16 points: the photograph at its left, a word in a standard font on paper
    // at its right, so that the fonts are found and loaded now.
    const QByteArray content = "q 16 0 0 16 0 0 cm /Im0 Do Q BT /F1 12 Tf 20 3 Td (Hm) Tj ET\n";
    const QList<QByteArray> objects {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 48 16] /Resources << /XObject << /Im0 4 0 R >> "
        "/Font << /F1 6 0 R >> >> /Contents 5 0 R >>",
        "<< /Type /XObject /Subtype /Image /Width 16 /Height 16 /ColorSpace /DeviceRGB /BitsPerComponent 8 "
        "/Filter /DCTDecode /Length " + QByteArray::number(jpeg.size()) + " >>\nstream\n" + jpeg + "\nendstream",
        "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content + "endstream",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
    };
    QByteArray pdf = "%PDF-1.4\n";
    QList<qsizetype> offsets;
    for (qsizetype i = 0; i < objects.size(); ++i) {
        offsets.append(pdf.size());
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects.at(i) + "\nendobj\n";
    }
    const qsizetype xref = pdf.size();
    pdf += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (const qsizetype offset : offsets)
        pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n"
           + QByteArray::number(xref) + "\n%%EOF\n";
    platform::PictureBudget budget;
    const std::unique_ptr<Poppler::Document> doc = openDocument(pdf, budget);
    const std::unique_ptr<Poppler::Page> page = doc && doc->numPages() > 0 ? doc->page(0) : nullptr;
    if (!page)
        return false;
    const QImage drawn = renderPage(*page, PictureLimits::MaxBytes, budget.deadline());
    if (drawn.size() != QSize(48, 16) || !popplerComplaint.isEmpty()) {
        qCWarning(lcPictures).noquote() << "the warm-up page:" << popplerComplaint;
        return false;
    }
    // The word is drawn: ink on the paper beside the photograph.
    int ink = 0;
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 18; x < drawn.width(); ++x)
            ink += qGray(drawn.pixel(x, y)) < 128 ? 1 : 0;
    return ink > 10;
}

std::shared_ptr<PicList> LoadPDFPage(const platform::FileItem& f, platform::PictureBudget& budget, int index,
                                     bool* opened)
{
    *opened = false;
    std::unique_ptr<Poppler::Document> ownDoc;
    Poppler::Document* doc = nullptr;
    // Opened ahead, the document's bytes count as if read now; it stays open for the next page
    // a serving process is asked for.
    if (ahead.doc && ahead.path == f.path()) {
        if (!budget.takeBytes(ahead.bytes))
            return nullptr;
        doc = ahead.doc.get();
    } else {
        ownDoc = openDocument(f, budget);
        doc = ownDoc.get();
    }
    if (!doc)
        return nullptr;
    *opened = true;
    auto list = std::make_shared<PicList>(QStringLiteral("PDF"));
    const int pages = std::clamp(doc->numPages(), 0, PictureLimits::MaxPictures);
    if (pages == 0)
        return list;
    if (index < 0 || index >= pages) {
        budget.refuse(QStringLiteral("no page %1").arg(index));
        return nullptr;
    }
    // The page alone has what a whole document has.
    const std::unique_ptr<Poppler::Page> page = doc->page(index);
    const QImage picture = page ? renderPage(*page, std::min(PictureLimits::MaxBytes, budget.bytesLeft()),
                                             budget.deadline())
                                : QImage();
    if (budget.expired())
        return nullptr;
    if (picture.isNull() || !budget.take(picture.width(), picture.height())) {
        budget.refuse(QStringLiteral("page %1 cannot be drawn").arg(index));
        return nullptr;
    }
    if (pages == 1) {
        list->Add(picture);
        return list;
    }
    list->SetPageCount(pages);
    list->Hold(index, picture);
    return list;
}
