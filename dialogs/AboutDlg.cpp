#include "dialogs/AboutDlg.h"

#include "common/AppLink.h"
#include "common/BuiltInResources.h"
#include "common/ProgramVersion.h"
#include "common/UILanguage.h"
#include "common/UITexts.h"
#include "dialogs/DialogText.h"
#include "dialogs/LinkLabel.h"
#include "platform/Environment.h"
#include "platform/MouseCursor.h"
#include "platform/SystemInformation.h"

#include <QEvent>
#include <QLabel>
#include <QLoggingCategory>
#include <QPixmap>
#include <QPushButton>
#include <QShowEvent>
#include <QTextEdit>
#include <QUrl>

Q_LOGGING_CATEGORY(lcAbout, "quorvelle.dialogs.about", QtWarningMsg)

namespace {

// The line above the contact's name, per UI language.
constexpr UILanguage::Table<const char*> kEmailToCaptions = {
    "Suggestions and comments, write to:",
    "Suggestions et remarques, écrivez à:",
    "Anregungen und Anmerkungen schreiben Sie bitte an:",
};

constexpr int kTextSize = 11;
constexpr int kSystemTextSize = 12;

// A centred one-line label.
template <class L = QLabel>
L* label(QWidget* parent, const char* name, const QRect& place, const QString& text = {})
{
    auto* l = new L(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setTextFormat(Qt::PlainText);
    l->setAlignment(Qt::AlignCenter);
    l->setGeometry(place);
    return l;
}

int bottom(const QWidget* w)
{
    return w->y() + w->height();
}

// Hands an address to the desktop; the box says nothing when that fails, the log does.
void openLink(const QString& address)
{
    platform::Environment& env = platform::Environment::instance();
    if (!env.openUrl(QUrl(address)))
        qCWarning(lcAbout).noquote() << "could not open" << address << "with" << env.opener();
}

} // namespace

AboutDlg::AboutDlg()
{
    setObjectName(QStringLiteral("AboutDlg"));
    setModal(true);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                   | Qt::WindowMinimizeButtonHint);
    setWindowTitle(QStringLiteral("À propos"));
    setFixedSize(342, 527);

    // Created in tab order, so the OK button has the focus and Return presses it.
    PBOk = new QPushButton(QStringLiteral("Ok"), this);
    PBOk->setObjectName(QStringLiteral("PBOk"));
    PBOk->setGeometry(131, 487, 80, 20);
    PBOk->setDefault(true);
    DialogText::setTextSize(PBOk, kTextSize);

    STCopyright = label(this, "STCopyright", QRect(20, 200, 302, 20));
    STVersion = label(this, "STVersion", QRect(20, 178, 302, 20));
    STLocalIP = label(this, "STLocalIP", QRect(20, 155, 302, 20));

    ImageWell1 = new QLabel(this);
    ImageWell1->setObjectName(QStringLiteral("ImageWell1"));
    ImageWell1->setGeometry(107, 15, 128, 128);
    // Without the picture the well stays empty.
    if (const BuiltInPicture icon = Icon128())
        ImageWell1->setPixmap(QPixmap::fromImage(*icon));

    STUpdate = label(this, "STUpdate", QRect(41, 335, 260, 20),
                     QStringLiteral("Pour les mises à jour visiter le site:"));
    // The link's text is the maker's name in every language.
    STURL = label<LinkLabel>(this, "STURL", QRect(41, 357, 260, 20), UITexts::ContactName);

    EFAbout = new QTextEdit(this);
    EFAbout->setObjectName(QStringLiteral("EFAbout"));
    EFAbout->setGeometry(20, 234, 302, 89);
    EFAbout->setAcceptRichText(false);
    EFAbout->setLineWrapMode(QTextEdit::WidgetWidth);
    EFAbout->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    EFAbout->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QPalette area = EFAbout->palette();
    area.setColor(QPalette::Base, QColor(0xCB, 0xFC, 0xEA));
    area.setColor(QPalette::Text, Qt::black);
    EFAbout->setPalette(area);
    DialogText::setTextSize(EFAbout, kTextSize);

