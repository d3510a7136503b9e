/*
 * The child's side of the wire: enter() reads and removes the variable the game set (its pid and
 * the wall time in milliseconds), ties the child's life to the game's and marks the two inherited
 * descriptors close-on-exec. Then each next() receives one request packet, keeps at most one
 * descriptor from it and arms a real-time timer from that wall time, and answer() disarms the
 * timer before sending the fixed reply. Until enter() succeeds, wallMs stays zero and next() arms
 * no deadline.
 */
#include "platform/ChildSide.h"

#include <QList>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace platform::ChildSide {

namespace {

qint64 wallMs = 0;

bool armDeadline(qint64 ms)
{
    itimerval deadline{};
    // For 2500 ms the timer is 3 s plus 500000 µs, so 3.5 s; for 0 it stays all zero, which
    // disarms it.
    if (ms > 0) {
        // A second after the game would have ended it.
        deadline.it_value.tv_sec = time_t(ms / 1000 + 1);
        deadline.it_value.tv_usec = suseconds_t(ms % 1000 * 1000);
    }
    // At expiry SIGALRM is sent, which ends the child unless it handles that signal.
    return ::setitimer(ITIMER_REAL, &deadline, nullptr) == 0;
}

} // namespace

bool enter()
{
    const char* value = std::getenv(ChildWire::Variable);
    if (!value)
        return false;
    const QList<QByteArray> fields = QByteArray(value).split(',');
    ::unsetenv(ChildWire::Variable);
    bool gameOk = false;
    bool wallOk = false;
    const qint64 game = fields.value(0).toLongLong(&gameOk);
    wallMs = fields.value(1).toLongLong(&wallOk);
    // Exactly two fields, both numbers, and a positive wall time; anything else refuses the start.
    if (fields.size() != 2 || !gameOk || !wallOk || wallMs <= 0)
        return false;
    // Gone with the game, even when it was killed; it may have gone already.
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != pid_t(game))
        return false;
    // Checked after the prctl: had the game gone before it, the parent has already changed and the
    // death signal would never come.
    return ::fcntl(ChildWire::SocketFd, F_SETFD, FD_CLOEXEC) == 0
           && ::fcntl(ChildWire::AnswerFd, F_SETFD, FD_CLOEXEC) == 0;
}

bool next(Request* request)
{
    // One byte more than any valid request, so a longer packet cannot match the exact length
    // checked below.
    char packet[ChildWire::MaxRequestBytes + 1];
    iovec part{packet, sizeof packet};
    msghdr message{};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    // Room for four descriptors; more than fit sets MSG_CTRUNC and the request is refused.
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * 4)] = {};
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    ssize_t n;
    do
        n = ::recvmsg(ChildWire::SocketFd, &message, MSG_CMSG_CLOEXEC);
    while (n < 0 && errno == EINTR);
    // Whatever descriptors came: at most one is taken.
    int fd = -1;
    for (cmsghdr* c = n > 0 ? CMSG_FIRSTHDR(&message) : nullptr; c; c = CMSG_NXTHDR(&message, c)) {
        if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_RIGHTS)
            continue;
        const std::size_t count = (c->cmsg_len - CMSG_LEN(0)) / sizeof(int);
        for (std::size_t i = 0; i < count; ++i) {
            int got = -1;
            std::memcpy(&got, CMSG_DATA(c) + i * sizeof(int), sizeof(int));
            // Only the first descriptor is kept; every other one is closed so none stays open in
            // the child.
            if (fd < 0)
                fd = got;
            else
                ::close(got);
        }
    }
    ChildWire::Request head;
    const bool whole = n >= qsizetype(sizeof head) && !(message.msg_flags & (MSG_TRUNC | MSG_CTRUNC));
    if (whole)
        std::memcpy(&head, packet, sizeof head);
    // The packet must be the header plus exactly nameBytes of tail, no more and no less.
    if (!whole || head.magic != ChildWire::RequestMagic || head.nameBytes > ChildWire::MaxNameBytes
        || qsizetype(sizeof head) + qsizetype(head.nameBytes) != n) {
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    request->kind = head.kind;
    request->page = head.page;
    request->flags = head.flags;
    request->tail = QByteArray(packet + sizeof head, qsizetype(head.nameBytes));
    request->fd = fd;
    // The deadline is armed only for a valid request; a failed setitimer fails the request too.
    return armDeadline(wallMs);
}

bool waiting()
{
    pollfd request{ChildWire::SocketFd, POLLIN, 0};
    // A zero timeout: this never blocks.
    return ::poll(&request, 1, 0) > 0;
}

bool answer(qint32 page, qint64 bytes)
{
    // Disarmed before the reply is sent, so the timer cannot end the child after its answer is on
    // the way.
    if (!armDeadline(0))
        return false;
    ChildWire::Answer reply;
    reply.page = page;
    reply.bytes = bytes;
    ssize_t n;
    do
        n = ::send(ChildWire::SocketFd, &reply, sizeof reply, MSG_NOSIGNAL);
    while (n < 0 && errno == EINTR);
    return n == qsizetype(sizeof reply);
}

bool writeAll(int fd, const void* data, std::size_t size, qint64 offset)
{
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        // A negative offset writes at the descriptor's position; otherwise pwrite is used and the
        // offset is advanced here by each count written.
        const ssize_t n = offset < 0 ? ::write(fd, p, size) : ::pwrite(fd, p, size, off_t(offset));
        if (n < 0 && errno == EINTR)
            continue;
        // A write of zero bytes counts as failure, so the loop cannot spin without progress.
        if (n <= 0)
            return false;
        p += n;
        size -= std::size_t(n);
        if (offset >= 0)
            offset += n;
    }
    return true;
}

} // namespace platform::ChildSide
