#pragma once

#include <QByteArray>

class QFile;

namespace platform {

// Up to size bytes from the open file's position, in a buffer of that size and no larger (a
// read of a cap would reserve the cap whatever the file holds); fewer when the file ends or
// fails first. QFile::read may hand back less than asked for, so it reads until done.
QByteArray readFileBytes(QFile& file, qint64 size);

} // namespace platform
