#include "shell/TextInputStream.h"

TextInputStream::TextInputStream(const QByteArray& bytes) : m_lines(splitLines(QString::fromUtf8(bytes))) {}

QString TextInputStream::ReadLine()
{
    if (atEnd())
        throw ReadError();
    return m_lines.at(m_next++);
}

QStringList TextInputStream::splitLines(const QString& text)
{
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n'))
            continue;
        lines.append(text.mid(start, i - start));
        if (c == QLatin1Char('\r') && i + 1 < n && text.at(i + 1) == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    // A last line without its line ending still counts; a final line ending opens no new line.
    if (start < n)
        lines.append(text.mid(start));
    return lines;
}
