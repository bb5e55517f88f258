// The bus overview: the detectors of the tree read in turn, one request at a
// time, through the same request path and log as every other request. It
// asks only while nothing else needs the line: no search, no write
// operation or its one-shot re-read, no other answer awaited, and, while
// reading, only early enough in the cycle that its answer is in before the
// next tick. A request of anything else that comes while an overview
// request is out waits until its answer is in (tens of milliseconds; at most
// the answer's time on the line and 100 ms for the detector to start it),
// then purges it: the two never meet on the half-duplex line, and the
// overview's answer is never taken for the other's.

#include "app/TFormMain.h"

#include "device/RequestTag.h"

#include <algorithm>

namespace zor {

namespace {
// Request and answer of the overview's longest turn, the panel block.
constexpr uint32_t kTurnCharacters = 8 + 5 + 2 * PanelBlock.count;
// The detector's turnaround.
constexpr uint32_t kTurnaroundMs = 20;
// A margin for the link's polling, kept free before the next read tick.
constexpr uint32_t kReadMarginMs = 50;
// The longest a detector may take to start its answer, waited for before
// another request goes out.
constexpr uint32_t kAnswerStartMs = 100;
// A read request on the line.
constexpr int kRequestCharacters = 8;
// How often the input queue is looked at meanwhile.
constexpr uint32_t kGiveWayStepMs = 2;
} // namespace

void TFormMain::BtOverviewClick()
{
    if (BtOverview.action() == &ActOverview)
        ActOverviewExecute();
    else
        ActOverviewStopExecute();
}

void TFormMain::ActOverviewExecute()
{
    if (DevList_.count() == 0) {
        dialogs_.inform(forms::DialogOwner::Main, "Сначала найдите приборы!");
        return;
    }
    if (!LinkReady())
        return;
    Overview.Sync(DevList_);
    BtOverview.setAction(&ActOverviewStop);
    TimerOverview_->setEnabled(true);
    OverviewTurn();
}

void TFormMain::ActOverviewStopExecute()
{
    TimerOverview_->setEnabled(false);
    BtOverview.setAction(&ActOverview);
    // An answer still to come is not waited for; it is purged by the next
    // request like any late answer.
    if (exchange_.OutstandingOf(Asker::Overview))
        exchange_.Abandon();
}

uint32_t TFormMain::OverviewLineMs() const
{
    return CharactersMs(kTurnCharacters, VSModbus.Line()) + kTurnaroundMs;
}

uint32_t TFormMain::OverviewWaitMs() const
{
    return OverviewLineMs() + VSModbus.PollingDelay() + kReadMarginMs;
}

uint32_t TFormMain::OverviewWaitMs(uint8_t address) const
{
    // A detector seen to answer slowly is given the time it took, within
    // the longest any other answer is waited for.
    const uint32_t took = exchange_.Figures(address).largestMs + kReadMarginMs;
    return std::max(OverviewWaitMs(), std::min(took, kOtherWaitMs));
}

bool TFormMain::OverviewMayAsk() const
{
    if (!TimerOverview_->enabled() || exchange_.OutstandingOf(Asker::Overview)
        || exchange_.State() == LineState::GivingWay || !VSModbus.Connected())
        return false;
    if (Finding_ || WriteOp_ != woNone || Updating_ || WaitingForRead_ || TimerTimeOut_->enabled()
        || TimerReadOnes_->enabled())
        return false;
    // Nor while another answer is awaited (the read cycle's too), unless it
    // is given up by now: a dead detector being read does not stop the
    // overview from finding the rest of the bus dead or alive.
    const std::optional<BusRequest>& other = exchange_.Outstanding();
    if (other && other->asker != Asker::Overview && loop_.tickCount() - other->sentAt < kOtherWaitMs)
        return false;
    // A turn given up may still be answered by a slow detector: nobody else
    // is asked over its answer.
    const BusRequest* missed = exchange_.GivenUp();
    if (missed && missed->asker == Asker::Overview && loop_.tickCount() - missed->sentAt < kOtherWaitMs)
        return false;
    // While reading, the turn's answer must be on the line and taken in by
    // the link's polling before the next tick.
    if (TimerRead_->enabled())
        return loop_.tickCount() - ReadTickAt_ + OverviewWaitMs() <= TimerRead_->interval();
    return true;
}

void TFormMain::OverviewTurn()
{
    if (!OverviewMayAsk())
        return;
    const std::optional<BusOverview::Ask> ask = Overview.Next();
    if (!ask)
        return;
    if (ask->gas) {
        const uint8_t data[4] { static_cast<uint8_t>(InRegGas >> 8), static_cast<uint8_t>(InRegGas), 0x00, 1 };
        Issue(ask->address, FnReadInput, data, sizeof data, OverviewTag + InRegGas);
    } else {
        const uint8_t data[4] { 0x00, static_cast<uint8_t>(PanelBlock.first), 0x00,
            static_cast<uint8_t>(PanelBlock.count) };
        Issue(ask->address, FnReadHolding, data, sizeof data, OverviewTag + PanelBlock.first);
    }
}

void TFormMain::TimerOverviewTimer()
{
    const BusRequest* asked = exchange_.OutstandingOf(Asker::Overview);
    if (asked && loop_.tickCount() - asked->sentAt >= OverviewWaitMs(asked->address)) {
        Overview.Missed(AskOf(*asked));
        exchange_.GiveUp();
    }
    OverviewTurn();
}

BusOverview::Ask TFormMain::AskOf(const BusRequest& request)
{
    return { request.address, request.function == FnReadInput };
}

void TFormMain::OverviewAnswer(const BusRequest& request, const uint16_t* values, int count)
{
    Overview.Answered(AskOf(request), values, count);
    OverviewTurn();
}

bool TFormMain::GiveWayToOverview()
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
    const LineSettings line = VSModbus.Line();
    const uint32_t silentAfter = CharactersMs(8, line) + kAnswerStartMs;
    const uint32_t quietAfter = CharactersMs(3, line) + kGiveWayStepMs;
    const uint32_t longest = OverviewLineMs() + kAnswerStartMs;
    VSModbus.PausePolling();
    exchange_.SetGivingWay(true);
    int queued = 0;
    uint32_t grewAt = asked.sentAt;
    for (;;) {
        const uint32_t now = loop_.tickCount();
        const int now_queued = VSModbus.CountRX();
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
    VSModbus.ContinuePolling();
    // A detector that said nothing in its time missed its turn; an answer
    // cut by the purge that follows is asked for again.
    if (queued == 0) {
        Overview.Missed(AskOf(asked));
        exchange_.GiveUp();
    } else {
        exchange_.Abandon();
    }
    return true;
}

void TFormMain::OverviewLinkLost()
{
    if (exchange_.OutstandingOf(Asker::Overview))
        exchange_.Abandon();
    Overview.Unheard();
}

void TFormMain::OverviewRowDblClick(uint8_t address)
{
    for (forms::TreeNode* node : DevTree.allNodes()) {
        if (node->level() == 1 && node->overlayIndex() == address) {
            DevTreeMouseDown(MouseButton::Left, node);
            DevTreeDblClick();
            return;
        }
    }
}

} // namespace zor
