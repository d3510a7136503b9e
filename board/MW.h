#pragma once

#include "board/BoardMapping.h"
#include "board/BoardView.h"
#include "platform/SingleInstance.h"
#include "platform/Sound.h"

#include <QAction>
#include <QHash>
#include <QImage>
#include <QList>
#include <QMenuBar>
#include <QPointer>
#include <QStandardItemModel>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class BoardCanvas;
class QPushButton;
class TLoupe;
class TPersonnage;
class TRing;

// The main window: the board picture fitted to the window, where the game is played. It owns
// the characters, the ring and the loupe, and keeps the mapping between window pixels and
// board-picture pixels in Bgkx, Bgky and Scale (mapping()).
class MW : public QWidget, public SingleInstance<MW>, public BoardView {
    Q_OBJECT

public:
    ~MW() override;

    // Properties, in their declared order.
    bool MovedByMW = false;
    bool ToolsAlreadyPlaced = false;
    std::shared_ptr<TRing> myRing;
    int BgkW = 0;
    int BgkH = 0;
    int Bgkx = 0;
    int Bgky = 0;
    double Scale = 0.0;
    bool MouseDown = false;
    std::shared_ptr<TLoupe> myLoupe;
    bool TracquePosition = false;
    QList<std::shared_ptr<TPersonnage>> myPersonnage;
    int Xpos = 0;
    int SelectedImage = -1;
    int DragX = 0;
    int DragY = 0;
    int YPos = 0;

    // Controls. PBOpenRecents stays under the canvas; LBRecents is the recent-files store:
    // column 0 the key (parent folder name, ":", file name), column 1 the path. Never shown.
    QPushButton* PBOpenRecents = nullptr;
    QStandardItemModel LBRecents{0, 2};
    BoardCanvas* Cnvs = nullptr;

    // Start-up wiring: the board picture, the ring picture, the character pictures by file name,
    // the two game sounds and the menu bar.
    void setBoardPicture(const QImage& board);
    const QImage& boardPicture() const { return m_board; }
    void setRingPicture(const QImage& ring) { m_ringPicture = ring; }
    using PictureProvider = std::function<QImage(const QString& fileName)>;
    void setCharacterPictureProvider(PictureProvider provider) { m_characterPictures = std::move(provider); }
    void setSounds(const platform::Sound& tick, const platform::Sound& applause);
    // Installs the menu bar above the board; the window takes it over.
    void setMenuBar(QMenuBar* bar);
    QMenuBar* menuBar() const { return m_menuBar; }

    // Menu items by name: the action whose object name is that name (a menu gives its menu
    // action); nullptr without a menu bar or such an item. A resolver, when set, answers instead.
    std::function<QAction*(const QString& name)> menuItemResolver;
    QAction* menuItem(const QString& name) const override;
    QAction* AideMenu() const { return menuItem(QStringLiteral("AideMenu")); }
    QAction* MenuCheckUpdate() const { return menuItem(QStringLiteral("MenuCheckUpdate")); }
    QAction* AideApropos() const { return menuItem(QStringLiteral("AideApropos")); }
    QAction* UntitledSeparator0() const { return menuItem(QStringLiteral("UntitledSeparator0")); }
    QAction* AidePreferences() const { return menuItem(QStringLiteral("AidePreferences")); }
    QAction* AideHelp() const { return menuItem(QStringLiteral("AideHelp")); }
    QAction* MenuTools() const { return menuItem(QStringLiteral("MenuTools")); }
    QAction* MenuAddImage() const { return menuItem(QStringLiteral("MenuAddImage")); }
    QAction* MenuShowImage() const { return menuItem(QStringLiteral("MenuShowImage")); }
    QAction* MenuImageList() const { return menuItem(QStringLiteral("MenuImageList")); }
    QAction* MenuShowHideTools() const { return menuItem(QStringLiteral("MenuShowHideTools")); }
    QAction* EditMenu() const { return menuItem(QStringLiteral("EditMenu")); }
    QAction* EditSelectAll() const { return menuItem(QStringLiteral("EditSelectAll")); }
    QAction* UntitledMenu0() const { return menuItem(QStringLiteral("UntitledMenu0")); }
    QAction* EditEffacer() const { return menuItem(QStringLiteral("EditEffacer")); }
    QAction* EditPaste() const { return menuItem(QStringLiteral("EditPaste")); }
    QAction* EditCopy() const { return menuItem(QStringLiteral("EditCopy")); }
    QAction* EditCut() const { return menuItem(QStringLiteral("EditCut")); }
    QAction* UntitledMenu1() const { return menuItem(QStringLiteral("UntitledMenu1")); }
    QAction* EditUndo() const { return menuItem(QStringLiteral("EditUndo")); }
    QAction* FichierMenu() const { return menuItem(QStringLiteral("FichierMenu")); }
    QAction* FileQuit() const { return menuItem(QStringLiteral("FileQuit")); }
    QAction* MenuNewGame() const { return menuItem(QStringLiteral("MenuNewGame")); }

