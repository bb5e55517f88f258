#pragma once
// The one request outstanding on the half-duplex line, and the check of
// every frame that comes back against it. The line sends without waiting
// and the link hands over any frame whose CRC is right; a frame is taken
// only when it answers the request that is out: the same address, the same
// function or its exception, a read answer with twice as many data bytes as
// registers were asked for, a write answered by the echo of what it wrote.
// Everything else is dropped, counted for the
// detector asked, and never decoded: the echo of a two-wire adapter, an
// answer from another address, a late answer to a request given up or
// replaced.
//
//   exchange.Sent(request);                  // as the frame goes out
//   switch (exchange.Check(frame, size, now)) { case FrameVerdict::Answer: ... }

#include "ports/LineConfig.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zor::bus {

class Answerer;

// Who sent a request and so takes its answer.
enum class Asker : uint8_t {
    Read, // the read cycle, a double click, the one-shot re-read, the journal's read
    Probe, // a search step
    Write, // a single-register write: a write chain's step or a single write
    Block, // a block write of the LoRa settings
    Overview, // a turn of the bus overview
};

// A two-byte field of a frame, high byte first.
inline uint16_t FrameWord(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] << 8 | p[1]);
}

struct BusRequest {
    uint8_t address = 0;
    uint8_t function = 0;
    // The bytes after the function code, as sent (without the CRC).
    std::vector<uint8_t> data;
    Asker asker = Asker::Read;
    uint32_t sentAt = 0; // tick count
    // An adapter's echo of the request is in by then, after the request's
    // own time on the line and one polling period.
    uint32_t echoWithinMs = 0;
    // Its echo has come back (and the next copy is its answer).
    bool echoTaken = false;
    // Who answers for it: its answer, refusal, late answer and time-out go
    // there.
    Answerer* answerer = nullptr;

    // The first register and the count of a read or block write; for a
    // single write the register and 1.
    uint16_t First() const;
    uint16_t Count() const;
};

// The same request: sent by the same asker at the same tick with the same
// bytes.
inline bool SameRequest(const BusRequest& a, const BusRequest& b)
{
    return a.address == b.address && a.function == b.function && a.asker == b.asker && a.sentAt == b.sentAt
        && a.data == b.data;
}

// What a frame is to the request outstanding.
enum class FrameVerdict : uint8_t {
    Answer, // its answer
    Refusal, // its exception answer
    Echo, // the adapter's copy of the request
    OtherAddress, // from an address that was not asked
    Mismatch, // another function, a wrong byte count, a write echo that differs
    Late, // an answer to a request given up or replaced (see Answers)
    Unasked, // nothing was asked
};

constexpr bool Taken(FrameVerdict v)
{
    return v == FrameVerdict::Answer || v == FrameVerdict::Refusal;
}

// Whether the adapter returns what is sent: found out on the first read,
// or set by the technician with the line settings.
using EchoMode = ports::AdapterEcho;

// The link as one detector sees it, since the last search.
struct LinkFigures {
    uint32_t requests = 0;
    uint32_t answers = 0; // answers and exception answers taken
    uint32_t unanswered = 0; // requests that got no answer
    uint32_t garbled = 0; // bytes that failed the frame check
    uint32_t echoes = 0;
    uint32_t otherAddress = 0;
    uint32_t mismatched = 0;
    uint32_t late = 0;
    // From the request to the polling tick that took the answer in: the
    // detector's own time and up to one polling period (500 ms).
    uint32_t lastMs = 0;
    uint32_t largestMs = 0;
    uint64_t totalMs = 0;

    uint32_t MeanMs() const { return answers ? static_cast<uint32_t>(totalMs / answers) : 0; }
};

// The figures in words, for a tooltip or the log; empty before any request.
std::string FiguresText(const LinkFigures& f);

class BusExchange {
public:
    // The request went out and is awaited; one still awaited before it is
    // replaced unanswered. Counts it sent.
    void Sent(BusRequest request);
    // The request outstanding is no longer awaited (its time-out, or the
    // wait for it is over).
    void GiveUp();
    // The request outstanding is no longer awaited, and not counted as
    // missed: its answer is cut off on purpose or nobody waits for it.
    void Abandon();
    // A frame (address to the last data byte, without the CRC) taken in at
    // now; counted as received.
    FrameVerdict Check(const uint8_t* frame, uint16_t size, uint32_t now);
    // Bytes that never passed the frame check were dropped.
    void Garbled(size_t bytes);
    // The late answer just checked (Answers) is taken as its request's
    // answer after all: counted as an answer, its request as answered.
    void TakenLate();

    const std::optional<BusRequest>& Outstanding() const { return outstanding_; }
    // The request outstanding when asker sent it, else null.
    const BusRequest* OutstandingOf(Asker asker) const
    {
        return outstanding_ && outstanding_->asker == asker ? &*outstanding_ : nullptr;
    }

    // Requests sent and frames received since start, never reset.
    int32_t TxCount() const { return txCount_; }
    int32_t RxCount() const { return rxCount_; }

    // The adapter's echo, per port.
    void SetEchoMode(EchoMode mode) { echoMode_ = mode; }
    EchoMode Echo() const { return echoMode_; }
    bool EchoSeen() const { return echoSeen_; }
    // Another port or bus: its adapter is yet to be seen.
    void NewPort();
    // True once, right after an automatic look first found the echo.
    bool TakeEchoFound() { return std::exchange(echoFound_, false); }

    const LinkFigures& Figures(uint8_t address) const { return figures_[address]; }
    void ClearFigures() { figures_ = {}; }

    // The request the frame last checked answers: the request outstanding
    // for an answer or a refusal; for a Late verdict the one given up or
    // replaced last, when it is its answer come after the next request went
    // out or after it was no longer awaited (null when it is nobody's).
    const BusRequest* Answers() const { return answers_ ? &*answers_ : nullptr; }
    // The request given up or replaced last, while its answer may still be
    // told apart from the next one's.
    const BusRequest* GivenUp() const { return givenUp_ ? &*givenUp_ : nullptr; }

private:
    FrameVerdict Match(const BusRequest& r, const uint8_t* frame, uint16_t size) const;
    // A frame that is not the outstanding request's: the late answer of the
    // request given up last, or nobody's.
    FrameVerdict Stray(const uint8_t* frame, uint16_t size, uint32_t now, FrameVerdict otherwise);
    bool IsEcho(BusRequest& r, const uint8_t* frame, uint16_t size, uint32_t now);
    void Count(uint8_t address, FrameVerdict v);

    std::optional<BusRequest> outstanding_;
    // The last request given up or replaced unanswered.
    std::optional<BusRequest> givenUp_;
    std::optional<BusRequest> answers_;
    int32_t txCount_ = 0;
    int32_t rxCount_ = 0;
    // The address last asked, to tell a late frame from an unasked one.
    std::optional<uint8_t> lastAddress_;
    EchoMode echoMode_ = EchoMode::Auto;
    bool echoSeen_ = false;
    bool echoFound_ = false;
    std::array<LinkFigures, 256> figures_ {};
};

} // namespace zor::bus
