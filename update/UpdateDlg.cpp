#include "update/UpdateDlg.h"

#include <QPushButton>

namespace {

QPushButton* button(QWidget* parent, const char* name, int left, const char* text)
{
    auto* b = new QPushButton(QString::fromUtf8(text), parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setGeometry(left, 204, 80, 20);
    b->setAutoDefault(false);
    return b;
}

} // namespace

UpdateDlg::UpdateDlg()
{
    setObjectName(QStringLiteral("UpdateDlg"));
    setWindowTitle(QStringLiteral("Checking update"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setModal(true);
    resize(576, 240);
    setMinimumSize(64, 64);
    setMaximumSize(32000, 32000);
    PBNo = button(this, "PBNo", 166, "Non");
    PBYes = button(this, "PBYes", 340, "Oui");
    PBOk = button(this, "PBOk", 254, "Ok");
    PBAbort = button(this, "PBAbort", 476, "Abort");
    PBAbort->hide();
}

void UpdateDlg::CheckVersion()
{
    CheckComponentVersion(VersionTexts);
}
