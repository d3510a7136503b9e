#pragma once

#include "platform/WavFile.h"

#include <memory>

namespace platform {

// Plays sounds on a thread of its own, the only one that talks to the sound server (PulseAudio,
// without Qt's audio back-end, whose one engine per process waits for a stalled server and stays
// stuck once the server's replies time out). play() only queues the samples and wakes the thread.
//
// Nothing on the thread waits either: every server call is asynchronous, and a server that leaves
// a connection or an output unanswered for kAnswerMs is dropped; the next play connects afresh, so
// after a stall of any length the next play is heard. A play waits for a connection kAnswerMs at
// most and goes with a dropped one: sounds of finds made during a stall do not burst out afterwards.
class SoundThread {
public:
    SoundThread();
    // Asks the thread to end and waits kEndMs at most, never for the server.
    ~SoundThread();
    SoundThread(const SoundThread&) = delete;
    SoundThread& operator=(const SoundThread&) = delete;

    // Returns at once; the sound starts when the server takes it.
    void play(std::shared_ptr<const WavFile> wav);

    static constexpr int kAnswerMs = 2000;
    static constexpr int kEndMs = 500;

private:
    struct Shared;
    static void run(const std::shared_ptr<Shared>& shared);

    std::shared_ptr<Shared> m_shared;
};

} // namespace platform
