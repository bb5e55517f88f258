#include "bus/BusMaster.h"

#include "link/NetworkName.h"

#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

namespace zor::bus {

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
// The most values one answer carries.
constexpr int kMaxValues = 30;

std::string LogLine(uint8_t address, uint8_t function, int reg, uint16_t value)
{
    char buf[96];
    // A key read is logged by its register alone: the log is shown on the
    // screen and saved to files that travel.
    if (function == FnReadHolding && IsLoraKeyRegister(reg))
        std::snprintf(buf, sizeof buf, "  Функция:0x%02X  Регистр:0x%04X = 0x****\r\n", function,
            static_cast<unsigned>(reg) & 0xFFFFu);
    else
        std::snprintf(buf, sizeof buf, "  Функция:0x%02X  Регистр:0x%04X = 0x%04X\r\n", function,
            static_cast<unsigned>(reg) & 0xFFFFu, value);
    return "Прибор:" + std::to_string(address) + buf;
}
} // namespace

BusMaster::BusMaster(EventLoop& loop, std::unique_ptr<SerialPort> port)
    : loop_(loop)
    , link_(loop, std::move(port))
    , TimerTimeOut_(loop.createTimer())
{
    TimerTimeOut_->setHandler([this] { TimerTimeOutTimer(); });
    link_.SetOnGarbled([this](size_t bytes) { exchange_.Garbled(bytes); });
    link_.SetOnModbusPacketEvent([this](TVSModbusRTU& sender, const uint8_t* data, uint16_t size) {
        VSModbusModbusPacketEvent(sender, data, size);
    });
}

void BusMaster::ApplyLineSettings(
    uint32_t baud, int dataBits, TParity parity, TStopBits stopBits, bool rs485, EchoMode echo)
{
    link_.SetBaudRateValue(baud);
    // The link counts data bits from 5 and knows 5 to 8 of them.
    link_.SetDataBits(static_cast<TDataBits>(std::clamp(dataBits, 5, 8) - 5));
    link_.SetParity(parity);
    link_.SetStopBits(stopBits);
    link_.SetRS485Mode(rs485);
    ApplyEcho(echo);
}

void BusMaster::ApplyEcho(EchoMode echo)
{
    const std::optional<NetworkAddress> network = ParseNetworkName(link_.PortName());
    exchange_.SetEchoMode(network && network->mode == NetworkMode::ModbusTcp ? EchoMode::Off : echo);
}

void BusMaster::Issue(
    uint8_t address, uint8_t function, const uint8_t* data, uint16_t size, Asker asker, Answerer& answerer, bool purge)
{
    // An overview answer that may still be on the line is let through and
    // then purged, even before a request that keeps the queues.
    const bool overview = asker == Asker::Overview;
    const bool overviewCut = !overview && GiveWayToOverview();
    if (!overview)
        answered_ = false;
    Issued_ = { address, function, std::vector<uint8_t>(data, data + size), asker, 0, 0, false, &answerer };
    if (purge || overviewCut)
        ClearForRequest(overviewCut);
    Issued_.sentAt = loop_.tickCount();
    Issued_.echoWithinMs = CharactersMs(size + kFrameOverhead, link_.Line()) + link_.PollingDelay() + kEchoMarginMs;
    BusRequest request = Issued_;
    // A frame that did not leave (the port is closed or was lost) is not
    // counted as sent, and nothing is awaited.
    if (link_.SendCmdModbusPacket(address, function, data, size, false) != TVSRTUresult::vsrOk) {
        GiveUp();
        return;
    }
    exchange_.Sent(std::move(request));
    state_ = LineState::Awaiting;
    if (OnSent)
        OnSent();
    // Whoever waits for the line learns how long this request holds it.
    Freed();
}

void BusMaster::ClearForRequest(bool overviewCut)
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

bool BusMaster::TakeInput()
{
    const int32_t sent = exchange_.TxCount();
    link_.TakeInput();
    return exchange_.TxCount() != sent;
}

