#pragma once
// The owner of the half-duplex line: it holds the Modbus link, and every
// request of the tool goes out here, and nowhere else, with the object that
// answers for it. Every frame the link accepts comes back here, is checked
// against the one request outstanding (BusExchange) and is handed to that
// object with its request: the answer, the refusal (exception answer), the
// answer come late, the write's time-out. What answers nothing is dropped,
// counted and named in the log once for each detector and kind; the values
// of every answer taken and every refusal are logged before their answerer
// sees them.
//
// The line is in one state at a time (LineState): idle, awaiting the
// answer to the request outstanding, giving way to an overview answer still
// on the line, or handling an answer or a time-out (its answerer may send
// the next request from there).
//
// A request clears the way (unless told not to: an unfinished frame's bytes
// given up, the output let drain; an answer already queued is judged, never
// purged), is sent without waiting and becomes the exchange's one
// outstanding request. A write is sent with its time-out, armed by the send
// itself for the write and its answerer: an answer (not a refusal, not an
// overview turn's) ends the wait, the write's own even when it comes after
// another request went out over it. When it runs out with no such answer
// since the last request and no search running, the line logs "Timeout!",
// gives the request outstanding up and tells the write's answerer. A request of anything else that comes while an
// overview answer may still be on the line waits for it first, with the link's polling paused, and purges it. When the
// line may be free for the overview again (an answer handled, a time-out, a wait over) the line says so, once, right
// after the handling that freed it; whether one who asks may send now is the line's one rule, MayAsk.
//
//   BusMaster line(loop, std::move(port));
//   line.Write(address, reg, value, chain, 2000);
//   // chain.Answer(request, values, count) or, 2 s on, chain.TimedOut(request)

#include "bus/BusExchange.h"
#include "device/Registers.h"
#include "link/TVSModbusRTU.h"
#include "runtime/EventLoop.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>

namespace zor::bus {

// What the line is doing.
enum class LineState : uint8_t {
    Idle, // nothing awaited
    Awaiting, // a request is out and its answer awaited
    GivingWay, // a request waits until an overview answer on the line is in
    Handling, // an answer, a refusal, a late answer or a time-out is with its answerer
};

// Who answers for a request: each request goes out with one, and what comes
// back for it is handed to it with the request.
class Answerer {
public:
    virtual ~Answerer() = default;
    // The answer, its values already logged: a read's registers, a single
    // write's value, a block write's start and quantity.
    virtual void Answer(const BusRequest& request, const uint16_t* values, int count) = 0;
    // The exception answer, already logged ("Ошибка #code").
    virtual void Refused(const BusRequest& request, uint8_t code) = 0;
    // Whether an answer that came after the request was given up or replaced
    // is still taken; one that is not is dropped as late.
    virtual bool TakesLate(const BusRequest&) const { return false; }
    virtual void Late(const BusRequest&, const uint16_t*, int) { }
    // The write's time-out ran out (or the port was lost while it ran): the
    // line has logged it and given the request outstanding up.
    virtual void TimedOut(const BusRequest&) { }
    // A request given way to brought nothing in its time.
    virtual void Silent(const BusRequest&) { }
};

class BusMaster {
public:
    BusMaster(EventLoop& loop, std::unique_ptr<SerialPort> port);
    BusMaster(const BusMaster&) = delete;
    BusMaster& operator=(const BusMaster&) = delete;

    // The Modbus link itself: its port and line settings.
    TVSModbusRTU& Link() { return link_; }
    const TVSModbusRTU& Link() const { return link_; }

    // The line settings the technician chose, on the link (it is reopened
    // with them by whoever closed it): the rate, the data bits (5 to 8),
    // parity, stop bits and the RS-485 mode; and the adapter's echo as said.
    void ApplyLineSettings(uint32_t baud, int dataBits, TParity parity, TStopBits stopBits, bool rs485, EchoMode echo);
    // The echo the adapter of the link's port has, as said or to be found
    // out; a Modbus TCP gateway returns nothing, whatever is said.
    void ApplyEcho(EchoMode echo);

    void ReadHolding(uint8_t address, uint8_t start, uint8_t count, Asker asker, Answerer& answerer);
    void ReadInput(uint8_t address, uint8_t offset, uint8_t count, Asker asker, Answerer& answerer);
    void ReadBlock(uint8_t address, RegBlock block, Asker asker, Answerer& answerer);
    void ReadGas(uint8_t address, Asker asker, Answerer& answerer);
    // A single-register write, awaited timeoutMs.
    void Write(uint8_t address, uint16_t reg, uint16_t value, Answerer& answerer, uint16_t timeoutMs);
    // A block write of registers, awaited timeoutMs; the queues are not
    // purged.
    void WriteBlock(
        uint8_t address, uint8_t start, const uint16_t* data, uint8_t count, Answerer& answerer, uint16_t timeoutMs);

    // The request issued last, sent or not; its first register is the
    // link's Tag (an input register as InRegBase + offset).
    const BusRequest& Issued() const { return Issued_; }
    int32_t Tag() const { return Issued_.First(); }

    LineState State() const { return state_; }

