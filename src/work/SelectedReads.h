#pragma once
// The answerer of the window's own reads: a double click's, the journal's
// read of the values after, the LoRa menu's block, commissioning's reads of
// the new detector; and of what the search and automatic reading leave to
// it: an answer that comes after the search stopped, a refusal. The window
// shows the read, automatic reading chains on and the overview has its
// turn. (A read sent while a search runs is one of its probes: the search
// answers for it.)

#include "bus/BusMaster.h"
#include "commands/CommandHost.h"
#include "work/PeriodicReading.h"

#include <cstdint>

namespace zor::work {

class SelectedReads final : public bus::Answerer {
public:
    // refusals: where a refused read is kept for a running operation's end.
    SelectedReads(PeriodicReading& reading, ReadingWindow& window, CommandWindow& refusals);
    SelectedReads(const SelectedReads&) = delete;
    SelectedReads& operator=(const SelectedReads&) = delete;

    void Answer(const bus::BusRequest& request, const uint16_t* values, int count) override;
    void Refused(const bus::BusRequest& request, uint8_t code) override;

private:
    PeriodicReading& reading_;
    ReadingWindow& window_;
    CommandWindow& refusals_;
};

} // namespace zor::work
