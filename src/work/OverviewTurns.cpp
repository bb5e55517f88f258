// The bus overview's turns. A request of anything else that comes while an
// overview request is out waits until its answer is in (BusMaster: tens of
// milliseconds; at most the answer's time on the line and 100 ms for the
// detector to start it), then purges it: the two never meet on the
// half-duplex line, and the overview's answer is never taken for the
// other's.

#include "work/OverviewTurns.h"

#include "device/Registers.h"

#include <algorithm>
#include <optional>

namespace zor::work {

namespace {
// A margin for the link's polling, kept free before the next read tick.
constexpr uint32_t kReadMarginMs = 50;
} // namespace

OverviewTurns::OverviewTurns(EventLoop& loop, bus::BusMaster& line, OverviewWindow& window,
    const PeriodicReading& reading, Models models, const TWriteOp& op)
    : loop_(loop)
    , line_(line)
    , window_(window)
    , reading_(reading)
    , m_(models)
    , WriteOp_(op)
    , TimerOverview_(loop.createTimer())
{
    // A wait that runs out at a polling tick of the link: the tick takes in
    // what came before the overview looks, as the late answer of a slow
    // detector is to reach its row before the next turn.
    TimerOverview_->setHandler([this] {
        TimerOverview_->setEnabled(false);
        line_.Freed();
    });
}

void OverviewTurns::ActOverviewExecute()
{
    if (m_.devices.count() == 0) {
        m_.dialogs.inform(forms::DialogOwner::Main, "Сначала найдите приборы!");
        return;
    }
    if (!window_.LinkReady())
        return;
    Sync();
    BtOverview.setAction(&ActOverviewStop);
    on_ = true;
    Look();
}

void OverviewTurns::ActOverviewStopExecute()
{
    on_ = false;
    TimerOverview_->setEnabled(false);
    BtOverview.setAction(&ActOverview);
    // An answer still to come is not waited for; it is taken in as a late
    // answer like any other.
    if (line_.Exchange().OutstandingOf(bus::Asker::Overview))
        line_.Abandon();
}

void OverviewTurns::BtOverviewClick()
{
    if (on_)
        ActOverviewStopExecute();
    else
        ActOverviewExecute();
}

uint32_t OverviewTurns::WaitMs() const
{
    return line_.OverviewLineMs() + line_.PollingDelay() + kReadMarginMs;
}

uint32_t OverviewTurns::WaitMs(uint8_t address) const
{
    // A detector seen to answer slowly is given the time it took, within
    // the longest any other answer is waited for.
    const uint32_t took = line_.Exchange().Figures(address).largestMs + kReadMarginMs;
    return std::max(WaitMs(), std::min(took, kOtherWaitMs));
}

bool OverviewTurns::MayAsk() const
{
    // The line's rule first (another answer awaited, the read cycle's too,
    // stops a turn kOtherWaitMs at most), then what the window holds it for.
    if (!on_ || !line_.MayAsk(bus::Asker::Overview, kOtherWaitMs))
        return false;
    if (window_.Finding() || WriteOp_ != woNone || window_.Updating() || reading_.HoldsLine())
        return false;
    // While reading, the turn's answer must be on the line and taken in by
    // the link's polling before the next tick.
    if (reading_.On())
        return reading_.CycleMs() + WaitMs() <= reading_.CycleIntervalMs();
    return true;
}

void OverviewTurns::Turn()
{
    if (!MayAsk())
        return;
    const std::optional<BusOverview::Ask> ask = Overview.Next();
    if (!ask)
        return;
    if (ask->gas)
        line_.ReadGas(ask->address, bus::Asker::Overview, *this);
    else
        line_.ReadBlock(ask->address, PanelBlock, bus::Asker::Overview, *this);
}

void OverviewTurns::Look()
{
    TimerOverview_->setEnabled(false);
    if (!on_)
        return;
    if (const bus::BusRequest* asked = line_.Exchange().OutstandingOf(bus::Asker::Overview);
        asked && loop_.tickCount() - asked->sentAt >= WaitMs(asked->address)) {
        Overview.Missed(AskOf(*asked));
        line_.GiveUp();
    }
    Turn();
    // The first of the waits the overview respects that runs out: its own
    // turn's, another answer's, a slow detector's late answer's.
    const uint32_t now = loop_.tickCount();
    std::optional<uint32_t> next;
    const auto until = [&](uint32_t at) {
        const auto left = static_cast<int32_t>(at - now);
        if (left > 0 && (!next || static_cast<uint32_t>(left) < *next))
            next = static_cast<uint32_t>(left);
    };
    const bus::BusExchange& x = line_.Exchange();
    if (const std::optional<bus::BusRequest>& out = x.Outstanding())
        until(out->sentAt + (out->asker == bus::Asker::Overview ? WaitMs(out->address) : kOtherWaitMs));
    if (const bus::BusRequest* missed = x.GivenUp(); missed && missed->asker == bus::Asker::Overview)
        until(missed->sentAt + kOtherWaitMs);
    if (next) {
        TimerOverview_->setInterval(*next);
        TimerOverview_->setEnabled(true);
    }
}

BusOverview::Ask OverviewTurns::AskOf(const bus::BusRequest& request)
{
    return { request.address, request.function == FnReadInput };
}

void OverviewTurns::Answer(const bus::BusRequest& request, const uint16_t* values, int count)
{
    Overview.Answered(AskOf(request), values, count);
    Turn();
}

void OverviewTurns::Refused(const bus::BusRequest& request, uint8_t)
{
    // A detector that refuses the overview's read has had its turn: the
    // overview goes on to the rest of the bus.
    Overview.Missed(AskOf(request));
    Turn();
}

void OverviewTurns::Late(const bus::BusRequest& request, const uint16_t* values, int count)
{
    Overview.Answered(AskOf(request), values, count);
}

void OverviewTurns::Silent(const bus::BusRequest& request)
{
    Overview.Missed(AskOf(request));
}

void OverviewTurns::LinkLost()
{
    if (line_.Exchange().OutstandingOf(bus::Asker::Overview))
        line_.Abandon();
    Overview.Unheard();
}

} // namespace zor::work
