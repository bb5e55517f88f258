#pragma once
// The line's owner on the simulated bus, for what runs on the bus tested
// without the window: the simulator on the in-memory wire, the link set as
// the tool sets it by default (19200 8-Even-1, 500 ms for an answer), in
// virtual time.

#include "bus/BusMaster.h"
#include "link/MemoryWire.h"
#include "runtime/VirtualLoop.h"
#include "sim/SimBus.h"
#include "sim/SimDetector.h"

#include <gtest/gtest.h>

namespace zor::test {

class SimulatedLine : public ::testing::Test {
protected:
    SimulatedLine()
    {
        wire.setSlaveReceiver([this](uint8_t byte, const LineSettings& sentWith) {
            sim.receive(&byte, 1, HeardLine { sentWith, false });
        });
        sim.setOutput(
            [this](const uint8_t* data, size_t n, const LineSettings& settings) { wire.slaveSend(data, n, settings); });
        TVSModbusRTU& link = line.Link();
        link.SetPortName("COM1");
        link.SetBaudRate(TBaudRate::brCustom);
        link.SetBaudRateValue(19200);
        link.SetParity(TParity::pEven);
        link.SetPollingDelay(500);
    }
    ~SimulatedLine() override { wire.setSlaveReceiver(nullptr); }

    VirtualLoop loop;
    MemoryWire wire { loop };
    SimBus sim { loop };
    bus::BusMaster line { loop, wire.masterPort() };
};

} // namespace zor::test
