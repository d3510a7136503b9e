#include "platform/SoundThread.h"

#include <QLoggingCategory>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <list>
#include <mutex>
#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/mainloop.h>
#include <pulse/stream.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace platform {

namespace {

Q_LOGGING_CATEGORY(lcSound, "quorvelle.platform.sound", QtInfoMsg)

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

struct Request {
    std::shared_ptr<const WavFile> wav;
    Clock::time_point posted;
};

// Sounds waiting or playing at once; finds come seconds apart, so more means plays piling up.
constexpr std::size_t kMaxSounds = 32;
// How often the thread looks at its deadlines while something is under way.
constexpr int kLookUs = 50 * 1000;

} // namespace

// What the game's side and the thread share; the last of the two to let go frees it.
struct SoundThread::Shared {
    Shared() : wakeFd(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}
    ~Shared()
    {
        if (wakeFd >= 0)
            ::close(wakeFd);
    }
    Shared(const Shared&) = delete;
    Shared& operator=(const Shared&) = delete;

    const int wakeFd;
    // Timed: the game's end waits kEndMs at most, even for a thread starved while it holds one.
    std::timed_mutex mutex;
    std::condition_variable_any endedChanged;
    std::vector<Request> queue;
    // Held while the thread logs; quiet once the game has asked it to end.
    std::timed_mutex logMutex;
    bool quiet = false;
    bool started = false;
    bool stop = false;
    bool ended = false;
};

namespace {

// The thread's side: one connection to the server, made at the first play and again after one
// was dropped, and an output stream per sound, so sounds overlap.
class Player {
public:
    Player(pa_mainloop* loop, SoundThread::Shared& shared) : m_loop(loop), m_shared(shared) {}
    ~Player() { dropConnection(); }
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    void add(std::vector<Request>& requests)
    {
        for (Request& r : requests) {
            if (m_waiting.size() + m_playing.size() < kMaxSounds)
                m_waiting.push_back(std::move(r));
        }
        requests.clear();
    }

    // Starts the sounds that wait, drops those too late and a connection the server leaves
    // unanswered. Whether anything is still under way.
    bool step(Clock::time_point now)
    {
        std::erase_if(m_waiting, [now](const Request& r) { return now - r.posted > milliseconds(SoundThread::kAnswerMs); });
        if (!m_waiting.empty() && !m_context)
            connect(now);
        if (m_context && m_failed) {
            report(QStringLiteral("the sound server's connection failed: %1")
                       .arg(QString::fromUtf8(pa_strerror(pa_context_errno(m_context)))));
            dropConnection();
        } else if (m_context && pa_context_get_state(m_context) != PA_CONTEXT_READY && now > m_connectDeadline) {
            report(QStringLiteral("the sound server does not answer"));
            dropConnection();
        } else if (std::any_of(m_playing.cbegin(), m_playing.cend(),
                               [now](const auto& p) { return !p->done && now > p->deadline; })) {
            report(QStringLiteral("the sound server stopped playing"));
            dropConnection();
        }
        if (m_context && pa_context_get_state(m_context) == PA_CONTEXT_READY) {
            if (m_reported)
                say(QStringLiteral("the sound server answers again"));
            m_reported = false;
            for (Request& r : m_waiting)
                start(std::move(r.wav), now);
            m_waiting.clear();
        }
        for (auto it = m_playing.begin(); it != m_playing.end();) {
            if ((*it)->done) {
                release(**it);
                it = m_playing.erase(it);
            } else {
                ++it;
            }
        }
        return !m_waiting.empty() || !m_playing.empty()
            || (m_context && pa_context_get_state(m_context) != PA_CONTEXT_READY);
    }

private:
    struct Playing {
        std::shared_ptr<const WavFile> wav;
        pa_stream* stream = nullptr;
        pa_operation* drain = nullptr;
        qsizetype written = 0;
        Clock::time_point deadline;
        bool done = false;
    };

