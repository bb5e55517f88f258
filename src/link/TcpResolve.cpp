// Looking a network bus's host up (link/TcpSocket.h): getaddrinfo, the
// same call on POSIX systems and in Winsock.

#include "link/TcpSocket.h"

#ifdef _WIN32
#include "link/Winsock.h"

#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <netdb.h>
#include <sys/socket.h>
#endif

#include <algorithm>
#include <cstring>

namespace zor::tcp {

bool Resolve(const std::string& host, uint16_t port, Address& out)
{
#ifdef _WIN32
    win32::StartWinsock();
#endif
    addrinfo hints {};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    if (getaddrinfo(host.c_str(), service.c_str(), &hints, &found) != 0 || !found)
        return false;
    out.size = static_cast<int>(std::min<size_t>(found->ai_addrlen, out.bytes.size()));
    std::memcpy(out.bytes.data(), found->ai_addr, static_cast<size_t>(out.size));
    out.family = found->ai_family;
    freeaddrinfo(found);
    return true;
}

} // namespace zor::tcp