void BusMaster::ReadHolding(uint8_t address, uint8_t start, uint8_t count, Asker asker, Answerer& answerer)
{
    const uint8_t data[4] { 0x00, start, 0x00, count };
    Issue(address, FnReadHolding, data, sizeof data, asker, answerer);
}

void BusMaster::ReadInput(uint8_t address, uint8_t offset, uint8_t count, Asker asker, Answerer& answerer)
{
    const uint16_t reg = InRegBase + offset;
    const uint8_t data[4] { static_cast<uint8_t>(reg >> 8), static_cast<uint8_t>(reg), 0x00, count };
    Issue(address, FnReadInput, data, sizeof data, asker, answerer);
}

void BusMaster::ReadBlock(uint8_t address, RegBlock block, Asker asker, Answerer& answerer)
{
    ReadHolding(address, static_cast<uint8_t>(block.first), static_cast<uint8_t>(block.count), asker, answerer);
}

void BusMaster::ReadGas(uint8_t address, Asker asker, Answerer& answerer)
{
    ReadInput(address, static_cast<uint8_t>(InRegGas - InRegBase), 1, asker, answerer);
}

void BusMaster::Write(uint8_t address, uint16_t reg, uint16_t value, Answerer& answerer, uint16_t timeoutMs)
{
    const uint8_t data[4] { static_cast<uint8_t>(reg >> 8), static_cast<uint8_t>(reg), static_cast<uint8_t>(value >> 8),
        static_cast<uint8_t>(value) };
    Issue(address, FnWriteRegister, data, sizeof data, Asker::Write, answerer);
    ArmTimeOut(timeoutMs);
}

void BusMaster::WriteBlock(
    uint8_t address, uint8_t start, const uint16_t* data, uint8_t count, Answerer& answerer, uint16_t timeoutMs)
{
    std::vector<uint8_t> bytes { 0x00, start, 0x00, count, static_cast<uint8_t>(2 * count) };
    for (int i = 0; i < count; ++i) {
        bytes.push_back(static_cast<uint8_t>(data[i] >> 8));
        bytes.push_back(static_cast<uint8_t>(data[i]));
    }
    Issue(address, FnWriteRegisters, bytes.data(), static_cast<uint16_t>(bytes.size()), Asker::Block, answerer, false);
    ArmTimeOut(timeoutMs);
}

bool BusMaster::MayAsk(Asker asker, uint32_t waitMs) const
{
    if (!Connected() || state_ == LineState::GivingWay || TimerTimeOut_->enabled() || exchange_.OutstandingOf(asker))
        return false;
    const uint32_t now = loop_.tickCount();
    // Another answer awaited stops the asker only so long: a dead detector
    // being read does not stop the overview from finding the rest of the bus
    // dead or alive.
    const std::optional<BusRequest>& other = exchange_.Outstanding();
    if (other && other->asker != asker && now - other->sentAt < waitMs)
        return false;
    // A request given up may still be answered by a slow detector: nobody
    // is asked over its answer.
    const BusRequest* missed = exchange_.GivenUp();
    return !(missed && missed->asker == asker && now - missed->sentAt < waitMs);
}

void BusMaster::ArmTimeOut(uint16_t ms)
{
    // Restarted, not only enabled: a timer still running for an earlier
    // write must not cut this write's time short.
    TimerTimeOut_->setEnabled(false);
    TimerTimeOut_->setInterval(ms);
    TimerTimeOut_->setEnabled(true);
    timed_ = Issued_;
}

