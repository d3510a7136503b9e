#include "shell/App.h"

#include "board/GameGlobals.h"
#include "board/MW.h"
#include "board/NotBuildInData.h"
#include "common/AutoLangModule.h"
#include "common/UILanguage.h"
#include "common/UITexts.h"
#include "dialogs/PrefsDlg.h"
#include "platform/Environment.h"
#include "platform/FileBytes.h"
#include "platform/MessageService.h"
#include "platform/MouseCursor.h"
#include "shell/BoardPrefsLink.h"
#include "shell/PreferencesFile.h"
#include "update/ModUpdate.h"

#include <QCheckBox>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QLoggingCategory>
#include <QPoint>
#include <QSaveFile>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <sys/stat.h>

Q_DECLARE_LOGGING_CATEGORY(lcShell)

namespace {

platform::FileItem desktopFolder()
{
    return platform::FileItem(platform::Environment::instance().desktopFolder());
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
}

// Every item the file holds replaces the current value; the others stay.
void applyPreferences(App& a, const PreferencesFile& p)
{
    using Item = PreferencesFile::Item;
    if (p.Longueur) {
        if (!std::isnan(*p.Longueur))
            a.Longueur = *p.Longueur;
        a.Scale = a.Longueur / 500.0;
    }
    if (p.Unit)
        a.Unit = *p.Unit;
    if (p.Langage) {
        // A language the program does not speak keeps the one detected at start.
        if (*p.Langage >= 0 && *p.Langage <= 2)
            Langage = *p.Langage;
        else if (Langage < 0 || Langage > 2)
            Langage = 0;
    }
    if (p.Orientation)
        a.Orientation = *p.Orientation;
    if (p.CheckAtStart)
        ModUpdate::CheckAtStart = *p.CheckAtStart;
    if (p.AutoLangage) {
        AutoLangage = *p.AutoLangage;
        if (AutoLangage)
            Langage = SystemLangage();
    }

    if (p.Characters) {
        // Older formats leave the lists they do not hold as they were.
        const QList<PreferencesFile::Character>& characters = *p.Characters;
        GameGlobals::ListePersonnagesVisible.clear();
        if (p.holds(Item::Places)) {
            a.Xmid.clear();
            a.Ymid.clear();
        }
        if (p.holds(Item::Colours))
            a.BgkColor.clear();
        if (p.holds(Item::NotDeleted))
            a.IsNotDeleted.clear();
        for (const PreferencesFile::Character& c : characters) {
            GameGlobals::ListePersonnagesVisible.append(c.IsVisible);
            if (p.holds(Item::Places)) {
                a.Xmid.append(c.Xmid);
                a.Ymid.append(c.Ymid);
            }
            if (p.holds(Item::Colours))
                a.BgkColor.append(c.BgkColor);
            if (p.holds(Item::NotDeleted))
                a.IsNotDeleted.append(c.IsNotDeleted);
        }
    }

    if (p.LastPictFolder) {
        const platform::FileItem folder(*p.LastPictFolder);
        GameGlobals::LastPictFolder = !p.LastPictFolder->isEmpty() && folder.isFolder() ? folder : desktopFolder();
    }
    if (p.NbAddedPict)
        GameGlobals::NbAddedPict = *p.NbAddedPict;
    if (p.Loupe)
        BoardPrefsLink::instance().setLoupe(p.Loupe->x(), p.Loupe->y());
    if (p.Difficulty)
        GameGlobals::Difficulty = *p.Difficulty;
    if (p.ShowResults)
        GameGlobals::ShowResults = *p.ShowResults;
    if (p.VignetteX)
        GameGlobals::VignetteX = *p.VignetteX;
    if (p.VignetteY)
        GameGlobals::VignetteY = *p.VignetteY;
}

// The file as it stands now, in the current format.
PreferencesFile currentPreferences(const App& a)
{
    BoardPrefsLink& board = BoardPrefsLink::instance();
    PreferencesFile p;
    p.PrefsVersion = PreferencesFile::CurrentVersion;
    p.Longueur = a.Longueur;
    p.Unit = a.Unit;
    p.Langage = Langage;
    p.Orientation = a.Orientation;
    p.WindowTop = board.windowTop();
    p.WindowLeft = board.windowLeft();
    p.CheckAtStart = ModUpdate::CheckAtStart;
    p.AutoLangage = AutoLangage;
    p.Characters = board.builtInCharacters().mid(0, qMax(0, GameGlobals::NbBuildInPict));
    QString folder = GameGlobals::LastPictFolder.isNull()
                         ? QString()
                         : QFileInfo(GameGlobals::LastPictFolder.path()).absoluteFilePath();
    if (!PreferencesFile::fitsOnOneLine(folder))
        folder = desktopFolder().path();
    p.LastPictFolder = folder;
    p.NbAddedPict = GameGlobals::NbAddedPict;
    p.Loupe = QPoint(board.loupeX(), board.loupeY());
    p.Difficulty = GameGlobals::Difficulty;
    p.ShowResults = GameGlobals::ShowResults;
    p.VignetteX = GameGlobals::VignetteX;
    p.VignetteY = GameGlobals::VignetteY;
    return p;
}

} // namespace

