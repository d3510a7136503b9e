/*
 * Checks the built-in picture and sound accessors against the files kept in the source tree's
 * resources folder. Two tables pair each accessor with the file it must read, plus the size and
 * mask each picture must have, and data-driven slots run one table row at a time. Before each
 * slot, init points the shared test services at that folder and calls ResetModules, so a cached or
 * failed lookup from one slot never reaches the next. Some slots point the folder at a temporary
 * directory to test caching, retrying, one-try sounds and bad files; the last slots check the
 * rings, pipette, board and help PDFs by their content.
 */
#include "common/BuiltInResources.h"
#include "shell/AppMain.h"

#include "TestServices.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>
#include <array>
#include <memory>
#include <poppler-qt6.h>

namespace {

using PictureAccessor = BuiltInPicture (*)();
using SoundAccessor = BuiltInSound (*)();

// What the game needs of each built-in picture. The file names are written out here on purpose,
// apart from the module's own table, so a misspelt name or extension on either side shows.
struct PictureRow {
    // Used as the data-row tag and in failure messages, so a failing row names its accessor.
    const char* accessor;
    PictureAccessor get;
    const char* file;
    QSize size;        // exact size the game relies on; invalid when any size serves
    bool transparency; // the game uses its mask
};

// The order of these rows matters: everyBundledFileBelongsToAnAccessor compares them, pictures
// first and then sounds, with the module's own file list in order. A row moved here must also move
// there.
const std::array<PictureRow, 28> kPictures = {{
    {"ADog", &ADog, "A Dog.jpg", {}, false},
    {"CursorRingCroix", &CursorRingCroix, "CursorRingCroix.tif", {128, 128}, true},
    {"aurore_portrait", &aurore_portrait, "aurore_portrait.jpg", {}, false},
    {"DeuxNains", &DeuxNains, "DeuxNains.jpg", {}, false},
    {"BlacheNeige", &BlacheNeige, "BlacheNeige.jpg", {}, false},
    {"Fee10", &Fee10, "Fee10.jpg", {}, false},
    {"Fee9", &Fee9, "Fee9.jpg", {}, false},
    {"Cendrillon", &Cendrillon, "Cendrillon.jpg", {}, false},
    {"CursorRingCouronne", &CursorRingCouronne, "CursorRingCouronne.tif", {128, 128}, true},
    {"Clochette0", &Clochette0, "Clochette0.jpg", {}, false},
    {"Clochette1", &Clochette1, "Clochette1.jpg", {}, false},
    {"Dragon", &Dragon, "Dragon.jpg", {}, false},
    {"Crop", &Crop, "Crop.jpg", {32, 32}, false},
    {"Icon128", &Icon128, "Icon128.jpg", {128, 128}, false},
    {"One_Ring_128x128", &One_Ring_128x128, "One_Ring_128x128.png", {128, 128}, true},
    {"Monstre", &Monstre, "Monstre.jpg", {}, false},
    {"LaReine", &LaReine, "LaReine.jpeg", {}, false},
    {"Tools_Picker", &Tools_Picker, "Tools_Picker.tiff", {32, 32}, true},
    {"Trotro", &Trotro, "Trotro.jpg", {}, false},
    {"MiravontelPersonnages", &MiravontelPersonnages, "MiravontelPersonnages.jpg", {}, false},
    {"SorciereAlOeuil", &SorciereAlOeuil, "SorciereAlOeuil.jpg", {}, false},
    {"SorciereBalais", &SorciereBalais, "SorciereBalais.jpg", {}, false},
    {"Phacochere", &Phacochere, "Phacochere.jpg", {}, false},
    {"Reponse", &Reponse, "Reponse.jpg", {}, false},
    {"SorciereEtPomme", &SorciereEtPomme, "SorciereEtPomme.jpg", {}, false},
    {"ImageDeleted", &ImageDeleted, "ImageDeleted.jpg", {50, 50}, false},
    {"SuperGuy", &SuperGuy, "SuperGuy.jpg", {128, 128}, false},
    {"CastleNeuschwanstein", &CastleNeuschwanstein, "Castle Neuschwanstein.jpg", {}, false},
}};

// Sounds only need a name and a file; their content is checked separately in the WAV tests.
struct SoundRow {
    const char* accessor;
    SoundAccessor get;
    const char* file;
};

const std::array<SoundRow, 2> kSounds = {{
    {"tictacshutup__light", &tictacshutup__light, "tictacshutup__light.wav"},
    {"applause_smallcrowd", &applause_smallcrowd, "applause_smallcrowd.wav"},
}};

// The macro is a string literal joined at compile time, so bundled({}) yields the folder itself
// with a trailing slash.
QString bundled(const QString& name)
{
    return QStringLiteral(QUORVELLE_SOURCE_DIR "/resources/") + name;
}

// True only when the file opens and every byte is written. An empty array writes 0 of 0 bytes and
// so succeeds, leaving an empty file for the "empty" rows.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// An unreadable file gives an empty array, which the size check in the WAV test then rejects.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestResources : public QObject {
    Q_OBJECT

private:
    // Shared by all slots; each slot sets environment.resources to choose the folder the accessors
    // read from.
    TestServices services;

private Q_SLOTS:
    // Runs before every slot. The folder is set before the reset, so the fresh modules see the
    // bundle and not a temporary folder left by the slot before.
    void init()
    {
        services.environment.resources = QStringLiteral(QUORVELLE_SOURCE_DIR "/resources");
        ResetModules();
    }

