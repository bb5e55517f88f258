#pragma once
// A detector read with its write permission open ("Специальный режим")
// while no operation of this tool has it open was left half-written: by
// this tool killed or cut off, by another tool, by hand. Once the answer has
// been handled (nothing modal opens inside it), the technician is asked
// whether to close the permission, once per selection; "Да" sends the
// closing write (register 1 := 0) through the window's guarded single
// write, answered here, recorded in the journal as an operation of its own.

#include "bus/BusMaster.h"
#include "commands/CommandHost.h"
#include "device/DeviceTable.h"
#include "runtime/EventLoop.h"

#include <cstdint>
#include <memory>

namespace zor {

class LeftOpenOffer : private bus::Answerer {
public:
    struct Parts {
        EventLoop& loop;
        forms::Dialogs& dialogs;
        CommandBus& bus;
        CommandWindow& window;
        const DeviceTable& devices;
        OperationRecorder& recorder;
    };
    explicit LeftOpenOffer(Parts parts);
    LeftOpenOffer(const LeftOpenOffer&) = delete;
    LeftOpenOffer& operator=(const LeftOpenOffer&) = delete;

    // The panel block of the selected device at address has been decoded,
    // with no operation of this tool running on it.
    void Decoded(uint8_t address);
    // Another device is selected: asked again when it is read open.
    void Selected() { asked_ = false; }

private:
    void Ask();
    // The closing's echo ends its record; a refusal is left to the
    // time-out, which ends the write.
    void Answer(const bus::BusRequest& request, const uint16_t* values, int count) override;
    void Refused(const bus::BusRequest& request, uint8_t code) override;
    void TimedOut(const bus::BusRequest& request) override;

    Parts p_;
    std::unique_ptr<Timer> timer_;
    // The detector last read, and whether it has been asked about.
    int32_t serial_ = 0;
    bool asked_ = false;
    uint8_t address_ = 0;
};

} // namespace zor
