#include "platform/Sound.h"

#include <QFile>
#include <QHash>
#include <QSoundEffect>
#include <QUrl>
#include <QCoreApplication>
#include <QPointer>

namespace platform {

namespace {

class QtSoundService final : public SoundService {
public:
    void play(const Sound& sound) override
    {
        // The effects belong to the application object, so they go before it does.
        QPointer<QSoundEffect>& effect = m_effects[sound.path()];
        if (!effect) {
            effect = new QSoundEffect(QCoreApplication::instance());
            effect->setSource(QUrl::fromLocalFile(sound.path()));
        }
        effect->play();
    }

    bool canLoad(const QString& path) override
    {
        // A PCM WAV: "RIFF" .... "WAVE"; that is all the sound back-end is asked to play.
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return false;
        const QByteArray head = f.read(12);
        return head.size() == 12 && head.startsWith("RIFF") && head.mid(8, 4) == "WAVE";
    }

private:
    QHash<QString, QPointer<QSoundEffect>> m_effects;
};


} // namespace

void Sound::play() const
{
    SoundService::instance().play(*this);
}

SoundService& SoundService::fallback()
{
    static QtSoundService real;
    return real;
}

} // namespace platform
