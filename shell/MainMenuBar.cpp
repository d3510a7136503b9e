#include "shell/MainMenuBar.h"

#include "common/UILanguage.h"
#include "common/UITexts.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <iterator>
#include <utility>

namespace {

// The captions of one language that change with it, each field named after its item.
struct MenuCaptions {
    QString FichierMenu;
    QString EditMenu;
    QString EditUndo;
    QString EditCut;
    QString EditCopy;
    QString EditPaste;
    QString EditEffacer;
    QString EditSelectAll;
    QString AideMenu;
    QString MenuTools;
    QString MenuShowHideTools;
    QString AidePreferences;
    QString AideHelp;
};

// English, French, German.
const UILanguage::Table<MenuCaptions>& menuCaptions()
{
    static const UILanguage::Table<MenuCaptions> table{{
        {
            .FichierMenu = QStringLiteral("File"),
            .EditMenu = QStringLiteral("Edit"),
            .EditUndo = QStringLiteral("Undo"),
            .EditCut = QStringLiteral("Cut"),
            .EditCopy = QStringLiteral("Copy"),
            .EditPaste = QStringLiteral("Paste"),
            .EditEffacer = QStringLiteral("Clear"),
            .EditSelectAll = QStringLiteral("Select All"),
            .AideMenu = QStringLiteral("Help"),
            .MenuTools = QStringLiteral("Tools"),
            .MenuShowHideTools = QStringLiteral("Show tools"),
            .AidePreferences = QStringLiteral("Preferences..."),
            .AideHelp = QStringLiteral("Quorvelle help..."),
        },
        {
            .FichierMenu = QStringLiteral("&Fichier"),
            .EditMenu = QStringLiteral("Édition"),
            .EditUndo = QStringLiteral("Annuler"),
            .EditCut = QStringLiteral("Couper"),
            .EditCopy = QStringLiteral("Copier"),
            .EditPaste = QStringLiteral("Coller"),
            .EditEffacer = QStringLiteral("Effacer"),
            .EditSelectAll = QStringLiteral("Tout Sélectionner"),
            .AideMenu = QStringLiteral("Aide"),
            .MenuTools = QStringLiteral("Outils"),
            .MenuShowHideTools = QStringLiteral("Montrer les outils"),
            .AidePreferences = QStringLiteral("Préférences..."),
            .AideHelp = QStringLiteral("Aide de Quorvelle..."),
        },
        {
            .FichierMenu = QStringLiteral("Ablage"),
            .EditMenu = QStringLiteral("Bearbeiten"),
            .EditUndo = QStringLiteral("Widerrufen"),
            .EditCut = QStringLiteral("Ausschneiden"),
            .EditCopy = QStringLiteral("Kopieren"),
            .EditPaste = QStringLiteral("Einsetzen"),
            .EditEffacer = QStringLiteral("Löschen"),
            .EditSelectAll = QStringLiteral("Alles auswählen"),
            .AideMenu = QStringLiteral("Hilfe"),
            .MenuTools = QStringLiteral("Werkzeuge"),
            .MenuShowHideTools = QStringLiteral("Werkzeugepalette einblenden"),
            .AidePreferences = QStringLiteral("Einstellungen ..."),
            .AideHelp = QStringLiteral("Hilfe Quorvelle..."),
        },
    }};
    return table;
}

// Every caption with the item it goes to.
constexpr std::pair<const char*, QString MenuCaptions::*> kCaptionItems[] = {
    {"FichierMenu", &MenuCaptions::FichierMenu},
    {"EditMenu", &MenuCaptions::EditMenu},
    {"EditUndo", &MenuCaptions::EditUndo},
    {"EditCut", &MenuCaptions::EditCut},
    {"EditCopy", &MenuCaptions::EditCopy},
    {"EditPaste", &MenuCaptions::EditPaste},
    {"EditEffacer", &MenuCaptions::EditEffacer},
    {"EditSelectAll", &MenuCaptions::EditSelectAll},
    {"AideMenu", &MenuCaptions::AideMenu},
    {"MenuTools", &MenuCaptions::MenuTools},
    {"MenuShowHideTools", &MenuCaptions::MenuShowHideTools},
    {"AidePreferences", &MenuCaptions::AidePreferences},
    {"AideHelp", &MenuCaptions::AideHelp},
};
static_assert(sizeof(MenuCaptions) == std::size(kCaptionItems) * sizeof(QString), "a caption without its item");

} // namespace

