#include "update/WLoadUpdate.h"

#include <QPushButton>

WLoadUpdate::WLoadUpdate()
{
    setObjectName(QStringLiteral("WLoadUpdate"));
    setWindowTitle(QStringLiteral("Sans_titre"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                   | Qt::WindowMinimizeButtonHint);
    setModal(true);
    resize(600, 142);
    setMinimumSize(64, 64);
    setMaximumSize(32000, 32000);
    PBGo = new QPushButton(QStringLiteral("Télécharger la mise à jour"), this);
    PBGo->setObjectName(QStringLiteral("PBGo"));
    PBGo->setGeometry(20, 104, 186, 22);
    PBGo->setDefault(true);
    PBUpdate = new QPushButton(QStringLiteral("Mettre à jour"), this);
    PBUpdate->setObjectName(QStringLiteral("PBUpdate"));
    PBUpdate->setGeometry(218, 104, 168, 22);
    PBUpdate->hide();
}
