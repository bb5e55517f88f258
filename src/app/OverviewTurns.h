#pragma once
// The bus overview's turns: the detectors of the tree read in turn, one
// request at a time, through the line like every other request. It asks
// only while nothing else needs the line: no search, no write operation or
// its one-shot re-read, no other answer awaited, and, while reading, only
// early enough in the cycle that its answer is in before the next tick. It
// asks the moment the line tells it may be free, and looks again when a wait
// it must respect runs out; it never polls.

#include "app/BusLine.h"
#include "app/BusOverview.h"
#include "app/PeriodicReading.h"
#include "device/DeviceTable.h"
#include "device/WriteOp.h"
#include "forms/Controls.h"
#include "forms/Dialogs.h"
#include "runtime/EventLoop.h"

#include <cstdint>
#include <memory>

namespace zor {

// What the overview needs of the main window.
class OverviewWindow {
public:
    virtual ~OverviewWindow() = default;
    virtual bool Finding() const = 0;
    // The window is setting its controls itself (an answer being handled).
    virtual bool Updating() const = 0;
    virtual bool LinkReady() = 0;
};

class OverviewTurns {
public:
    struct Models {
        forms::Action& ActOverview;
        forms::Action& ActOverviewStop;
        forms::ActionButton& BtOverview;
        BusOverview& overview;
        const DeviceTable& devices;
        forms::Dialogs& dialogs;
    };
    OverviewTurns(EventLoop& loop, BusLine& line, OverviewWindow& window, const PeriodicReading& reading, Models models,
        const TWriteOp& op);
    OverviewTurns(const OverviewTurns&) = delete;
    OverviewTurns& operator=(const OverviewTurns&) = delete;

    // Another request's answer not in this long is no longer waited for.
    static constexpr uint32_t kOtherWaitMs = 1000;

    // "Обзор" and its "Стоп".
    void ActOverviewExecute();
    void ActOverviewStopExecute();
    bool On() const { return on_; }
    // The line may be free: a turn if the overview may ask, else a look
    // again when the first wait it respects runs out.
    void Look();
    // A turn now if the overview may ask.
    void Turn();
    // The answer or the refusal of a turn, or an answer come late.
    void Answer(const BusRequest& request, const uint16_t* values, int count);
    void Refused(const BusRequest& request);
    void LateAnswer(const BusRequest& request, const uint16_t* values, int count);
    // A turn given way to brought nothing in its time.
    void Silent(const BusRequest& request);
    // The port was lost: the rows are no longer heard.
    void LinkLost();

private:
    bool MayAsk() const;
    // An overview answer not taken in this long after its request is
    // missed: its time on the line, the link's polling and a margin.
    uint32_t WaitMs() const;
    // The same for the detector at address, longer for one seen to be slow.
    uint32_t WaitMs(uint8_t address) const;
    // The turn whose request is outstanding.
    static BusOverview::Ask AskOf(const BusRequest& request);

    EventLoop& loop_;
    BusLine& line_;
    OverviewWindow& window_;
    const PeriodicReading& reading_;
    Models m_;
    const TWriteOp& WriteOp_;
    bool on_ = false;
    // The next look, when a wait the overview respects runs out.
    std::unique_ptr<Timer> TimerOverview_;
};

} // namespace zor
