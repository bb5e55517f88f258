#pragma once
// The owner of the half-duplex line: every request of the tool goes out
// here, and nowhere else. A request sets the link's tag, clears the way
// (unless told not to: an unfinished frame's bytes given up, the output let
// drain; an answer already queued is judged, never purged), is sent
// without waiting and becomes the
// exchange's one outstanding request; a write arms the write time-out
// (TimerTimeOut). A request of anything else that comes while an overview
// answer may still be on the line waits for it first, with the link's
// polling paused, and purges it. When the line may be free for the overview
// again (an answer handled, a time-out, a wait over) the line says so, once,
// right after the handling that freed it.
//
//   BusLine line(loop, link);
//   line.OnTimeOut = [&] { ... };           // TimerTimeOutTimer
//   line.Write(address, reg, value); line.ArmTimeOut(2000);

#include "app/BusExchange.h"
#include "device/Registers.h"
#include "link/TVSModbusRTU.h"
#include "runtime/EventLoop.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace zor {

class BusLine {
public:
    BusLine(EventLoop& loop, TVSModbusRTU& link);
    BusLine(const BusLine&) = delete;
    BusLine& operator=(const BusLine&) = delete;

    // Common request steps: give way to an overview answer, clear Answered
    // (not for the overview's own turns), set the tag, clear the way
    // (unless told not to), send without waiting, count.
    void Issue(uint8_t address, uint8_t function, const uint8_t* data, uint16_t size, int32_t tag, Asker asker,
        bool purge = true);
    void ReadHolding(uint8_t address, uint8_t start, uint8_t count, Asker asker);
    void ReadInput(uint8_t address, uint8_t offset, uint8_t count, Asker asker);
    void ReadBlock(uint8_t address, RegBlock block, Asker asker);
    void ReadGas(uint8_t address, Asker asker);
    void Write(uint8_t address, uint16_t reg, uint16_t value);
    // A block write of registers; the queues are not purged.
    void WriteBlock(uint8_t address, uint8_t start, const uint16_t* data, uint8_t count);

    // The write time-out: restarted, stopped, or run on after an echo that
    // continues nothing.
    void ArmTimeOut(uint16_t ms);
    void StopTimeOut();
    void KeepWaiting();
    Timer& TimerTimeOut() { return *TimerTimeOut_; }
    // TimerTimeOut ran out (or a loss ends the write as if it had): stopped,
    // and OnTimeOut told.
    void TimerTimeOutTimer();

    // The answer to the last request other than an overview turn has come.
    bool Answered() const { return Answered_; }
    void SetAnswered(bool on) { Answered_ = on; }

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

    bool Connected() const { return link_.Connected(); }
    uint16_t PollingDelay() const { return link_.PollingDelay(); }
    BusExchange& Exchange() { return exchange_; }
    const BusExchange& Exchange() const { return exchange_; }

    // A request went out (the counts changed).
    std::function<void()> OnSent;
    // TimerTimeOut ran out.
    std::function<void()> OnTimeOut;
    // An overview turn given way to brought nothing in its time.
    std::function<void(const BusRequest&)> OnOverviewSilent;
    // The line may be free for the overview.
    std::function<void()> LineFree;

private:
    // Before a request: the input judged rather than purged (but for an
    // overview answer given way to), the output let drain.
    void ClearForRequest(bool overviewCut);

    EventLoop& loop_;
    TVSModbusRTU& link_;
    BusExchange exchange_;
    bool Answered_ = false;
    std::unique_ptr<Timer> TimerTimeOut_;
    // A look of LineFree is due; the token lets a call still queued in the
    // loop outlive the line harmlessly.
    bool freeDue_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace zor
