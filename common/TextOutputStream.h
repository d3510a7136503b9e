#pragma once

#include <QByteArray>
#include <QString>

// Text written line by line into memory (UTF-8, LF line endings); the caller saves the bytes
// in one go, so a file is never left half written.
class TextOutputStream {
public:
    void WriteLine(const QString& line);
    const QByteArray& data() const { return m_data; }

private:
    QByteArray m_data;
};
