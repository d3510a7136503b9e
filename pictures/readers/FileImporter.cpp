#include "pictures/readers/FileImporter.h"

#include <QFile>

namespace readers {

QList<QImage> ImportAllImages(QByteArrayView data)
{
    Q_UNUSED(data);
    return {};
}

QList<QImage> ImportAllImages(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return ImportAllImages(QByteArrayView(f.readAll()));
}

} // namespace readers