void App::ReadPreferences()
{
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
    QString failure;
    bool countRead = false;
    // Only a plain file of a sane size is read: a pipe may block the open, a device never end.
    bool read = S_ISREG(info.st_mode) && info.st_size <= PreferencesFile::MaxFileSize;
    if (read) {
        QFile file(PrefFile);
        read = file.open(QIODevice::ReadOnly);
        const qint64 size = read ? file.size() : -1;
        read = size >= 0 && size <= PreferencesFile::MaxFileSize;
        if (read) {
            bytes = platform::readFileBytes(file, size);
            read = file.error() == QFileDevice::NoError;
        }
    }
    if (!read) {
        bytes.clear();
        failure = QStringLiteral("is not a plain file, is too big, or cannot be read");
    } else {
        const PreferencesFile::ReadResult result = PreferencesFile::fromBytes(bytes);
        // What was read before a failure stays in force.
        applyPreferences(*this, result.file);
        countRead = result.file.NbAddedPict.has_value();
        failure = result.error();
    }
    if (failure.isEmpty())
        return;

    qCWarning(lcShell) << "preferences file unreadable:" << PrefFile << failure;
    // Keep what was there for the user, since the rewrite below replaces it.
    const QString bad = PrefFile + QStringLiteral(".bad");
    if (!read && !S_ISDIR(info.st_mode)) {
        // Not read: set aside whole, as it is. Failing that it stays, and is not replaced. (No
        // write can replace a folder.)
        if (::rename(QFile::encodeName(PrefFile).constData(), QFile::encodeName(bad).constData()) != 0) {
            qCWarning(lcShell) << "could not set the unread preferences aside; they are left in place";
            m_prefFileHeld = true;
        }
    } else if (!bytes.isEmpty()) {
        QSaveFile aside(bad);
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

bool App::WritePreferences()
{
    if (m_prefFileHeld) {
        qCWarning(lcShell) << "preferences not written: the file in place was not read and is kept" << PrefFile;
        return false;
    }
    const QByteArray bytes = currentPreferences(*this).toBytes();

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
        ok = file.write(bytes) == bytes.size() && file.error() == QFileDevice::NoError;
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
    PreferencesFile::writeColor(out, color);
}

QColor App::ReadColor(TextInputStream& in)
{
    return PreferencesFile::readColor(in);
}

void App::DoPrefs()
{
    PrefsDlg* dlg = PrefsDlg::instance();
    dlg->Ok = false;
    dlg->Longueur = Longueur;
    dlg->Unit = Unit;
    dlg->Orientation = Orientation;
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
        const bool showResultsChanged = GameGlobals::ShowResults != dlg->ShowResultsVignette;
        GameGlobals::ShowResults = dlg->ShowResultsVignette;
        // The board shows the choice at once, not at the next find.
        if (MW* board = MW::instanceIfExists(); board && showResultsChanged)
            board->ShowResultsChanged();
        ModUpdate::CheckAtStart = dlg->CBUpdAtStart->isChecked();
        Longueur = dlg->Longueur;
        Unit = dlg->Unit;
        Orientation = dlg->Orientation;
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
    // One reading of the clock: a date and a time read apart may straddle midnight.
    return GetDateTimeStr(s, QDateTime::currentDateTime());
}

QString App::GetDateTimeStr(const QString& s, const QDateTime& at)
{
    const QString form = s.toUpper();
    const QLocale locale;
    const QString time = locale.toString(at.time(), QLocale::LongFormat);
    if (form == QLatin1String("LONG"))
        return locale.toString(at.date(), QLocale::LongFormat) + QLatin1Char(' ') + time;
    if (form == QLatin1String("SHORT"))
        return locale.toString(at.date(), QLocale::ShortFormat) + QLatin1Char(' ') + time;
    return {};
}
