/*
 * Turns the last path segment of an update's address into one plain file name, and derives
 * numbered alternatives for it. sanitise() replaces separators and invisible characters, strips
 * leading dots and blanks and trims the name to a byte limit. splitName() keeps compound tar
 * suffixes whole, both when trimming and when numbering.
 */
#include "update/appcast/DownloadName.h"


namespace {

// Counted in UTF-8 bytes, not in characters.
constexpr qsizetype MaxNameBytes = 200;

bool isUnsafe(QChar c)
{
    if (c == QLatin1Char('/') || c == QLatin1Char('\\'))
        return true;
    switch (c.category()) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Other_Surrogate:
    case QChar::Other_NotAssigned:
    case QChar::Other_PrivateUse:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    default:
        return false;
    }
}

// Splits off the extension: ".tar.gz" and the like as one, otherwise the last suffix.
void splitName(const QString& name, QString* base, QString* ext)
{
    static const char* const doubles[] = {".tar.gz", ".tar.xz", ".tar.bz2", ".tar.zst"};
    for (const char* d : doubles) {
        const QLatin1String suffix(d);
        // The name must be longer than the suffix, so a bare .tar.gz is not split into an empty
        // base; app-1.2.tar.gz gives app-1.2 and .tar.gz.
        if (name.size() > suffix.size() && name.endsWith(suffix, Qt::CaseInsensitive)) {
            *base = name.left(name.size() - suffix.size());
            *ext = name.right(suffix.size());
            return;
        }
    }
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // No dot, or only a leading one as in .hidden, means there is no extension.
    if (dot <= 0) {
        *base = name;
        ext->clear();
        return;
    }
    *base = name.left(dot);
    *ext = name.mid(dot);
}

} // namespace

namespace DownloadName {

QString sanitise(const QString& name)
{
    QString out;
    out.reserve(name.size());
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name[i];
        // A valid surrogate pair is one character; a lone half is not.
        if (c.isHighSurrogate() && i + 1 < name.size() && name[i + 1].isLowSurrogate()) {
            const char32_t ucs = QChar::surrogateToUcs4(c, name[i + 1]);
            const auto cat = QChar::category(ucs);
            if (cat == QChar::Other_NotAssigned || cat == QChar::Other_PrivateUse || cat == QChar::Other_Format) {
                out += QLatin1Char('_');
            } else {
                out += c;
                out += name[i + 1];
            }
            ++i;
            continue;
        }
        out += isUnsafe(c) ? QLatin1Char('_') : c;
    }
    out = out.trimmed();
    // Removing leading dots turns . and .. into empty names, which then become update.
    while (out.startsWith(QLatin1Char('.')) || out.startsWith(QLatin1Char(' ')))
        out.remove(0, 1);
    if (out.toUtf8().size() > MaxNameBytes) {
        QString base;
        QString ext;
        splitName(out, &base, &ext);
        // An extension over 100 bytes is dropped so the base keeps some room.
        if (ext.toUtf8().size() > MaxNameBytes / 2)
            ext.clear();
        while (!base.isEmpty() && (base + ext).toUtf8().size() > MaxNameBytes) {
            base.chop(1);
            // Never leaves half a surrogate pair at the end.
            if (!base.isEmpty() && base.back().isHighSurrogate())
                base.chop(1);
        }
        out = (base + ext).trimmed();
    }
    if (out.isEmpty())
        out = QStringLiteral("update");
    return out;
}

QString fromUrl(const QUrl& url)
{
    const QString path = url.path(QUrl::FullyEncoded);
    const QString segment = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    // Decoded after cutting at the last slash, so an encoded slash stays inside the segment and is
    // then replaced: /a/b%2Fc.zip gives b_c.zip.
    return sanitise(QUrl::fromPercentEncoding(segment.toUtf8()));
}

QString numbered(const QString& name, int n)
{
    if (n == 0)
        return name;
    QString base;
    QString ext;
    splitName(name, &base, &ext);
    // For example app.tar.gz with 2 gives app (2).tar.gz.
    return QStringLiteral("%1 (%2)%3").arg(base, QString::number(n), ext);
}

} // namespace DownloadName