void BusMaster::TimerTimeOutTimer()
{
    // An answer the polling has not yet taken in (a late event loop) ends
    // the wait as it would have on time: the time-out has then been
    // stopped, or restarted for the chain's next write. Another asker's
    // answer taken in meanwhile ends nothing.
    if (TimerTimeOut_->enabled()) {
        const BusRequest awaited = timed_;
        TakeInput();
        if (!TimerTimeOut_->enabled() || !SameRequest(awaited, timed_))
            return;
    }
    TimerTimeOut_->setEnabled(false);
    // An answer (not a refusal, not an overview turn's) since the last
    // request, or a search running, leaves the time-out nothing to do.
    if (answered_ || (TimeOutsIgnored && TimeOutsIgnored()))
        return;
    Freed();
    Log("Timeout!");
    GiveUp();
    const BusRequest request = timed_;
    Handle([&] {
        if (request.answerer)
            request.answerer->TimedOut(request);
    });
}

void BusMaster::EndWrite()
{
    if (!TimerTimeOut_->enabled())
        return;
    TimerTimeOut_->setEnabled(false);
    TimerTimeOutTimer();
}

void BusMaster::StopTimeOut()
{
    TimerTimeOut_->setEnabled(false);
}

void BusMaster::KeepWaiting()
{
    // The echo has been taken for an answer and stopped the timer;
    // without this the operation would never end.
    answered_ = false;
    TimerTimeOut_->setEnabled(true);
}

void BusMaster::WaitWriteEnded(uint32_t marginMs)
{
    // The answer stops the time-out; so does its end.
    loop_.waitUntil([this] { return !TimerTimeOut_->enabled(); }, TimerTimeOut_->interval() + marginMs);
}

void BusMaster::NewPort()
{
    exchange_.NewPort();
    NothingAwaited();
}

void BusMaster::GiveUp()
{
    exchange_.GiveUp();
    NothingAwaited();
}

void BusMaster::Abandon()
{
    exchange_.Abandon();
    NothingAwaited();
}

void BusMaster::NothingAwaited()
{
    // Handling or giving way goes on; only a wait is over.
    if (state_ == LineState::Awaiting)
        state_ = LineState::Idle;
}

void BusMaster::Freed()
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

uint32_t BusMaster::OverviewLineMs() const
{
    return CharactersMs(kTurnCharacters, link_.Line()) + kTurnaroundMs;
}

bool BusMaster::GiveWayToOverview()
{
    if (!exchange_.OutstandingOf(Asker::Overview) || state_ == LineState::GivingWay)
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
    const LineState before = state_;
    state_ = LineState::GivingWay;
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
    link_.ContinuePolling();
    // A detector that said nothing in its time missed its turn; an answer
    // cut by the purge that follows is asked for again. The request that
    // gave way goes out next, from the state the line was in.
    state_ = before;
    if (queued == 0) {
        if (asked.answerer)
            asked.answerer->Silent(asked);
        GiveUp();
    } else {
        Abandon();
    }
    return true;
}

void BusMaster::VSModbusModbusPacketEvent(TVSModbusRTU&, const uint8_t* data, uint16_t size)
{
    // Only the answer to the request outstanding is taken; an echo, another
    // detector's frame or a late answer is never decoded as its answer.
    // Whatever the frame is, the overview looks once it has been handled.
    Freed();
    const FrameVerdict verdict = exchange_.Check(data, size, loop_.tickCount());
    if (OnReceived)
        OnReceived();
    uint16_t values[kMaxValues];
    if (verdict == FrameVerdict::Late && exchange_.Answers()) {
        const BusRequest request = *exchange_.Answers();
        // The answer of the write still awaited, come after another request
        // went out over it (a read sent before its echo was taken in), is
        // still the write's answer and ends its wait.
        if (TimerTimeOut_->enabled() && SameRequest(request, timed_) && !(data[1] & FnException)) {
            exchange_.TakenLate();
            if (OnHeard)
                OnHeard();
            TakeAnswer(request, data, size);
            return;
        }
        // Taken late only by an answerer that still wants it, and never as a
        // refusal.
        if (!request.answerer || !request.answerer->TakesLate(request) || data[1] & FnException) {
            DropFrame(FrameVerdict::Late, data, size);
            return;
        }
        const int count = LogValues(data, size, request.First(), values);
        Handle([&] { request.answerer->Late(request, values, count); });
        return;
    }
    if (!Taken(verdict)) {
        if (size >= 2)
            DropFrame(verdict, data, size);
        return;
    }
    if (OnHeard)
        OnHeard();
    const BusRequest request = *exchange_.Answers();
    if (verdict == FrameVerdict::Refusal) {
        Log("Ошибка #" + std::to_string(data[2]));
        Handle([&] {
            if (request.answerer)
                request.answerer->Refused(request, data[2]);
        });
        return;
    }
    TakeAnswer(request, data, size);
}

