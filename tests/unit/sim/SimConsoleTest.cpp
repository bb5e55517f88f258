// The lines zor-sim takes on its standard input: test gas on and off at a
// detector of the bus, detectors plugged in and out (two at one address
// garbling each other's answers), and an answer to every line.

#include "sim/SimConsole.h"
#include "link/TVSModbusRTU.h"
#include "runtime/VirtualLoop.h"
#include "sim/SimBus.h"
#include "sim/SimDetector.h"

#include <gtest/gtest.h>

namespace zor {
namespace {

constexpr uint16_t kConcRegister = 3;
constexpr const char* kUsage
    = "usage: gas ADDRESS VALUE | air ADDRESS | plug MODEL address=N [KEY=VALUE]... | unplug ADDRESS";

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
        { "gas 3", kUsage },
        { "gas 3 70000", kUsage },
        { "gas 3 150 more", kUsage },
        { "smoke 3", kUsage },
        { "air x", kUsage },
        { "gas 9 150", "no detector at address 9" },
        { "gas 300 150", "no detector at address 300" },
        { "unplug", kUsage },
        { "unplug 9", "no detector at address 9" },
        { "unplug 3 4", kUsage },
        { "plug", kUsage },
        { "plug ZOR-99 address=3", "plug: unknown model \"ZOR-99\" (ZOR-10, ZOR-11, ZOR-12 or ZOR-13)" },
        { "plug ZOR-12 gas=24", "plug: address=N missing" },
        { "plug ZOR-12 address=3 colour=red", "plug: unknown key \"colour\"" },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RunConsoleLine(bus, c.line), c.answer) << c.line;
        EXPECT_EQ(d.holding(kConcRegister), 0) << c.line;
        EXPECT_EQ(bus.size(), 1u) << c.line;
    }
}

// Detectors plugged into a running bus answer on it as those of its file
// do; one plugged at a taken address shares it, and the two answers garble
// each other; unplugged, the one connected last leaves and the other
// answers alone again. An answer under way when its detector leaves never
// reaches the line.
TEST(SimConsole, PlugAndUnplugChangeWhoAnswersOnTheLine)
{
    VirtualLoop loop;
    SimBus bus(loop);
    bus.setCollisions(true);
    std::vector<uint8_t> line;
    bus.setOutput([&](const uint8_t* data, size_t n, const LineSettings&) { line.insert(line.end(), data, data + n); });
    // A read of the serial number, registers 6 and 7, at address 1, and
    // what the line brought back.
    const auto send = [&] {
        line.clear();
        std::vector<uint8_t> request { 1, 3, 0, 6, 0, 2 };
        const uint16_t crc = ModbusCRC16(request.data(), request.size());
        request.push_back(static_cast<uint8_t>(crc));
        request.push_back(static_cast<uint8_t>(crc >> 8));
        bus.receive(request.data(), request.size(), HeardLine { LineSettings { 19200, 8, ParityKind::Even }, false });
    };
    const auto probe = [&] {
        send();
        loop.advance(200);
        return line;
    };
    const auto serialIn = [](const std::vector<uint8_t>& answer) -> int64_t {
        if (answer.size() != 9 || ModbusCRC16(answer.data(), answer.size()) != 0)
            return -1; // garbled or none
        return answer[3] << 8 | answer[4] | (answer[5] << 8 | answer[6]) << 16;
    };
    EXPECT_TRUE(probe().empty());
    EXPECT_EQ(
        RunConsoleLine(bus, "plug ZOR-12 address=1 gas=24 serial=9400011"), "detector 1: plugged in, serial 9400011");
    EXPECT_EQ(serialIn(probe()), 9400011);
    EXPECT_EQ(bus.detector(1).gas(), 24);
    const std::string second = RunConsoleLine(bus, "plug ZOR-12 address=1 gas=24");
    EXPECT_EQ(second.find("(2 detectors at this address)"), second.size() - 29) << second;
    EXPECT_NE(bus.at(1).serialNumber(), 9400011u) << "a serial number of its own";
    EXPECT_EQ(serialIn(probe()), -1) << "two answers at once garble each other";
    EXPECT_EQ(RunConsoleLine(bus, "unplug 1"), "detector 1: unplugged");
    EXPECT_EQ(serialIn(probe()), 9400011) << "the one connected first answers alone";
    // Unplugged while its answer is under way: nothing reaches the line.
    send();
    EXPECT_EQ(RunConsoleLine(bus, "unplug 1"), "detector 1: unplugged");
    loop.advance(200);
    EXPECT_TRUE(line.empty());
    EXPECT_EQ(bus.size(), 0u);
}

} // namespace
} // namespace zor
