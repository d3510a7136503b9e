#pragma once

#include <QImage>
#include <QList>
#include <QString>

// The pictures read from one file, in file order, with the tag of the reader that made them.
// A picture with a mask is ARGB32_Premultiplied (alpha = 255 - mask gray); the list never
// holds a null picture.
class PicList {
public:
    explicit PicList(const QString& readerTag = QString());

    // Stores the reader's tag.
    void Constructor(const QString& readerTag);

    int Count() const;
    // Appends the picture; a null picture is ignored, and so is any on a document (see Hold).
    void Add(const QImage& picture);
    // The picture at a 0-based index; a null picture for an index outside the list.
    QImage Get(int index) const;
    int MaxWidth() const;
    int MaxHeight() const;
    int MinHeight() const;
    int MinWidth() const;
    // Appends a 32-bit copy of the picture carrying the mask (white transparent, black opaque,
    // drawn unscaled at 0,0; outside the mask the picture stays opaque). Adds nothing unless
    // both are given.
    void addPictureAndMask(const QImage& picture, const QImage& mask);

    // A document read by the page: Count is its page count, and only the page last rendered is
    // held, so that a long document costs one page's pixels; Get gives a null picture for any
    // other page until it is held. A list made by Add is whole.
    void SetPageCount(int pages);
    bool IsDocument() const { return m_pageCount >= 0; }
    // The page held (-1 when none) and, for a document, the page to hold in its place: a null
    // picture releases the one held.
    int HeldPage() const { return IsDocument() ? m_held : -1; }
    void Hold(int index, const QImage& picture);

    // "PDF", "JPEG", "TIFF", "PNG", "BMP", "GIF", "QuickTime" or "Icon".
    QString type;

protected:
    QList<QImage> pictures;

private:
    int m_pageCount = -1;
    int m_held = -1;
};
