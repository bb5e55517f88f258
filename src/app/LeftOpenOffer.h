#pragma once
// A detector that an interrupted operation of this tool left with its write
// permission open: its newest journal record unfinished, and its state word
// read with the permission bit. Once the answer has been handled (nothing
// modal opens inside it), the technician is asked once whether to close the
// permission; "Да" sends the closing write (register 1 := 0) through the
// window's guarded single write, recorded in the journal as an operation of
// its own. Asked again only after another detector's panel has been read.

#include "commands/CommandHost.h"
#include "device/DeviceTable.h"
#include "runtime/EventLoop.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace zor {

class LeftOpenOffer {
public:
    struct Parts {
        EventLoop& loop;
        forms::Dialogs& dialogs;
        CommandBus& bus;
        CommandWindow& window;
        const DeviceTable& devices;
        OperationRecorder& recorder;
        // The journal's newest record of a serial number was left unfinished.
        std::function<bool(int32_t serial)> leftUnfinished;
    };
    explicit LeftOpenOffer(Parts parts);
    LeftOpenOffer(const LeftOpenOffer&) = delete;
    LeftOpenOffer& operator=(const LeftOpenOffer&) = delete;

    // The panel block of the selected device at address has been decoded,
    // with no operation of this tool running on it.
    void Decoded(uint8_t address);

    static constexpr const char* kStep = "Закрытие разрешений...";

private:
    void Ask();

    Parts p_;
    std::unique_ptr<Timer> timer_;
    // The detector last read, and whether it has been asked about.
    int32_t serial_ = 0;
    bool asked_ = false;
    uint8_t address_ = 0;
};

} // namespace zor
