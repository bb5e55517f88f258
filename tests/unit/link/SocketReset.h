#pragma once
// A test's far end ending a connection with a reset rather than an orderly
// close: no lingering, so that closing the socket sends RST.

#include "link/TcpSocket.h"

#ifdef _WIN32
#include <winsock2.h>
#else
#include <sys/socket.h>
#endif

namespace zor::test {

inline void ResetOnClose(tcp::Socket s)
{
    const linger abort { 1, 0 };
#ifdef _WIN32
    setsockopt(static_cast<SOCKET>(s), SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&abort), sizeof abort);
#else
    setsockopt(static_cast<int>(s), SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
#endif
}

} // namespace zor::test
