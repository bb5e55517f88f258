#pragma once
// The LoRa writes: a block of the radio settings, or the two session keys
// one after the other, each with function 16, then the radio restart. The
// chain answers for its own writes and moves on with each echo; a block
// write that is not echoed ends as every write operation does (the
// settings chain's time-out). The LoRa window's settings and caption are
// the ones written and told.

#include "bus/BusMaster.h"
#include "commands/CommandHost.h"
#include "commands/SettingsWrite.h"
#include "commands/TLoraSettings.h"
#include "device/WriteOp.h"
#include "forms/Controls.h"

#include <cstdint>

namespace zor {

class LoraWrite : private bus::Answerer {
public:
    LoraWrite(CommandBus& bus, CommandWindow& window, TWriteOp& op, SettingsWrite& chain, const TLoraSettings& settings,
        forms::Label& caption);
    LoraWrite(const LoraWrite&) = delete;
    LoraWrite& operator=(const LoraWrite&) = delete;

    // Sends count registers from start; false when the port is not ready.
    bool WriteBlock(uint8_t address, uint8_t start, const uint16_t* data, uint8_t count);

private:
    // A block's echo moves the write on; the restart's echo ends it.
    void Answer(const bus::BusRequest& request, const uint16_t* values, int count) override;
    // Recorded; the write then ends at its time-out (a settings chain's
    // refusal ends it at once).
    void Refused(const bus::BusRequest& request, uint8_t code) override;
    void TimedOut(const bus::BusRequest& request) override;
    // The echo of the block written from start: true once the last block is
    // written and the radio is to be restarted; the network key follows the
    // application key.
    bool Continue(uint8_t start);
    // The restart command, its echo, and no echo in time.
    void Restart();
    void Restarted();
    void RestartTimedOut();

    CommandBus& bus_;
    CommandWindow& window_;
    TWriteOp& op_;
    SettingsWrite& chain_;
    const TLoraSettings& settings_;
    forms::Label& caption_;
};

} // namespace zor
