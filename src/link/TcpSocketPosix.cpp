// The network bus's socket calls on POSIX systems (link/TcpSocket.h).

#include "link/TcpSocket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace zor::tcp {

namespace {

// Keep-alive probes begin after 5 s of silence and repeat every 2 s; after three unanswered probes
// the connection is dropped, so a silent far end is noticed in about 5 + 3 × 2 = 11 s.
constexpr int kKeepIdleS = 5;
constexpr int kKeepIntervalS = 2;
constexpr int kKeepProbes = 3;
// TCP_USER_TIMEOUT in milliseconds: data unacknowledged for this long ends the connection even
// while probes would not run.
constexpr unsigned kUserTimeoutMs = 5000;

// Each option's result is ignored, so a system that refuses one keeps its own default and the
// connect goes on.
void KeepWatching(int fd)
{
    const int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
    setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &kKeepIdleS, sizeof kKeepIdleS);
    setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &kKeepIntervalS, sizeof kKeepIntervalS);
    setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &kKeepProbes, sizeof kKeepProbes);
    setsockopt(fd, IPPROTO_TCP, TCP_USER_TIMEOUT, &kUserTimeoutMs, sizeof kUserTimeoutMs);
}

} // namespace

Socket Connect(const Address& address, bool& pending, PortError& error)
{
    // Non-blocking from the start, so connect returns at once with EINPROGRESS instead of
    // blocking; close-on-exec keeps the socket out of child processes.
    const int fd = ::socket(address.family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        error = PortErrorFromErrno(errno);
        return kNoSocket;
    }
    // A request is one small segment; it must not wait for the one before
    // to be acknowledged.
    const int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    KeepWatching(fd);
    const int done
        = ::connect(fd, reinterpret_cast<const sockaddr*>(address.bytes.data()), static_cast<socklen_t>(address.size));
    // errno is saved at once, before close could overwrite it.
    const int err = errno;
    if (done != 0 && err != EINPROGRESS) {
        ::close(fd);
        error = ConnectErrorFromErrno(err);
        return kNoSocket;
    }
    // done == 0 means the connect came about at once (as on loopback), with nothing left to
    // settle.
    pending = done != 0;
    return fd;
}

bool WaitFor(Socket s, bool readable, int ms)
{
    // poll reports POLLERR and POLLHUP whatever is asked, so a failed connect also returns true
    // here and ConnectOutcome then reads its error; timeout (0) and a poll failure (-1) give
    // false.
    pollfd p { static_cast<int>(s), static_cast<short>(readable ? POLLIN : POLLOUT), 0 };
    return ::poll(&p, 1, ms) == 1;
}

PortError ConnectOutcome(Socket s)
{
    int err = 0;
    socklen_t size = sizeof err;
    // SO_ERROR holds the outcome of the non-blocking connect.
    if (getsockopt(static_cast<int>(s), SOL_SOCKET, SO_ERROR, &err, &size) != 0)
        err = errno;
    return err == 0 ? PortError::None : ConnectErrorFromErrno(err);
}

long SendSome(Socket s, const uint8_t* data, size_t n)
{
    for (;;) {
        // MSG_NOSIGNAL turns a send to a closed peer into an error instead of SIGPIPE; EINTR is
        // retried.
        const ssize_t sent = ::send(static_cast<int>(s), data, n, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent < 0 && errno == EAGAIN)
            return 0;
        // Callers pass n > 0; a send of 0 bytes would come back as 0 and read as kSocketGone.
        return sent <= 0 ? kSocketGone : static_cast<long>(sent);
    }
}

long ReceiveSome(Socket s, uint8_t* data, size_t n)
{
    for (;;) {
        const ssize_t got = ::recv(static_cast<int>(s), data, n, MSG_DONTWAIT);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 && errno == EAGAIN)
            return 0;
        // recv returning 0 is the far end's orderly close, so it is reported as kSocketGone.
        return got <= 0 ? kSocketGone : static_cast<long>(got);
    }
}

void CloseSocket(Socket s)
{
    ::close(static_cast<int>(s));
}

Socket Listen(const std::string& host, uint16_t port, uint16_t& bound, std::string& error, int backlog)
{
    addrinfo hints {};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV | AI_PASSIVE;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    if (const int err = getaddrinfo(host.c_str(), service.c_str(), &hints, &found); err != 0 || !found) {
        error = host + ": " + gai_strerror(err);
        return kNoSocket;
    }
    const int fd = ::socket(found->ai_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    const int on = 1;
    // The && chain stops at the first failing step, leaving its errno for the message;
    // SO_REUSEADDR lets the port be bound again while an earlier socket is in TIME_WAIT.
    const bool listening = fd >= 0 && setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) == 0
        && ::bind(fd, found->ai_addr, found->ai_addrlen) == 0 && ::listen(fd, backlog) == 0;
    freeaddrinfo(found);
    if (!listening) {
        error = host + ":" + service + ": " + std::strerror(errno);
        if (fd >= 0)
            ::close(fd);
        return kNoSocket;
    }
    sockaddr_storage at {};
    socklen_t size = sizeof at;
    // With port 0 the system picks the port; getsockname reads it back, in network order, from the
    // IPv6 or IPv4 layout.
    getsockname(fd, reinterpret_cast<sockaddr*>(&at), &size);
    bound = ntohs(at.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&at)->sin6_port
                                           : reinterpret_cast<sockaddr_in*>(&at)->sin_port);
    return fd;
}

Socket Accept(Socket listener)
{
    // accept4 sets non-blocking and close-on-exec in one call; the peer address is not wanted.
    // EAGAIN (none waiting) and any failure both give kNoSocket.
    const int fd = ::accept4(static_cast<int>(listener), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0)
        return kNoSocket;
    const int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    return fd;
}

} // namespace zor::tcp
