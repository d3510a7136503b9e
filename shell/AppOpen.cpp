#include "shell/App.h"

#include "board/MW.h"
#include "platform/Environment.h"
#include "shell/SplashScreen.h"

#include <QPainter>

#include <QImage>
#include <QWidget>

// Start-up. Until the whole sequence lands, it only shows the main window.
void App::Event_Open()
{
    MW::instance()->show();
}

void App::SetBgkPicture(const QImage& picture, QWidget* window)
{
    auto* splash = qobject_cast<SplashScreen*>(window);
    if (!splash || picture.isNull())
        return;
    const QSize size = window->size();
    const QRect source = SplashScreen::coverSource(picture.size(), size);
    QImage backdrop(size, QImage::Format_RGB32);
    backdrop.fill(Qt::black);
    QPainter p(&backdrop);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(QRect(QPoint(0, 0), size), picture, source);
    p.end();
    splash->setBackdrop(backdrop);
}

void App::GetNetworkInterface()
{
    IPAdress = QStringLiteral("???.???.???.???");
    MACAdress = QStringLiteral("XX:XX:XX:XX:XX:XX");
    SubnetMask = QStringLiteral("XXX.XXX.XXX.0");
    platform::NetworkSnapshot snapshot;
    try {
        snapshot = platform::Environment::instance().network();
    } catch (const std::exception&) {
        snapshot = {};
    }
    if (snapshot.connected) {
        for (const platform::NetworkInterfaceInfo& iface : snapshot.interfaces) {
            if (iface.ipAddress.isEmpty() || iface.ipAddress == QLatin1String("0.0.0.0"))
                continue;
            IPAdress = iface.ipAddress;
            MACAdress = iface.macAddress;
            SubnetMask = iface.subnetMask;
            break;
        }
    }
}

void App::DoHelp() {}
