/*
 * Bridges one TCP client to the simulated bus. In RTU-over-TCP mode, bytes pass unchanged both
 * ways. In Modbus TCP mode, the client's stream is cut into MBAP frames, each rewrapped as an RTU
 * request to the bus. The bus's answer is gathered until its CRC closes it, then sent back under
 * the pending transaction and unit.
 */
#include "sim/TcpTransport.h"

#include "link/MbapCodec.h"
#include "link/TVSModbusRTU.h"

#include "link/TcpSocket.h"

namespace zor {

TcpTransport::TcpTransport(SimBus& bus, PollLoop& loop, NetworkMode mode, const LineSettings& line)
    : bus_(bus)
    , loop_(loop)
    , mode_(mode)
{
    heard_.settings = line;
}

TcpTransport::~TcpTransport()
{
    bus_.setOutput(nullptr);
    drop();
    if (listener_ != tcp::kNoSocket) {
        loop_.unwatch(Watched(listener_));
        tcp::CloseSocket(listener_);
    }
}

bool TcpTransport::listen(const std::string& host, uint16_t port, std::string& error)
{
    listener_ = tcp::Listen(host, port, port_, error);
    if (listener_ == tcp::kNoSocket)
        return false;
    loop_.watch(Watched(listener_), [this] { accept(); });
    // Bus output comes here only once listening succeeds; the settings the bus answers with are
    // ignored.
    bus_.setOutput([this](const uint8_t* data, size_t n, const LineSettings&) { fromBus(data, n); });
    return true;
}

void TcpTransport::accept()
{
    const tcp::Socket s = tcp::Accept(listener_);
    if (s == tcp::kNoSocket)
        return;
    // The new connection replaces the old and discards its half-read requests and half-built
    // answer.
    drop();
    client_ = s;
    loop_.watch(Watched(client_), [this] { onReadable(); });
}

void TcpTransport::drop()
{
    if (client_ != tcp::kNoSocket) {
        loop_.unwatch(Watched(client_));
        tcp::CloseSocket(client_);
    }
    client_ = tcp::kNoSocket;
    requests_.clear();
    answer_.clear();
    pending_.reset();
}

void TcpTransport::onReadable()
{
    uint8_t buf[512];
    for (;;) {
        const long n = tcp::ReceiveSome(client_, buf, sizeof buf);
        // Zero ends this pass until the next readable event; kSocketGone drops the client.
        if (n == 0)
            return;
        if (n == tcp::kSocketGone) {
            drop();
            return;
        }
        if (mode_ == NetworkMode::RtuOverTcp) {
            bus_.receive(buf, static_cast<size_t>(n), heard_);
            continue;
        }
        requests_.insert(requests_.end(), buf, buf + n);
        takeRequests();
        // takeRequests drops the client on a stream that is not Modbus TCP, so reading stops.
        if (client_ == tcp::kNoSocket)
            return;
    }
}

void TcpTransport::takeRequests()
{
    for (;;) {
        const std::optional<size_t> whole = MbapFrameSize(requests_);
        if (!whole) {
            // Not Modbus TCP: a gateway closes such a connection.
            drop();
            return;
        }
        // A size of zero leaves the bytes buffered until more arrive.
        if (*whole == 0)
            return;
        // The unit id is the header's last byte, and the RTU request carries the PDU after the
        // header under it.
        const uint8_t unit = requests_[kMbapHeaderSize - 1];
        pending_ = Pending { MbapTransaction(requests_), unit };
        answer_.clear();
        std::vector<uint8_t> rtu;
        AppendRtu(rtu, unit, requests_.data() + kMbapHeaderSize, *whole - kMbapHeaderSize);
        requests_.erase(requests_.begin(), requests_.begin() + static_cast<ptrdiff_t>(*whole));
        // Output the bus produces during receive() is this request's echo, which fromBus ignores.
        sending_ = true;
        bus_.receive(rtu.data(), rtu.size(), heard_);
        sending_ = false;
    }
}

void TcpTransport::fromBus(const uint8_t* data, size_t n)
{
    if (mode_ == NetworkMode::RtuOverTcp) {
        send(data, n);
        return;
    }
    if (sending_)
        return;
    answer_.insert(answer_.end(), data, data + n);
    // The answer is whole when its CRC closes it (it may come in parts).
    if (!pending_ || answer_.size() < 4 || ModbusCRC16(answer_.data(), answer_.size()) != 0)
        return;
    std::vector<uint8_t> frame;
    // Strips the address byte and two CRC bytes; for example, a 7-byte RTU answer gives a 4-byte
    // PDU.
    AppendMbap(frame, pending_->transaction, pending_->unit, answer_.data() + 1, answer_.size() - 3);
    answer_.clear();
    pending_.reset();
    send(frame.data(), frame.size());
}

void TcpTransport::send(const uint8_t* data, size_t n)
{
    // Partial sends repeat until everything is taken or the client is gone.
    while (client_ != tcp::kNoSocket && n > 0) {
        const long done = tcp::SendSome(client_, data, n);
        if (done <= 0)
            return; // nobody takes it: the answer is lost, as on a line
        data += done;
        n -= static_cast<size_t>(done);
    }
}

} // namespace zor
