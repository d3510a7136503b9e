#pragma once

#include "platform/SingleInstance.h"

#include <QDialog>

class QPushButton;

// The download window. Nothing in the program shows it; the update texts caption its title and
// two of its buttons on every change of language. One instance, created hidden on first use.
// This holds what the texts reach; the download itself is not here yet.
class WLoadUpdate : public QDialog, public SingleInstance<WLoadUpdate> {
    Q_OBJECT
    friend class SingleInstance<WLoadUpdate>;

public:
    QPushButton* PBGo = nullptr;
    QPushButton* PBUpdate = nullptr;

private:
    WLoadUpdate();
};
