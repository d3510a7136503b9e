#pragma once

#include "platform/SingleInstance.h"
#include "update/VersionRule.h"

#include <QDialog>

class QPushButton;

// The web update-check dialog. Nothing in the program shows it; the update texts caption its
// title and buttons on every change of language. One instance, created hidden on first use.
// This holds what the texts and the version check reach; the search itself is not here yet.
class UpdateDlg : public QDialog, public SingleInstance<UpdateDlg> {
    Q_OBJECT
    friend class SingleInstance<UpdateDlg>;

public:
    static constexpr ComponentVersion VersionTexts{"UpdateDlg", "2.1.3", "2.0.9"};

    QPushButton* PBNo = nullptr;
    QPushButton* PBYes = nullptr;
    QPushButton* PBOk = nullptr;
    QPushButton* PBAbort = nullptr;

    virtual void CheckVersion();

private:
    UpdateDlg();
};
