#pragma once

#include "platform/Installable.h"

#include <QString>

class QAction;
class QMenu;

// The program's menu bar as the subsystems reach it (the recent files add a submenu, the update
// module captions its item and shows it only when it can check). The menu bar installs itself
// when it is made (nullptr removes it); before that there are no menus to reach.
class MenuBarLink : public platform::Installable<MenuBarLink> {
public:
    virtual ~MenuBarLink() = default;

    // The menu of that name, nullptr when there is none.
    virtual QMenu* menu(const QString& name) const = 0;
    // The item (or menu action) of that name, nullptr when there is none.
    virtual QAction* item(const QString& name) const = 0;
    // Sets the caption of the item or menu of that name.
    virtual void setCaption(const QString& name, const QString& caption) = 0;
    // Shows or hides the item or menu of that name.
    virtual void setVisible(const QString& name, bool visible) = 0;

    // The installed menu bar, nullptr before one is made.
    static MenuBarLink* instance() { return installed(); }
};