    void connect(Clock::time_point now)
    {
        m_context = pa_context_new(pa_mainloop_get_api(m_loop), "Quorvelle");
        if (!m_context)
            return;
        m_failed = false;
        m_connectDeadline = now + milliseconds(SoundThread::kAnswerMs);
        pa_context_set_state_callback(m_context, &Player::onContextState, this);
        // Never start a server of our own: without one the game is silent.
        if (pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
            m_failed = true;
    }

    void start(std::shared_ptr<const WavFile> wav, Clock::time_point now)
    {
        pa_sample_spec layout;
        layout.format = wav->format.sample == WavFile::Format::Sample::UInt8 ? PA_SAMPLE_U8 : PA_SAMPLE_S16LE;
        layout.rate = std::uint32_t(wav->format.sampleRate);
        layout.channels = std::uint8_t(wav->format.channelCount);
        if (!pa_sample_spec_valid(&layout))
            return;
        auto p = std::make_unique<Playing>();
        p->stream = pa_stream_new(m_context, "Quorvelle", &layout, nullptr);
        if (!p->stream)
            return;
        const auto length = std::chrono::microseconds(pa_bytes_to_usec(std::uint64_t(wav->pcm.size()), &layout));
        p->deadline = now + std::chrono::duration_cast<Clock::duration>(length) + milliseconds(SoundThread::kAnswerMs);
        p->wav = std::move(wav);
        pa_stream_set_state_callback(p->stream, &Player::onStreamState, p.get());
        pa_stream_set_write_callback(p->stream, &Player::onWrite, p.get());
        if (pa_stream_connect_playback(p->stream, nullptr, nullptr, PA_STREAM_NOFLAGS, nullptr, nullptr) < 0)
            p->done = true;
        m_playing.push_back(std::move(p));
    }

    // Takes the stream back from the library: none of its callbacks can reach `p` after this.
    static void release(Playing& p)
    {
        if (p.drain) {
            pa_operation_cancel(p.drain);
            pa_operation_unref(p.drain);
        }
        pa_stream_set_state_callback(p.stream, nullptr, nullptr);
        pa_stream_set_write_callback(p.stream, nullptr, nullptr);
        if (pa_stream_get_state(p.stream) == PA_STREAM_READY)
            pa_stream_disconnect(p.stream);
        pa_stream_unref(p.stream);
    }

    // Once per loss of the server, not at every find.
    void report(const QString& why)
    {
        if (!m_reported)
            say(why + QStringLiteral(" - sounds are dropped until it answers again"));
        m_reported = true;
    }

    void say(const QString& line)
    {
        std::lock_guard lock(m_shared.logMutex);
        if (!m_shared.quiet)
            qCInfo(lcSound).noquote() << line;
    }

    // Closes the connection without a word with the server, which may not be listening, with
    // the sounds that waited for it: the next play connects afresh.
    void dropConnection()
    {
        m_waiting.clear();
        for (const auto& p : m_playing)
            release(*p);
        m_playing.clear();
        if (!m_context)
            return;
        pa_context_set_state_callback(m_context, nullptr, nullptr);
        pa_context_disconnect(m_context);
        pa_context_unref(m_context);
        m_context = nullptr;
    }

    static void onContextState(pa_context* context, void* self)
    {
        const pa_context_state_t state = pa_context_get_state(context);
        if (state == PA_CONTEXT_FAILED || state == PA_CONTEXT_TERMINATED)
            static_cast<Player*>(self)->m_failed = true;
    }

    static void onStreamState(pa_stream* stream, void* playing)
    {
        const pa_stream_state_t state = pa_stream_get_state(stream);
        if (state == PA_STREAM_FAILED || state == PA_STREAM_TERMINATED)
            static_cast<Playing*>(playing)->done = true;
    }

    static void onWrite(pa_stream* stream, std::size_t bytes, void* playing)
    {
        auto* p = static_cast<Playing*>(playing);
        const QByteArray& pcm = p->wav->pcm;
        const qsizetype n = qsizetype(std::min<std::size_t>(bytes, std::size_t(pcm.size() - p->written)));
        if (n > 0 && pa_stream_write(stream, pcm.constData() + p->written, std::size_t(n), nullptr, 0, PA_SEEK_RELATIVE) < 0) {
            p->done = true;
            return;
        }
        p->written += n;
        if (p->written == pcm.size() && !p->drain)
            p->drain = pa_stream_drain(stream, &Player::onDrained, p);
    }

    static void onDrained(pa_stream*, int, void* playing) { static_cast<Playing*>(playing)->done = true; }

    pa_mainloop* m_loop;
    SoundThread::Shared& m_shared;
    pa_context* m_context = nullptr;
    bool m_failed = false;
    bool m_reported = false;
    Clock::time_point m_connectDeadline;
    std::vector<Request> m_waiting;
    std::list<std::unique_ptr<Playing>> m_playing;
};

void wake(int fd)
{
    const std::uint64_t one = 1;
    // Non-blocking: a counter that cannot take more already wakes the thread.
    const ssize_t written = ::write(fd, &one, sizeof one);
    static_cast<void>(written);
}

} // namespace

SoundThread::SoundThread() : m_shared(std::make_shared<Shared>())
{
    // The category made before this object is done, so that it is destroyed after it.
    static_cast<void>(lcSound());
}

SoundThread::~SoundThread()
{
    end();
}

bool SoundThread::end()
{
    // The thread never waits for the server, so it ends at once unless the machine starves it;
    // the program does not wait longer.
    const auto deadline = Clock::now() + milliseconds(kEndMs);
    {
        std::unique_lock quiet(m_shared->logMutex, deadline);
        if (quiet.owns_lock())
            m_shared->quiet = true;
    }
    std::unique_lock lock(m_shared->mutex, deadline);
    if (!lock.owns_lock())
        return false;
    m_shared->stop = true;
    if (!m_shared->started)
        return true;
    wake(m_shared->wakeFd);
    return m_shared->endedChanged.wait_until(lock, deadline, [this] { return m_shared->ended; });
}

void SoundThread::play(std::shared_ptr<const WavFile> wav)
{
    if (!wav || m_shared->wakeFd < 0)
        return;
    std::lock_guard lock(m_shared->mutex);
    if (m_shared->ended || m_shared->stop)
        return;
    if (!m_shared->started) {
        try {
            // Detached: the thread holds its share of the state, and nothing ever joins it.
            std::thread(&SoundThread::run, m_shared).detach();
        } catch (const std::system_error& e) {
            qCWarning(lcSound) << "no sound thread:" << e.what();
            m_shared->ended = true;
            return;
        }
        m_shared->started = true;
    }
    if (m_shared->queue.size() < kMaxSounds)
        m_shared->queue.push_back({std::move(wav), Clock::now()});
    wake(m_shared->wakeFd);
}

void SoundThread::run(const std::shared_ptr<Shared>& shared)
{
    // Named, so that it can be told apart among the program's threads.
    pthread_setname_np(pthread_self(), "quorvelle-sound");
    pa_mainloop* loop = pa_mainloop_new();
    if (loop) {
        pa_mainloop_api* api = pa_mainloop_get_api(loop);
        pa_io_event* woken = api->io_new(
            api, shared->wakeFd, PA_IO_EVENT_INPUT,
            [](pa_mainloop_api*, pa_io_event*, int fd, pa_io_event_flags_t, void*) {
                std::uint64_t count = 0;
                const ssize_t got = ::read(fd, &count, sizeof count);
                static_cast<void>(got);
            },
            nullptr);
        Player player(loop, *shared);
        std::vector<Request> taken;
        for (;;) {
            {
                std::lock_guard lock(shared->mutex);
                if (shared->stop)
                    break;
                taken.swap(shared->queue);
            }
            player.add(taken);
            const bool busy = player.step(Clock::now());
            if (pa_mainloop_prepare(loop, busy ? kLookUs : -1) < 0 || pa_mainloop_poll(loop) < 0
                || pa_mainloop_dispatch(loop) < 0)
                break;
        }
        api->io_free(woken);
    }
    // The player has gone (its connection with it) before its loop does.
    if (loop)
        pa_mainloop_free(loop);
    std::lock_guard lock(shared->mutex);
    shared->ended = true;
    shared->endedChanged.notify_all();
}

} // namespace platform
