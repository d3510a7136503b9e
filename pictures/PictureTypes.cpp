#include "pictures/PictureTypes.h"

#include "platform/HandedFile.h"


namespace {

PictureTypes::FileType makeType(const QString& extensions)
{
    PictureTypes::FileType t;
    t.Name = QStringLiteral("Pictures");
    t.Extensions = extensions;
    t.MacType = QStringLiteral("?");
    t.MacCreator = QStringLiteral("?");
    // Taking the string form registers a type with the platform; on Linux there is nothing to
    // register, the dialog gets the patterns.
    (void)t.toString();
    return t;
}

// One equality for every rule of the detection: ASCII letters in any case.
bool same(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Whether the header holds `text` from the 1-based position `from`.
bool headerHas(const QByteArray& header, int from, const char* text)
{
    const QByteArray want(text);
    if (header.size() < from - 1 + want.size())
        return false;
    return header.mid(from - 1, want.size()).compare(want, Qt::CaseInsensitive) == 0;
}

bool headerStartsWith(const QByteArray& header, QByteArrayView bytes)
{
    return header.startsWith(bytes);
}

QString detect(const platform::FileItem& f)
{
    using namespace PictureTypes;
    // A folder (which covers bundles) is no picture file. Symbolic links are followed, as the
    // open dialog resolves aliases.
    if (f.path().isEmpty())
        return {};
    if (f.isFolder())
        return TagNothing;
    // Only a regular file is read: opening a named pipe or a device could block for ever.
    if (!f.isFile())
        return {};

    const platform::HandedFile file(f.path());
    if (!file.isOpen())
        return {};
    const QByteArray header = file.read(0, 10);

    if (headerHas(header, 1, "%PDF"))
        return TagPDF;
    if (headerHas(header, 7, "JFIF"))
        return TagJPEG;
    if (headerHas(header, 2, "PNG"))
        return TagPNG;

    const QString name = f.name();
    const QString e4 = name.right(4);
    const QString e5 = name.right(5);
    const QString mt; // Linux files carry no Mac file type

    if ((same(e4, QStringLiteral(".TIF")) || same(e5, QStringLiteral(".TIFF")) || same(mt, QStringLiteral("TIFF")))
        && headerHas(header, 1, "MM"))
        return TagTIFF;
    if (same(e4, QStringLiteral(".BMP")) || same(mt, QStringLiteral("BMP")) || headerHas(header, 1, "BM"))
        return TagBMP;
    if (same(e4, QStringLiteral(".GIF")) || same(mt, QStringLiteral("GIFf")) || headerHas(header, 1, "GIF"))
        return TagGIF;
    if (same(e4, QStringLiteral(".jpg")))
        return TagJPEG;
    if (QuickTimePresent
        && (same(e4, QStringLiteral(".psd")) || same(e4, QStringLiteral(".pct")) || same(e4, QStringLiteral(".jp2"))
            || same(e5, QStringLiteral(".icns"))))
        return TagFileQT;

    // Last, the content alone: a JPEG without a JFIF header (Exif, raw) and a TIFF or BigTIFF
    // (version 43, for pictures past 4 GB) in either byte order would otherwise be read errors.
    static constexpr char jpegStart[] = {'\xFF', '\xD8', '\xFF'};
    static constexpr char tiffLittle[] = {'I', 'I', '*', '\0'};
    static constexpr char tiffBig[] = {'M', 'M', '\0', '*'};
    static constexpr char bigTiffLittle[] = {'I', 'I', '+', '\0'};
    static constexpr char bigTiffBig[] = {'M', 'M', '\0', '+'};
    if (headerStartsWith(header, QByteArrayView(jpegStart, sizeof jpegStart)))
        return TagJPEG;
    for (const QByteArrayView tiff : {QByteArrayView(tiffLittle, 4), QByteArrayView(tiffBig, 4),
                                      QByteArrayView(bigTiffLittle, 4), QByteArrayView(bigTiffBig, 4)})
        if (headerStartsWith(header, tiff))
            return TagTIFF;
    // And what the importer recognises by its bytes, or PICT by its usual longer ending, so a
    // misnamed Photoshop, JPEG 2000 or icon file, or a ".pict", still reads.
    if (QuickTimePresent) {
        static constexpr char jp2Box[] = {'\0', '\0', '\0', '\x0C', 'j', 'P', ' ', ' '};
        static constexpr char j2kStart[] = {'\xFF', '\x4F', '\xFF', '\x51'};
        if (headerStartsWith(header, "8BPS") || headerStartsWith(header, "icns")
            || headerStartsWith(header, QByteArrayView(jp2Box, sizeof jp2Box))
            || headerStartsWith(header, QByteArrayView(j2kStart, sizeof j2kStart)) || same(e5, QStringLiteral(".pict"))
            || same(e4, QStringLiteral(".j2k")))
            return TagFileQT;
    }
    return {};
}

} // namespace

namespace PictureTypes {

} // namespace PictureTypes

void RegisterPictureTypes()
{
    PictureTypes::state.PicturesType =
        makeType(QStringLiteral(".jfif;.jpe;.jif;.jpeg;.jpg;.png;.bmp;.tif;.tiff;.gif;.jp2;.pct;.pdf;.psd;.icns"));
}

void RegisterPictureTypes2()
{
    PictureTypes::state.PicturesType2 =
        makeType(QStringLiteral(".jfif;.jpe;.jpeg;.jpg;.png;.bmp;.tif;.tiff;.gif;.jp2;.pct;.psd;"));
}

const PictureTypes::FileType& PicturesFileType()
{
    return PictureTypes::state.PicturesType;
}

const PictureTypes::FileType& PicturesFileType2()
{
    return PictureTypes::state.PicturesType2;
}

QString GetPictureFileType(const platform::FileItem& f)
{
    try {
        return detect(f);
    } catch (...) {
        return {};
    }
}
