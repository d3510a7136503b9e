#pragma once

#include "platform/Sound.h"

#include <QFileInfo>
#include <QHash>

// Counts plays per sound file name; plays nothing.
class FakeSoundService : public platform::SoundService {
public:
    void play(const platform::Sound& sound) override { ++plays[QFileInfo(sound.path()).fileName()]; }
    bool canLoad(const QString& path) override { return realCheck(path); }

    int count(const QString& fileName) const { return plays.value(fileName); }
    int total() const
    {
        int n = 0;
        for (int v : plays)
            n += v;
        return n;
    }

    QHash<QString, int> plays;

private:
    static bool realCheck(const QString& path);
};
