// A simulated bus at the far end of the in-memory wire, spoken to by the
// Modbus master through its driver, in virtual time.

#include "sim/SimWireTransport.h"
#include "SimHarness.h"
#include "link/MemoryWire.h"
#include "link/TVSCOM.h"

#include <gtest/gtest.h>

namespace zor::test {
namespace {

class SimOnWire : public ::testing::Test {
protected:
    SimOnWire()
    {
        bus.add(SimModel::Zor11, 5).gas(24);
        bus.add(SimModel::Zor13, 9).line(9600, ParityKind::None);
        modbus.SetOnModbusPacketEvent([this](TVSModbusRTU&, const uint8_t* data, uint16_t size) {
            answers.push_back({ loop.now(), hexOf({ data, data + size }) });
        });
        modbus.SetPollingDelay(500);
    }

    // Sends function 3 of registers 14..14 to the address with the master
    // at the given settings, and lets a second pass.
    void readVersion(uint8_t address, uint32_t baud, TParity parity)
    {
        modbus.SetBaudRateValue(baud);
        modbus.SetParity(parity);
        if (!modbus.Connected()) {
            ASSERT_TRUE(modbus.Open());
        }
        const uint8_t data[] = { 0x00, 0x0E, 0x00, 0x01 };
        modbus.SendCmdModbusPacket(address, 3, data, sizeof data, false);
        loop.advance(1000);
    }

    struct Answer {
        uint64_t at;
        std::string bytes;
    };
    VirtualLoop loop;
    MemoryWire wire { loop };
    SimBus bus { loop };
    SimWireTransport transport { bus, wire };
    TVSModbusRTU modbus { loop, wire.masterPort() };
    std::vector<Answer> answers;
};

TEST_F(SimOnWire, DetectorsAnswerTheMasterAtTheirOwnLineSettings)
{
    struct Case {
        uint8_t address;
        uint32_t baud;
        TParity parity;
        const char* answer; // "" for none
    };
    const Case cases[] = {
        { 5, 19200, TParity::pEven, "05 03 02 06 10" },
        { 9, 19200, TParity::pEven, "" },
        { 9, 9600, TParity::pNone, "09 03 02 06 A8" },
        { 5, 9600, TParity::pNone, "" },
        { 5, 19200, TParity::pOdd, "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.address));
        answers.clear();
        readVersion(c.address, c.baud, c.parity);
        if (*c.answer) {
            ASSERT_EQ(answers.size(), 1u);
            EXPECT_EQ(answers[0].bytes, c.answer);
        } else {
            EXPECT_TRUE(answers.empty());
        }
    }
}

TEST_F(SimOnWire, TheAnswerArrivesWithWireTimeAndTurnaround)
{
    // The request takes 8 x 11 bits at 19200 baud (4.6 ms), the turnaround 5
    // ms and the answer 7 x 11 bits (4.0 ms): the tick at 500 ms delivers it.
    readVersion(5, 19200, TParity::pEven);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].at, 500u);
    bus.detector(5).delayAnswer(600);
    answers.clear();
    readVersion(5, 19200, TParity::pEven);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].at, 2000u);
}

TEST_F(SimOnWire, WithEchoTheMasterHearsItsRequestAndThenTheAnswer)
{
    // At a 500 ms tick the echo and the answer come as one chunk: two
    // frames, in the order they were on the line.
    bus.setEcho(true);
    readVersion(5, 19200, TParity::pEven);
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[0].bytes, "05 03 00 0E 00 01");
    EXPECT_EQ(answers[1].bytes, "05 03 02 06 10");
    // A request nobody understands still comes back.
    answers.clear();
    readVersion(9, 19200, TParity::pEven);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].bytes, "09 03 00 0E 00 01");
}

