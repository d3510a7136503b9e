#include "platform/Sound.h"

#include "platform/WavFile.h"

#include <QAudioDevice>
#include <QAudioSink>
#include <QBuffer>
#include <QCoreApplication>
#include <QHash>
#include <QMediaDevices>
#include <QTimer>
#include <QVariant>
#include <algorithm>
#include <cstdint>
#include <memory>

namespace platform {

namespace {

// Each play is an audio output of its own on samples read once: plays overlap, and none depends
// on an earlier one having ended. (An effect object kept per sound falls silent after a few plays
// over PulseAudio and stays so.)
class AudioSinkSoundService final : public SoundService {
public:
    void play(const Sound& sound) override
    {
        const std::shared_ptr<const WavFile> wav = samples(sound.path());
        QCoreApplication* app = QCoreApplication::instance();
        if (!wav || !app)
            return;
        const QAudioDevice device = QMediaDevices::defaultAudioOutput();
        if (device.isNull())
            return;
        // The outputs belong to the application object, so any still playing go before it does.
        auto* sink = new QAudioSink(device, wav->format, app);
        auto* source = new QBuffer(sink);
        source->setData(wav->pcm);
        source->open(QIODevice::ReadOnly);
        QObject::connect(sink, &QAudioSink::stateChanged, sink, [sink](QAudio::State state) {
            if (state == QAudio::IdleState || state == QAudio::StoppedState)
                finish(sink);
        });
        sink->start(source);
        if (sink->error() != QAudio::NoError)
            finish(sink);
    }

    bool canLoad(const QString& path) override { return samples(path) != nullptr; }

private:
    std::shared_ptr<const WavFile> samples(const QString& path)
    {
        // A file that cannot be played is remembered too: it is not read again at every find.
        auto it = m_samples.constFind(path);
        if (it == m_samples.cend()) {
            std::optional<WavFile> wav = WavFile::read(path);
            it = m_samples.insert(path, wav ? std::make_shared<const WavFile>(std::move(*wav)) : nullptr);
        }
        return *it;
    }

    // The output has taken the last samples (or failed): it goes once the sound server has had
    // the time to play what it still holds of them.
    static void finish(QAudioSink* sink)
    {
        if (sink->property(kEnding).toBool())
            return;
        sink->setProperty(kEnding, true);
        const qint64 held = sink->format().durationForBytes(qint32(std::min<qsizetype>(sink->bufferSize(), INT32_MAX))) / 1000;
        QTimer::singleShot(std::chrono::milliseconds(held + kTailMs), sink, [sink] {
            sink->stop();
            sink->deleteLater();
        });
    }

    static constexpr const char* kEnding = "quorvelleEnding";
    static constexpr qint64 kTailMs = 250;
    QHash<QString, std::shared_ptr<const WavFile>> m_samples;
};

} // namespace

void Sound::play() const
{
    SoundService::instance().play(*this);
}

SoundService& SoundService::fallback()
{
    static AudioSinkSoundService real;
    return real;
}

} // namespace platform
