#include "link/TcpPort.h"

#include "link/TcpSocket.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <string>

namespace zor {

namespace {

// The longest single block of an open or a wait, like the serial port's;
// the driver's loops carry the longer waits.
constexpr int kMaxSocketBlockMs = 10;
// More than this waiting for the socket means the far end takes nothing.
constexpr size_t kMostQueued = 8192;

// The address each bus name was last found at. Reopening a lost bus uses it
// without asking the name server again, which would block the window every
// second while the network is away; a connect to it that fails drops it, so
// that the next try asks again.
std::map<std::string, tcp::Address>& ResolvedNames()
{
    static std::map<std::string, tcp::Address> names;
    return names;
}

} // namespace

TcpPort::TcpPort(Clock clock)
    : clock_(std::move(clock))
{
}

uint64_t TcpPort::SteadyMs()
{
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

TcpPort::~TcpPort()
{
    close();
}

bool TcpPort::fail(PortError error)
{
    lastError_ = error;
    return false;
}

bool TcpPort::lost()
{
    return fail(PortError::Lost);
}

bool TcpPort::open(const std::string& name)
{
    if (isOpen())
        return fail(PortError::Busy);
    const std::optional<NetworkAddress> address = ParseNetworkName(name);
    if (!address)
        return fail(PortError::BadAddress);
    const std::string key = address->host + "|" + std::to_string(address->port);
    auto known = ResolvedNames().find(key);
    if (known == ResolvedNames().end()) {
        tcp::Address resolved;
        if (!tcp::Resolve(address->host, address->port, resolved))
            return fail(PortError::HostUnknown);
        known = ResolvedNames().insert_or_assign(key, resolved).first;
    }
    bool pending = false;
    PortError error = PortError::None;
    const tcp::Socket socket = tcp::Connect(known->second, pending, error);
    if (socket == tcp::kNoSocket) {
        ResolvedNames().erase(key);
        return fail(error);
    }
    socket_ = socket;
    connecting_ = pending;
    deadlineMs_ = clock_() + kConnectTimeoutMs;
    if (settle(kMaxSocketBlockMs) == Connect::Failed) {
        close();
        ResolvedNames().erase(key);
        return fail(connectError_);
    }
    mbap_.reset();
    if (address->mode == NetworkMode::ModbusTcp)
        mbap_.emplace();
    in_.clear();
    out_.clear();
    lastError_ = PortError::None;
    return true;
}

TcpPort::Connect TcpPort::settle(int waitMs)
{
    if (!connecting_)
        return Connect::Up;
    if (tcp::WaitFor(socket_, false, waitMs)) {
        connectError_ = tcp::ConnectOutcome(socket_);
        connecting_ = connectError_ != PortError::None;
        return connecting_ ? Connect::Failed : Connect::Up;
    }
    if (clock_() < deadlineMs_)
        return Connect::Pending;
    connectError_ = PortError::TimedOut;
    return Connect::Failed;
}

void TcpPort::close()
{
    if (!isOpen())
        return;
    tcp::CloseSocket(socket_);
    detach();
}

bool TcpPort::attach(intptr_t)
{
    return fail(PortError::Unsupported);
}

void TcpPort::detach()
{
    socket_ = tcp::kNoSocket;
    connecting_ = false;
    in_.clear();
    out_.clear();
}

bool TcpPort::applySettings(const LineSettings&)
{
    return isOpen() || fail(PortError::Io);
}

bool TcpPort::setQueueSizes(uint32_t, uint32_t)
{
    return isOpen() || fail(PortError::Io);
}

bool TcpPort::pump()
{
    switch (settle(0)) {
    case Connect::Failed:
        return lost();
    case Connect::Pending:
        return true;
    case Connect::Up:
        break;
    }
    while (!out_.empty()) {
        const long sent = tcp::SendSome(socket_, out_.data(), out_.size());
        if (sent == 0)
            break;
        if (sent == tcp::kSocketGone)
            return lost();
        out_.erase(out_.begin(), out_.begin() + sent);
    }
    uint8_t buf[1024];
    for (;;) {
        const long got = tcp::ReceiveSome(socket_, buf, sizeof buf);
        if (got == 0)
            return true;
        // Closed by the far end, reset or failed.
        if (got == tcp::kSocketGone)
            return lost();
        if (mbap_)
            mbap_->fromServer(buf, static_cast<size_t>(got), in_);
        else
            in_.insert(in_.end(), buf, buf + got);
    }
}

bool TcpPort::queueStatus(uint32_t& inQueue, uint32_t& outQueue)
{
    if (!isOpen())
        return fail(PortError::Io);
    if (!pump())
        return false;
    inQueue = static_cast<uint32_t>(in_.size());
    outQueue = static_cast<uint32_t>(out_.size());
    return true;
}

long TcpPort::read(uint8_t* buf, size_t n)
{
    if (!isOpen()) {
        fail(PortError::Io);
        return -1;
    }
    const size_t take = std::min(n, in_.size());
    std::copy_n(in_.begin(), take, buf);
    in_.erase(in_.begin(), in_.begin() + static_cast<ptrdiff_t>(take));
    return static_cast<long>(take);
}

long TcpPort::write(const uint8_t* buf, size_t n)
{
    if (!isOpen()) {
        fail(PortError::Io);
        return -1;
    }
    if (out_.size() >= kMostQueued)
        return 0;
    if (mbap_)
        mbap_->fromMaster(buf, n, out_);
    else
        out_.insert(out_.end(), buf, buf + n);
    return pump() ? static_cast<long>(n) : -1;
}

bool TcpPort::purge(bool input, bool output)
{
    if (!isOpen())
        return fail(PortError::Io);
    if (output) {
        out_.clear();
        if (mbap_)
            mbap_->dropRequest();
    }
    if (!input)
        return true;
    // What has come so far is purged; a Modbus TCP stream stays whole, and
    // a late answer in it is dropped by its transaction id.
    const bool alive = pump();
    in_.clear();
    return alive;
}

bool TcpPort::modemStatus(uint8_t& lines)
{
    lines = 0;
    return isOpen() || fail(PortError::Io);
}

bool TcpPort::setDtr(bool)
{
    return isOpen() || fail(PortError::Io);
}

bool TcpPort::setRts(bool)
{
    return isOpen() || fail(PortError::Io);
}

void TcpPort::wait(bool readable, uint32_t ms)
{
    if (!isOpen())
        return;
    tcp::WaitFor(socket_, readable, static_cast<int>(std::min<uint32_t>(ms, kMaxSocketBlockMs)));
}

void TcpPort::waitWritable(uint32_t ms)
{
    wait(false, ms);
}

void TcpPort::waitReadable(uint32_t ms)
{
    if (in_.empty())
        wait(true, ms);
}

} // namespace zor
