#include "shell/App.h"

#include "board/GameGlobals.h"
#include "board/NotBuildInData.h"
#include "common/AutoLangModule.h"
#include "common/TextInputStream.h"
#include "common/TextOutputStream.h"
#include "common/TextValue.h"
#include "common/UILanguage.h"
#include "common/UITexts.h"
#include "dialogs/PrefsDlg.h"
#include "platform/Conversions.h"
#include "platform/Environment.h"
#include "platform/MessageService.h"
#include "platform/MouseCursor.h"
#include "shell/BoardPrefsLink.h"
#include "update/ModUpdate.h"

#include <QCheckBox>
#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QLoggingCategory>
#include <QSaveFile>
#include <QTime>
#include <cerrno>
#include <cmath>
#include <sys/stat.h>

Q_DECLARE_LOGGING_CATEGORY(lcShell)

namespace {

// The format the writer produces; older formats hold fewer lines (see the gates below).
constexpr int kPrefsFormat = 12;
// Far above any real preferences file; a bigger one is not ours.
constexpr qint64 kMaxPrefsFileSize = 16 * 1024 * 1024;

bool isTrue(const QString& line)
{
    return line == QLatin1String("true");
}

QString boolText(bool b)
{
    return b ? QStringLiteral("true") : QStringLiteral("false");
}

// "###.00000" in the user's locale: five decimals, no grouping, no leading zero.
QString formatLength(double value)
{
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    QString text = locale.toString(std::fabs(value), 'f', 5);
    if (text.startsWith(QLatin1Char('0')) && text.size() > 1 && !text.at(1).isDigit())
        text.remove(0, 1);
    return value < 0 ? QStringLiteral("-") + text : text;
}

platform::FileItem desktopFolder()
{
    return platform::FileItem(platform::Environment::instance().desktopFolder());
}

bool hasLineBreak(const QString& s)
{
    return s.contains(QLatin1Char('\n')) || s.contains(QLatin1Char('\r'));
}

// The code of a failed write, from errno just after it.
int writeErrorCode(const QString& path, int err)
{
    if (QFileInfo(path).isDir())
        return platform::FileItem::codeForErrno(EISDIR);
    platform::FileItem item(path);
    errno = err;
    item.captureErrno();
    return item.lastErrorCode() != 0 ? item.lastErrorCode() : platform::FileItem::codeForErrno(EIO);
}

// No printing on this platform: an A4 page at 72 dots per inch with half-inch margins, turned
// for landscape (orientation 2).
void fillPageMetrics(App& a)
{
    a.PrinterExist = false;
    a.PtrSp = false;
    a.HorizontalResolution = 72;
    a.VerticalResolution = 72;
    const bool landscape = a.Orientation == 2;
    a.PageWidth = landscape ? 842 : 595;
    a.PageHeight = landscape ? 595 : 842;
    a.PageLeft = -36;
    a.PageTop = -36;
    a.PrintableWidthInPixels = a.PageWidth - 72;
    a.PrintableHeightInPixels = a.PageHeight - 72;
    a.HPixelsPerMM = a.HorizontalResolution / 25.4;
    a.VPixelsPerMM = a.VerticalResolution / 25.4;
    a.VirtualPaperWidthInit_InPixels = a.PageWidth;
    a.VirtualPaperHeightInit_InPixels = a.PageHeight;
}

} // namespace

