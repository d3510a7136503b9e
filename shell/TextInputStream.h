#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <stdexcept>

// The lines of a whole text file, read one after the other. Lines may end with CR, LF or CRLF,
// whatever system wrote them. Reading past the last line throws ReadError.
class TextInputStream {
public:
    class ReadError : public std::runtime_error {
    public:
        ReadError() : std::runtime_error("read past the end of the text") {}
    };

    explicit TextInputStream(const QByteArray& bytes);

    QString ReadLine();
    bool atEnd() const { return m_next >= m_lines.size(); }
    // Lines not read yet.
    qsizetype remaining() const { return m_lines.size() - m_next; }
    qsizetype lineCount() const { return m_lines.size(); }

    static QStringList splitLines(const QString& text);

private:
    QStringList m_lines;
    qsizetype m_next = 0;
};