    // Leaves the modules fresh once the last slot has run.
    void cleanupTestCase() { ResetModules(); }

    void everyAccessorReadsItsOwnFile_data()
    {
        QTest::addColumn<int>("row");
        // Each row carries only its index into kPictures; the tag makes the failing accessor
        // visible in the test log.
        for (int i = 0; i < int(kPictures.size()); ++i)
            QTest::newRow(kPictures[size_t(i)].accessor) << i;
    }

    void everyAccessorReadsItsOwnFile()
    {
        QFETCH(int, row);
        const PictureRow& r = kPictures[size_t(row)];
        const BuiltInPicture picture = r.get();
        QVERIFY2(picture, qPrintable(QStringLiteral("%1 gave nothing").arg(r.accessor)));
        // The expected picture is decoded by the same reader, so the comparison checks that the
        // accessor chose the right file, not the decoder.
        const QImage expected = BuiltInResources::readPicture(bundled(QString::fromUtf8(r.file)));
        QVERIFY2(!expected.isNull(), r.file);
        QVERIFY2(*picture == expected, qPrintable(QStringLiteral("%1 did not read %2").arg(r.accessor, r.file)));
        // A default QSize is invalid, so rows written with {} skip the size check.
        if (r.size.isValid())
            QCOMPARE(picture->size(), r.size);
        QCOMPARE(picture->hasAlphaChannel(), r.transparency);
        // Transparent pictures must come back premultiplied ARGB32 and opaque ones RGB32, whatever
        // format the file was stored in.
        QCOMPARE(picture->format(), r.transparency ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    }

    void everyBundledFileBelongsToAnAccessor()
    {
        QStringList expected;
        for (const PictureRow& r : kPictures)
            expected.append(QString::fromUtf8(r.file));
        for (const SoundRow& r : kSounds)
            expected.append(QString::fromUtf8(r.file));
        // An ordered comparison, so a name missing, added or moved in the module's table fails
        // here.
        QCOMPARE(BuiltInResources::fileNames(), expected);

        // Only the accessors' files, the licence note and the help folder lie in the bundle.
        QStringList onDisk = QDir(bundled({})).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
        // The licence note and the help folder are the only non-accessor entries allowed; anything
        // else on disk fails the set comparison.
        onDisk.removeAll(QStringLiteral("LICENSE-fonts.txt"));
        onDisk.removeAll(QStringLiteral("Documentation Mac"));
        // Sets ignore the directory listing's order.
        QCOMPARE(QSet<QString>(onDisk.begin(), onDisk.end()), QSet<QString>(expected.begin(), expected.end()));
    }

    void everySoundAccessorReadsItsOwnFile_data()
    {
        QTest::addColumn<int>("row");
        for (int i = 0; i < int(kSounds.size()); ++i)
            QTest::newRow(kSounds[size_t(i)].accessor) << i;
    }

    void everySoundAccessorReadsItsOwnFile()
    {
        QFETCH(int, row);
        const SoundRow& r = kSounds[size_t(row)];
        const BuiltInSound sound = r.get();
        QVERIFY2(sound, qPrintable(QStringLiteral("%1 gave nothing").arg(r.accessor)));
        // The sound is handed over as a path into the folder, not as decoded samples.
        QCOMPARE(sound->path(), bundled(QString::fromUtf8(r.file)));
        // A second call must return the same object, not a new one.
        QCOMPARE(r.get().get(), sound.get());

        // Plain 16-bit PCM, which every sound back-end plays.
        const QByteArray wav = readFile(sound->path());
        // These offsets assume the canonical 44-byte header with "fmt " at byte 12: the format tag
        // at 20 must be 1, meaning PCM, and the bits per sample at 34 must be 16.
        QVERIFY(wav.size() > 44);
        QCOMPARE(wav.mid(12, 4), QByteArray("fmt "));
        QCOMPARE(qFromLittleEndian<quint16>(wav.constData() + 20), quint16(1));
        QCOMPARE(qFromLittleEndian<quint16>(wav.constData() + 34), quint16(16));
    }

    void theSoundsHaveTheirLengths()
    {
        // The tick is played on every discovery and must be over before the next; the applause lasts.
        auto seconds = [](const BuiltInSound& s) {
            const QByteArray wav = readFile(s->path());
            // The byte rate is read at 28 and the data size at 40, which assumes the data chunk
            // follows the 16-byte fmt chunk. For example, 44100 Hz 16-bit mono has a byte rate of
            // 88200, so 22050 data bytes give 0.25 s.
            const quint32 byteRate = qFromLittleEndian<quint32>(wav.constData() + 28);
            const quint32 dataSize = qFromLittleEndian<quint32>(wav.constData() + 40);
            return double(dataSize) / byteRate;
        };
        QVERIFY2(seconds(tictacshutup__light()) < 0.5, "the tick is too long");
        QVERIFY2(seconds(applause_smallcrowd()) >= 2.0, "the applause is too short");
    }

    void twoCallsShareOnePicture()
    {
        // Both calls must yield the very same object, which is why a change made through one is
        // seen through the other.
        const BuiltInPicture first = Icon128();
        QVERIFY(first);
        const BuiltInPicture second = Icon128();
        QCOMPARE(second.get(), first.get());
        // What one caller changes, the next caller sees.
        first->setPixel(0, 0, qRgb(1, 2, 3));
        QCOMPARE(Icon128()->pixel(0, 0), qRgb(1, 2, 3));
        // Another accessor has its own picture.
        QVERIFY(SuperGuy().get() != first.get());
    }

    // Two failed calls followed by a successful one show that a failed picture lookup is not
    // remembered.
    void aPictureAddedAfterAFailedCallLoads()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        services.environment.resources = dir.path();
        QVERIFY(!Dragon());
        QVERIFY(!Dragon());
        QVERIFY(QFile::copy(bundled(QStringLiteral("Dragon.jpg")), dir.filePath(QStringLiteral("Dragon.jpg"))));
        const BuiltInPicture loaded = Dragon();
        QVERIFY2(loaded, "the picture put in place was not looked for again");
        // Once loaded it is kept, even if the file goes away.
        QVERIFY(QFile::remove(dir.filePath(QStringLiteral("Dragon.jpg"))));
        // The cached picture is returned even though its file is gone.
        QCOMPARE(Dragon().get(), loaded.get());
    }

