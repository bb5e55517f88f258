// The network backend against a listening socket of the test's own on the
// loopback (made with the platform's socket calls, link/TcpSocket.h): bytes
// carried unchanged or converted to Modbus TCP, the far end closing or
// resetting the connection, a refusal, and a connect that does not come
// about, which ends after the time-out on the port's clock (the test's)
// without anything blocking meanwhile. Run on Linux and, under Wine, on
// Windows.

#include "link/TcpPort.h"
#include "link/NetworkName.h"
#include "link/TcpSocket.h"

#include "Frames.h"
#include "SocketReset.h"

#include <gtest/gtest.h>

#include <utility>

using namespace zor;
using test::Bytes;
using test::WithCrc;

namespace {

// A listening socket on a free loopback port; backlog 0 holds one
// connection that nobody accepts, and the next connect then waits.
class Listener {
public:
    explicit Listener(int backlog = 4)
    {
        std::string error;
        fd_ = tcp::Listen("127.0.0.1", 0, port_, error, backlog);
        EXPECT_NE(fd_, tcp::kNoSocket) << error;
    }
    ~Listener()
    {
        if (peer_ != tcp::kNoSocket)
            tcp::CloseSocket(peer_);
        tcp::CloseSocket(fd_);
    }
    std::string name(NetworkMode mode) const { return NetworkName({ mode, "127.0.0.1", port_ }); }
    uint16_t port() const { return port_; }
    // The connection the port made; kNoSocket when none came within a
    // second.
    tcp::Socket accept()
    {
        if (tcp::WaitFor(fd_, true, 1000))
            peer_ = tcp::Accept(fd_);
        return peer_;
    }
    Bytes receive(size_t n)
    {
        Bytes got(n);
        size_t have = 0;
        while (have < n && tcp::WaitFor(peer_, true, 1000)) {
            const long r = tcp::ReceiveSome(peer_, got.data() + have, n - have);
            if (r < 0)
                break;
            have += static_cast<size_t>(r);
        }
        got.resize(have);
        return got;
    }
    void send(const Bytes& b) { ASSERT_EQ(tcp::SendSome(peer_, b.data(), b.size()), static_cast<long>(b.size())); }
    void close() { tcp::CloseSocket(std::exchange(peer_, tcp::kNoSocket)); }
    void reset()
    {
        test::ResetOnClose(peer_);
        close();
    }

private:
    tcp::Socket fd_ = tcp::kNoSocket;
    tcp::Socket peer_ = tcp::kNoSocket;
    uint16_t port_ = 0;
};

// What the master reads now: every byte queued.
Bytes ReadAll(TcpPort& port)
{
    uint32_t in = 0, out = 0;
    if (!port.queueStatus(in, out))
        return {};
    Bytes b(in);
    b.resize(static_cast<size_t>(std::max(port.read(b.data(), b.size()), 0L)));
    return b;
}

void Write(TcpPort& port, const Bytes& b)
{
    EXPECT_EQ(port.write(b.data(), b.size()), static_cast<long>(b.size()));
}

TEST(TcpPort, RtuOverTcpCarriesTheFramesUnchanged)
{
    Listener server;
    TcpPort port;
    ASSERT_TRUE(port.open(server.name(NetworkMode::RtuOverTcp)));
    ASSERT_GE(server.accept(), 0);
    const Bytes request = WithCrc({ 0x01, 0x03, 0x00, 0x00, 0x00, 0x13 });
    Write(port, request);
    EXPECT_EQ(server.receive(request.size()), request);
    const Bytes answer = WithCrc({ 0x01, 0x03, 0x02, 0x12, 0x34 });
    server.send(answer);
    EXPECT_EQ(ReadAll(port), answer);
}

TEST(TcpPort, ModbusTcpSendsMbapAndGivesTheMasterRtuFrames)
{
    Listener server;
    TcpPort port;
    ASSERT_TRUE(port.open(server.name(NetworkMode::ModbusTcp)));
    ASSERT_GE(server.accept(), 0);
    Write(port, WithCrc({ 0x01, 0x03, 0x00, 0x00, 0x00, 0x13 }));
    EXPECT_EQ(server.receive(12), (Bytes { 0x00, 0x01, 0x00, 0x00, 0x00, 0x06, 0x01, 0x03, 0x00, 0x00, 0x00, 0x13 }));
    // The answer in two segments: nothing for the master until it is whole.
    server.send({ 0x00, 0x01, 0x00, 0x00, 0x00, 0x05, 0x01 });
    EXPECT_EQ(ReadAll(port), Bytes {});
    server.send({ 0x03, 0x02, 0x12, 0x34 });
    EXPECT_EQ(ReadAll(port), WithCrc({ 0x01, 0x03, 0x02, 0x12, 0x34 }));
}

TEST(TcpPort, TheFarEndEndingTheConnectionIsALoss)
{
    struct Case {
        const char* name;
        void (Listener::*end)();
    };
    for (const Case c : { Case { "closed", &Listener::close }, Case { "reset", &Listener::reset } }) {
        SCOPED_TRACE(c.name);
        Listener server;
        TcpPort port;
        ASSERT_TRUE(port.open(server.name(NetworkMode::RtuOverTcp)));
        ASSERT_GE(server.accept(), 0);
        uint32_t in = 0, out = 0;
        EXPECT_TRUE(port.queueStatus(in, out));
        (server.*c.end)();
        EXPECT_FALSE(port.queueStatus(in, out));
        EXPECT_EQ(port.lastError(), PortError::Lost);
    }
}

TEST(TcpPort, AnOpenThatCannotBeIsRefusedWithItsReason)
{
    uint16_t unused = 0;
    {
        Listener gone;
        unused = gone.port();
    }
    struct Case {
        std::string name;
        PortError error;
    };
    const Case cases[] = {
        { NetworkName({ NetworkMode::ModbusTcp, "127.0.0.1", unused }), PortError::Refused },
        { "tcp://127.0.0.1", PortError::BadAddress },
        { "rtu-tcp://127.0.0.1:0", PortError::BadAddress },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TcpPort port;
        EXPECT_FALSE(port.open(c.name));
        EXPECT_FALSE(port.isOpen());
        EXPECT_EQ(port.lastError(), c.error);
    }
}

TEST(TcpPort, AConnectThatDoesNotComeAboutHoldsTheRequestThenIsALossAtTheTimeOut)
{
    Listener server(0);
    // Fills the listener's queue: the port's own connect waits behind it.
    tcp::Address at;
    ASSERT_TRUE(tcp::Resolve("127.0.0.1", server.port(), at));
    bool pending = false;
    PortError error = PortError::None;
    const tcp::Socket filler = tcp::Connect(at, pending, error);
    ASSERT_NE(filler, tcp::kNoSocket);
    ASSERT_TRUE(!pending || tcp::WaitFor(filler, false, 1000));

    uint64_t now = 5000;
    TcpPort port([&] { return now; });
    ASSERT_TRUE(port.open(server.name(NetworkMode::ModbusTcp)));
    const Bytes request = WithCrc({ 0x01, 0x03, 0x00, 0x00, 0x00, 0x13 });
    Write(port, request);
    uint32_t in = 0, out = 0;
    now += kConnectTimeoutMs - 1;
    ASSERT_TRUE(port.queueStatus(in, out));
    EXPECT_EQ(out, 12u); // the MBAP request waits for the connection
    now += 1;
    EXPECT_FALSE(port.queueStatus(in, out));
    EXPECT_EQ(port.lastError(), PortError::Lost);
    tcp::CloseSocket(filler);
}

} // namespace
