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
    // Appends the picture; a null picture is ignored.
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

    // "PDF", "JPEG", "TIFF", "PNG", "BMP", "GIF", "QuickTime" or "Icon".
    QString type;

protected:
    QList<QImage> pictures;
};
