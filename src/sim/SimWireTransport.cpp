/*
 * Joins a simulated bus to the slave end of an in-memory wire, passing it the master's bytes one
 * at a time and sending its answers back.
 */
#include "sim/SimWireTransport.h"

namespace zor {

SimWireTransport::SimWireTransport(SimBus& bus, MemoryWire& wire)
    : bus_(bus)
    , wire_(wire)
{
    wire_.setSlaveReceiver([this](uint8_t byte, const LineSettings& sentWith) {
        bus_.receive(&byte, 1, HeardLine { sentWith, false }, wire_.arrivalTick());
    });
    bus_.setOutput(
        [this](const uint8_t* data, size_t n, const LineSettings& settings) { wire_.slaveSend(data, n, settings); });
}

SimWireTransport::~SimWireTransport()
{
    // Both callbacks capture this, so they are unhooked before the transport goes away.
    wire_.setSlaveReceiver(nullptr);
    bus_.setOutput(nullptr);
}

} // namespace zor
