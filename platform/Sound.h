#pragma once

#include "platform/Installable.h"

#include <QString>
#include <utility>

namespace platform {

// A sound read from a WAV file. play() returns at once and never waits for the end.
class Sound {
public:
    explicit Sound(QString path) : m_path(std::move(path)) {}
    const QString& path() const { return m_path; }
    void play() const;

private:
    QString m_path;
};

// Plays sounds; tests install a fake that counts plays.
class SoundService : public Installable<SoundService> {
public:
    virtual ~SoundService() = default;
    virtual void play(const Sound& sound) = 0;
    // Whether the file holds a sound this service can play.
    virtual bool canLoad(const QString& path) = 0;

    // The real service, used when none is installed.
    static SoundService& fallback();

    // The program's end, once the game is saved: the real service's sound thread, if it runs, is
    // asked to end. One that has not ended in time may still be inside the sound library, whose
    // state and ours the static destructors would free under it: the process then ends here with
    // `status`, its output flushed.
    static void endBeforeExit(int status);
};

} // namespace platform
