/*
 * Keeps the pictures a reader made from one file, either as a whole list built by Add or, after
 * SetPageCount, as a document that knows its page count but holds at most one rendered page, set
 * by Hold. m_pageCount stays -1 for a whole list, and Count, Get, Add and Hold each branch on that
 * through IsDocument. SetPageCount must come before Hold, since Hold does nothing on a whole list
 * and Add does nothing on a document. The size queries scan whatever is held, so on a document
 * they describe only the held page.
 */
#include "pictures/PicList.h"

#include <QPainter>

#include <algorithm>

PicList::PicList(const QString& readerTag)
{
    Constructor(readerTag);
}

void PicList::Constructor(const QString& readerTag)
{
    type = readerTag;
}

int PicList::Count() const
{
    // For a document this is the page count, even though one picture at most is held.
    return IsDocument() ? m_pageCount : int(pictures.size());
}

void PicList::Add(const QImage& picture)
{
    if (!picture.isNull() && !IsDocument())
        pictures.append(picture);
}

QImage PicList::Get(int index) const
{
    if (IsDocument())
        return index >= 0 && index == m_held && !pictures.isEmpty() ? pictures.constFirst() : QImage();
    if (index < 0 || index >= pictures.size())
        return {};
    return pictures.at(index);
}

void PicList::SetPageCount(int pages)
{
    // A negative count becomes 0, so the list still turns into a document; any pictures added
    // before are dropped.
    m_pageCount = std::max(0, pages);
    pictures.clear();
    m_held = -1;
}

void PicList::Hold(int index, const QImage& picture)
{
    if (!IsDocument())
        return;
    // The page held before goes first: never two pages at once.
    pictures.clear();
    m_held = -1;
    if (picture.isNull() || index < 0 || index >= m_pageCount)
        return;
    pictures.append(picture);
    m_held = index;
}

int PicList::MaxWidth() const
{
    int result = 0;
    for (const QImage& p : pictures)
        result = std::max(result, p.width());
    return result;
}

int PicList::MaxHeight() const
{
    int result = 0;
    for (const QImage& p : pictures)
        result = std::max(result, p.height());
    return result;
}

int PicList::MinHeight() const
{
    if (pictures.isEmpty())
        return 0;
    // Starting from the first picture rather than 0 keeps the minimum from always being 0.
    int result = pictures.first().height();
    for (const QImage& p : pictures)
        result = std::min(result, p.height());
    return result;
}

int PicList::MinWidth() const
{
    if (pictures.isEmpty())
        return 0;
    int result = pictures.first().width();
    for (const QImage& p : pictures)
        result = std::min(result, p.width());
    return result;
}

void PicList::addPictureAndMask(const QImage& picture, const QImage& mask)
{
    if (picture.isNull() || mask.isNull())
        return;
    QImage result(picture.size(), QImage::Format_ARGB32);
    if (result.isNull())
        return;
    // The white ground shows through transparent pixels of the picture, so they come out white.
    result.fill(Qt::white);
    {
        QPainter p(&result);
        p.drawImage(0, 0, picture);
    }
    // The mask is drawn over an opaque (black) mask, so what it does not cover stays opaque.
    QImage maskPlane(picture.size(), QImage::Format_RGB32);
    if (maskPlane.isNull())
        return;
    maskPlane.fill(Qt::black);
    {
        QPainter p(&maskPlane);
        p.drawImage(0, 0, mask);
    }
    for (int y = 0; y < result.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(result.scanLine(y));
        const auto* m = reinterpret_cast<const QRgb*>(maskPlane.constScanLine(y));
        for (int x = 0; x < result.width(); ++x) {
            // Gray is inverted: a black mask pixel (gray 0) gives alpha 255, white gives 0, and
            // gray 64 gives 191.
            const int alpha = 255 - qGray(m[x]);
            // Only the top byte is replaced; the pixel is still unpremultiplied here, and the
            // conversion below premultiplies it.
            line[x] = (line[x] & 0x00FFFFFFu) | (QRgb(alpha) << 24);
        }
    }
    Add(result.convertToFormat(QImage::Format_ARGB32_Premultiplied));
}
