#include "platform/Sound.h"

#include "platform/SoundThread.h"
#include "platform/WavFile.h"

#include <QHash>
#include <QLoggingCategory>
#include <cstdio>
#include <memory>
#include <unistd.h>

namespace platform {

namespace {

Q_LOGGING_CATEGORY(lcSoundService, "quorvelle.platform.sound", QtInfoMsg)

// Each play is an output of its own on samples read once: plays overlap, and none depends on an
// earlier one having ended. Only the sound thread talks to the server: a play never waits for it.
class ServerSoundService final : public SoundService {
public:
    void play(const Sound& sound) override
    {
        if (std::shared_ptr<const WavFile> wav = samples(sound.path()))
            m_thread.play(std::move(wav));
    }

    bool canLoad(const QString& path) override { return samples(path) != nullptr; }

    bool end() { return m_thread.end(); }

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

    QHash<QString, std::shared_ptr<const WavFile>> m_samples;
    SoundThread m_thread;
};

ServerSoundService* theReal = nullptr;

} // namespace

void Sound::play() const
{
    SoundService::instance().play(*this);
}

SoundService& SoundService::fallback()
{
    static ServerSoundService real;
    theReal = &real;
    return real;
}

void SoundService::endBeforeExit(int status)
{
    if (!theReal || theReal->end())
        return;
    qCWarning(lcSoundService) << "the sound thread has not ended: the program ends without it";
    std::fflush(nullptr);
    ::_exit(status);
}

} // namespace platform
