#pragma once

#include "common/MenuBarLink.h"

#include <QList>
#include <QObject>
#include <QString>

class QAction;
class QMenu;
class QMenuBar;
class QWidget;

// The program's only menu bar: the File, Edit, Tools and Help menus with their items, each
// reached by name. A Qt menu bar belongs to one window, so this object owns the menus and
// their actions, and each window that shows the bar builds its own QMenuBar from them
// (installOn); every window then shows, and triggers, the same actions.
class MainMenuBar : public QObject, public MenuBarLink {
    Q_OBJECT

public:
    // The one menu bar, built on the first call.
    static MainMenuBar* instance();
    // The menu bar when it has been built, else nullptr.
    static MainMenuBar* instanceIfExists() { return theInstance; }
    // Deletes the menu bar and its menus (before the application object goes away).
    static void destroyInstance();
    ~MainMenuBar() override;

    // A menu (its menu action) or an item by name; nullptr when the bar has no such name.
    QAction* item(const QString& name) const override;
    // A menu or submenu by name; nullptr when there is none.
    QMenu* menu(const QString& name) const override;
    // The four menus in bar order.
    const QList<QMenu*>& menus() const { return m_menus; }

    // Sets the caption of a menu or item; an unknown name changes nothing.
    void setCaption(const QString& name, const QString& caption) override;
    QString caption(const QString& name) const;
    void setVisible(const QString& name, bool visible) override;
    // Sets a check mark; the item's own toggling never changes it (see the constructor).
    void setChecked(const QString& name, bool checked);

    // Gives a window's own menu bar the shared menus, in order.
    void installOn(QMenuBar* bar) const;
    // A new menu bar for a window, holding the shared menus.
    QMenuBar* createBar(QWidget* parent = nullptr) const;

    // The menu bar's share of a change of language: the captions of the menus and of the items
    // that have no module of their own, for a UI language (0-2). Makes the menu bar when there is
    // none yet; any other language index changes nothing.
    static void SetLanguageTexts();

    // The builders of the four menus, in the order Constructor runs them.
    void Constructor();
    void Untitled0();
    void Untitled1();
    void Untitled2();
    void Untitled3();

private:
    MainMenuBar();
    QMenu* addMenu(const QString& name, const QString& caption);
    QAction* addItem(const QString& menuName, const QString& name, const QString& caption,
                     const QString& shortcut = {}, const char* kind = "MenuItem");

    QList<QMenu*> m_menus;
    static inline MainMenuBar* theInstance = nullptr;
};
