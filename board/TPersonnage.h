#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QPoint>
#include <QRect>

class BoardView;
class QPainter;

namespace platform {
class ByteCursor;
class ByteWriter;
} // namespace platform

// One hidden character: its picture, its hiding place on the board picture with the square in
// which the ring finds it, its round thumbnail and its flags. Shared as std::shared_ptr.
class TPersonnage {
public:
    // Side of the round thumbnail, window pixels.
    static constexpr int SmallPictSide = 50;
    // Places and coordinates beyond this are corrupt; keeping them small keeps the arithmetic safe.
    static constexpr int MaxCoordinate = 1 << 20;
    static constexpr int MaxDelta = 1000;
    // Used when a stored Delta is not sane and DefaultDelta has not been set.
    static constexpr int FallbackDelta = 30;

    // An empty character, every field at zero, for Read to fill.
    TPersonnage() = default;
    // The two constructors: white background, or the given colour.
    TPersonnage(const QImage& picture, int x, int y, bool isBuildIn, bool hasAMask);
    TPersonnage(const QImage& picture, int x, int y, const QColor& colour, bool isBuildIn, bool hasAMask);

    // Properties, in their declared order.
    int Xmin = 0;
    int Xmax = 0;
    int Ymin = 0;
    int Ymax = 0;
    QImage Pict; // RGB32, or ARGB32_Premultiplied when HasAMask
    double R = 0.0;
    QColor BgkColor{0, 0, 0};
    bool IsVisible = false;
    QImage SmallPict;
    QImage SmallPictBgk;
    int OldSmallPictX = 0;
    int OldSmallPictY = 0;
    int Delta = 50;
    int Xmid = 0;
    int Ymid = 0;
    bool IsBuildIn = false;
    bool IsNotDeleted = false;
    int ImageIndex = 0;
    bool HasAMask = false;
    bool Discovered = false;
    bool Drawed = false;

    // Operations, in their slot order.
    void Create(const QImage& picture, int x, int y, bool isBuildIn, bool hasAMask);
    // Reveals the character in the board's loupe, once per hover.
    void Draw(BoardView& board);
    void Create(const QImage& picture, int x, int y, const QColor& colour, bool isBuildIn, bool hasAMask);
    void AdjustPos(int x, int y);
    // Appends this character's record. False when a picture could not be turned into bytes
    // (StrPictDataFailed has been shown); the caller then leaves the record out.
    bool Write(platform::ByteWriter& PictStream) const;
    // Fills this character from its record. False for a bad record: when PictStream.ok() is
    // still true the record was skipped whole and the next one can be read; otherwise the
    // framing is lost and nothing more can be read. Shows no message: the caller reports once.
    bool Read(platform::ByteCursor& PictStream);
    // Read in two steps, so that the pictures of many records can be decoded at once, each
    // record on a thread of its own: ReadRecord takes the fields and the pictures' bytes (false
    // when PictStream fails), DecodePictures makes the pictures (false when one does not decode).
    bool ReadRecord(platform::ByteCursor& PictStream);
    bool DecodePictures();
    // What DecodePictures may hold at once for the bytes ReadRecord took, in bytes, from the
    // pictures' headers; -1 when one of them cannot decode.
    qint64 DecodeBytes() const;
    // Encodes the pictures that Write would encode, ahead of it and on any one thread.
    void EncodePictures() const;
    void CheckPositionImage(int& x, int& y) const;
    // Redraws the thumbnail of the board's character index when this one's thumbnail overlaps it.
    void DrawIndexIfIntersect(int index, BoardView& board);
    // Draws the thumbnail on the board at the hiding place.
    void DrawSmallPict(BoardView& board);
    // Is the mouse (window pixels) over the character, with the board's mapping?
    bool IsChoosen(int x, int y, double Bgkx, double Bgky, double Scale) const;

    // The pieces of the operations above that do not need the board.

    // The mapped point (board-picture pixels) strictly inside the hit square, for a visible,
    // undeleted character.
    bool IsChoosenAt(int px, int py) const;
    // The rectangle a picture of ratio R takes when fitted into width × height.
    static QRect FitRect(double R, int width, int height);
    // Steps 2-5 of Draw: the background fill (no mask), the fitted picture and the red frame,
    // onto the loupe's square at loupe (of ActualWidth × ActualHeight).
    void PaintInLoupe(QPainter& painter, const QRect& loupe, int loupeWidth, int loupeHeight,
                      const QImage& montureR) const;
    // The window place of the thumbnail's top-left, for the main window's mapping.
    QPoint SmallPictPlace(double Bgkx, double Bgky, double Scale) const;
    // Does a corner of this thumbnail lie strictly inside the other's?
    bool SmallPictOverlaps(const TPersonnage& other) const;
    // The thumbnail of a picture: fitted over the background colour, in a red surround.
    static QImage MakeSmallPict(const QImage& pict, double R, const QColor& background);
    // The red circles that make the thumbnail round.
    static void PaintRedSurround(QImage& smallPict);

private:
    void DoSmallPict();
    void setHitSquare(int x, int y);
    // Makes the fields read from a file sane: ratio, Delta, places, mask and thumbnail.
    void sanitizeAfterRead();
    const QByteArray& pictBytes() const;
    const QByteArray& maskBytes() const;
    const QByteArray& smallBytes() const;

    // Encoded bytes of the pictures as last written or read, so a save does not re-encode
    // pictures that did not change. Keyed by QImage::cacheKey(), which changes with any edit.
    struct EncodedPicture {
        qint64 key = 0;
        QByteArray bytes;
    };
    mutable EncodedPicture m_pictBytes;
    mutable EncodedPicture m_maskBytes;
    mutable EncodedPicture m_smallBytes;
};
