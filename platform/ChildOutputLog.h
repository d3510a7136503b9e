#pragma once

#include <QByteArray>
#include <QObject>

#include <functional>

class QSocketNotifier;

namespace platform {

// What a child writes to its standard output and error, read from the pipe it writes into and
// logged by the line: at most Bytes for each request (and for its start), anything but printable
// ASCII shown as \xNN, never raw to the game's terminal. Beyond its budget the rest is read and
// dropped while the child is asked something, so that it never waits on the pipe while
// answering; otherwise it is left to wait on a full pipe, which costs the game nothing.
class ChildOutputLog : public QObject {
public:
    static constexpr int Bytes = 8192;

    // Takes the pipe's reading end (non-blocking); asked says whether a request is open.
    ChildOutputLog(int fd, std::function<bool()> asked, QObject* parent);
    ~ChildOutputLog() override;

    // A request is made: a new budget, and the pipe read again.
    void newBudget();
    // The child is gone, or about to be: what it said last (a sanitizer's report, most likely) is
    // logged within its budget, and the pipe closed.
    void close();

private:
    void onReadable();
    void log(const char* bytes, qsizetype size);
    void flushLine();

    int m_fd = -1;
    std::function<bool()> m_asked;
    QSocketNotifier* m_readable = nullptr;
    QByteArray m_line;
    int m_left = Bytes;
    bool m_cut = false;
};

} // namespace platform
