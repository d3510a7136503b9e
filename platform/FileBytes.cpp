#include "platform/FileBytes.h"

#include <QFile>

namespace platform {

QByteArray readFileBytes(QFile& file, qint64 size)
{
    QByteArray bytes(qsizetype(qMax<qint64>(size, 0)), Qt::Uninitialized);
    qint64 done = 0;
    while (done < bytes.size()) {
        const qint64 n = file.read(bytes.data() + done, bytes.size() - done);
        if (n <= 0)
            break;
        done += n;
    }
    bytes.truncate(qsizetype(done));
    return bytes;
}

} // namespace platform
