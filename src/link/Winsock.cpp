/*
 * Starts Winsock once per process and turns WSA error codes from a failed connection into
 * PortError values; any code not listed becomes Other.
 */
#include "link/Winsock.h"

#include <winsock2.h>

namespace zor::win32 {

void StartWinsock()
{
    // A function-local static is initialised only once, even with threads, so a failed start is
    // not tried again by later calls.
    static const bool started = [] {
        WSADATA data {};
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    (void)started;
}

PortError ConnectErrorFromWsa(int err)
{
    switch (err) {
    case 0:
        return PortError::None;
    case WSAECONNREFUSED:
        return PortError::Refused;
    case WSAENETUNREACH:
    case WSAEHOSTUNREACH:
    case WSAENETDOWN:
    case WSAEHOSTDOWN:
        return PortError::Unreachable;
    case WSAETIMEDOUT:
        return PortError::TimedOut;
    case WSAHOST_NOT_FOUND:
    case WSANO_DATA:
    case WSATRY_AGAIN:
        return PortError::HostUnknown;
    case WSAEACCES:
        return PortError::AccessDenied;
    case WSAEMFILE:
    case WSAENOBUFS:
        return PortError::OutOfResources;
    case WSAEADDRNOTAVAIL:
    case WSAEAFNOSUPPORT:
        return PortError::BadAddress;
    default:
        return PortError::Other;
    }
}

} // namespace zor::win32
