// The port the link opens is chosen by the name: the simulated bus's own
// name, a network name, or a serial device; the one left is closed.

#include "link/PortByName.h"

#include "FakePort.h"

#include <gtest/gtest.h>

using namespace zor;
using zor::test::FakePort;

namespace {

TEST(PortByName, OpensTheBackendTheNameCallsForAndClosesTheOneBefore)
{
    VirtualLoop loop;
    auto serial = std::make_unique<FakePort>(loop);
    auto network = std::make_unique<FakePort>(loop);
    auto simulated = std::make_unique<FakePort>(loop);
    serial->existing = "COM3";
    network->existing = "tcp://10.0.0.5:502";
    simulated->existing = "DEMO";
    FakePort& s = *serial;
    FakePort& n = *network;
    FakePort& d = *simulated;
    PortByName port(std::move(serial), std::move(network), std::move(simulated), "DEMO");

    const struct {
        const char* name;
        FakePort* opened;
    } steps[] = { { "DEMO", &d }, { "COM3", &s }, { "tcp://10.0.0.5:502", &n }, { "DEMO", &d } };
    for (const auto& step : steps) {
        ASSERT_TRUE(port.open(step.name)) << step.name;
        for (FakePort* backend : { &s, &n, &d })
            EXPECT_EQ(backend->isOpen(), backend == step.opened) << step.name;
    }
}

TEST(PortByName, WithoutASimulatedBusItsNameIsASerialDevice)
{
    VirtualLoop loop;
    auto serial = std::make_unique<FakePort>(loop);
    serial->existing = "DEMO";
    FakePort& s = *serial;
    PortByName port(std::move(serial), std::make_unique<FakePort>(loop));
    EXPECT_TRUE(port.open("DEMO"));
    EXPECT_TRUE(s.isOpen());
}

} // namespace
