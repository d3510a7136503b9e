#pragma once

#include <QAction>

// One item of the recent-files submenu. Its Tag says what it is: 1 to NbRecents an entry (its
// text the entry's key), NbRecents + 1 the separator ("-"), NbRecents + 2 the erase command.
class SubMenu : public QAction {
    Q_OBJECT

public:
    SubMenu(const QString& text, int tag, QObject* parent);

    int Tag() const { return data().toInt(); }

    // An entry is reopened through the application; the erase command asks first. Returns false.
    bool Event_Action();
};