    // Shows the recent-files window; installed by the recent-files code.
    std::function<void()> showRecentsHook;
    // Writes the preferences when a loupe or score-thumbnail drag ends with the object moved.
    // Empty: the application object's writer, when there is one.
    std::function<void()> writePreferencesHook;

    void PBOpenRecents_Action();

    // The play loop; x and y are canvas pixels.
    void Cnvs_MouseMove(int x, int y);
    bool Cnvs_MouseDown(int x, int y);
    void Cnvs_MouseDrag(int x, int y);
    void Cnvs_MouseUp(int x, int y);

    // Window events.
    bool Event_CancelClose(bool appQuitting);
    void Event_Open();
    bool Event_MouseDown(int x, int y);
    void Event_MouseEnter();
    void Event_Resized();
    void Event_Resizing();

    // The board fit: crops and scales the board picture to cover the canvas.
    void DoResize();
    // The mapping between canvas pixels and board-picture pixels of the last fit.
    BoardMapping mapping() const override { return {double(Bgkx), double(Bgky), Scale}; }

    // The board as its pieces see it.
    QPoint loupePlace() const override { return {Xpos, YPos}; }
    TLoupe* loupe() const override { return myLoupe.get(); }
    const QList<std::shared_ptr<TPersonnage>>& characters() const override { return myPersonnage; }
    void damage(const QRect& r) override;
    std::optional<QImage> capture(const QRect& r) const override;

    // The characters as a whole.
    void ShowPosition(int x, int y);
    void GetPosition(int x, int y, int& u, int& v) const;
    void ShowAllImages();
    void InitPersonnages();
    void GetDiscoveredStat();
    // After ShowResults changed: the score thumbnail leaves the board at once, or comes on it at
    // once with the current count (in show-images mode without drawing the found marks).
    void ShowResultsChanged();
    void Initialize();
    void ShowAllImages(int index);

    // Index of a character in myPersonnage, -1 when it is not there.
    int indexOf(const TPersonnage* character) const;
    // Puts a character's thumbnail on the board at a window top-left (composed in array order).
    void stampThumbnail(const TPersonnage* character, const QImage& pict, int left, int top) override;

    // The built-in characters: picture file, hiding place and background colour.
    struct BuiltIn {
        const char* picture;
        int x;
        int y;
        QRgb colour;
        bool hasColour;
    };
    static const QList<BuiltIn>& builtInCharacters();

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void enterEvent(QEnterEvent* event) override;

private:
    friend class SingleInstance<MW>;
    MW();
    void layoutControls();
    void clampPlacesIntoCanvas();
    static void clampInto(int& x, int& y, int w, int h, int width, int height);
    void writePreferences();
    bool selectedIsValid();
    // The character a show-images press at (x, y) takes, -1 for none.
    int imageAt(int x, int y) const;
    void playTick();
    void placeThumbnail(int index);

    QImage m_board;
    QImage m_ringPicture;
    PictureProvider m_characterPictures;
    std::optional<platform::Sound> m_tick;
    std::optional<platform::Sound> m_applause;
    QPointer<QMenuBar> m_menuBar;
    mutable QHash<QString, QPointer<QAction>> m_items;
    bool m_opened = false;
    QSize m_fittedWindowSize;
    bool m_lastImagesShown = false;
    mutable qsizetype m_indexHint = 0;
};
