#include "app/BusLine.h"

#include "app/SearchPlan.h"
#include "device/RequestTag.h"

#include <utility>
#include <vector>

namespace zor {

namespace {
// Address, function and CRC around a request's data.
constexpr uint16_t kFrameOverhead = 4;
// The echo of a request comes back while it is sent; the margin covers an
// adapter's latency.
constexpr uint32_t kEchoMarginMs = 20;
// Request and answer of the overview's longest turn, the panel block.
constexpr uint32_t kTurnCharacters = 8 + 5 + 2 * PanelBlock.count;
// The detector's turnaround.
constexpr uint32_t kTurnaroundMs = 20;
// The longest a detector may take to start its answer, waited for before
// another request goes out.
constexpr uint32_t kAnswerStartMs = 100;
// A read request on the line.
constexpr int kRequestCharacters = 8;
// How often the input queue is looked at meanwhile.
constexpr uint32_t kGiveWayStepMs = 2;

// The tags of the overview's requests lie above those of the others.
int32_t TagBase(Asker asker)
{
    return asker == Asker::Overview ? OverviewTag : 0;
}
} // namespace

BusLine::BusLine(EventLoop& loop, TVSModbusRTU& link)
    : loop_(loop)
    , link_(link)
    , TimerTimeOut_(loop.createTimer())
{
    TimerTimeOut_->setHandler([this] { TimerTimeOutTimer(); });
}

void BusLine::Issue(
    uint8_t address, uint8_t function, const uint8_t* data, uint16_t size, int32_t tag, Asker asker, bool purge)
{
    // An overview answer that may still be on the line is let through and
    // then purged, even before a request that keeps the queues.
    const bool overview = asker == Asker::Overview;
    const bool overviewCut = !overview && GiveWayToOverview();
    if (!overview)
        Answered_ = false;
    link_.SetTag(tag);
    if (purge || overviewCut)
        ClearForRequest(overviewCut);
    const LineSettings line = link_.Line();
    BusRequest request { address, function, std::vector<uint8_t>(data, data + size), asker, loop_.tickCount(),
        CharactersMs(size + kFrameOverhead, line) + link_.PollingDelay() + kEchoMarginMs };
    // A frame that did not leave (the port is closed or was lost) is not
    // counted as sent, and nothing is awaited.
    if (link_.SendCmdModbusPacket(address, function, data, size, false) != TVSRTUresult::vsrOk) {
        exchange_.GiveUp();
        return;
    }
    exchange_.Sent(std::move(request));
    if (OnSent)
        OnSent();
    // Whoever waits for the line learns how long this request holds it.
    Freed();
}

void BusLine::ClearForRequest(bool overviewCut)
{
    // Bytes of an earlier, late answer must not join the new one: the bytes
    // kept for an unfinished frame are given up. What is queued in the input
    // is not thrown away: it is a whole answer the polling has not taken in
    // yet (the event loop ran late), and the next tick judges it against the
    // requests out (a late answer is known as such). Only an overview answer
    // given way to is purged: it was waited for whole, and its turn is asked
    // for again. A frame still on its way out is let go, not purged: only
    // output that does not drain is.
    if (overviewCut)
        link_.FlushBuffers(true, false);
    else
        link_.DropUnfinished();
    if (!link_.DrainOutput())
        link_.FlushBuffers(false, true);
}

bool BusLine::TakeInput()
{
    const int32_t sent = exchange_.TxCount();
    link_.TakeInput();
    return exchange_.TxCount() != sent;
}

void BusLine::ReadHolding(uint8_t address, uint8_t start, uint8_t count, Asker asker)
{
    const uint8_t data[4] { 0x00, start, 0x00, count };
    Issue(address, FnReadHolding, data, sizeof data, TagBase(asker) + start, asker);
}

void BusLine::ReadInput(uint8_t address, uint8_t offset, uint8_t count, Asker asker)
{
    const uint16_t reg = InRegBase + offset;
    const uint8_t data[4] { static_cast<uint8_t>(reg >> 8), static_cast<uint8_t>(reg), 0x00, count };
    Issue(address, FnReadInput, data, sizeof data, TagBase(asker) + reg, asker);
}

void BusLine::ReadBlock(uint8_t address, RegBlock block, Asker asker)
{
    ReadHolding(address, static_cast<uint8_t>(block.first), static_cast<uint8_t>(block.count), asker);
}

void BusLine::ReadGas(uint8_t address, Asker asker)
{
    ReadInput(address, static_cast<uint8_t>(InRegGas - InRegBase), 1, asker);
}

void BusLine::Write(uint8_t address, uint16_t reg, uint16_t value)
{
    const uint8_t data[4] { static_cast<uint8_t>(reg >> 8), static_cast<uint8_t>(reg), static_cast<uint8_t>(value >> 8),
        static_cast<uint8_t>(value) };
    Issue(address, FnWriteRegister, data, sizeof data, reg, Asker::Write);
}

void BusLine::WriteBlock(uint8_t address, uint8_t start, const uint16_t* data, uint8_t count)
{
    std::vector<uint8_t> bytes { 0x00, start, 0x00, count, static_cast<uint8_t>(2 * count) };
    for (int i = 0; i < count; ++i) {
        bytes.push_back(static_cast<uint8_t>(data[i] >> 8));
        bytes.push_back(static_cast<uint8_t>(data[i]));
    }
    Issue(address, FnWriteRegisters, bytes.data(), static_cast<uint16_t>(bytes.size()), start, Asker::Block, false);
}

void BusLine::ArmTimeOut(uint16_t ms)
{
    // Restarted, not only enabled: a timer still running for an earlier
    // write must not cut this write's time short.
    TimerTimeOut_->setEnabled(false);
    TimerTimeOut_->setInterval(ms);
    TimerTimeOut_->setEnabled(true);
}

void BusLine::TimerTimeOutTimer()
{
    // An answer the polling has not yet taken in (a late event loop) ends
    // the wait as it would have on time: the time-out has then been stopped,
    // or the chain has sent its next request.
    if (TimerTimeOut_->enabled() && (TakeInput() || !TimerTimeOut_->enabled()))
        return;
    TimerTimeOut_->setEnabled(false);
    if (OnTimeOut)
        OnTimeOut();
}

void BusLine::StopTimeOut()
{
    TimerTimeOut_->setEnabled(false);
}

void BusLine::KeepWaiting()
{
    // The dispatch has taken the echo for an answer and stopped the timer;
    // without this the operation would never end.
    Answered_ = false;
    TimerTimeOut_->setEnabled(true);
}

void BusLine::Freed()
{
    if (std::exchange(freeDue_, true))
        return;
    loop_.callLater(0, [this, alive = std::weak_ptr<bool>(alive_)] {
        if (alive.expired())
            return;
        freeDue_ = false;
        if (LineFree)
            LineFree();
    });
}

uint32_t BusLine::OverviewLineMs() const
{
    return CharactersMs(kTurnCharacters, link_.Line()) + kTurnaroundMs;
}

bool BusLine::GiveWayToOverview()
{
    if (!exchange_.OutstandingOf(Asker::Overview) || exchange_.State() == LineState::GivingWay)
        return false;
    const BusRequest asked = *exchange_.OutstandingOf(Asker::Overview);
    // The answer is waited for in the input queue itself, untouched by the
    // polling, so that nothing is dispatched meanwhile: it is over when all
    // its bytes are in or the line has gone quiet after some, and there is
    // none when nothing has come within the request's time and the longest
    // turnaround waited for.
    // An adapter that echoes puts the request's copy in first.
    const int echo = exchange_.Echo() == EchoMode::On || (exchange_.Echo() == EchoMode::Auto && exchange_.EchoSeen())
        ? kRequestCharacters
        : 0;
    const int expected = echo + 5 + 2 * asked.Count();
    const LineSettings line = link_.Line();
    const uint32_t silentAfter = CharactersMs(8, line) + kAnswerStartMs;
    const uint32_t quietAfter = CharactersMs(3, line) + kGiveWayStepMs;
    const uint32_t longest = OverviewLineMs() + kAnswerStartMs;
    link_.PausePolling();
    exchange_.SetGivingWay(true);
    int queued = 0;
    uint32_t grewAt = asked.sentAt;
    for (;;) {
        const uint32_t now = loop_.tickCount();
        const int now_queued = link_.CountRX();
        if (now_queued != queued)
            grewAt = now;
        queued = now_queued;
        if (queued >= expected || now - asked.sentAt >= longest || (queued == 0 && now - asked.sentAt >= silentAfter)
            || (queued > 0 && now - grewAt >= quietAfter))
            break;
        const uint32_t until = now + kGiveWayStepMs;
        loop_.callLater(kGiveWayStepMs, [] {});
        loop_.waitUntil([&] { return static_cast<int32_t>(loop_.tickCount() - until) >= 0; }, kGiveWayStepMs);
    }
    exchange_.SetGivingWay(false);
    link_.ContinuePolling();
    // A detector that said nothing in its time missed its turn; an answer
    // cut by the purge that follows is asked for again.
    if (queued == 0) {
        if (OnOverviewSilent)
            OnOverviewSilent(asked);
        exchange_.GiveUp();
    } else {
        exchange_.Abandon();
    }
    return true;
}

} // namespace zor