    STemailTo = label(this, "STemailTo", QRect(20, 376, 302, 20),
                      QStringLiteral("Anregungen und Anmerkungen schreiben Sie bitte an:"));
    STmailName = label<LinkLabel>(this, "STmailName", QRect(41, 395, 260, 20), UITexts::ContactName);
    STSystem = label(this, "STSystem", QRect(28, 419, 294, 20));
    STSystemName = label(this, "STSystemName", QRect(20, 440, 302, 20));

    connect(PBOk, &QPushButton::clicked, this, &AboutDlg::PBOk_Action);
    connect(STURL, &LinkLabel::pressed, this, &AboutDlg::STURL_MouseDown);
    connect(STmailName, &LinkLabel::pressed, this, &AboutDlg::STmailName_MouseDown);

    STSystem_Open();
    STSystemName_Open();
}

void AboutDlg::ShowModal()
{
    exec();
}

void AboutDlg::STSystem_Open()
{
    STSystem->setText(platform::SystemInformation::instance().OSVersionString());
}

void AboutDlg::STSystemName_Open()
{
    STSystemName->setText(platform::SystemInformation::instance().OSName());
}

void AboutDlg::Init()
{
    using namespace UITexts;
    STCopyright->setText(CopyrightText);
    setWindowTitle(AboutPrefix + QStringLiteral("Quorvelle") + QStringLiteral("..."));
    STVersion->setText(VersionPrefix + ProgramLongVersion());
    STLocalIP->setText(LocalIPCaption + QStringLiteral(":") + AppLink::instance().ipAddress());
    STUpdate->setText(UpdateHint);
    EFAbout->setPlainText(AboutText);
    PBOk->resize(PBOk->width(), ButtonHeight);
    for (QLabel* contact : {static_cast<QLabel*>(STemailTo), static_cast<QLabel*>(STmailName)}) {
        contact->setVisible(true);
        contact->setEnabled(true);
    }
    // A long translation is made smaller rather than cut at the box's edges.
    for (QLabel* line : {STCopyright, STVersion, STLocalIP, STUpdate, STemailTo})
        DialogText::fitToWidth(line, kTextSize);
    for (QLabel* line : {STSystem, STSystemName})
        DialogText::fitToWidth(line, kSystemTextSize);

    // The lower half, each step from the places as they are now; a hidden link keeps its gap.
    STemailTo->move(STemailTo->x(), STURL->y() + 20);
    STmailName->move(STmailName->x(), STemailTo->y() + 18);
    STSystem->move(STSystem->x(), bottom(STmailName) + 5);
    STSystemName->move(STSystemName->x(), bottom(STSystem) + 5);
    PBOk->move(PBOk->x(), STSystemName->y() + 32);
    setFixedSize(width(), bottom(PBOk) + 20);
}

void AboutDlg::PBOk_Action()
{
    accept();
}

bool AboutDlg::STURL_MouseDown()
{
    openLink(UITexts::WebIndexURL);
    return false;
}

bool AboutDlg::STmailName_MouseDown()
{
    openLink(UITexts::MailToURL);
    return false;
}

void AboutDlg::setLanguageTexts()
{
    STmailName->setText(UITexts::ContactName);
    if (const char* const* caption = UILanguage::textsFor(kEmailToCaptions))
        STemailTo->setText(QString::fromUtf8(*caption));
}

void AboutDlg::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        setLanguageTexts();
    QDialog::changeEvent(event);
}

void AboutDlg::showEvent(QShowEvent* event)
{
    // Once per showing: a later activation (back from the browser, say) leaves the box as it is.
    Init();
    // Return presses OK at every showing, wherever the focus was left the last time.
    PBOk->setFocus();
    // Back where the player left it.
    if (!event->spontaneous())
        m_place.restore(*this);
    QDialog::showEvent(event);
}

void AboutDlg::hideEvent(QHideEvent* event)
{
    m_place.keep(*this);
    QDialog::hideEvent(event);
}

void AboutDlg::enterEvent(QEnterEvent* event)
{
    // Whatever cursor the board had set, the box shows the standard pointer.
    platform::MouseCursor::set(QCursor(Qt::ArrowCursor));
    QDialog::enterEvent(event);
}
