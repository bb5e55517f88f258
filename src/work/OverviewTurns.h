#pragma once
// The bus overview's turns: the detectors of the tree read in turn, one
// request at a time, through the line like every other request. It asks
// only while nothing else needs the line: no search, no write operation or
// its one-shot re-read, no other answer awaited, and, while reading, only
// early enough in the cycle that its answer is in before the next tick. It
// asks the moment the line tells it may be free, and looks again when a wait
// it must respect runs out; it never polls. It owns the overview's rows
// (Overview) and its "Обзор"/"Стоп" (BtOverview and its two actions); the
// view binds to them and to BtOverviewClick here, and the window has the
// rows follow its tree (Sync) and its link (Unheard).

#include "bus/BusMaster.h"
#include "device/DeviceTable.h"
#include "device/WriteOp.h"
#include "forms/Controls.h"
#include "forms/Dialogs.h"
#include "runtime/EventLoop.h"
#include "work/BusOverview.h"
#include "work/PeriodicReading.h"

#include <cstdint>
#include <memory>

namespace zor::work {

// What the overview needs of the main window.
class OverviewWindow {
public:
    virtual ~OverviewWindow() = default;
    virtual bool Finding() const = 0;
    // The window is setting its controls itself (an answer being handled).
    virtual bool Updating() const = 0;
    virtual bool LinkReady() = 0;
};

class OverviewTurns final : private bus::Answerer {
public:
    struct Models {
        const DeviceTable& devices;
        forms::Dialogs& dialogs;
    };
    OverviewTurns(EventLoop& loop, bus::BusMaster& line, OverviewWindow& window, const PeriodicReading& reading,
        Models models, const TWriteOp& op);
    OverviewTurns(const OverviewTurns&) = delete;
    OverviewTurns& operator=(const OverviewTurns&) = delete;

    // Another request's answer not in this long is no longer waited for.
    static constexpr uint32_t kOtherWaitMs = 1000;

    // The rows, one a detector listed.
    BusOverview Overview;
    // "Обзор" while the overview is off, "Стоп" while it is on.
    forms::Action ActOverview { "Обзор", "Читать все приборы шины по очереди" };
    forms::Action ActOverviewStop { "Стоп", "Остановить обзор шины" };
    forms::ActionButton BtOverview { &ActOverview };

    // "Обзор" and its "Стоп".
    void ActOverviewExecute();
    void ActOverviewStopExecute();
    // The button runs the action it shows.
    void BtOverviewClick();
    // The detectors listed changed: the rows follow the device table.
    void Sync() { Overview.Sync(m_.devices); }
    bool On() const { return on_; }
    // The line may be free: a turn if the overview may ask, else a look
    // again when the first wait it respects runs out.
    void Look();
    // A turn now if the overview may ask.
    void Turn();
    // The port was lost: the rows are no longer heard.
    void LinkLost();

private:
    // The answer or the refusal of a turn, or an answer come late (a slow
    // detector is still heard); a turn given way to that brought nothing in
    // its time.
    void Answer(const bus::BusRequest& request, const uint16_t* values, int count) override;
    void Refused(const bus::BusRequest& request, uint8_t code) override;
    bool TakesLate(const bus::BusRequest&) const override { return true; }
    void Late(const bus::BusRequest& request, const uint16_t* values, int count) override;
    void Silent(const bus::BusRequest& request) override;
    // The line's rule (BusMaster::MayAsk), and nothing of the window's
    // holds the line: a search, a write, a decoding, the read cycle's wait.
    bool MayAsk() const;
    // An overview answer not taken in this long after its request is
    // missed: its time on the line, the link's polling and a margin.
    uint32_t WaitMs() const;
    // The same for the detector at address, longer for one seen to be slow.
    uint32_t WaitMs(uint8_t address) const;
    // The turn whose request is outstanding.
    static BusOverview::Ask AskOf(const bus::BusRequest& request);

    EventLoop& loop_;
    bus::BusMaster& line_;
    OverviewWindow& window_;
    const PeriodicReading& reading_;
    Models m_;
    const TWriteOp& WriteOp_;
    bool on_ = false;
    // The next look, when a wait the overview respects runs out.
    std::unique_ptr<Timer> TimerOverview_;
};

} // namespace zor::work