void App::ReadPreferences()
{
    using GameGlobals::ListePersonnagesVisible;
    platform::FileItem item(PrefFile);
    struct stat info {};
    errno = 0;
    if (PrefFile.isEmpty() || ::stat(QFile::encodeName(PrefFile).constData(), &info) != 0) {
        if (PrefFile.isEmpty())
            item.setLastErrorCode(platform::FileItem::FileNotFound);
        else
            item.captureErrno();
        if (item.lastErrorCode() == platform::FileItem::FileNotFound)
            WritePreferences();
        else
            AfficheFileError(item);
        return;
    }

    QByteArray bytes;
    bool countRead = false;
    try {
        QFile file(PrefFile);
        if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxPrefsFileSize)
            throw TextInputStream::ReadError();
        bytes = file.readAll();
        file.close();
        TextInputStream in(bytes);

        in.ReadLine();
        const int v = TextValue::IntegerOf(in.ReadLine());
        in.ReadLine();
        bool realOk = false;
        const double length = TextValue::RealOf(in.ReadLine(), &realOk);
        if (realOk)
            Longueur = length;
        Scale = Longueur / 500.0;
        in.ReadLine();
        Unit = TextValue::IntegerOf(in.ReadLine());
        in.ReadLine();
        const int storedLangage = TextValue::IntegerOf(in.ReadLine());
        // A language the program does not speak keeps the one detected at start.
        if (storedLangage >= 0 && storedLangage <= 2)
            Langage = storedLangage;
        else if (Langage < 0 || Langage > 2)
            Langage = 0;
        in.ReadLine();
        Orientation = TextValue::IntegerOf(in.ReadLine());
        in.ReadLine();
        in.ReadLine(); // the main window's old place: read, not applied
        in.ReadLine();

        ReadUpdatePreferences(in);

        if (v > 2) {
            if (TextValue::IntegerOf(in.ReadLine()) == 1) {
                AutoLangage = true;
                Langage = SystemLangage();
            } else {
                AutoLangage = false;
            }
        }

        if (v > 4) {
            in.ReadLine();
            const int n = qMax(0, TextValue::IntegerOf(in.ReadLine()));
            // The lists grow one whole block at a time, so a count larger than the file holds
            // never allocates more than the file's lines, and a failure leaves whole blocks.
            ListePersonnagesVisible.clear();
            if (v > 5) {
                Xmid.clear();
                Ymid.clear();
            }
            if (v > 8)
                BgkColor.clear();
            if (v > 9)
                IsNotDeleted.clear();
            for (int i = 0; i < n; ++i) {
                const bool visible = isTrue(in.ReadLine());
                const bool notDeleted = v > 9 ? isTrue(in.ReadLine()) : true;
                const int x = v > 5 ? TextValue::IntegerOf(in.ReadLine()) : 0;
                const int y = v > 5 ? TextValue::IntegerOf(in.ReadLine()) : 0;
                const QColor color = v > 8 ? ReadColor(in) : QColor();
                ListePersonnagesVisible.append(visible);
                if (v > 9)
                    IsNotDeleted.append(notDeleted);
                if (v > 5) {
                    Xmid.append(x);
                    Ymid.append(y);
                }
                if (v > 8)
                    BgkColor.append(color);
            }
        }

        if (v > 6) {
            const QString path = in.ReadLine();
            const platform::FileItem folder(path);
            GameGlobals::LastPictFolder = !path.isEmpty() && folder.isFolder() ? folder : desktopFolder();
        } else {
            GameGlobals::LastPictFolder = desktopFolder();
        }

        if (v > 7) {
            in.ReadLine();
            GameGlobals::NbAddedPict = qMax(0, TextValue::IntegerOf(in.ReadLine()));
            countRead = true;
        }

        if (v > 10) {
            in.ReadLine();
            const int x = TextValue::IntegerOf(in.ReadLine());
            const int y = TextValue::IntegerOf(in.ReadLine());
            BoardPrefsLink::instance().setLoupe(x, y);
        }

        if (v > 11) {
            GameGlobals::Difficulty = qBound(0, TextValue::IntegerOf(in.ReadLine()), 1);
            GameGlobals::ShowResults = isTrue(in.ReadLine());
        }

        GameGlobals::VignetteX = TextValue::IntegerOf(in.ReadLine());
        GameGlobals::VignetteY = TextValue::IntegerOf(in.ReadLine());
    } catch (const TextInputStream::ReadError&) {
        qCWarning(lcShell) << "preferences file unreadable:" << PrefFile;
        // Keep what was there for the user, since the rewrite below replaces it.
        if (!bytes.isEmpty()) {
            QSaveFile aside(PrefFile + QStringLiteral(".bad"));
            if (!aside.open(QIODevice::WriteOnly | QIODevice::Unbuffered) || aside.write(bytes) != bytes.size()
                || !aside.commit())
                qCWarning(lcShell) << "could not set the unreadable preferences aside";
        }
        // The count of added pictures decides whether their data file is read at all: when the
        // file did not get that far, take it from the data file itself.
        if (!countRead) {
            const QString dataFile = NotBuildInDataFile.isEmpty()
                                         ? QFileInfo(PrefFile).absolutePath() + QStringLiteral("/NotBuildInData")
                                         : NotBuildInDataFile;
            const int count = NotBuildInDataCount(dataFile);
            if (count >= 0)
                GameGlobals::NbAddedPict = count;
        }
        platform::MsgBox(item.name() + QStringLiteral(". ") + UITexts::MsgReadError,
                         platform::MessageService::StyleWarning, UITexts::WarningTitle + QStringLiteral(" !"));
        WritePreferences();
    }
}

