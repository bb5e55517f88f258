// The network bus's socket calls on Windows (link/TcpSocket.h): Winsock 2.
// The keep-alive probes are set by SIO_KEEPALIVE_VALS (every Windows) and
// their count and the limit on unacknowledged data by the options of
// Windows 10 (TCP_KEEPCNT, TCP_MAXRT), where the system takes them.

#include "link/TcpSocket.h"

#include "link/Winsock.h"
#include "runtime/Win32Text.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <mstcpip.h>

#include <algorithm>

namespace zor::tcp {

namespace {

// Windows 10's socket options (ws2ipdef.h of the Windows SDK; mingw-w64's
// headers lack them).
constexpr int kTcpMaxRt = 5;
constexpr int kTcpKeepCnt = 16;

constexpr ULONG kKeepIdleMs = 5000;
constexpr ULONG kKeepIntervalMs = 2000;
constexpr DWORD kKeepProbes = 3;
constexpr DWORD kMaxRetransmitS = 5;

void KeepWatching(SOCKET s)
{
    tcp_keepalive keep { 1, kKeepIdleMs, kKeepIntervalMs };
    DWORD returned = 0;
    WSAIoctl(s, SIO_KEEPALIVE_VALS, &keep, sizeof keep, nullptr, 0, &returned, nullptr, nullptr);
    setsockopt(s, IPPROTO_TCP, kTcpKeepCnt, reinterpret_cast<const char*>(&kKeepProbes), sizeof kKeepProbes);
    setsockopt(s, IPPROTO_TCP, kTcpMaxRt, reinterpret_cast<const char*>(&kMaxRetransmitS), sizeof kMaxRetransmitS);
}

SOCKET Handle(Socket s)
{
    return static_cast<SOCKET>(s);
}

} // namespace

Socket Connect(const Address& address, bool& pending, PortError& error)
{
    win32::StartWinsock();
    const SOCKET s = WSASocketW(address.family, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
    if (s == INVALID_SOCKET) {
        error = win32::ConnectErrorFromWsa(WSAGetLastError());
        return kNoSocket;
    }
    u_long nonBlocking = 1;
    ioctlsocket(s, FIONBIO, &nonBlocking);
    // A request is one small segment; it must not wait for the one before
    // to be acknowledged.
    const BOOL on = TRUE;
    setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on);
    KeepWatching(s);
    const int done = ::connect(s, reinterpret_cast<const sockaddr*>(address.bytes.data()), address.size);
    const int err = WSAGetLastError();
    if (done != 0 && err != WSAEWOULDBLOCK) {
        closesocket(s);
        error = win32::ConnectErrorFromWsa(err);
        return kNoSocket;
    }
    pending = done != 0;
    return static_cast<Socket>(s);
}

bool WaitFor(Socket s, bool readable, int ms)
{
    // select, not WSAPoll: WSAPoll of older Windows 10 never reports a
    // connect that failed. A failed connect is in the exception set.
    fd_set ready;
    fd_set failed;
    FD_ZERO(&ready);
    FD_ZERO(&failed);
    FD_SET(Handle(s), &ready);
    FD_SET(Handle(s), &failed);
    timeval limit { ms / 1000, (ms % 1000) * 1000 };
    return ::select(0, readable ? &ready : nullptr, readable ? nullptr : &ready, &failed, &limit) > 0;
}

PortError ConnectOutcome(Socket s)
{
    int err = 0;
    int size = sizeof err;
    if (getsockopt(Handle(s), SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&err), &size) != 0)
        err = WSAGetLastError();
    return win32::ConnectErrorFromWsa(err);
}

long SendSome(Socket s, const uint8_t* data, size_t n)
{
    const int sent
        = ::send(Handle(s), reinterpret_cast<const char*>(data), static_cast<int>(std::min<size_t>(n, 65536)), 0);
    if (sent == SOCKET_ERROR && WSAGetLastError() == WSAEWOULDBLOCK)
        return 0;
    return sent <= 0 ? kSocketGone : sent;
}

long ReceiveSome(Socket s, uint8_t* data, size_t n)
{
    const int got = ::recv(Handle(s), reinterpret_cast<char*>(data), static_cast<int>(std::min<size_t>(n, 65536)), 0);
    if (got == SOCKET_ERROR && WSAGetLastError() == WSAEWOULDBLOCK)
        return 0;
    return got <= 0 ? kSocketGone : got;
}

void CloseSocket(Socket s)
{
    closesocket(Handle(s));
}

Socket Listen(const std::string& host, uint16_t port, uint16_t& bound, std::string& error, int backlog)
{
    win32::StartWinsock();
    addrinfo hints {};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV | AI_PASSIVE;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    if (const int err = getaddrinfo(host.c_str(), service.c_str(), &hints, &found); err != 0 || !found) {
        error = host + ": " + win32::SystemErrorText(static_cast<unsigned long>(err));
        return kNoSocket;
    }
    const SOCKET s = WSASocketW(found->ai_family, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
    // Windows lets a second program bind a port taken with SO_REUSEADDR;
    // this one keeps its port to itself.
    const BOOL on = TRUE;
    u_long nonBlocking = 1;
    const bool listening = s != INVALID_SOCKET
        && setsockopt(s, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&on), sizeof on) == 0
        && ioctlsocket(s, FIONBIO, &nonBlocking) == 0
        && ::bind(s, found->ai_addr, static_cast<int>(found->ai_addrlen)) == 0 && ::listen(s, backlog) == 0;
    freeaddrinfo(found);
    if (!listening) {
        error = host + ":" + service + ": " + win32::SystemErrorText(static_cast<unsigned long>(WSAGetLastError()));
        if (s != INVALID_SOCKET)
            closesocket(s);
        return kNoSocket;
    }
    sockaddr_storage at {};
    int size = sizeof at;
    getsockname(s, reinterpret_cast<sockaddr*>(&at), &size);
    bound = ntohs(at.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&at)->sin6_port
                                           : reinterpret_cast<sockaddr_in*>(&at)->sin_port);
    return static_cast<Socket>(s);
}

Socket Accept(Socket listener)
{
    const SOCKET s = ::accept(Handle(listener), nullptr, nullptr);
    if (s == INVALID_SOCKET)
        return kNoSocket;
    u_long nonBlocking = 1;
    ioctlsocket(s, FIONBIO, &nonBlocking);
    const BOOL on = TRUE;
    setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on);
    return static_cast<Socket>(s);
}

} // namespace zor::tcp