void BusMaster::TakeAnswer(const BusRequest& request, const uint8_t* data, uint16_t size)
{
    uint16_t values[kMaxValues];
    const int count = LogValues(data, size, request.First(), values);
    // An answer ends the write's wait, and leaves a time-out still to come
    // nothing to do; a refusal does neither: its answerer ends the write or
    // lets the time-out end it. An overview answer ends no one's wait.
    if (request.asker != Asker::Overview) {
        answered_ = true;
        StopTimeOut();
    }
    Handle([&] {
        if (request.answerer)
            request.answerer->Answer(request, values, count);
    });
}

template <typename Hand> void BusMaster::Handle(Hand hand)
{
    // A late answer leaves the request outstanding awaited.
    const LineState after = exchange_.Outstanding() ? LineState::Awaiting : LineState::Idle;
    state_ = LineState::Handling;
    hand();
    if (state_ == LineState::Handling)
        state_ = after;
}

int BusMaster::LogValues(const uint8_t* data, uint16_t size, uint16_t first, uint16_t* values)
{
    // The check has matched the answer's length to its request.
    const uint8_t function = data[1];
    int count = 0;
    if (function == FnWriteRegister) {
        values[count++] = FrameWord(data + 4);
    } else if (function == FnWriteRegisters) {
        // The echo carries the start register and the quantity; both are
        // logged, numbered from the start.
        values[count++] = FrameWord(data + 2);
        values[count++] = FrameWord(data + 4);
    } else {
        count = std::min((size - 3) / 2, kMaxValues);
        for (int i = 0; i < count; ++i)
            values[i] = FrameWord(data + 3 + 2 * i);
    }
    std::string lines;
    for (int i = 0; i < count; ++i)
        lines += LogLine(data[0], function, first + i, values[i]);
    if (!lines.empty())
        Log(lines);
    return count;
}

void BusMaster::DropFrame(FrameVerdict verdict, const uint8_t* data, uint16_t size)
{
    if (verdict == FrameVerdict::Echo) {
        // Each copy is dropped; the adapter is named once on its port.
        if (exchange_.TakeEchoFound() && OnNotice)
            OnNotice("Адаптер возвращает переданные кадры (эхо); эхо отбрасывается");
        return;
    }
    if (!toldDrops_.insert({ data[0], verdict }).second)
        return;
    char head[64];
    std::snprintf(head, sizeof head, "  Функция:0x%02X  ответ не на запрос: ", data[1]);
    std::string why;
    const std::optional<BusRequest>& asked = exchange_.Outstanding();
    switch (verdict) {
    case FrameVerdict::OtherAddress:
        why = "ожидался ответ прибора " + std::to_string(asked->address);
        break;
    case FrameVerdict::Mismatch: {
        char expected[128];
        std::snprintf(expected, sizeof expected, "ожидался ответ на функцию 0x%02X, регистр 0x%04X, число ",
            asked->function, asked->First());
        why = "кадр " + std::to_string(size + 2) + " байт, " + expected + std::to_string(asked->Count());
        break;
    }
    case FrameVerdict::Late:
        why = asked ? "опоздал, ожидается ответ на другой запрос" : "опоздал, запрос уже снят";
        break;
    default:
        why = "запроса не было";
        break;
    }
    Log("Прибор:" + std::to_string(data[0]) + head + why);
}

void BusMaster::Log(const std::string& text)
{
    if (OnLog)
        OnLog(text);
}

} // namespace zor::bus
