#pragma once
// Automatic reading of the selected detector: every 2 s (TimerRead) a cycle
// of two requests, the gas input register and then the panel block; the
// one-shot re-read after a write (TimerReadOnes); the wait for an
// outstanding read before a command sends (ReadBusy); and the read cycles
// missed in a row, which mark the panel's readings as old. It reaches the
// line through BusMaster and the window through ReadingWindow. It answers
// for its own reads: the window decodes each answer into its panel, and the
// reading chains the panel block after the gas. A refusal, and a read sent
// while a search runs (one of its probes), go to the window's reads'
// answerer (SelectedReads). It owns the button bar's "Читать"/"Стоп" (BtRead
// and its two actions), which it switches; the view binds to them and to
// BtReadClick here.

#include "bus/BusMaster.h"
#include "device/DevicePanel.h"
#include "device/DeviceTable.h"
#include "device/WriteOp.h"
#include "forms/Controls.h"
#include "forms/Dialogs.h"
#include "forms/TreeView.h"
#include "logs/TrendRecorder.h"
#include "runtime/EventLoop.h"

#include <cstdint>
#include <memory>
#include <string>

namespace zor::logs {
class ExchangeLog;
}

namespace zor::work {

// What automatic reading needs of the main window.
class ReadingWindow {
public:
    virtual ~ReadingWindow() = default;
    virtual forms::TreeNode* SelNode() const = 0;
    virtual uint8_t SelAddr() const = 0;
    virtual bool Finding() const = 0;
    // The panel holds the selected device's values read since it was selected.
    virtual bool PanelRead() const = 0;
    // Reopens a closed link, or tells why it cannot and returns false.
    virtual bool LinkReady() = 0;
    // The caption names the selected device, when the panel shows its values.
    virtual void CaptionSelected() = 0;
    virtual void SetStatus(const std::string& text) = 0;
    // An answer to a read of the cycle: the window decodes it into its panel.
    virtual void ShowRead(const bus::BusRequest& request, const uint16_t* values, int count) = 0;
    // A read's answer has been handled to its end: the overview may have its
    // turn.
    virtual void ReadHandled() = 0;
};

class PeriodicReading final : private bus::Answerer {
public:
    struct Models {
        DevicePanel& panel;
        logs::ExchangeLog& log;
        logs::TrendRecorder& trend;
        forms::Dialogs& dialogs;
        const DeviceTable& devices;
    };
    PeriodicReading(EventLoop& loop, bus::BusMaster& line, ReadingWindow& window, bus::Answerer& others, Models models,
        const TWriteOp& op);
    PeriodicReading(const PeriodicReading&) = delete;
    PeriodicReading& operator=(const PeriodicReading&) = delete;

    // The longest a wait for an outstanding read lasts: the write time-out.
    static constexpr uint32_t kReadWaitMs = 1500;

    // "Читать" while reading is off, "Стоп" while it is on. "Читать" can be
    // pressed once a search has listed the detectors.
    forms::Action ActRenew { "Читать", "Начать автоматическое чтение данных из прибора" };
    forms::Action ActReadStop { "Стоп", "Остановить автоматическое чтение данных" };
    forms::ActionButton BtRead { &ActRenew };

    void ActRenewExecute();
    void TimerReadTimer();
    void ActReadStopExecute();
    // The button runs the action it shows.
    void BtReadClick();
    // A search has ended: "Читать" can be pressed from now on.
    void SearchEnded() { ActRenew.setEnabled(true); }
    // Reading is on as the button shows it ("Стоп"), whether or not a
    // question or a wait holds its timer now.
    bool ReadingShown() const { return BtRead.action() == &ActReadStop; }
    void TimerReadOnesTimer();
    // The one-shot re-read of the panel block, a second from now.
    void ReadOnce();
    // Puts the read timer back as it was before a question or a wait,
    // unless the port was lost meanwhile.
    void ResumeReading(bool wasOn);
    // Waits while a read of the read cycle is outstanding, at most
    // kReadWaitMs; a read that never got its answer is then given up.
    void WaitReadIdle();
    // A read's answer has been decoded: after the gas the panel block of the
    // selected device follows; else the read is over. The request issued
    // last decides, not the one answered: a box opened while the answer was
    // shown may have run the line meanwhile; an overview turn chains nothing.
    void Chain();
    // No answer will come (a time-out, the port lost).
    void Idle() { ReadBusy_ = false; }
    // The port is lost: reading stops, and no one-shot re-read follows.
    void Lost();
    // A read cycle ended with its answers in or not (missed).
    void CountCycle(bool missed);
    // A panel block of the device at address came: its readings are fresh.
    void AnswerCame(uint8_t address);

    bool ReadBusy() const { return ReadBusy_; }
    bool On() const { return TimerRead_->enabled(); }
    void Hold() { TimerRead_->setEnabled(false); }
    // A wait for the read cycle's answer, or the one-shot re-read, is to
    // come: nothing else takes the line meanwhile.
    bool HoldsLine() const { return WaitingForRead_ || TimerReadOnes_->enabled(); }
    // While reading, how long since the cycle's first request went out.
    uint32_t CycleMs() const { return loop_.tickCount() - ReadTickAt_; }
    uint32_t CycleIntervalMs() const { return TimerRead_->interval(); }
    Timer& TimerRead() { return *TimerRead_; }
    Timer& TimerReadOnes() { return *TimerReadOnes_; }

private:
    // The reads of the cycle, answered here.
    void Answer(const bus::BusRequest& request, const uint16_t* values, int count) override;
    void Refused(const bus::BusRequest& request, uint8_t code) override;
    // The panel block of the selected device, a probe of the search while
    // one runs.
    void ReadPanelBlock();

    EventLoop& loop_;
    bus::BusMaster& line_;
    ReadingWindow& window_;
    // Who answers for what the reading does not: a refusal, a read sent
    // while a search runs.
    bus::Answerer& others_;
    Models m_;
    const TWriteOp& WriteOp_;
    std::unique_ptr<Timer> TimerRead_;
    std::unique_ptr<Timer> TimerReadOnes_;
    bool ReadBusy_ = false;
    bool WaitingForRead_ = false;
    // When the read cycle last sent its first request.
    uint32_t ReadTickAt_ = 0;
    // Read cycles in a row whose answer had not come at the next tick.
    int missedCycles_ = 0;
    // The device's silence has been told in this run of misses.
    bool silenceTold_ = false;
};

} // namespace zor::work
