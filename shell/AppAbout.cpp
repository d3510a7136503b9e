// The application object's version and title texts and the About window's network details.
#include "shell/App.h"

#include "dialogs/AboutDlg.h"
#include "platform/Environment.h"

QString App::VersionText(int major, int minor, int bug, int build)
{
    // VersionText(2, 3, 1, 45) gives "Version 2.3.1 (Build 45)".
    return QStringLiteral("Version %1.%2.%3 (Build %4)").arg(major).arg(minor).arg(bug).arg(build);
}

QString App::VersionText()
{
    return VersionText(MajorVersion(), MinorVersion(), BugVersion(), NonReleaseVersion());
}

QString App::TitleText()
{
    return QStringLiteral("Quorvelle  ") + VersionText();
}

void App::GetNetworkInterface()
{
    // These placeholders stay in the About box when the query throws, the snapshot is not
    // connected or no interface has a usable address.
    IPAdress = QStringLiteral("???.???.???.???");
    MACAdress = QStringLiteral("XX:XX:XX:XX:XX:XX");
    SubnetMask = QStringLiteral("XXX.XXX.XXX.0");
    platform::NetworkSnapshot snapshot;
    // A query that throws is treated as an empty snapshot rather than ending start-up.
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
    // The link and update controls are shown only when connected.
    AboutDlg* about = AboutDlg::instance();
    about->STURL->setVisible(snapshot.connected);
    about->STUpdate->setVisible(snapshot.connected);
    about->hide();
}
