/*
 * Answers the system-information service from Qt's QSysInfo, with fallback() handing out a single
 * shared instance.
 */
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


} // namespace

SystemInformation& SystemInformation::fallback()
{
    // Built on the first call and kept until the program ends, so every caller gets the same
    // object.
    static QtSystemInformation real;
    return real;
}

} // namespace platform