    // A write's time-out runs (no answer has ended its wait yet).
    bool WriteAwaited() const { return TimerTimeOut_->enabled(); }
    // Waits while a write's time-out runs, at most its time-out and
    // marginMs: its answer or its time-out ends it.
    void WaitWriteEnded(uint32_t marginMs);
    // The write's answerer ends the wait itself (a refusal, a failure it
    // tells): the time-out is not told.
    void StopTimeOut();
    // The answer taken continues nothing: the write's time-out runs again.
    void KeepWaiting();
    // The port is lost: a write whose time-out runs ends now as though it
    // had run out.
    void EndWrite();

    // The request outstanding is no longer awaited: given up (counted as
    // unanswered) or abandoned (its answer cut off on purpose, or nobody
    // waits for it).
    void GiveUp();
    void Abandon();
    // Another port or bus: what was awaited is given up, and its adapter's
    // echo is yet to be seen.
    void NewPort();

    // May asker send now, as far as the line goes: the link is open, nothing
    // is given way to, no write awaits its time-out, asker has nothing
    // outstanding, no other request sent less than waitMs ago is awaited,
    // and no request of asker's given up that recently may still be
    // answered. What else holds the line is for the asker to judge on top.
    bool MayAsk(Asker asker, uint32_t waitMs) const;

    // A frame the link accepted (address to the last data byte): checked
    // against the request outstanding and handed to its answerer, or
    // dropped.
    void VSModbusModbusPacketEvent(TVSModbusRTU& sender, const uint8_t* data, uint16_t size);

    // A timer about to act on the line as though nothing had come takes in
    // what has (a late event loop may have held back the polling tick);
    // true when that handling sent a request of its own, which then holds
    // the line.
    bool TakeInput();

    // Before any other request: waits while an overview answer may still be
    // on the line; true when an overview request was outstanding (its answer
    // is to be purged).
    bool GiveWayToOverview();
    // An overview request and its answer on the line at the link's settings.
    uint32_t OverviewLineMs() const;

    // The line may be free: the handler of LineFree runs once, right after
    // the handling in progress has ended.
    void Freed();

    // The drops already named in the log are named again (a search starts,
    // the link changed).
    void ForgetDrops() { toldDrops_.clear(); }

    bool Connected() const { return link_.Connected(); }
    uint16_t PollingDelay() const { return link_.PollingDelay(); }
    BusExchange& Exchange() { return exchange_; }
    const BusExchange& Exchange() const { return exchange_; }

    // A request went out (the counts changed).
    std::function<void()> OnSent;
    // A frame came in (the counts changed).
    std::function<void()> OnReceived;
    // Something answered a request on the link.
    std::function<void()> OnHeard;
    // A line for the exchange log; a finding about the line the technician
    // is also shown in the status bar.
    std::function<void(const std::string&)> OnLog;
    std::function<void(const std::string&)> OnNotice;
    // The line may be free for the overview.
    std::function<void()> LineFree;
    // Whether a write's time-out is to be let go unsaid (a search runs).
    std::function<bool()> TimeOutsIgnored;

private:
    // Common request steps: give way to an overview answer, clear the way
    // (unless told not to), send without waiting, count.
    void Issue(uint8_t address, uint8_t function, const uint8_t* data, uint16_t size, Asker asker, Answerer& answerer,
        bool purge = true);
    // Before a request: the input judged rather than purged (but for an
    // overview answer given way to), the output let drain.
    void ClearForRequest(bool overviewCut);
    // Takes the values of an answer the check has matched and logs them,
    // numbered from the request's first register; returns their count.
    int LogValues(const uint8_t* data, uint16_t size, uint16_t first, uint16_t* values);
    // A frame that answers no request outstanding: named in the log once
    // for each detector and kind since the drops were last forgotten.
    void DropFrame(FrameVerdict verdict, const uint8_t* data, uint16_t size);
    void Log(const std::string& text);
    // The write's time-out restarted for the request just sent.
    void ArmTimeOut(uint16_t ms);
    // TimerTimeOut ran out: the write is given up and its answerer told.
    void TimerTimeOutTimer();
    // An answer, refusal, late answer or time-out handed to its answerer;
    // the line is idle after it unless a request is still awaited or the
    // answerer sent the next one.
    template <typename Hand> void Handle(Hand hand);
    // The answer the check matched, logged and handed to its answerer; it
    // ends a write's wait unless it is an overview turn's.
    void TakeAnswer(const BusRequest& request, const uint8_t* data, uint16_t size);
    // The request outstanding is no longer awaited.
    void NothingAwaited();

    EventLoop& loop_;
    TVSModbusRTU link_;
    BusExchange exchange_;
    BusRequest Issued_;
    LineState state_ = LineState::Idle;
    std::unique_ptr<Timer> TimerTimeOut_;
    // The write the time-out is for, with its answerer.
    BusRequest timed_;
    // An answer other than an overview turn's has come since the last
    // request other than an overview turn.
    bool answered_ = false;
    std::set<std::pair<uint8_t, FrameVerdict>> toldDrops_;
    // A look of LineFree is due; the token lets a call still queued in the
    // loop outlive the line harmlessly.
    bool freeDue_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace zor::bus