TEST_F(SimOnWire, TheMasterFindsTheAnswerAmidJunk)
{
    // The junk lands in the same 500 ms chunk as the answer, after it; with
    // echo the request comes before it too. A read's echo has no answer's
    // length and goes with the junk.
    struct Case {
        const char* name;
        bool echo;
        uint16_t junk;
        std::vector<std::string> answers;
    };
    const Case cases[] = {
        { "junk", false, 3, { "05 03 02 06 10" } },
        { "much junk", false, 40, { "05 03 02 06 10" } },
        { "echo", true, 0, { "05 03 00 0E 00 01", "05 03 02 06 10" } },
        { "echo and junk", true, 3, { "05 03 02 06 10" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bus.setEcho(c.echo);
        bus.detector(5).junkAfterAnswer(c.junk);
        answers.clear();
        readVersion(5, 19200, TParity::pEven);
        std::vector<std::string> got;
        for (const Answer& a : answers)
            got.push_back(a.bytes);
        EXPECT_EQ(got, c.answers);
    }
}

// A driver polled every 5 ms sends the version read to detector 5 at the
// given rate; what it reads: all the bytes, and when it had the first n and
// the byte after them.
struct Heard {
    std::string bytes;
    uint64_t firstDoneAt = 0; // when the first n bytes were in
    uint64_t nextAt = 0; // when byte n came
};

Heard readTickByTick(uint32_t baud, bool echo, size_t n)
{
    VirtualLoop loop;
    MemoryWire wire(loop);
    SimBus bus(loop);
    bus.add(SimModel::Zor11, 5).line(baud);
    bus.setEcho(echo);
    SimWireTransport transport(bus, wire);
    TVSCOM com(loop, wire.masterPort());
    com.SetBaudRateValue(baud);
    com.SetParity(TParity::pEven);
    com.SetPollingDelay(5);
    std::vector<uint8_t> got;
    Heard heard;
    com.SetOnReceiveData([&](TVSCOM&, const uint8_t* data, uint16_t size) {
        const size_t before = got.size();
        got.insert(got.end(), data, data + size);
        if (before < n && got.size() >= n)
            heard.firstDoneAt = loop.now();
        if (before <= n && got.size() > n)
            heard.nextAt = loop.now();
    });
    if (!com.Open())
        return {};
    const std::vector<uint8_t> request = bytesOf(withCrc("05 03 00 0E 00 01"));
    com.SendBuffer(request.data(), static_cast<uint16_t>(request.size()));
    loop.advance(300);
    heard.bytes = hexOf(got);
    return heard;
}

TEST(SimEchoOnWire, TheEchoArrivesAsTheRequestGoesOutAndTheAnswerAfterIt)
{
    // The request's 8 bytes of 11 bits are out after 4.6 ms at 19200 baud
    // and 73.3 ms at 1200; each byte comes back one character after it went
    // out. The answer follows the turnaround of 5 ms, behind the echo.
    const std::string request = withCrc("05 03 00 0E 00 01");
    const std::string answer = withCrc("05 03 02 06 10");
    struct Case {
        uint32_t baud;
        bool echo;
        uint64_t echoDoneAt; // the tick that read the echo's last byte
        uint64_t answerAt; // the tick that read the answer's first byte
    };
    const Case cases[] = {
        { 19200, true, 10, 15 },
        { 19200, false, 0, 15 },
        { 1200, true, 85, 95 },
        { 1200, false, 0, 90 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.baud) + (c.echo ? " echo" : ""));
        const Heard heard = readTickByTick(c.baud, c.echo, c.echo ? 8 : 0);
        EXPECT_EQ(heard.bytes, c.echo ? request + " " + answer : answer);
        if (c.echo) {
            EXPECT_EQ(heard.firstDoneAt, c.echoDoneAt);
        }
        EXPECT_EQ(heard.nextAt, c.answerAt);
    }
}

// A desktop's timer that fires late hands the last bytes of a request over
// well after they arrived: the detectors time the gap by when each byte
// arrived, so the request is not split (it was, and went unanswered, on
// Windows's demo bus under load).
TEST(SimLateTimer, ARequestHandedOverLateIsStillOneFrame)
{
    for (const uint64_t stallMs : { 0, 20, 200 }) {
        SCOPED_TRACE(stallMs);
        VirtualLoop loop;
        MemoryWire wire(loop);
        SimBus bus(loop);
        bus.add(SimModel::Zor11, 5).line(9600);
        SimWireTransport transport(bus, wire);
        TVSCOM com(loop, wire.masterPort());
        com.SetBaudRateValue(9600);
        com.SetParity(TParity::pEven);
        com.SetPollingDelay(5);
        std::vector<uint8_t> got;
        com.SetOnReceiveData(
            [&](TVSCOM&, const uint8_t* data, uint16_t size) { got.insert(got.end(), data, data + size); });
        ASSERT_TRUE(com.Open());
        const std::vector<uint8_t> request = bytesOf(withCrc("05 03 00 0E 00 01"));
        com.SendBuffer(request.data(), static_cast<uint16_t>(request.size()));
        // Half the request's 8 characters of 1.15 ms are handed over on
        // time; then the loop stalls, its timers running late.
        loop.advance(4);
        loop.setNow(loop.now() + stallMs);
        loop.advance(300);
        EXPECT_EQ(hexOf(got), withCrc("05 03 02 06 10"));
    }
}

} // namespace
} // namespace zor::test