    // Sounds differ from pictures: the first attempt is final, whether it fails or succeeds.
    void aSoundMissingAtTheFirstCallStaysMissing()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        services.environment.resources = dir.path();
        QVERIFY(!applause_smallcrowd());
        QVERIFY(QFile::copy(bundled(QStringLiteral("applause_smallcrowd.wav")),
                            dir.filePath(QStringLiteral("applause_smallcrowd.wav"))));
        QVERIFY2(!applause_smallcrowd(), "a sound was looked for a second time");
        // The other sound has its own tried flag.
        QVERIFY(QFile::copy(bundled(QStringLiteral("tictacshutup__light.wav")),
                            dir.filePath(QStringLiteral("tictacshutup__light.wav"))));
        // The tick was not asked for earlier in this slot, because init reset it, so its first
        // call finds the copied file.
        QVERIFY(tictacshutup__light());
    }

    void aSoundFoundAtTheFirstCallIsKept()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("tictacshutup__light.wav"));
        QVERIFY(QFile::copy(bundled(QStringLiteral("tictacshutup__light.wav")), path));
        services.environment.resources = dir.path();
        const BuiltInSound first = tictacshutup__light();
        QVERIFY(first);
        QVERIFY(QFile::remove(path));
        // Same object after the file is removed, so the sound is held from the first call on.
        QCOMPARE(tictacshutup__light().get(), first.get());
    }

    void noResourcesFolderGivesNothing()
    {
        // An empty folder path must give null results rather than a search somewhere else.
        services.environment.resources.clear();
        QVERIFY(!CastleNeuschwanstein());
        QVERIFY(!tictacshutup__light());
        // The folder is looked up again at the next attempt: the picture comes, the sound does not.
        services.environment.resources = QStringLiteral(QUORVELLE_SOURCE_DIR "/resources");
        QVERIFY(CastleNeuschwanstein());
        // The tick was already tried with no folder in this slot, so it stays missing even though
        // the bundle is back.
        QVERIFY(!tictacshutup__light());
    }

    void aFileThatIsNoPictureGivesNothing_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("text") << QByteArray("not a picture at all\n");
        QTest::newRow("a sound") << readFile(bundled(QStringLiteral("tictacshutup__light.wav")));
        // A header with no body must not count as a picture.
        QTest::newRow("jpeg signature only") << QByteArray("\xFF\xD8\xFF\xE0", 4);
        QTest::newRow("png signature only") << QByteArray("\x89PNG\r\n\x1A\n", 8);
    }

    void aFileThatIsNoPictureGivesNothing()
    {
        QFETCH(QByteArray, content);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        services.environment.resources = dir.path();
        // The bad content is written under a real accessor's file name, so the accessor itself
        // meets it.
        QVERIFY(writeFile(dir.filePath(QStringLiteral("Crop.jpg")), content));
        QVERIFY(!Crop());
        // The shared reader rejects it too, not just the accessor.
        QVERIFY(BuiltInResources::readPicture(dir.filePath(QStringLiteral("Crop.jpg"))).isNull());
    }

    void aFolderInPlaceOfAPictureGivesNothing()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        services.environment.resources = dir.path();
        // A directory with the picture's file name must not be taken for the picture.
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("Icon128.jpg")));
        QVERIFY(!Icon128());
    }

    void aPictureUnderAnotherExtensionStillReads()
    {
        // The bundle's cursor files are TIFFs; a PNG copied under the same name must not break them.
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        services.environment.resources = dir.path();
        // PNG content under a .tif name: the accessor must go by the content, not by the
        // extension.
        QVERIFY(QFile::copy(bundled(QStringLiteral("One_Ring_128x128.png")),
                            dir.filePath(QStringLiteral("CursorRingCroix.tif"))));
        const BuiltInPicture cursor = CursorRingCroix();
        QVERIFY(cursor);
        QCOMPARE(cursor->size(), QSize(128, 128));
    }

    void aFileThatIsNoSoundGivesNothing_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("text") << QByteArray("RIFF but no wave");
        QTest::newRow("a picture") << readFile(bundled(QStringLiteral("Crop.jpg")));
    }

    void aFileThatIsNoSoundGivesNothing()
    {
        QFETCH(QByteArray, content);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        services.environment.resources = dir.path();
        QVERIFY(writeFile(dir.filePath(QStringLiteral("applause_smallcrowd.wav")), content));
        // Empty, text and picture content under the applause file name must all give no sound.
        QVERIFY(!applause_smallcrowd());
    }

    void theRingIsABandWithAClearCentre()
    {
        // Corners and the point at 40,40 lie off the band and must be clear; 64,6 and 64,122 lie
        // on its top and bottom and must be opaque.
        for (const BuiltInPicture& ring : {One_Ring_128x128(), CursorRingCroix(), CursorRingCouronne()}) {
            QVERIFY(ring);
            QCOMPARE(qAlpha(ring->pixel(0, 0)), 0);
            QCOMPARE(qAlpha(ring->pixel(127, 127)), 0);
            QCOMPARE(qAlpha(ring->pixel(64, 6)), 255); // on the band, straight above the centre
            QCOMPARE(qAlpha(ring->pixel(64, 122)), 255);
            QCOMPARE(qAlpha(ring->pixel(40, 40)), 0); // inside the band, away from the cross or crown
        }
        // Only the plain ring has a clear centre; the other two draw a cross or a crown there.
        QCOMPARE(qAlpha(One_Ring_128x128()->pixel(64, 64)), 0);
        QVERIFY2(qAlpha(CursorRingCroix()->pixel(64, 50)) > 0, "the cross is missing");
        QVERIFY2(qAlpha(CursorRingCouronne()->pixel(64, 64)) > 0, "the crown is missing");
    }

    void thePipetteTipIsItsHotSpot()
    {
        const BuiltInPicture picker = Tools_Picker();
        QVERIFY(picker);
        // Checks the pixel one step right and up of the hot spot, while the far corner and the
        // top-left must stay clear.
        QVERIFY2(qAlpha(picker->pixel(2, 29)) > 0, "nothing drawn at the hot spot 1, 30");
        QCOMPARE(qAlpha(picker->pixel(30, 30)), 0);
        QCOMPARE(qAlpha(picker->pixel(1, 1)), 0);
    }

    void theBoardHoldsEveryHidingPlace()
    {
        const BuiltInPicture board = CastleNeuschwanstein();
        QVERIFY(board);
        // The farthest built-in hiding places are x 3480 and y 2114; the loupe needs room around them.
        QVERIFY2(board->width() > 3480 + 64 && board->height() > 2114 + 64,
                 qPrintable(QStringLiteral("%1 x %2").arg(board->width()).arg(board->height())));
    }

    void theHelpDocumentsDescribeThisProgram_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("ctrl");
        QTest::newRow("English") << QStringLiteral("MacHelpQuorvelleEnglish.pdf") << QStringLiteral("Quorvelle help")
                                 << QStringLiteral("Ctrl");
        QTest::newRow("French") << QStringLiteral("MacHelpQuorvelleFrench.pdf") << QStringLiteral("Aide de Quorvelle")
                                << QStringLiteral("Ctrl");
        // German keyboards label the key Strg; the document also says the menus show it as Ctrl.
        QTest::newRow("German") << QStringLiteral("MacHelpQuorvelleGerman.pdf") << QStringLiteral("Hilfe Quorvelle")
                                << QStringLiteral("Strg");
    }

    // Two pages in the document's language, with this program's keys and none of another platform's.
    void theHelpDocumentsDescribeThisProgram()
    {
        QFETCH(QString, file);
        QFETCH(QString, title);
        QFETCH(QString, ctrl);
        // The unique_ptr owns the loaded document; load returns null when the file is missing or
        // unreadable, which the next check reports.
        const std::unique_ptr<Poppler::Document> pdf(
            Poppler::Document::load(bundled(QStringLiteral("Documentation Mac/") + file)));
        QVERIFY2(pdf && !pdf->isLocked(), qPrintable(file));
        // Exactly two pages each; a page added or lost fails here.
        QCOMPARE(pdf->numPages(), 2);
        QString text;
        for (int i = 0; i < pdf->numPages(); ++i) {
            const std::unique_ptr<Poppler::Page> page(pdf->page(i));
            QVERIFY(page);
            // A null rectangle asks Poppler for the whole page's text. The newline keeps words
            // from running together across a page break.
            text += page->text(QRectF()) + QLatin1Char('\n');
        }
        // The title must be the very first text; on failure the first 80 characters are shown.
        QVERIFY2(text.startsWith(title), qPrintable(text.left(80)));
        // Every language must list F1 and the modifier shortcuts, with the modifier spelt as in
        // its row.
        for (const QString& key : {QStringLiteral("F1"), ctrl + QStringLiteral("+N"), ctrl + QStringLiteral("+Q"),
                                   ctrl + QStringLiteral("+P"), ctrl + QStringLiteral("+S"), ctrl + QStringLiteral("+L"),
                                   ctrl + QStringLiteral("+,")})
            QVERIFY2(text.contains(key), qPrintable(file + QStringLiteral(": no ") + key));
        // "Cmd" names another platform's key and must not appear anywhere.
        QVERIFY2(!text.contains(QLatin1String("Cmd")), qPrintable(file));
    }
};

// Generates main for this test class; the .moc include is required because Q_OBJECT is declared in
// this .cpp file.
QTEST_MAIN(TestResources)
#include "tst_resources.moc"
