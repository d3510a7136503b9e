#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace platform {

// The samples of a PCM WAV file and their format, read once so that each play only hands them
// to an audio output. Refuses anything but 8- or 16-bit integer PCM, mono or stereo.
struct WavFile {
    // How the samples lie: interleaved frames of little-endian integers, as a sound server takes them.
    struct Format {
        enum class Sample { UInt8, Int16 };
        int sampleRate = 0;
        int channelCount = 0;
        Sample sample = Sample::Int16;

        int bytesPerFrame() const { return channelCount * (sample == Sample::UInt8 ? 1 : 2); }
    };

    Format format;
    QByteArray pcm;

    // The sound of the file, or nothing when it is no such WAV or larger than kMaxBytes.
    static std::optional<WavFile> read(const QString& path);
    // The same from the file's bytes.
    static std::optional<WavFile> parse(const QByteArray& bytes);

    // A sound of the game lasts seconds; a file beyond this is not one.
    static constexpr qint64 kMaxBytes = 16 * 1024 * 1024;
};

} // namespace platform
