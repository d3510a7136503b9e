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
    bool atEnd() const { return m_next >= m_text.size(); }
    // Lines read so far.
    qsizetype linesRead() const { return m_linesRead; }

    static QStringList splitLines(const QString& text);

private:
    // The line starting at from; next is where the following one starts.
    static QString lineAt(const QString& text, qsizetype from, qsizetype& next);

    // Kept whole and cut one line at a time: a file of millions of short lines must not become
    // millions of strings.
    QString m_text;
    qsizetype m_next = 0;
    qsizetype m_linesRead = 0;
};
