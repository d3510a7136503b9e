/*
 * Checks the two picture file types and the detection that tags a file by its header, its name and
 * the importer flag. init() resets module state before every slot and row, and the slots that
 * inspect the types register them first. Detection rows are written as files in the scratch
 * directory, PictureTypes::QuickTimePresent is set for each row, and GetPictureFileType returns a
 * tag string. The expected tags fix which rule wins when name and content disagree. The remaining
 * slots cover folders, missing or unreadable files and symbolic links.
 */
#include "pictures/PictureTypes.h"
#include "platform/ModuleState.h"

#include "PictureFixtures.h"
#include "ScratchDir.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

// Picture file types and the detection that picks a reader.
class TestPictureTypes : public QObject {
    Q_OBJECT

private:
    // One scratch directory serves every slot and data row of this object, and makeFile writes
    // into it.
    fixtures::ScratchDir m_dir;

    // Returns the path of the written file; detection treats an empty path as a failed write and
    // stops the row there.
    QString makeFile(const QString& name, const QByteArray& bytes) { return m_dir.write(name, bytes); }

private Q_SLOTS:
    // Qt calls init() before each slot and before each row of a data-driven slot, so every row
    // starts from whatever ResetModuleStates leaves.
    void init() { platform::ResetModuleStates(); }

    void bothTypesAreBuiltWithTheirLists()
    {
        // The accessors below are read only after both registrations.
        RegisterPictureTypes();
        RegisterPictureTypes2();
        QCOMPARE(PicturesFileType().Name, QStringLiteral("Pictures"));
        QCOMPARE(PicturesFileType().toString(), QStringLiteral("Pictures"));
        // Fifteen extensions, the count that patterns() must give at the end of this slot.
        QCOMPARE(PicturesFileType().Extensions,
                 QStringLiteral(".jfif;.jpe;.jif;.jpeg;.jpg;.png;.bmp;.tif;.tiff;.gif;.jp2;.pct;.pdf;.psd;.icns"));
        QCOMPARE(PicturesFileType().MacType, QStringLiteral("?"));
        QCOMPARE(PicturesFileType().MacCreator, QStringLiteral("?"));
        QCOMPARE(PicturesFileType2().Name, QStringLiteral("Pictures"));
        // This list ends in a semicolon but has twelve extensions, and patterns() gives twelve, so
        // the empty entry after the last semicolon yields no pattern.
        QCOMPARE(PicturesFileType2().Extensions,
                 QStringLiteral(".jfif;.jpe;.jpeg;.jpg;.png;.bmp;.tif;.tiff;.gif;.jp2;.pct;.psd;"));
        QCOMPARE(PicturesFileType2().MacCreator, QStringLiteral("?"));
        // The accessor hands out the same object each time.
        QCOMPARE(&PicturesFileType(), &PicturesFileType());
        // One pattern per extension: 15 for the first list, 12 for the second.
        QCOMPARE(PicturesFileType().patterns().size(), 15);
        QCOMPARE(PicturesFileType2().patterns().size(), 12);
    }

