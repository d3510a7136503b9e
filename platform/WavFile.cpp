#include "platform/WavFile.h"

#include "platform/ByteCursor.h"
#include "platform/FileBytes.h"

#include <QFile>

namespace platform {

std::optional<WavFile> WavFile::read(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxBytes)
        return std::nullopt;
    return parse(readFileBytes(file, file.size()));
}

std::optional<WavFile> WavFile::parse(const QByteArray& bytes)
{
    // "RIFF" <size> "WAVE", then chunks of a four-letter id, a 32-bit length and the body,
    // padded to an even length: "fmt " says how the samples of "data" are laid out.
    ByteCursor in(bytes, QSysInfo::LittleEndian);
    if (in.peek(4) != "RIFF" || !in.skip(8) || in.sub(4) != "WAVE")
        return std::nullopt;
    std::optional<Format> format;
    while (in.ok() && in.remaining() >= 8) {
        const QByteArrayView id = in.sub(4);
        const quint32 length = in.u32();
        if (length > quint64(in.remaining()))
            return std::nullopt;
        if (id == "fmt ") {
            if (length < 16)
                return std::nullopt;
            ByteCursor fmt(in.sub(length), QSysInfo::LittleEndian);
            const quint16 encoding = fmt.u16();
            const quint16 channels = fmt.u16();
            const quint32 rate = fmt.u32();
            fmt.skip(4 + 2);
            const quint16 bits = fmt.u16();
            // 1: integer PCM, the only encoding an audio output takes as it is.
            if (encoding != 1 || channels < 1 || channels > 2 || rate < 4000 || rate > 192000
                || (bits != 8 && bits != 16))
                return std::nullopt;
            format = Format{int(rate), channels, bits == 8 ? Format::Sample::UInt8 : Format::Sample::Int16};
        } else if (id == "data") {
            if (!format)
                return std::nullopt;
            // Whole frames only: a torn last frame would shift every channel after it.
            const qint64 frames = qint64(length) / format->bytesPerFrame();
            const QByteArray pcm = in.bytes(frames * format->bytesPerFrame());
            if (!in.ok() || pcm.isEmpty())
                return std::nullopt;
            return WavFile{*format, pcm};
        } else {
            in.skip(length);
        }
        if (length % 2 != 0 && !in.atEnd())
            in.skip(1);
    }
    return std::nullopt;
}

} // namespace platform