MainMenuBar* MainMenuBar::instance()
{
    if (!theInstance) {
        theInstance = new MainMenuBar();
        theInstance->Constructor();
        MenuBarLink::install(theInstance);
    }
    return theInstance;
}

void MainMenuBar::destroyInstance()
{
    delete theInstance;
    theInstance = nullptr;
}

MainMenuBar::MainMenuBar() = default;

MainMenuBar::~MainMenuBar()
{
    if (MenuBarLink::instance() == this)
        MenuBarLink::install(nullptr);
    // The menus have no parent widget, since several windows' bars show them.
    qDeleteAll(m_menus);
}

void MainMenuBar::SetLanguageTexts()
{
    const MenuCaptions* captions = UILanguage::textsFor(menuCaptions());
    if (!captions)
        return;
    MainMenuBar* bar = instance();
    for (const auto& [item, caption] : kCaptionItems)
        bar->setCaption(QString::fromLatin1(item), captions->*caption);
    // The About item names the program, after the language's shared prefix.
    bar->setCaption(QStringLiteral("AideApropos"),
                    UITexts::AboutPrefix + UITexts::ProductName + QStringLiteral("..."));
}

void MainMenuBar::Constructor()
{
    Untitled0();
    Untitled1();
    Untitled2();
    Untitled3();

    // A checkable action flips its own check before its command runs. The check of the
    // show-images item follows the mode, which the command sets; undo the flip so the command
    // alone decides it. This connection is made first, so it runs before the command.
    if (QAction* showImage = item(QStringLiteral("MenuShowImage"))) {
        showImage->setCheckable(true);
        connect(showImage, &QAction::triggered, showImage, [showImage](bool checked) {
            showImage->setChecked(!checked);
        });
    }
}

void MainMenuBar::Untitled0()
{
    addMenu(QStringLiteral("FichierMenu"), QStringLiteral("&Fichier"));
    addItem(QStringLiteral("FichierMenu"), QStringLiteral("MenuNewGame"), QStringLiteral("Nouveau jeu"),
            QStringLiteral("Ctrl+N"));
    QAction* quit = addItem(QStringLiteral("FichierMenu"), QStringLiteral("FileQuit"), QStringLiteral("Quitter"),
                            QStringLiteral("Ctrl+Q"), "QuitMenuItem");
    quit->setMenuRole(QAction::QuitRole);
}

void MainMenuBar::Untitled1()
{
    const QString edit = QStringLiteral("EditMenu");
    addMenu(edit, QStringLiteral("Édition"));
    addItem(edit, QStringLiteral("EditUndo"), QStringLiteral("Annuler"), QStringLiteral("Ctrl+Z"));
    addItem(edit, QStringLiteral("UntitledMenu1"), QStringLiteral("-"));
    addItem(edit, QStringLiteral("EditCut"), QStringLiteral("Couper"), QStringLiteral("Ctrl+X"));
    addItem(edit, QStringLiteral("EditCopy"), QStringLiteral("&Copier"), QStringLiteral("Ctrl+C"));
    addItem(edit, QStringLiteral("EditPaste"), QStringLiteral("Coller"), QStringLiteral("Ctrl+V"));
    addItem(edit, QStringLiteral("EditEffacer"), QStringLiteral("Effacer"));
    addItem(edit, QStringLiteral("UntitledMenu0"), QStringLiteral("-"));
    addItem(edit, QStringLiteral("EditSelectAll"), QStringLiteral("Tout Sélectionner"), QStringLiteral("Ctrl+A"));
}

void MainMenuBar::Untitled2()
{
    const QString tools = QStringLiteral("MenuTools");
    addMenu(tools, QStringLiteral("Tools"));
    addItem(tools, QStringLiteral("MenuShowHideTools"), QStringLiteral("Show tools"));
    addItem(tools, QStringLiteral("MenuImageList"), QStringLiteral("Liste des images"), QStringLiteral("Ctrl+L"));
    addItem(tools, QStringLiteral("MenuShowImage"), QStringLiteral("Montrer les images"), QStringLiteral("Ctrl+S"));
    addItem(tools, QStringLiteral("MenuAddImage"), QStringLiteral("Ajouter une image"), QStringLiteral("Ctrl+P"));
}