    void matcherIgnoresLetterCase_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("first");
        QTest::addColumn<bool>("second");
        QTest::newRow("photo.jpg") << "photo.jpg" << true << true;
        QTest::newRow("PHOTO.JPG") << "PHOTO.JPG" << true << true;
        QTest::newRow("Photo.JpEg") << "Photo.JpEg" << true << true;
        QTest::newRow("scan.TIFF") << "scan.TIFF" << true << true;
        // The second list lacks .pdf, .jif and .icns, so only the first type matches these names.
        QTest::newRow("doc.PDF only first") << "doc.PDF" << true << false;
        QTest::newRow("x.jif only first") << "x.jif" << true << false;
        QTest::newRow("Icon.ICNS only first") << "Icon.ICNS" << true << false;
        QTest::newRow("notes.txt") << "notes.txt" << false << false;
        // Without a dot the ending is not an extension, so neither type matches.
        QTest::newRow("jpg without dot") << "picturejpg" << false << false;
        // Only the final extension counts; ".tiff" followed by ".bak" matches nothing.
        QTest::newRow("tiff.bak") << "scan.tiff.bak" << false << false;
    }

    void matcherIgnoresLetterCase()
    {
        QFETCH(QString, name);
        QFETCH(bool, first);
        QFETCH(bool, second);
        // init() has reset module state, so this slot registers both types again before matching.
        RegisterPictureTypes();
        RegisterPictureTypes2();
        QCOMPARE(PicturesFileType().matches(name), first);
        QCOMPARE(PicturesFileType2().matches(name), second);
    }

    // The dialog's patterns must match in any case even where matching is case-sensitive
    // (native dialogs), so they are checked with a case-sensitive directory listing.
    void dialogFilterMatchesAnyLetterCase()
    {
        RegisterPictureTypes();
        QTemporaryDir dir;
        // f.txt and g.psd.txt must stay out of the listing, which shows that patterns match only
        // at the end of the name.
        for (const char* name : {"a.jpg", "B.JPG", "c.Jpeg", "d.PdF", "e.icns", "f.txt", "g.psd.txt"})
            QVERIFY(fixtures::writeFile(dir.filePath(QString::fromLatin1(name)), "x"));
        // QDir::CaseSensitive makes the directory filter match as a native dialog would, so only
        // patterns that spell out both cases can find B.JPG or d.PdF.
        const QStringList found = QDir(dir.path()).entryList(PicturesFileType().patterns(),
                                                              QDir::Files | QDir::CaseSensitive, QDir::Name);
        // QDir::Name without IgnoreCase sorts by character code, which puts "B.JPG" before
        // "a.jpg".
        QCOMPARE(found, QStringList({"B.JPG", "a.jpg", "c.Jpeg", "d.PdF", "e.icns"}));
        const QString filter = PicturesFileType().nameFilter();
        // Each letter of an extension is written as a bracket pair of its two cases, and the
        // filter text opens with the type's name and its first extension, .jfif.
        QVERIFY2(filter.startsWith(QStringLiteral("Pictures (*.[jJ][fF][iI][fF] ")), qPrintable(filter));
        QVERIFY2(filter.endsWith(QStringLiteral(" *.[iI][cC][nN][sS])")), qPrintable(filter));
    }

    void detection_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("quickTime");
        QTest::addColumn<QString>("tag");

        // Each header gets an explicit length so embedded zero bytes are kept, and several rows
        // trim them with left() to find the fewest bytes a content rule needs.
        const QByteArray jfif("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00\x01", 12);
        const QByteArray exif("\xFF\xD8\xFF\xE1\x00\x16""Exif\x00\x00", 12);
        const QByteArray png("\x89PNG\r\n\x1A\n\0\0", 10);
        const QByteArray tiffBig("MM\x00\x2A\x00\x00\x00\x08\x00\x00", 10);
        const QByteArray tiffLittle("II\x2A\x00\x08\x00\x00\x00\x00\x00", 10);
        // The BigTIFF headers differ from the classic ones only in the version field.
        const QByteArray bigTiffLittle("II\x2B\x00\x08\x00\x00\x00\x10\x00", 10);
        const QByteArray bigTiffBig("MM\x00\x2B\x00\x08\x00\x00\x00\x00", 10);
        // Plain text matches no header rule, so any tag it gets comes from the name alone.
        const QByteArray text("just some text, nothing more");

        // Header rules come first, whatever the name.
        QTest::newRow("%PDF named .png") << "a.png" << QByteArray("%PDF-1.4\n%\xE2\xE3") << true << "PDF";
        // The header is compared without regard to case.
        QTest::newRow("%pdf in lower case") << "a.dat" << QByteArray("%pdf-1.4\n") << true << "PDF";
        // Four bytes are enough for the PDF rule.
        QTest::newRow("%PDF, exactly 4 bytes") << "a.dat" << QByteArray("%PDF") << true << "PDF";
        // Three bytes match no rule, and the .pdf name alone never gives PDF.
        QTest::newRow("%PD, 3 bytes") << "a.pdf" << QByteArray("%PD") << true << "";
        QTest::newRow("JFIF named .png") << "a.png" << jfif << true << "JPEG";
        QTest::newRow("JFIF named .jfif") << "a.jfif" << jfif << true << "JPEG";
        // Nine bytes of the JFIF header still give JPEG, but through the content rule instead of
        // the full header.
        QTest::newRow("JFIF cut at 9 bytes, content rule") << "a.jpe" << jfif.left(9) << true << "JPEG";
        QTest::newRow("PNG named .gif") << "a.gif" << png << true << "PNG";
        // The first four bytes of the PNG signature are enough.
        QTest::newRow("PNG signature, 4 bytes") << "a" << png.left(4) << true << "PNG";
        // TIFF: name or type and "MM"; then the content alone.
        QTest::newRow("MM named .TIF") << "a.TIF" << tiffBig << true << "TIFF";
        // With a TIFF name, the two bytes "MM" settle the type, as the garbage row below shows.
        QTest::newRow("MM named .tif") << "a.tif" << tiffBig << true << "TIFF";
        QTest::newRow("MM named .TIFF") << "a.TIFF" << tiffBig << true << "TIFF";
        QTest::newRow("MM named .tiff") << "a.tiff" << tiffBig << true << "TIFF";
        QTest::newRow("MM + garbage named .tif") << "a.tif" << QByteArray("MMxyz") << true << "TIFF";
        // Without a TIFF name, the whole big-endian header is needed.
        QTest::newRow("MM TIFF without name") << "a.dat" << tiffBig << true << "TIFF";
        QTest::newRow("II TIFF named .tif") << "a.tif" << tiffLittle << true << "TIFF";
        QTest::newRow("II TIFF without name") << "scan" << tiffLittle << true << "TIFF";
        // A TIFF name without TIFF content gives no tag.
        QTest::newRow("text named .tif") << "a.tif" << text << true << "";
        // A .gif name outranks little-endian TIFF content.
        QTest::newRow("II TIFF named .gif") << "a.gif" << tiffLittle << true << "GIF";
        // BigTIFF (version 43) wherever classic TIFF is typed.
        QTest::newRow("II BigTIFF named .tif") << "a.tif" << bigTiffLittle << true << "TIFF";
        QTest::newRow("II BigTIFF without name") << "scan" << bigTiffLittle << true << "TIFF";
        QTest::newRow("MM BigTIFF named .tif") << "a.tif" << bigTiffBig << true << "TIFF";
        QTest::newRow("MM BigTIFF without name") << "pyramid" << bigTiffBig << true << "TIFF";
        // Versions other than classic and BigTIFF are refused.
        QTest::newRow("II version 44 without name") << "scan" << QByteArray("II\x2C\x00\x08\x00\x00\x00\x00\x00", 10) << true << "";
        // BMP: any one of name, type or header.
        QTest::newRow("text named .BMP") << "a.BMP" << text << true << "BMP";
        // A .bmp name in any case is enough on its own, whatever the content.
        QTest::newRow("text named .bmp") << "a.bmp" << text << true << "BMP";
        QTest::newRow("text named .Bmp") << "a.Bmp" << text << true << "BMP";
        // Four bytes starting with "BM" are enough without a name.
        QTest::newRow("BM header, no name") << "a" << QByteArray("BM\x36\x00") << true << "BMP";
        // The BM header outranks a .gif name.
        QTest::newRow("BM header named .gif") << "a.gif" << QByteArray("BMxxxxxxxx") << true << "BMP";
        // GIF likewise.
        QTest::newRow("text named .GIF") << "a.GIF" << text << true << "GIF";
        QTest::newRow("text named .gif") << "a.gif" << text << true << "GIF";
        // Without a GIF name, the header alone gives GIF.
        QTest::newRow("GIF header, no name") << "a.dat" << QByteArray("GIF89a\x01\x00\x01\x00") << true << "GIF";
        // The GIF header is compared without regard to case.
        QTest::newRow("gif header in lower case") << "a.dat" << QByteArray("gif89a") << true << "GIF";
        // An empty file still gets GIF from its name, so a name rule needs no content.
        QTest::newRow("empty file named .gif") << "a.gif" << QByteArray() << true << "GIF";
        // JPEG by name, then by content.
        QTest::newRow("text named .jpg") << "a.jpg" << text << true << "JPEG";
        // .jpg in either case gives JPEG from the name alone.
        QTest::newRow("text named .JPG") << "a.JPG" << text << true << "JPEG";
        // Unlike .jpg, a .jpeg name needs JPEG content as well.
        QTest::newRow("text named .jpeg") << "a.jpeg" << text << true << "";
        QTest::newRow("Exif named .jpeg") << "a.jpeg" << exif << true << "JPEG";
        QTest::newRow("Exif named .jpe") << "a.jpe" << exif << true << "JPEG";
        // Three bytes of the JPEG start are enough, and two are not.
        QTest::newRow("JPEG start, 3 bytes") << "a" << exif.left(3) << true << "JPEG";
        QTest::newRow("JPEG start, 2 bytes") << "a" << exif.left(2) << true << "";
        // The importer's types, only when it is present.
        QTest::newRow(".psd with importer") << "a.psd" << QByteArray("8BPS\x00\x01") << true << "FileQT";
        // Without the importer, .psd and its header give no tag.
        QTest::newRow(".psd without importer") << "a.psd" << QByteArray("8BPS\x00\x01") << false << "";
        // Importer names match in any case.
        QTest::newRow(".PSD") << "a.PSD" << QByteArray("8BPS") << true << "FileQT";
        // 512 zero bytes carry no known header, so .pct and .pict rows get FileQT from the name
        // alone.
        QTest::newRow(".pct") << "a.pct" << QByteArray(512, '\0') << true << "FileQT";
        QTest::newRow(".jp2") << "a.jp2" << QByteArray("\x00\x00\x00\x0CjP  ", 8) << true << "FileQT";
        QTest::newRow(".icns") << "a.icns" << QByteArray("icns\x00\x00\x00\x08") << true << "FileQT";
        QTest::newRow(".icns without importer") << "a.icns" << QByteArray("icns") << false << "";
        // With the importer, a .psd name outranks JPEG content.
        QTest::newRow("Exif named .psd") << "a.psd" << exif << true << "FileQT";
        // Without the importer, the same file falls through to the JPEG content rule.
        QTest::newRow("Exif named .psd, no importer") << "a.psd" << exif << false << "JPEG";
        // The importer's content rules work without a matching name, but only while the importer
        // is present.
        QTest::newRow("8BPS named .dat") << "a.dat" << QByteArray("8BPS\x00\x01") << true << "FileQT";
        QTest::newRow("8BPS named .dat, no importer") << "a.dat" << QByteArray("8BPS\x00\x01") << false << "";
        QTest::newRow("JP2 box named .img") << "a.img" << QByteArray("\x00\x00\x00\x0CjP  \r\n", 10) << true
                                            << "FileQT";
        QTest::newRow("J2K codestream named .j2c") << "a.j2c" << QByteArray("\xFF\x4F\xFF\x51\x00\x2F", 6) << true
                                                   << "FileQT";
        QTest::newRow("icns named .bin") << "a.bin" << QByteArray("icns\x00\x00\x00\x08") << true << "FileQT";
        QTest::newRow(".pict") << "a.pict" << QByteArray(512, '\0') << true << "FileQT";
        QTest::newRow(".PICT") << "a.PICT" << QByteArray(512, '\0') << true << "FileQT";
        QTest::newRow(".j2k") << "a.j2k" << QByteArray("\xFF\x4F\xFF\x51", 4) << true << "FileQT";
        // Without the importer, the .pict name gives no tag either.
        QTest::newRow("text named .pict, no importer") << "a.pict" << text << false << "";
        // Nothing matched.
        QTest::newRow("text named .txt") << "a.txt" << text << true << "";
        // An empty file with no picture name matches nothing.
        QTest::newRow("empty file") << "a.dat" << QByteArray() << true << "";
        QTest::newRow("one byte") << "a" << QByteArray("%") << true << "";
        // A short name with text content has neither a header nor an extension to match.
        QTest::newRow("name shorter than 4") << "ab" << text << true << "";
    }

    void detection()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(bool, quickTime);
        QFETCH(QString, tag);
        const QString path = makeFile(name, bytes);
        QVERIFY2(!path.isEmpty(), "fixture not written");
        // The flag is set on every row, so no row depends on the value a previous row left.
        PictureTypes::QuickTimePresent = quickTime;
        // The expected tag is compared as a plain string, and an empty tag means nothing matched.
        QCOMPARE(GetPictureFileType(platform::FileItem(path)), tag);
    }

    void folderIsNothingEvenWithAPictureName()
    {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("album.jpg")));
        // A folder gets the distinct tag "NOTHING", unlike the empty tag for an unmatched file,
        // even when its name ends in .jpg.
        QCOMPARE(GetPictureFileType(platform::FileItem(dir.path())), QStringLiteral("NOTHING"));
        QCOMPARE(GetPictureFileType(platform::FileItem(dir.filePath(QStringLiteral("album.jpg")))),
                 QStringLiteral("NOTHING"));
    }

    void missingOrUnreadableFileGivesEmptyTag()
    {
        // A path that does not exist and a default FileItem both give an empty tag.
        QCOMPARE(GetPictureFileType(platform::FileItem(m_dir.filePath(QStringLiteral("gone.gif")))), QString());
        QCOMPARE(GetPictureFileType(platform::FileItem()), QString());
        // Removing permissions does not stop root from reading, so the unreadable case cannot be
        // set up then.
        if (::geteuid() == 0)
            QSKIP("root reads every file");
        const QString path = makeFile(QStringLiteral("locked.bmp"), "BM");
        // An empty permission set leaves the file unreadable, so the "BM" content that would give
        // BMP cannot be read.
        QVERIFY(QFile::setPermissions(path, QFileDevice::Permissions()));
        QCOMPARE(GetPictureFileType(platform::FileItem(path)), QString());
    }

    void symbolicLinkIsFollowed()
    {
        // The PDF header outranks any name, so the result shows only that the content is read
        // through the link.
        const QString target = makeFile(QStringLiteral("real.bin"), "%PDF-1.4");
        const QString link = m_dir.filePath(QStringLiteral("link.png"));
        QVERIFY(QFile::link(target, link));
        QCOMPARE(GetPictureFileType(platform::FileItem(link)), QStringLiteral("PDF"));
    }
};

QTEST_GUILESS_MAIN(TestPictureTypes)
#include "tst_picturetypes.moc"
