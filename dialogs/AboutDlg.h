#pragma once

#include "dialogs/LinkLabel.h"
#include "platform/SingleInstance.h"
#include "platform/WindowPlace.h"

#include <QDialog>

class QLabel;
class QPushButton;
class QTextEdit;

// The About box: the program icon, the local address, the version, the copyright line, the
// description, the update hint with the link to the maker's site, the contact with its mail link
// and the system's version and name. One instance, created hidden on first use.
class AboutDlg : public QDialog, public SingleInstance<AboutDlg> {
    Q_OBJECT

public:
    // Controls, in tab order.
    QPushButton* PBOk = nullptr;
    QLabel* STCopyright = nullptr;
    QLabel* STVersion = nullptr;
    QLabel* STLocalIP = nullptr;
    QLabel* ImageWell1 = nullptr;
    QLabel* STUpdate = nullptr; // the hint to visit the web site for updates
    LinkLabel* STURL = nullptr; // the link to the maker's web site
    QTextEdit* EFAbout = nullptr;
    QLabel* STemailTo = nullptr;
    LinkLabel* STmailName = nullptr; // the contact's mail link
    QLabel* STSystem = nullptr;
    QLabel* STSystemName = nullptr;

    void ShowModal();
    // Copies the shared texts into the box and lays its lower half out.
    void Init();
    void PBOk_Action();
    // The links open the maker's index page and a new mail to the contact; the box stays open.
    bool STURL_MouseDown();
    bool STmailName_MouseDown();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    // A change of UI language sets the contact's name and the line above it again.
    void changeEvent(QEvent* event) override;

private:
    friend class SingleInstance<AboutDlg>;
    AboutDlg();
    void setLanguageTexts();

    // The system lines, asked once for the life of the box.
    void STSystem_Open();
    void STSystemName_Open();

    WindowPlace m_place;
};