void MainMenuBar::Untitled3()
{
    const QString help = QStringLiteral("AideMenu");
    addMenu(help, QStringLiteral("Aide"));
    addItem(help, QStringLiteral("AideHelp"), QStringLiteral("Aide de Tessavondrel..."), QStringLiteral("F1"));
    addItem(help, QStringLiteral("AidePreferences"), QStringLiteral("Préférences..."), QStringLiteral("Ctrl+,"),
            "PrefsMenuItem")
        ->setMenuRole(QAction::PreferencesRole);
    addItem(help, QStringLiteral("UntitledSeparator0"), QStringLiteral("-"));
    addItem(help, QStringLiteral("AideApropos"), QStringLiteral("À propos..."), QStringLiteral("Ctrl+:"),
            "AppleMenuItem")
        ->setMenuRole(QAction::AboutRole);
    addItem(help, QStringLiteral("MenuCheckUpdate"), QStringLiteral("Check Update"), QStringLiteral("Ctrl+;"),
            "AppleMenuItem")
        ->setMenuRole(QAction::ApplicationSpecificRole);
}

QMenu* MainMenuBar::addMenu(const QString& name, const QString& caption)
{
    auto* m = new QMenu(caption);
    m->setObjectName(name);
    m->menuAction()->setObjectName(name);
    m->menuAction()->setProperty("kind", QStringLiteral("MenuItem"));
    m->menuAction()->setVisible(true);
    m_menus.append(m);
    return m;
}

QAction* MainMenuBar::addItem(const QString& menuName, const QString& name, const QString& caption,
                              const QString& shortcut, const char* kind)
{
    QMenu* m = menu(menuName);
    Q_ASSERT(m);
    // Separators keep the caption "-"; the action itself carries no text, which some styles
    // would draw beside the line.
    const bool separator = caption == QLatin1String("-");
    auto* a = new QAction(separator ? QString() : caption, m);
    a->setObjectName(name);
    a->setProperty("kind", QString::fromLatin1(kind));
    a->setSeparator(separator);
    if (!a->isSeparator() && !shortcut.isEmpty())
        a->setShortcut(QKeySequence(shortcut, QKeySequence::PortableText));
    a->setVisible(true);
    m->addAction(a);
    return a;
}

QMenu* MainMenuBar::menu(const QString& name) const
{
    for (QMenu* m : m_menus) {
        if (m->objectName() == name)
            return m;
        if (auto* sub = m->findChild<QMenu*>(name))
            return sub;
    }
    return nullptr;
}

QAction* MainMenuBar::item(const QString& name) const
{
    if (name.isEmpty())
        return nullptr;
    if (QMenu* m = menu(name))
        return m->menuAction();
    for (QMenu* m : m_menus) {
        if (auto* a = m->findChild<QAction*>(name))
            return a;
    }
    return nullptr;
}

void MainMenuBar::setCaption(const QString& name, const QString& caption)
{
    if (QMenu* m = menu(name))
        m->setTitle(caption);
    else if (QAction* a = item(name); a && !a->isSeparator())
        a->setText(caption);
}

QString MainMenuBar::caption(const QString& name) const
{
    const QAction* a = item(name);
    if (!a)
        return {};
    return a->isSeparator() ? QStringLiteral("-") : a->text();
}

void MainMenuBar::setVisible(const QString& name, bool visible)
{
    if (QAction* a = item(name))
        a->setVisible(visible);
}

void MainMenuBar::setChecked(const QString& name, bool checked)
{
    if (QAction* a = item(name)) {
        a->setCheckable(true);
        a->setChecked(checked);
    }
}

void MainMenuBar::installOn(QMenuBar* bar) const
{
    if (!bar)
        return;
    for (QMenu* m : m_menus)
        bar->addMenu(m);
}

QMenuBar* MainMenuBar::createBar(QWidget* parent) const
{
    auto* bar = new QMenuBar(parent);
    installOn(bar);
    return bar;
}
