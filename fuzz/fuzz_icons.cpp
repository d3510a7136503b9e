#include "pictures/readers/IcnsReader.h"
#include "pictures/readers/IcoReader.h"

#include <QGuiApplication>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Qt's image plugins and QPainter want an application object.
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = { name, nullptr };
    static QGuiApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
        return new QGuiApplication(argc, argv);
    }();
    Q_UNUSED(app);
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    // Both icon readers, whatever the first bytes say.
    for (const QImage& image : readers::IcnsReader::read(bytes))
        if (image.isNull())
            __builtin_trap();
    for (const QImage& image : readers::IcoReader::read(bytes))
        if (image.isNull())
            __builtin_trap();
    return 0;
}
