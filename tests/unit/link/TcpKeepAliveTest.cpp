// The network backend's watch for a far end gone without a word, as Linux's
// socket options show it (Windows has no way to read its keep-alive back).

#include "link/NetworkName.h"
#include "link/TcpPort.h"
#include "link/TcpSocket.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

using namespace zor;

namespace {

// A gateway switched off or a cable cut without a word from the far end is
// found by the socket itself within seconds, not after the kernel's quarter
// of an hour of retransmissions.
TEST(TcpPort, AFarEndGoneWithoutAWordIsWatchedFor)
{
    std::string error;
    uint16_t at = 0;
    const tcp::Socket far = tcp::Listen("127.0.0.1", 0, at, error);
    ASSERT_NE(far, tcp::kNoSocket) << error;
    TcpPort port;
    ASSERT_TRUE(port.open(NetworkName({ NetworkMode::ModbusTcp, "127.0.0.1", at })));
    const int fd = static_cast<int>(port.handle());
    int keepalive = 0;
    int idle = 0;
    unsigned userTimeout = 0;
    socklen_t size = sizeof keepalive;
    ASSERT_EQ(::getsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &keepalive, &size), 0);
    size = sizeof idle;
    ASSERT_EQ(::getsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &idle, &size), 0);
    size = sizeof userTimeout;
    ASSERT_EQ(::getsockopt(fd, IPPROTO_TCP, TCP_USER_TIMEOUT, &userTimeout, &size), 0);
    EXPECT_NE(keepalive, 0);
    EXPECT_LE(idle, 10);
    EXPECT_GT(userTimeout, 0u);
    EXPECT_LE(userTimeout, 10000u);
    tcp::CloseSocket(far);
}

} // namespace
