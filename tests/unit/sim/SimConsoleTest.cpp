// The lines zor-sim takes on its standard input: test gas on and off at a
// detector of the bus, and an answer to every line.

#include "sim/SimConsole.h"
#include "runtime/VirtualLoop.h"
#include "sim/SimBus.h"
#include "sim/SimDetector.h"

#include <gtest/gtest.h>

namespace zor {
namespace {

constexpr uint16_t kConcRegister = 3;

TEST(SimConsole, GasRisesAndAirBringsItBackAtTheDetectorNamed)
{
    VirtualLoop loop;
    SimBus bus(loop);
    SimDetector& co = bus.add(SimModel::Zor12, 3).gas(24).responseTime(10000);
    SimDetector& other = bus.add(SimModel::Zor12, 4).gas(24).responseTime(0);
    EXPECT_EQ(RunConsoleLine(bus, "gas 3 150"), "detector 3: test gas 150");
    loop.advance(10000);
    EXPECT_EQ(co.holding(kConcRegister), 135); // 90 % after the response time
    EXPECT_EQ(other.holding(kConcRegister), 0);
    EXPECT_EQ(RunConsoleLine(bus, "  air 3  "), "detector 3: clean air");
    loop.advance(10000);
    EXPECT_EQ(co.holding(kConcRegister), 13); // a tenth of 135 left
}

TEST(SimConsole, EveryOtherLineIsAnsweredAndChangesNothing)
{
    VirtualLoop loop;
    SimBus bus(loop);
    SimDetector& d = bus.add(SimModel::Zor12, 3).gas(24).responseTime(0);
    const struct {
        const char* line;
        const char* answer;
    } cases[] = {
        { "", "" },
        { "gas 3", "usage: gas ADDRESS VALUE | air ADDRESS" },
        { "gas 3 70000", "usage: gas ADDRESS VALUE | air ADDRESS" },
        { "gas 3 150 more", "usage: gas ADDRESS VALUE | air ADDRESS" },
        { "smoke 3", "usage: gas ADDRESS VALUE | air ADDRESS" },
        { "air x", "usage: gas ADDRESS VALUE | air ADDRESS" },
        { "gas 9 150", "no detector at address 9" },
        { "gas 300 150", "no detector at address 300" },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RunConsoleLine(bus, c.line), c.answer) << c.line;
        EXPECT_EQ(d.holding(kConcRegister), 0) << c.line;
    }
}

} // namespace
} // namespace zor
