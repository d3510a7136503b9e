#pragma once

#include <QAudioFormat>
#include <QByteArray>
#include <QString>
#include <optional>

namespace platform {

// The samples of a PCM WAV file and their format, read once so that each play only hands them
// to an audio output. Refuses anything but 8- or 16-bit integer PCM, mono or stereo.
struct WavFile {
    QAudioFormat format;
    QByteArray pcm;

    // The sound of the file, or nothing when it is no such WAV or larger than kMaxBytes.
    static std::optional<WavFile> read(const QString& path);
    // The same from the file's bytes.
    static std::optional<WavFile> parse(const QByteArray& bytes);

    // A sound of the game lasts seconds; a file beyond this is not one.
    static constexpr qint64 kMaxBytes = 16 * 1024 * 1024;
};

} // namespace platform
