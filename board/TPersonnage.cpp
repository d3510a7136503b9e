/*
 * Implements a board character: its picture, its thumbnail, its hit square and the binary record
 * it is saved as. Create normalises the picture, pulls the position into the visible board and
 * builds a thumbnail with a red surround. Hit tests, drawing inside the loupe and thumbnail
 * stamping all go through BoardView and BoardMapping. Write stores the fields and the picture
 * bytes, which are cached per image cacheKey. Reading takes two steps: ReadRecord takes only the
 * raw bytes so their decode size can be checked with DecodeBytes, then DecodePictures decodes
 * them, repairs the fields and keeps the read bytes for the next save.
 */
#include "board/TPersonnage.h"

#include "board/BoardMapping.h"
#include "board/GameGlobals.h"
#include "board/BoardView.h"
#include "board/NotBuildInData.h"
#include "board/TLoupe.h"
#include "platform/ByteCursor.h"
#include "platform/ByteWriter.h"
#include "platform/Conversions.h"
#include "platform/PictureBytes.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <utility>

using platform::toInt;

namespace {

int clampCoordinate(qint64 v)
{
    // Bounds a stored coordinate to ±MaxCoordinate before it is used.
    return static_cast<int>(std::clamp<qint64>(v, -TPersonnage::MaxCoordinate, TPersonnage::MaxCoordinate));
}

int saturate(qint64 v)
{
    // Saturates instead of wrapping: for example, INT_MAX plus a positive Delta stays INT_MAX.
    return static_cast<int>(std::clamp<qint64>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

} // namespace

TPersonnage::TPersonnage(const QImage& picture, int x, int y, bool isBuildIn, bool hasAMask)
{
    Create(picture, x, y, isBuildIn, hasAMask);
}

TPersonnage::TPersonnage(const QImage& picture, int x, int y, const QColor& colour, bool isBuildIn,
                         bool hasAMask)
{
    Create(picture, x, y, colour, isBuildIn, hasAMask);
}

void TPersonnage::Create(const QImage& picture, int x, int y, bool isBuildIn, bool hasAMask)
{
    // Without a colour, the background is white.
    Create(picture, x, y, QColor(0xFF, 0xFF, 0xFF), isBuildIn, hasAMask);
}

void TPersonnage::Create(const QImage& picture, int x, int y, const QColor& colour, bool isBuildIn,
                         bool hasAMask)
{
    IsBuildIn = isBuildIn;
    // Both flags are set first, because the format chosen for Pict depends on HasAMask.
    HasAMask = hasAMask;
    // The character keeps its own copy; a mask means an alpha channel (black opaque, white
    // transparent), no mask an opaque picture.
    Pict = picture.convertToFormat(HasAMask ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    // R is width over height, so a 300 × 200 picture gives 1.5; a picture of zero height gets 1.
    R = picture.height() > 0 ? double(picture.width()) / double(picture.height()) : 1.0;
    Delta = GameGlobals::DefaultDelta;
    // x and y are moved into the visible area before the hit square is built around them.
    CheckPositionImage(x, y);
    setHitSquare(x, y);
    BgkColor = colour;
    IsVisible = true;
    DoSmallPict();
    IsNotDeleted = true;
    Discovered = false;
    Drawed = false;
}

void TPersonnage::setHitSquare(int x, int y)
{
    Xmid = x;
    Ymid = y;
    // The sums are taken in 64 bits and then saturated, so a centre near the int limits does not
    // wrap.
    Xmin = saturate(qint64(x) - Delta);
    Xmax = saturate(qint64(x) + Delta);
    Ymin = saturate(qint64(y) - Delta);
    Ymax = saturate(qint64(y) + Delta);
}

void TPersonnage::CheckPositionImage(int& x, int& y) const
{
    using namespace GameGlobals;
    // The margin is the larger of Delta and a tenth of the visible size. For example, a width of
    // 1000 and a Delta of 30 give 100.
    const qint64 mx = toInt(std::max(double(Delta), VisibleWidth / 10.0));
    const qint64 my = toInt(std::max(double(Delta), VisibleHeight / 10.0));
    const qint64 left = VisibleXmin;
    const qint64 right = qint64(VisibleXmin) + VisibleWidth;
    const qint64 top = VisibleYmin;
    const qint64 bottom = qint64(VisibleYmin) + VisibleHeight;
    // A point outside is moved a margin inside rather than onto the edge: with left 0 and a margin
    // of 100, x −5 becomes 100.
    if (x < left)
        x = saturate(left + mx);
    if (x > right)
        x = saturate(right - mx);
    if (y < top)
        y = saturate(top + my);
    if (y > bottom)
        y = saturate(bottom - my);
}

void TPersonnage::AdjustPos(int x, int y)
{
    CheckPositionImage(x, y);
    setHitSquare(x, y);
}

bool TPersonnage::IsChoosenAt(int px, int py) const
{
    // A deleted or hidden character is never picked.
    if (!IsNotDeleted || !IsVisible)
        return false;
    // The bounds are strict, so a point exactly on Xmin or Xmax misses.
    return Xmin < px && px < Xmax && Ymin < py && py < Ymax;
}

bool TPersonnage::IsChoosen(int x, int y, double Bgkx, double Bgky, double Scale) const
{
    // The window point is first turned into board coordinates, then tested against the hit square.
    const QPoint board = BoardMapping{Bgkx, Bgky, Scale}.toBoard(x, y);
    return IsChoosenAt(board.x(), board.y());
}

void TPersonnage::Draw(BoardView& board)
{
    // Drawed stops a repeat while the character stays revealed; Create and ReadRecord reset it.
    if (Drawed)
        return;
    TLoupe* shown = board.loupe();
    if (!shown)
        return;
    TLoupe& loupe = *shown;
    // The square is the board's loupe place at the loupe's current size.
    const QRect square(board.loupePlace(), QSize(loupe.ActualWidth, loupe.ActualHeight));
    // The loupe layer lays its own frame over what is painted here; DrawR makes it the red one.
    loupe.paintContent([&](QPainter& p) {
        // No frame is passed here, because the loupe layer adds its own frame.
        PaintInLoupe(p, square, GameGlobals::LoupeWidth, GameGlobals::LoupeHeight, QImage());
    });
    // The frame turns red only after the content is painted.
    loupe.DrawR(QImage());
    Drawed = true;
}

void TPersonnage::DrawSmallPict(BoardView& board)
{
    const BoardMapping mapping = board.mapping();
    // The thumbnail is placed around the hit square's centre and its place is stored, so later
    // overlap tests and restamping use it.
    const QPoint place = SmallPictPlace(mapping.x0, mapping.y0, mapping.scale);
    OldSmallPictX = place.x();
    OldSmallPictY = place.y();
    board.stampThumbnail(this, SmallPict, OldSmallPictX, OldSmallPictY);
}

void TPersonnage::DrawIndexIfIntersect(int index, BoardView& board)
{
    const QList<std::shared_ptr<TPersonnage>>& characters = board.characters();
    // An index outside the board's list is ignored.
    if (index < 0 || index >= characters.size())
        return;
    const std::shared_ptr<TPersonnage> other = characters.at(index);
    // Only another visible thumbnail that overlaps this one is stamped again, at its own last
    // place.
    if (!other || !other->IsVisible || !SmallPictOverlaps(*other))
        return;
    board.stampThumbnail(other.get(), other->SmallPict, other->OldSmallPictX, other->OldSmallPictY);
}

QRect TPersonnage::FitRect(double R, int width, int height)
{
    // When R is above 1 the picture is wide: it takes the full width and is centred vertically.
    // For example, R 2 in 100 × 100 gives a height of 50 at y 25. Otherwise it takes the full
    // height and is centred horizontally.
    if (R > 1) {
        const int h = toInt(width / R);
        return QRect(0, toInt((width - h) / 2.0), width, h);
    }
    const int w = toInt(height * R);
    return QRect(toInt((height - w) / 2.0), 0, w, height);
}

void TPersonnage::PaintInLoupe(QPainter& painter, const QRect& loupe, int loupeWidth, int loupeHeight,
                               const QImage& montureR) const
{
    // An opaque picture gets its background colour; a masked one shows what is already under it.
    if (!HasAMask)
        painter.fillRect(loupe, BgkColor);
    const QRect fit = FitRect(R, loupeWidth, loupeHeight).translated(loupe.topLeft());
    // save and restore keep the smoothing hint from reaching the caller's painter.
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (!Pict.isNull() && !fit.isEmpty())
        painter.drawImage(fit, Pict);
    if (!montureR.isNull())
        painter.drawImage(loupe, montureR);
    painter.restore();
}

QPoint TPersonnage::SmallPictPlace(double Bgkx, double Bgky, double Scale) const
{
    // The sum is taken in doubles, so Xmin plus Xmax cannot overflow an int.
    const int cx = toInt((double(Xmin) + double(Xmax)) / 2.0);
    const int cy = toInt((double(Ymin) + double(Ymax)) / 2.0);
    const QPointF centre = BoardMapping{Bgkx, Bgky, Scale}.toWindow(cx, cy);
    // The top-left lies 25 window pixels up and to the left of the centre.
    return QPoint(toInt(centre.x() - 25), toInt(centre.y() - 25));
}

bool TPersonnage::SmallPictOverlaps(const TPersonnage& other) const
{
    const qint64 o = other.OldSmallPictX;
    const qint64 v = other.OldSmallPictY;
    const qint64 x = OldSmallPictX;
    const qint64 y = OldSmallPictY;
    // A point counts only when it is strictly inside the other thumbnail's square.
    const auto inside = [&](qint64 a, qint64 b) {
        return o < a && a < o + SmallPictSide && v < b && b < v + SmallPictSide;
    };
    // Only this thumbnail's four corners are tested against the other's square.
    return inside(x, y) || inside(x + SmallPictSide, y) || inside(x + SmallPictSide, y + SmallPictSide)
        || inside(x, y + SmallPictSide);
}

void TPersonnage::PaintRedSurround(QImage& smallPict)
{
    if (smallPict.isNull())
        return;
    QPainter p(&smallPict);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(QColor(0xFF, 0x00, 0x00), 1));
    p.setBrush(Qt::NoBrush);
    // d runs from the side up to the side times √2, so the last circle reaches the square's
    // corners.
    const int last = toInt(SmallPictSide * std::sqrt(2.0));
    for (int d = SmallPictSide; d <= last; ++d) {
        // corner is zero or negative, which keeps each larger circle centred on the square.
        const int corner = toInt((SmallPictSide - d) / 2.0);
        // An outline of a d × d box: Qt's ellipse adds a pixel to the rectangle's size.
        p.drawEllipse(QRectF(corner, corner, d - 1, d - 1));
    }
    // Outlines one pixel apart do not always meet once rasterised, which leaves stray pixels of
    // the picture in the corners: the whole square outside the disc is filled as well.
    QPainterPath outside;
    outside.addRect(QRectF(0, 0, SmallPictSide, SmallPictSide));
    // Under the default odd-even fill, the rectangle plus the ellipse leaves only the area between
    // them to paint.
    outside.addEllipse(QRectF(0, 0, SmallPictSide, SmallPictSide));
    p.fillPath(outside, QColor(0xFF, 0x00, 0x00));
}

QImage TPersonnage::MakeSmallPict(const QImage& pict, double R, const QColor& background)
{
    // The thumbnail is always opaque: a masked picture is drawn over the background colour.
    QImage small(SmallPictSide, SmallPictSide, QImage::Format_RGB32);
    small.fill(background);
    {
        QPainter p(&small);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        const QRect fit = FitRect(R, SmallPictSide, SmallPictSide);
        if (!pict.isNull() && !fit.isEmpty())
            p.drawImage(fit, pict);
    }
    PaintRedSurround(small);
    return small;
}

void TPersonnage::DoSmallPict()
{
    SmallPict = MakeSmallPict(Pict, R, BgkColor);
}

namespace {

// The encoded bytes of image, from the cache when the image did not change since.
template <typename Cache, typename Encode>
const QByteArray& cachedBytes(Cache& cache, const QImage& image, Encode encode)
{
    // The bytes are encoded again when the cache is empty or the image's cacheKey has changed; an
    // empty result is retried on the next call.
    if (cache.bytes.isEmpty() || cache.key != image.cacheKey()) {
        cache.bytes = encode();
        cache.key = image.cacheKey();
    }
    return cache.bytes;
}

} // namespace

const QByteArray& TPersonnage::pictBytes() const
{
    return cachedBytes(m_pictBytes, Pict, [&] {
        // With a mask, the colour picture is stored without alpha; the alpha goes separately as
        // maskBytes.
        return platform::PicturetoBinaryStringMBS(HasAMask ? Pict.convertToFormat(QImage::Format_RGB32) : Pict);
    });
}

const QByteArray& TPersonnage::maskBytes() const
{
    // The mask's cache is keyed by Pict, because the mask is derived from it.
    return cachedBytes(m_maskBytes, Pict, [&] { return platform::PicturetoBinaryStringMBS(platform::MaskOfPicture(Pict)); });
}

const QByteArray& TPersonnage::smallBytes() const
{
    return cachedBytes(m_smallBytes, SmallPict, [&] { return platform::PicturetoBinaryStringMBS(SmallPict); });
}

void TPersonnage::EncodePictures() const
{
    // Only fills the caches, so a later Write finds the bytes ready; the mask is encoded only when
    // there is one.
    pictBytes();
    if (HasAMask)
        maskBytes();
    smallBytes();
}

bool TPersonnage::Write(platform::ByteWriter& PictStream) const
{
    bool ok = true;
    WriteBinColor(PictStream, BgkColor);
    PictStream.i32(Delta);
    PictStream.i32(ImageIndex);
    // Each flag is one byte. The order of fields must match ReadRecord field for field.
    PictStream.u8(IsBuildIn ? 1 : 0);
    PictStream.u8(IsNotDeleted ? 1 : 0);
    PictStream.u8(IsVisible ? 1 : 0);
    PictStream.i32(OldSmallPictX);
    PictStream.i32(OldSmallPictY);
    // With a mask the colours and the mask go as two pictures of their own. The record is left
    // out at the first picture that cannot be encoded, so that is the only message shown.
    WritePictBytes(PictStream, pictBytes(), ok);
    if (!ok)
        return false;
    // The mask flag comes after the colour picture, so a reader learns whether a mask picture
    // follows.
    PictStream.u8(HasAMask ? 1 : 0);
    if (HasAMask) {
        WritePictBytes(PictStream, maskBytes(), ok);
        if (!ok)
            return false;
    }
    PictStream.f64(R);
    WritePictBytes(PictStream, smallBytes(), ok);
    if (!ok)
        return false;
    // The hit square is written as max, mid and min for each axis, the order ReadRecord expects.
    PictStream.i32(Xmax);
    PictStream.i32(Xmid);
    PictStream.i32(Xmin);
    PictStream.i32(Ymax);
    PictStream.i32(Ymid);
    PictStream.i32(Ymin);
    return true;
}

bool TPersonnage::Read(platform::ByteCursor& PictStream)
{
    return ReadRecord(PictStream) && DecodePictures();
}

bool TPersonnage::ReadRecord(platform::ByteCursor& PictStream)
{
    // The whole record is taken first, so a picture that does not decode still leaves the
    // stream at the next record.
    BgkColor = ReadBinColor(PictStream);
    Delta = PictStream.i32();
    ImageIndex = PictStream.i32();
    IsBuildIn = PictStream.u8() != 0;
    IsNotDeleted = PictStream.u8() != 0;
    IsVisible = PictStream.u8() != 0;
    OldSmallPictX = PictStream.i32();
    OldSmallPictY = PictStream.i32();
    // Only the raw bytes are kept for now; decoding waits for DecodePictures, so the record's size
    // can be checked with DecodeBytes first.
    m_pictBytes = {0, ReadPictBytes(PictStream)};
    HasAMask = PictStream.u8() != 0;
    // The mask's bytes are present only when the flag says so; without them the stream goes
    // straight to R.
    m_maskBytes = {0, HasAMask ? ReadPictBytes(PictStream) : QByteArray()};
    R = PictStream.f64();
    m_smallBytes = {0, ReadPictBytes(PictStream)};
    Xmax = PictStream.i32();
    Xmid = PictStream.i32();
    Xmin = PictStream.i32();
    Ymax = PictStream.i32();
    Ymid = PictStream.i32();
    Ymin = PictStream.i32();
    Discovered = false;
    Drawed = false;
    // ok turns false once any read runs short or a picture's framing is lost.
    return PictStream.ok();
}

qint64 TPersonnage::DecodeBytes() const
{
    // Each size is worked out from the picture's header. Any negative result makes the whole
    // record −1.
    const qint64 colours = platform::StoredPictureDecodeBytes(m_pictBytes.bytes);
    const qint64 mask = HasAMask ? platform::StoredPictureDecodeBytes(m_maskBytes.bytes) : 0;
    const qint64 small = platform::StoredPictureDecodeBytes(m_smallBytes.bytes);
    if (colours < 0 || mask < 0 || small < 0)
        return -1;
    // A thumbnail of another size is made anew.
    return colours + mask + small + qint64(SmallPictSide) * SmallPictSide * 4;
}

bool TPersonnage::DecodePictures()
{
    // The bytes ReadRecord took; they stay as what a later save writes if the pictures decode.
    const QByteArray pictBytes = std::exchange(m_pictBytes, {}).bytes;
    const QByteArray maskBytes = std::exchange(m_maskBytes, {}).bytes;
    const QByteArray smallBytes = std::exchange(m_smallBytes, {}).bytes;
    const QImage colours = platform::BinaryStringtoPictureMBS(pictBytes);
    if (colours.isNull())
        return false;
    QImage mask;
    if (HasAMask) {
        mask = platform::BinaryStringtoPictureMBS(maskBytes);
        if (mask.isNull())
            return false;
    }
    SmallPict = platform::BinaryStringtoPictureMBS(smallBytes);
    if (SmallPict.isNull())
        return false;

    // The mask is combined only when it has the same size as the colours.
    if (HasAMask && mask.size() == colours.size())
        Pict = platform::PictureWithMask(colours, mask);
    else {
        // A mask that does not fit its picture is dropped; the character stays.
        HasAMask = false;
        Pict = colours.convertToFormat(QImage::Format_RGB32);
    }
    // The thumbnail is normalised to the RGB32 format that MakeSmallPict produces.
    if (SmallPict.format() != QImage::Format_RGB32)
        SmallPict = SmallPict.convertToFormat(QImage::Format_RGB32);
    // The key is taken before any repair. If sanitizeAfterRead or the red surround changes the
    // thumbnail, its key changes and the stored bytes are not reused.
    const qint64 storedSmallKey = SmallPict.cacheKey();
    sanitizeAfterRead();
    // With PictDataVersion 0, a stored thumbnail of full size gets the red surround painted on.
    if (GameGlobals::PictDataVersion == 0 && SmallPict.size() == QSize(SmallPictSide, SmallPictSide))
        PaintRedSurround(SmallPict);

    // What was read is what a later save writes, unless the pictures change before.
    m_pictBytes = {Pict.cacheKey(), pictBytes};
    // The mask bytes are keyed by Pict, matching maskBytes(), so an unchanged picture saves them
    // unchanged.
    m_maskBytes = HasAMask ? EncodedPicture{Pict.cacheKey(), maskBytes} : EncodedPicture{};
    m_smallBytes = SmallPict.cacheKey() == storedSmallKey ? EncodedPicture{storedSmallKey, smallBytes}
                                                          : EncodedPicture{};
    return true;
}

void TPersonnage::sanitizeAfterRead()
{
    // The stored built-in flag is not taken: this file holds added characters only (the writer
    // always stores false), and a character read as built-in could never be deleted in the image
    // list. The built-in ones come from the bundle at every start.
    IsBuildIn = false;
    // Pict decoded successfully, so its height is not zero here.
    const double pictRatio = double(Pict.width()) / double(Pict.height());
    // R is kept only when it is finite, positive and within 1% of the picture's ratio. For
    // example, 200 × 100 keeps a stored 2.01 but replaces 2.5 with 2.
    if (!std::isfinite(R) || R <= 0 || std::abs(R - pictRatio) > 0.01 * pictRatio)
        R = pictRatio;
    // A Delta out of range takes the default, or FallbackDelta when the default is itself out of
    // range.
    if (Delta < 1 || Delta > MaxDelta)
        Delta = GameGlobals::DefaultDelta >= 1 && GameGlobals::DefaultDelta <= MaxDelta ? GameGlobals::DefaultDelta
                                                                                         : FallbackDelta;
    OldSmallPictX = clampCoordinate(OldSmallPictX);
    OldSmallPictY = clampCoordinate(OldSmallPictY);
    const int x = clampCoordinate(Xmid);
    const int y = clampCoordinate(Ymid);
    // The hit square is rebuilt when clamping moved the centre or when the stored bounds are not
    // the centre ± Delta. For example, Xmid 100 with Delta 30 needs Xmin 70 and Xmax 130.
    if (x != Xmid || y != Ymid || Xmin != x - Delta || Xmax != x + Delta || Ymin != y - Delta
        || Ymax != y + Delta)
        setHitSquare(x, y);
    // A thumbnail of another size is made anew from Pict, red surround included.
    if (SmallPict.size() != QSize(SmallPictSide, SmallPictSide))
        DoSmallPict();
}
