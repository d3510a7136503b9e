#include "platform/SystemInformation.h"

#include <QSysInfo>

namespace platform {

namespace {

class QtSystemInformation final : public SystemInformation {
public:
    QString OSVersionString() override
    {
        return QSysInfo::productVersion() + QStringLiteral(" (") + QSysInfo::kernelType() + QLatin1Char(' ')
               + QSysInfo::kernelVersion() + QLatin1Char(')');
    }
    QString OSName() override { return QSysInfo::prettyProductName(); }
};

SystemInformation* installed = nullptr;

} // namespace

SystemInformation& SystemInformation::instance()
{
    static QtSystemInformation real;
    return installed ? *installed : real;
}

void SystemInformation::install(SystemInformation* service)
{
    installed = service;
}

} // namespace platform
