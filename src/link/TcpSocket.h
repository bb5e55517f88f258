#pragma once
// The socket calls of the network bus (TcpPort) and of the simulator's TCP
// side (sim/TcpTransport), one file per platform (TcpSocketPosix.cpp,
// TcpSocketWin32.cpp): the framing, the queues and the connect's time limit
// stay above, which see a socket only as a handle and its failures only as
// PortError or a text.

#include "link/PortError.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace zor::tcp {

// A socket's handle (a descriptor, or a Winsock SOCKET); kNoSocket is none.
using Socket = intptr_t;
inline constexpr Socket kNoSocket = -1;

// An address a host name was found at, kept to connect to it again.
struct Address {
    std::array<unsigned char, 128> bytes {}; // a sockaddr_storage
    int size = 0;
    int family = 0;
};

// Looks host up; false when it names no host.
bool Resolve(const std::string& host, uint16_t port, Address& out);

// A non-blocking socket that sends each small request at once and watches
// a far end gone without a word (keep-alive probes after 5 s of silence,
// every 2 s, three times; data unacknowledged for 5 s ends the connection),
// its connect to address started. pending tells a connect still under way;
// kNoSocket with the reason in error when it failed at once.
Socket Connect(const Address& address, bool& pending, PortError& error);

// Waits at most ms for the socket to turn writable (or, when readable is
// set, readable); whether it did.
bool WaitFor(Socket s, bool readable, int ms);

// How the connect came out once the socket turned writable: None when it
// came about.
PortError ConnectOutcome(Socket s);

// What a transfer came to: the bytes moved, 0 when the socket would block,
// kSocketGone when the far end closed or reset the connection or it failed.
inline constexpr long kSocketGone = -1;
long SendSome(Socket s, const uint8_t* data, size_t n);
long ReceiveSome(Socket s, uint8_t* data, size_t n);

void CloseSocket(Socket s);

// A non-blocking socket listening on host:port (port 0: one the system
// picks) with a queue of backlog connections, the port it got in bound;
// kNoSocket with the reason in error.
Socket Listen(const std::string& host, uint16_t port, uint16_t& bound, std::string& error, int backlog = 4);
// The connection waiting on a listening socket, non-blocking, sending each
// small answer at once; kNoSocket when none waits.
Socket Accept(Socket listener);

} // namespace zor::tcp
