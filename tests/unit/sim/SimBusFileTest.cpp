// Bus descriptions: the demo bus, every key, and the messages for bad ones.

#include "sim/SimBusFile.h"
#include "runtime/VirtualLoop.h"

#include <gtest/gtest.h>

namespace zor {
namespace {

// The demo text is expected to hold exactly four detectors, at addresses 1 to 4 in the order
// listed. The low byte of holding register 0 is the line setting named in the message.
TEST(SimBusFile, DemoBusHasOneDetectorOfEachModelWithFourKindsOfGas)
{
    VirtualLoop loop;
    SimBus bus(loop);
    // The last argument names the source in error messages, as the "bus:" prefix in
    // BadDescriptionsSayWhereAndWhat shows.
    loadBusText(bus, demoBusText(), "demo");
    struct Expected {
        SimModel model;
        uint8_t unit;
    };
    const Expected expected[] = {
        { SimModel::Zor10, kSimUnitLel },
        { SimModel::Zor11, kSimUnitVol }, // oxygen
        { SimModel::Zor12, kSimUnitPpm },
        { SimModel::Zor13, kSimUnitVol },
    };
    ASSERT_EQ(bus.size(), 4u);
    // at(i) counts by position in the bus, while detector(n), used below, looks a detector up by
    // its address.
    for (uint8_t i = 0; i < 4; ++i) {
        SimDetector& d = bus.at(i);
        EXPECT_EQ(d.model(), expected[i].model);
        EXPECT_EQ(d.address(), i + 1);
        EXPECT_EQ(simGasInfo(d.gas()).unit, expected[i].unit);
        EXPECT_EQ(d.holding(0) & 0xFF, 0x65) << "19200 baud, even parity, one stop bit";
    }
    EXPECT_EQ(bus.at(1).gas(), kSimGasOxygen);
}

// One line using every detector key, with a trailing "#" comment that the parser must skip.
TEST(SimBusFile, EveryKeyReachesTheDetector)
{
    VirtualLoop loop;
    SimBus bus(loop);
    addDetectorLine(bus,
        "ZOR-12 address=9 baud=9600 parity=none stop=2 serial=9512345 version=1601 gas=25 range=500"
        " limit1=100 limit2=200 hysteresis=5 zerozone=3 magnet=250 relays=5 blocking=on"
        " temperature=-12.5 radio=off # a comment",
        "line");
    SimDetector& d = bus.detector(9);
    // Expected from the keys: temperature in hundredths of a degree as a two's-complement word
    // (-12.5 gives -1250), range in register 5, magnet in 8, limit1 and limit2 in 9 and 10,
    // version in 14, relays in 16, zerozone in 18 and gas in 19.
    const std::pair<uint16_t, uint16_t> regs[] = {
        { 0, 0x0984 },
        { 2, 0x0002 },
        { 4, static_cast<uint16_t>(-1250) },
        { 5, 500 },
        { 6, 0x2599 },
        { 7, 0x0091 },
        { 8, 250 },
        { 9, 100 },
        { 10, 200 },
        { 14, 1601 },
        { 16, 5 },
        { 17, 0x0505 },
        { 18, 3 },
        { 19, 25 },
    };
    for (const auto& [reg, value] : regs)
        EXPECT_EQ(d.holding(reg), value) << "register " << reg;
    // A one-register function-3 read at register 64 is answered with the illegal-address exception
    // code.
    EXPECT_EQ(d.checkRead(3, 64, 1), kExIllegalAddress);
}

// Bare keys such as silent and badcrc switch a fault on. Times take ms or s, and a bare number is
// milliseconds (turnaround=20 gives 20). A single delay sets both ends of the range, so 2s gives
// 2000 and 2000. Each exception key appends one entry, in order.
TEST(SimBusFile, FaultKeysReachTheDetector)
{
    VirtualLoop loop;
    SimBus bus(loop);
    addDetectorLine(bus,
        "ZOR-10 address=3 silent badcrc split=300ms delay=2s turnaround=20 exception-reg=7:2 exception-fn=16:1",
        "line");
    const SimFaults& f = bus.detector(3).faults();
    EXPECT_TRUE(f.silent);
    EXPECT_TRUE(f.badCrc);
    EXPECT_EQ(f.splitPauseMs, 300u);
    EXPECT_EQ(f.delayMs, 2000u);
    EXPECT_EQ(f.delayMaxMs, 2000u);
    EXPECT_EQ(f.turnaroundMs, 20u);
    ASSERT_EQ(f.exceptions.size(), 2u);
    EXPECT_EQ(f.exceptions[0].reg, 7);
    EXPECT_EQ(f.exceptions[0].code, 2);
    EXPECT_EQ(f.exceptions[1].function, 16);
    EXPECT_EQ(f.exceptions[1].code, 1);
}

// Each case starts on a fresh bus. answerAddress stays -1 unless given, and each end of a delay
// range carries its own unit: 1s..1500ms gives 1000 and 1500.
TEST(SimBusFile, AnswerFaultKeysReachTheDetector)
{
    struct Case {
        const char* keys;
        uint32_t delayMs, delayMaxMs;
        int answerAddress;
        bool wrongCount;
        uint16_t junk;
    };
    const Case cases[] = {
        { "", 0, 0, -1, false, 0 },
        { "delay=700..950", 700, 950, -1, false, 0 },
        { "delay=1s..1500ms", 1000, 1500, -1, false, 0 },
        { "delay=800..800", 800, 800, -1, false, 0 },
        { "answer-address=12", 0, 0, 12, false, 0 },
        { "answer-address=0 wrong-count", 0, 0, 0, true, 0 },
        { "wrong-count=off junk=3", 0, 0, -1, false, 3 },
        { "junk=255 wrong-count=on answer-address=255 delay=2s", 2000, 2000, 255, true, 255 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        VirtualLoop loop;
        SimBus bus(loop);
        addDetectorLine(bus, std::string("ZOR-12 address=4 ") + c.keys, "line");
        const SimFaults& f = bus.detector(4).faults();
        EXPECT_EQ(f.delayMs, c.delayMs);
        EXPECT_EQ(f.delayMaxMs, c.delayMaxMs);
        EXPECT_EQ(f.answerAddress, c.answerAddress);
        EXPECT_EQ(f.wrongCount, c.wrongCount);
        EXPECT_EQ(f.junkBytes, c.junk);
    }
}

// The line directive may stand before or after a detector, indented and with a comment. A bare
// "echo" means on, and the last directive wins, so "echo" followed by "echo=off" leaves the echo
// off.
TEST(SimBusFile, ALineDirectiveSetsTheEcho)
{
    struct Case {
        const char* text;
        bool echo;
    };
    const Case cases[] = {
        { "ZOR-11 address=1", false },
        { "line echo\nZOR-11 address=1", true },
        { "ZOR-11 address=1\n  line echo # the adapter's", true },
        { "line echo=on", true },
        { "line echo=off", false },
        { "line echo\nline echo=off", false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        VirtualLoop loop;
        SimBus bus(loop);
        loadBusText(bus, c.text, "bus");
        EXPECT_EQ(bus.echo(), c.echo);
    }
}

// With testgas-at=10s, testgas-for=20s and testgas-every=60s the gas is present from 10 to 30 s
// and from 70 to 90 s. The readings at 5, 15, 35, 75 and 95 s therefore show 0, 250, 0, 250 and 0.
TEST(SimBusFile, TestGasComesAndGoesOnSchedule)
{
    VirtualLoop loop;
    SimBus bus(loop);
    addDetectorLine(
        bus, "ZOR-13 address=1 gas=4 response=0 testgas=250 testgas-at=10s testgas-for=20s testgas-every=60s", "line");
    SimDetector& d = bus.detector(1);
    const std::pair<uint64_t, uint16_t> readings[]
        = { { 5000, 0 }, { 15000, 250 }, { 35000, 0 }, { 75000, 250 }, { 95000, 0 } };
    for (const auto& [at, conc] : readings) {
        // The virtual clock runs to the given millisecond, firing the scheduled changes on the
        // way, before holding register 3 is read.
        loop.runUntil(at);
        EXPECT_EQ(d.holding(3), conc) << "at " << at << " ms";
    }
}

// A message starts with the source name and the 1-based line number, counting comment and blank
// lines ("bus:3" for the third line). Only that start is compared, so a list of choices after it,
// as for baud, may run on.
TEST(SimBusFile, BadDescriptionsSayWhereAndWhat)
{
    struct Case {
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        { "ZOR-99 address=1", "bus:1: unknown model \"ZOR-99\"" },
        { "ZOR-10 gas=5", "bus:1: address=N missing" },
        { "ZOR-10 address=0", "bus:1: address=0: expected a number from 1 to 247" },
        { "ZOR-10 address=12x", "bus:1: address=12x: expected a number from 1 to 247" },
        { "# first\n\nZOR-10 address=1 colour=red", "bus:3: unknown key \"colour\"" },
        { "ZOR-10 address=1 parity=mark", "bus:1: parity=mark: expected one of even, none, odd" },
        { "ZOR-10 address=1 baud=300", "bus:1: baud=300: expected one of" },
        { "ZOR-10 address=1 gas=34", "bus:1: gas=34: expected a number from 0 to 33" },
        { "ZOR-10 address=1 warmup=5min", "bus:1: warmup=5min: expected a number" },
        { "ZOR-10 address=1 temperature=warm", "bus:1: temperature=warm: expected degrees Celsius" },
        { "ZOR-10 address=1 exception-reg=7", "bus:1: exception-reg=7: expected NUMBER:CODE" },
        { "ZOR-10 address=1 testgas-at=5s", "bus:1: testgas-at, testgas-for and testgas-every need testgas=N" },
        { "ZOR-10 address=1\nZOR-11 address=1", "bus:2: address 1 is taken" },
        { "ZOR-10 address=1 delay=950..700", "bus:1: delay=950..700: expected TIME or MIN..MAX, MIN no later" },
        { "ZOR-10 address=1 delay=700..", "bus:1: delay=700..: expected TIME or MIN..MAX" },
        { "ZOR-10 address=1 delay=..950", "bus:1: delay=..950: expected TIME or MIN..MAX" },
        { "ZOR-10 address=1 delay=1..2..3", "bus:1: delay=1..2..3: expected TIME or MIN..MAX" },
        { "ZOR-10 address=1 delay=soon", "bus:1: delay=soon: expected a number" },
        { "ZOR-10 address=1 answer-address=256", "bus:1: answer-address=256: expected a number from 0 to 255" },
        { "ZOR-10 address=1 junk=many", "bus:1: junk=many: expected a number from 0 to 255" },
        { "ZOR-10 address=1 wrong-count=yes", "bus:1: wrong-count=yes: expected one of off, on" },
        { "ZOR-10 address=1 answer-from=2", "bus:1: unknown key \"answer-from\"" },
        { "line", "bus:1: line: expected what the line does (echo)" },
        { "ZOR-10 address=1\nline colour=red", "bus:2: unknown key of the line \"colour\" (echo)" },
        { "line echo=maybe", "bus:1: echo=maybe: expected one of off, on" },
        { "line address=1", "bus:1: unknown key of the line \"address\"" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        VirtualLoop loop;
        SimBus bus(loop);
        try {
            loadBusText(bus, c.text, "bus");
            ADD_FAILURE() << "accepted";
        } catch (const SimBusFileError& e) {
            // rfind at position 0 returning 0 means the message begins with the expected text.
            EXPECT_EQ(std::string(e.what()).rfind(c.message, 0), 0u) << e.what();
        }
    }
}

// A line that throws leaves the bus without a detector, and a file that cannot be read raises the
// same error type.
TEST(SimBusFile, AFailedLineAddsNoDetector)
{
    VirtualLoop loop;
    SimBus bus(loop);
    EXPECT_THROW(addDetectorLine(bus, "ZOR-10 address=1 colour=red", "line"), SimBusFileError);
    EXPECT_EQ(bus.size(), 0u);
    EXPECT_THROW(loadBusFile(bus, "/nonexistent/demo.bus"), SimBusFileError);
}

} // namespace
} // namespace zor
