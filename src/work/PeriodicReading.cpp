// Automatic reading: every 2 s a cycle of two requests, the gas input
// register and then the panel block, chained as the gas's answer comes.

#include "work/PeriodicReading.h"

#include "device/Registers.h"
#include "device/RequestTag.h"

namespace zor::work {

namespace {
void EnableWriteButtons(DevicePanel& p, bool on)
{
    p.ActWriteOpt.setEnabled(on);
    p.SpBtSetOptions.setEnabled(on);
    p.ActWriteAddr.setEnabled(on);
    p.SpBtSetAddr.setEnabled(on);
}
} // namespace

PeriodicReading::PeriodicReading(EventLoop& loop, bus::BusMaster& line, ReadingWindow& window, bus::Answerer& others,
    Models models, const TWriteOp& op)
    : loop_(loop)
    , line_(line)
    , window_(window)
    , others_(others)
    , m_(models)
    , WriteOp_(op)
    , TimerRead_(loop.createTimer())
    , TimerReadOnes_(loop.createTimer())
{
    ActRenew.setEnabled(false);
    TimerRead_->setInterval(2000);
    TimerRead_->setHandler([this] { TimerReadTimer(); });
    TimerReadOnes_->setHandler([this] { TimerReadOnesTimer(); });
}

void PeriodicReading::ActRenewExecute()
{
    if (window_.Finding())
        return;
    forms::TreeNode* node = window_.SelNode();
    if (node && node->level() == 1) {
        // A start needs the port; a tick runs on the link the start opened.
        if (!TimerRead_->enabled()) {
            if (!window_.LinkReady())
                return;
            // A fresh start counts missed cycles from nought.
            missedCycles_ = 0;
            silenceTold_ = false;
        }
        window_.CaptionSelected();
        BtRead.setAction(&ActReadStop);
        window_.SetStatus("Автоматическое чтение");
        EnableWriteButtons(m_.panel, false);
        // Pressed while a write operation runs, reading starts with the
        // first tick after it (a read now would take its echo's place).
        if (WriteOp_ == woNone) {
            ReadTickAt_ = loop_.tickCount();
            line_.ReadGas(window_.SelAddr(), bus::Asker::Read, *this);
            ReadBusy_ = true;
        }
        TimerRead_->setEnabled(true);
    } else {
        m_.dialogs.message(
            forms::DialogOwner::Main, forms::MessageKind::Warning, "Укажите прибор!", forms::MessageButtons::OkCancel);
    }
}

void PeriodicReading::BtReadClick()
{
    if (ReadingShown())
        ActReadStopExecute();
    else
        ActRenewExecute();
}

void PeriodicReading::TimerReadTimer()
{
    if (window_.Finding()) {
        ActReadStopExecute();
        return;
    }
    if (WriteOp_ != woNone)
        return;
    // Answers of the cycle under way that a late event loop left unread are
    // taken in first; a cycle that goes on from them holds the line until
    // the next tick.
    if (line_.TakeInput())
        return;
    const bool missed = ReadBusy_;
    ActRenewExecute();
    CountCycle(missed);
}

void PeriodicReading::ResumeReading(bool wasOn)
{
    // A port lost meanwhile (a question box or a wait ran the loop) has
    // stopped reading for good.
    TimerRead_->setEnabled(wasOn && ReadingShown() && line_.Connected());
}

void PeriodicReading::ActReadStopExecute()
{
    TimerRead_->setEnabled(false);
    BtRead.setAction(&ActRenew);
    WaitReadIdle();
    EnableWriteButtons(m_.panel, true);
    window_.SetStatus("");
}

void PeriodicReading::ReadOnce()
{
    TimerReadOnes_->setInterval(1000);
    TimerReadOnes_->setEnabled(true);
}

void PeriodicReading::TimerReadOnesTimer()
{
    TimerReadOnes_->setEnabled(false);
    // Nothing to read again: the overview, held for this read, may go on.
    if (!window_.SelNode()) {
        line_.Freed();
        return;
    }
    // A write operation started meanwhile: the read waits until it has ended.
    if (WriteOp_ != woNone) {
        TimerReadOnes_->setEnabled(true);
        return;
    }
    window_.CaptionSelected();
    ReadPanelBlock();
}

void PeriodicReading::WaitReadIdle()
{
    // A read arms no time-out: a detector that stopped answering would keep
    // ReadBusy set for ever. The wait ends after the write time-out, and the
    // unanswered read is then given up.
    WaitingForRead_ = true;
    loop_.waitUntil([this] { return !ReadBusy_; }, kReadWaitMs);
    WaitingForRead_ = false;
    ReadBusy_ = false;
    line_.Freed();
}

void PeriodicReading::Chain()
{
    const bool gas = line_.Issued().asker != bus::Asker::Overview && IsInputTag(line_.Tag());
    if (gas && window_.SelNode())
        ReadPanelBlock();
    else
        ReadBusy_ = false;
}

void PeriodicReading::ReadPanelBlock()
{
    if (window_.Finding())
        line_.ReadBlock(window_.SelAddr(), PanelBlock, bus::Asker::Probe, others_);
    else
        line_.ReadBlock(window_.SelAddr(), PanelBlock, bus::Asker::Read, *this);
}

void PeriodicReading::Answer(const bus::BusRequest& request, const uint16_t* values, int count)
{
    // A search started since the read went out: its answer is nobody's.
    if (window_.Finding())
        return;
    window_.ShowRead(request, values, count);
    Chain();
    window_.ReadHandled();
}

void PeriodicReading::Refused(const bus::BusRequest& request, uint8_t code)
{
    others_.Refused(request, code);
}

void PeriodicReading::Lost()
{
    // No answer can come on a lost port: nothing to wait for.
    ReadBusy_ = false;
    ActReadStopExecute();
}

} // namespace zor::work
