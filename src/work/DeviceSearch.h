#pragma once
// The device search: one probe of the identification number per step of
// TimerFind, addresses 1 to 247 (or the range the technician picked); every
// detector that answers with a known identification number is handed to the
// window for a record and a tree node. Every address is probed once, in
// order: a step that comes late is taken late (the next one timed from its
// probe), an answer still unread at the step is judged before the next
// probe, and a fast search that cannot keep its step says so. A fast search steps as fast as the
// line allows, with the link polling every few milliseconds until the
// search ends; a search across line settings reopens the link at each. It
// reaches the line through BusMaster and the window through SearchWindow,
// and answers for its own probes: while it runs their answers, late ones
// too, are its finds; one that comes after it stopped is the window's like
// any read. It owns the button bar's "Найти"/"Стоп" (BtFind and its two
// actions), which it switches; the window's "Найти" (TFormMain::
// ActFindExecute) starts it, and the view binds to them here.

#include "bus/BusMaster.h"
#include "device/DeviceTable.h"
#include "device/WriteOp.h"
#include "forms/Controls.h"
#include "logs/ExchangeLog.h"
#include "runtime/EventLoop.h"
#include "work/SearchOptions.h"
#include "work/SearchPlan.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zor::work {

// The tree's label of a detector: "#5 : 06100000".
std::string NodeText(uint8_t address, int32_t serial);

// What the search needs of the main window.
class SearchWindow {
public:
    virtual ~SearchWindow() = default;
    virtual bool ReadBusy() const = 0;
    // Reopens a closed link, or tells why it cannot and returns false.
    virtual bool LinkReady() = 0;
    // Why the link did not open, in words.
    virtual std::string OpenFailureText() const = 0;
    virtual void ReopenLink(uint32_t baud, TParity parity, TStopBits stopBits) = 0;
    virtual void SetStatus(const std::string& text) = 0;
    // A search starts: the tree, the panel and what was told of the link
    // are cleared.
    virtual void SearchStarts() = 0;
    // A detector of a known model answered its probe: it gets its record
    // and its node.
    virtual void AddDevice(uint8_t address, int32_t serial) = 0;
    // A search across line settings has ended: the bus settings are back.
    virtual void EndSweep(const std::vector<FoundAt>& found, bool whole) = 0;
    // A search has ended: the detectors it found may be read automatically.
    virtual void SearchEnded() = 0;
};

class DeviceSearch final : public bus::Answerer {
public:
    struct Models {
        const DeviceTable& devices;
        logs::ExchangeLog& log;
        // Where the adapters' settings are seen (/sys).
        std::string sys;
    };
    // answers: who takes what the search does not (the window's reads'
    // answerer, SelectedReads).
    DeviceSearch(EventLoop& loop, bus::BusMaster& line, SearchWindow& window, bus::Answerer& answers, Models models,
        const TWriteOp& op);
    DeviceSearch(const DeviceSearch&) = delete;
    DeviceSearch& operator=(const DeviceSearch&) = delete;

    // The probe time-out, plus 100 ms, is the search step.
    static constexpr uint32_t kProbeTimeoutMs = 1000;

    void ActFindExecute();
    void TimerFindTimer();
    void ActStopExecute();
    // "Параметры поиска...": edits the plan; not while a search runs.
    void FindOptionsClick(SearchOptionsDialog& dialog);
    // A probe's answer: the detector at address, of this serial number.
    void Found(uint8_t address, int32_t serial);
    // The window closes: a search that runs ends, and nothing is offered.
    void Close();

    // "Найти" while no search runs, "Стоп" while one does.
    forms::Action ActFind { "Найти", "Начать поиск приборов" };
    forms::Action ActStop { "Стоп", "Остановить поиск" };
    forms::ActionButton BtFind { &ActFind };

    bool Finding() const { return Finding_; }
    uint8_t FindAddr() const { return FindAddr_; }
    const SearchPlan& FindPlan() const { return FindPlan_; }
    void SetFindPlan(const SearchPlan& plan) { FindPlan_ = plan; }
    const std::vector<FoundAt>* SweepFound() const { return Sweep_ ? &Sweep_->found : nullptr; }
    Timer& TimerFind() { return *TimerFind_; }

private:
    void Answer(const bus::BusRequest& request, const uint16_t* values, int count) override;
    void Refused(const bus::BusRequest& request, uint8_t code) override { answers_.Refused(request, code); }
    bool TakesLate(const bus::BusRequest&) const override { return Finding_; }
    void Late(const bus::BusRequest& request, const uint16_t* values, int count) override;
    // The search over the plan's range at the line settings it tries now.
    void StartSearchLeg();
    void SearchStatus();
    // The search cannot keep its fast step: said once, in the log and, for
    // the rest of the search, in the status bar.
    void TellSlow(const std::string& why);
    // A detector a search across line settings heard: recorded and logged;
    // true when it is to be added (its address is free).
    bool KeepSweepAnswer(uint8_t address, int32_t serial);

    EventLoop& loop_;
    bus::BusMaster& line_;
    TVSModbusRTU& link_;
    SearchWindow& window_;
    bus::Answerer& answers_;
    Models m_;
    const TWriteOp& WriteOp_;
    bool Finding_ = false;
    uint8_t FindAddr_ = 0;
    SearchPlan FindPlan_;
    // The plan of the search that runs, within the bounds of its line, and
    // the link's own polling that a fast search returns to.
    SearchPlan Running_;
    std::optional<uint16_t> OwnPolling_;
    bool SlowTold_ = false;
    // When the last probe went out.
    uint32_t ProbeAt_ = 0;
    // Steps in a row whose probe did not leave; at the limit the search
    // stops rather than ask one address for ever.
    int Unsent_ = 0;
    static constexpr int kUnsentLimit = 3;
    // A search across line settings that runs: the settings it tries now,
    // and the detectors found so far with the settings they answered at.
    struct LineSweep {
        size_t at = 0;
        std::vector<FoundAt> found;
    };
    std::optional<LineSweep> Sweep_;
    std::unique_ptr<Timer> TimerFind_;
};

} // namespace zor::work
