#pragma once

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;

// The About box. One instance, created hidden on first use.
class AboutDlg : public QDialog {
    Q_OBJECT

public:
    static AboutDlg* instance();
    static void destroyInstance();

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

protected:
    void showEvent(QShowEvent* event) override;

private:
    AboutDlg();
};
