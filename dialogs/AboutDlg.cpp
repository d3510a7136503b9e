#include "dialogs/AboutDlg.h"

#include "common/AppLink.h"
#include "common/ProgramVersion.h"
#include "common/UILanguage.h"
#include "common/UITexts.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <iterator>

namespace {

// The line above the contact's name, per UI language.
const char* const kEmailToCaptions[] = {
    "Suggestions and comments, write to:",
    "Suggestions et remarques, écrivez à:",
    "Anregungen und Anmerkungen schreiben Sie bitte an:",
};

QLabel* label(QWidget* parent, const char* name, int top, int height = 20)
{
    auto* l = new QLabel(parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setTextFormat(Qt::PlainText);
    l->setGeometry(20, top, 302, height);
    return l;
}
} // namespace



AboutDlg::AboutDlg()
{
    setModal(true);
    resize(342, 527);
    STCopyright = label(this, "STCopyright", 150);
    STVersion = label(this, "STVersion", 175);
    STLocalIP = label(this, "STLocalIP", 200);
    EFAbout = new QPlainTextEdit(this);
    EFAbout->setObjectName(QStringLiteral("EFAbout"));
    EFAbout->setGeometry(20, 225, 302, 100);
    STUpdate = label(this, "STUpdate", 335);
    STURL = label(this, "STURL", 357);
    STURL->setText(QStringLiteral("Brandolfen"));
    STemailTo = label(this, "STemailTo", 377);
    STmailName = label(this, "STmailName", 395);
    PBOk = new QPushButton(this);
    PBOk->setObjectName(QStringLiteral("PBOk"));
    PBOk->setGeometry(131, 470, 80, 21);
    PBOk->setDefault(true);
    connect(PBOk, &QPushButton::clicked, this, &QDialog::accept);
}

void AboutDlg::ShowModal()
{
    exec();
}

void AboutDlg::Init()
{
    using namespace UITexts;
    setWindowTitle(AboutPrefix + QStringLiteral("Quorvelle") + QStringLiteral("..."));
    STCopyright->setText(CopyrightText);
    STVersion->setText(VersionPrefix + ProgramLongVersion());
    STLocalIP->setText(LocalIPCaption + QStringLiteral(":") + AppLink::instance().ipAddress());
    STUpdate->setText(UpdateHint);
    EFAbout->setPlainText(AboutText);
    PBOk->setText(OkCaption);
}

void AboutDlg::SetLanguageTexts()
{
    AboutDlg* box = instance();
    box->STmailName->setText(UITexts::ContactName);
    if (Langage >= 0 && Langage < int(std::size(kEmailToCaptions)))
        box->STemailTo->setText(QString::fromUtf8(kEmailToCaptions[Langage]));
}

void AboutDlg::showEvent(QShowEvent* event)
{
    Init();
    QDialog::showEvent(event);
}
