#pragma once

#include "platform/FileItem.h"

#include <QColor>
#include <QDateTime>
#include <QImage>
#include <QList>
#include <QObject>
#include <QString>
#include <exception>
#include <memory>
#include <optional>

class TextInputStream;
class TextOutputStream;
class QWidget;
class QImage;
class MainMenuBar;
class AppShellLink;

// The program's single application object: start-up, the menu handlers, the preferences paths
// and settings, the built-in characters' stored values, the page metrics and the network
// strings. Its members are implemented by area: App.cpp (object and last-chance handler),
// AppOpen.cpp (start-up, network, help, splash picture), AppPreferences.cpp (reading,
// applying and writing the preferences file, whose format is PreferencesFile; page metrics),
// AppFileErrors.cpp (file-error reports) and AppCommands.cpp (menus, closing).
class App : public QObject {
    Q_OBJECT

public:
    App();
    ~App() override;

    // The registered application object, or nullptr before CreateApp has run.
    static App* instance();

    // Properties, in their declared order; those nothing reads or writes are left out.
    QString PreferencesFileName;
    int PrefVersion = 1;
    double Longueur = 0.0;
    double Scale = 0.0;
    double DefaultLength = 0.0;
    int Unit = 0;
    QString IPAdress;
    QString MACAdress;
    QString SubnetMask;
    bool PrinterExist = false;
    bool PtrSp = false; // a page setup is held (no printer objects on this platform)
    int PageTop = 0;
    int PageLeft = 0;
    int PageHeight = 0;
    int PageWidth = 0;
    int PrintableHeightInPixels = 0;
    int PrintableWidthInPixels = 0;
    int Orientation = 0;
    QString PrefFile;
    double HPixelsPerMM = 0.0;
    double VPixelsPerMM = 0.0;
    int HorizontalResolution = 0;
    int VerticalResolution = 0;
    platform::FileItem PrefsFolder;
    bool Quitter = false;
    bool QuitDone = false;
    int WindowBarHeight = 0;
    QList<int> Xmid;
    QList<int> Ymid;
    QString NotBuildInDataFile;
    QList<QColor> BgkColor;
    QList<bool> IsNotDeleted;

    // Framework members the program uses.
    MainMenuBar* MenuBar = nullptr;
    bool UseGDIPlus = false;
    static int MajorVersion();
    static int MinorVersion();
    static int BugVersion();
    static int NonReleaseVersion();
    static QString ShortVersion();
    static QString LongVersion();

    // "Version 1.0.0 (Build 0)" and the title "Quorvelle  Version …".
    static QString VersionText();
    static QString VersionText(int major, int minor, int bug, int build);
    static QString TitleText();
    // Names every missing bundle file in one message; false when any is missing.
    bool CheckBuiltInFiles();

    // Events
    void Event_Open();
    bool Event_CancelClose();
    bool Event_UnhandledException(const std::exception* error);

    // Menu handlers
    bool _AidePreferences_Action();
    bool _AideApropos_Action();
    bool _FilePrtOptions_Action();
    bool _AideHelp_Action();
    bool _MenuShowHideTools_Action();
    bool _MenuCheckUpdate_Action();
    bool _MenuImageList_Action();
    bool _MenuShowImage_Action();
    bool _MenuAddImage_Action();
    bool _MenuNewGame_Action();

    // Methods
    void ReadPreferences();
    bool WritePreferences();
    void PrinterSetUp();
    void DefaultPrinter();
    void UpdateMenus();
    QString GetDateTimeStr(const QString& s);
    // The text for the moment `at` (the clock's reading, above).
    QString GetDateTimeStr(const QString& s, const QDateTime& at);
    void SetBgkPicture(const QImage& picture, QWidget* window);
    void ReadThisFile(const platform::FileItem& file);
    bool DoClose();
    void DoPrefs();
    void GetNetworkInterface();
    void DoHelp();
    bool AfficheFileError(const platform::FileItem& file);
    bool AfficheFileError(const platform::FileItem& file, int acceptedCode);
    void TrouveFileErreur(const platform::FileItem& file, int code);
    void DoShowAllImages();
    void DoHideAllImages();
    void WriteColor(TextOutputStream& out, const QColor& color);
    QColor ReadColor(TextInputStream& in);

    void Constructor();

    // Number of fatal-error messages shown so far (one per escaped exception).
    int unhandledExceptionCount() const { return m_unhandled; }

private:
    // Both close requests end here, the second from inside the first (the quit closes the main
    // window): asking again while the quit is under way is left out.
    void requestQuit();
    // The back half of adding a picture, once the chosen picture is known.
    void AddChosenPicture(const std::optional<QImage>& chosen);

    int m_unhandled = 0;
    bool m_quitting = false;
    // A preferences file that was not read and could not be set aside: it is never overwritten.
    bool m_prefFileHeld = false;
    std::unique_ptr<AppShellLink> m_link;
};

// The global accessor: the registered application object.
App& app();
