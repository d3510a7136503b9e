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
    // Ends the thread as end() does.
    ~SoundThread();
    SoundThread(const SoundThread&) = delete;
    SoundThread& operator=(const SoundThread&) = delete;

    // Returns at once; the sound starts when the server takes it. Nothing once end() was called.
    void play(std::shared_ptr<const WavFile> wav);

    // Asks the thread to end and waits kEndMs at most, never for the server; from then on it logs
    // nothing, since the program's end may be taking its logging apart. Whether the thread has
    // ended (or never started): one that has not may still be inside the sound library.
    bool end();

    static constexpr int kAnswerMs = 2000;
    static constexpr int kEndMs = 500;

    // What the game's side and the thread share (SoundThread.cpp).
    struct Shared;

private:
    static void run(const std::shared_ptr<Shared>& shared);

    std::shared_ptr<Shared> m_shared;
};

} // namespace platform
