/*
 * Decodes the bytes as UTF-8 once and hands out lines by scanning from a moving offset; lineAt
 * does the cutting for both ReadLine and splitLines.
 */
#include "common/TextInputStream.h"

TextInputStream::TextInputStream(const QByteArray& bytes) : m_text(QString::fromUtf8(bytes)) {}

QString TextInputStream::ReadLine()
{
    if (atEnd())
        throw ReadError();
    ++m_linesRead;
    // m_next is both the start passed in and the out-parameter, so afterwards it points past the
    // line ending.
    return lineAt(m_text, m_next, m_next);
}

QString TextInputStream::lineAt(const QString& text, qsizetype from, qsizetype& next)
{
    const qsizetype n = text.size();
    qsizetype i = from;
    while (i < n && text.at(i) != QLatin1Char('\r') && text.at(i) != QLatin1Char('\n'))
        ++i;
    next = i;
    if (i < n) {
        ++next;
        // CR then LF is one ending, so "a\r\nb" gives two lines, not an empty one between.
        if (text.at(i) == QLatin1Char('\r') && next < n && text.at(next) == QLatin1Char('\n'))
            ++next;
    }
    // A last line without its line ending still counts; a final line ending opens no new line.
    return text.mid(from, i - from);
}

QStringList TextInputStream::splitLines(const QString& text)
{
    QStringList lines;
    qsizetype next = 0;
    // An empty text gives no lines; "a\n" gives one.
    while (next < text.size())
        lines.append(lineAt(text, next, next));
    return lines;
}
