#pragma once

// What the fuzz targets share: a quiet offscreen application, the seeds, and the checks that stop a
// run where an invariant fails.

#include <QByteArray>
#include <QByteArrayView>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <functional>

namespace fuzz {

inline void check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

// A decoded picture is either none or has a real size.
inline void checkImage(const QImage& image)
{
    check(image.isNull() || (image.width() > 0 && image.height() > 0));
}

inline QByteArrayView bytesOf(const uint8_t* data, size_t size)
{
    return QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size));
}

inline void writeSeed(const QString& dir, const QString& name, const QByteArray& bytes)
{
    QFile f(QDir(dir).filePath(name));
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
}

// Qt's image plugins and QPainter want an application object. With QUORVELLE_FUZZ_SEEDS=<dir> set,
// writeSeeds fills <dir> (made first) with valid inputs.
inline void startUp(const std::function<void(const QString& dir)>& writeSeeds = {})
{
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static const QGuiApplication* app = new QGuiApplication(argc, argv);
    Q_UNUSED(app);
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    const QString seeds = qEnvironmentVariable("QUORVELLE_FUZZ_SEEDS");
    if (writeSeeds && !seeds.isEmpty()) {
        QDir().mkpath(seeds);
        writeSeeds(seeds);
    }
}

} // namespace fuzz
