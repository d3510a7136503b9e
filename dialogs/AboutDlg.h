#pragma once

#include "platform/SingleInstance.h"

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;

// The About box. One instance, created hidden on first use.
class AboutDlg : public QDialog, public SingleInstance<AboutDlg> {
    Q_OBJECT

public:

    QLabel* STCopyright = nullptr;
    QLabel* STVersion = nullptr;
    QLabel* STLocalIP = nullptr;
    QLabel* STUpdate = nullptr; // the hint to visit the web site for updates
    QLabel* STURL = nullptr;    // the link to the maker's web site
    QLabel* STemailTo = nullptr;
    QLabel* STmailName = nullptr;
    QPlainTextEdit* EFAbout = nullptr;
    QPushButton* PBOk = nullptr;

    void ShowModal();
    // Copies the shared texts into the box.
    void Init();
    // The box's share of a change of language: the contact's name, and for a UI language
    // (0-2) the line above it. Makes the box (hidden) when there is none yet.
    static void SetLanguageTexts();

protected:
    void showEvent(QShowEvent* event) override;

private:
    friend class SingleInstance<AboutDlg>;
    AboutDlg();
};