bool App::WritePreferences()
{
    BoardPrefsLink& board = BoardPrefsLink::instance();
    const QList<BoardPrefsLink::Character> characters = board.builtInCharacters();
    const int n = int(qMin<qsizetype>(qMax(0, GameGlobals::NbBuildInPict), characters.size()));

    TextOutputStream out;
    out.WriteLine(QStringLiteral("PrefsVersion"));
    out.WriteLine(QString::number(kPrefsFormat));
    out.WriteLine(QStringLiteral("Ref Length"));
    out.WriteLine(formatLength(Longueur));
    out.WriteLine(QStringLiteral("Units"));
    out.WriteLine(QString::number(Unit));
    out.WriteLine(QStringLiteral("Langage"));
    out.WriteLine(QString::number(Langage));
    out.WriteLine(QStringLiteral("Orientation"));
    out.WriteLine(QString::number(Orientation));
    out.WriteLine(QStringLiteral("Old MW position"));
    out.WriteLine(QString::number(board.windowTop()));
    out.WriteLine(QString::number(board.windowLeft()));
    WriteUpdatePreferences(out);
    out.WriteLine(AutoLangage ? QStringLiteral("1") : QStringLiteral("0"));
    out.WriteLine(QStringLiteral("Liste des personnages visible"));
    out.WriteLine(QString::number(n));
    for (int i = 0; i < n; ++i) {
        const BoardPrefsLink::Character& c = characters.at(i);
        out.WriteLine(boolText(c.IsVisible));
        out.WriteLine(boolText(c.IsNotDeleted));
        out.WriteLine(QString::number(c.Xmid));
        out.WriteLine(QString::number(c.Ymid));
        WriteColor(out, c.BgkColor);
    }
    // A line break in the folder's name would shift every line after it.
    QString folder = GameGlobals::LastPictFolder.isNull()
                         ? QString()
                         : QFileInfo(GameGlobals::LastPictFolder.path()).absoluteFilePath();
    if (hasLineBreak(folder)) {
        folder = desktopFolder().path();
        if (hasLineBreak(folder))
            folder.clear();
    }
    out.WriteLine(folder);
    out.WriteLine(QStringLiteral("Personnages not BuildIn"));
    out.WriteLine(QString::number(GameGlobals::NbAddedPict));
    out.WriteLine(QStringLiteral("Position de la loupe"));
    out.WriteLine(QString::number(board.loupeX()));
    out.WriteLine(QString::number(board.loupeY()));
    out.WriteLine(QString::number(GameGlobals::Difficulty));
    out.WriteLine(boolText(GameGlobals::ShowResults));
    out.WriteLine(QString::number(GameGlobals::VignetteX));
    out.WriteLine(QString::number(GameGlobals::VignetteY));

    // Written aside and renamed over the old file only when complete, so a failure leaves the
    // old file whole.
    // Unbuffered, so a failing write is seen at once: a buffered one fails only at commit(),
    // which Qt may then report as a success.
    platform::FileItem item(PrefFile);
    QSaveFile file(PrefFile);
    errno = 0;
    bool ok = !PrefFile.isEmpty() && file.open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    int err = errno;
    if (ok) {
        errno = 0;
        ok = file.write(out.data()) == out.data().size() && file.error() == QFileDevice::NoError;
        err = errno;
    }
    if (ok) {
        errno = 0;
        ok = file.commit();
        err = errno;
    }
    if (!ok) {
        file.cancelWriting();
        item.setLastErrorCode(writeErrorCode(PrefFile, err));
        qCWarning(lcShell) << "preferences not written:" << PrefFile << file.errorString();
        AfficheFileError(item);
        return false;
    }
    return true;
}

void App::WriteColor(TextOutputStream& out, const QColor& color)
{
    const QRgb c = color.rgb();
    out.WriteLine(QString::number((c >> 16) & 255));
    out.WriteLine(QString::number((c >> 8) & 255));
    out.WriteLine(QString::number(c & 255));
}

QColor App::ReadColor(TextInputStream& in)
{
    const int r = qBound(0, TextValue::IntegerOf(in.ReadLine()), 255);
    const int g = qBound(0, TextValue::IntegerOf(in.ReadLine()), 255);
    const int b = qBound(0, TextValue::IntegerOf(in.ReadLine()), 255);
    return QColor(r, g, b);
}

void App::DoPrefs()
{
    PrefsDlg* dlg = PrefsDlg::instance();
    dlg->Ok = false;
    dlg->DifficultyLevel = GameGlobals::Difficulty;
    dlg->ShowResultsVignette = GameGlobals::ShowResults;
    dlg->CBUpdAtStart->setChecked(ModUpdate::CheckAtStart);
    // The dialog applies a language as soon as it is picked; Cancel puts both values back.
    const int oldLangage = Langage;
    const bool oldAutoLangage = AutoLangage;
    platform::MouseCursor::set(QCursor(Qt::ArrowCursor));

    dlg->ShowModal();

    if (dlg->Ok) {
        GameGlobals::Difficulty = qBound(0, dlg->DifficultyLevel, 1);
        GameGlobals::ShowResults = dlg->ShowResultsVignette;
        ModUpdate::CheckAtStart = dlg->CBUpdAtStart->isChecked();
        Scale = Longueur / 500.0;
        fillPageMetrics(*this);
        WritePreferences();
    } else {
        Langage = oldLangage;
        AutoLangage = oldAutoLangage;
        ApplyLanguage();
    }
    platform::MouseCursor::set(GameGlobals::RingCursor);
}

void App::DefaultPrinter()
{
    fillPageMetrics(*this);
}

void App::PrinterSetUp()
{
    // No page-setup dialog without printing support: the page stays the default one.
    fillPageMetrics(*this);
}

void App::UpdateMenus() {}

QString App::GetDateTimeStr(const QString& s)
{
    const QString form = s.toUpper();
    const QLocale locale;
    const QString time = locale.toString(QTime::currentTime(), QLocale::LongFormat);
    if (form == QLatin1String("LONG"))
        return locale.toString(QDate::currentDate(), QLocale::LongFormat) + QLatin1Char(' ') + time;
    if (form == QLatin1String("SHORT"))
        return locale.toString(QDate::currentDate(), QLocale::ShortFormat) + QLatin1Char(' ') + time;
    return {};
}
