/*
 * Appends each line as UTF-8 followed by one LF to a byte buffer.
 */
#include "common/TextOutputStream.h"

void TextOutputStream::WriteLine(const QString& line)
{
    m_data.append(line.toUtf8());
    m_data.append('\n');
}
