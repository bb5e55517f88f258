/*
 * Tests TVSCOM, a serial driver that runs on a VirtualLoop, whose clock the tests read with now
 * and move with advance, over a FakePort the test both steers and inspects. The fixture hands the
 * fake to the driver but keeps a reference to it. Through that reference tests feed its input
 * queue, set flags that make its operations fail or report loss, and read back what the driver
 * applied, wrote or toggled. Received chunks come back through OnReceiveData, stamped with the
 * virtual time. Table-driven cases build a fresh loop and driver for each row, so no setting
 * carries over from one case to the next.
 */
#include "link/TVSCOM.h"
#include "unit/link/FakePort.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace zor;
using zor::test::FakePort;

namespace {

using Bytes = std::vector<uint8_t>;

// Member order matters. The loop is built first and the FakePort is created on it. The port
// reference is taken before owned is moved into com, and com comes last; reordering these members
// would dereference a moved-from pointer.
struct DriverTest : ::testing::Test {
    VirtualLoop loop;
    std::unique_ptr<FakePort> owned = std::make_unique<FakePort>(loop);
    FakePort& port = *owned;
    TVSCOM com { loop, std::move(owned) };
    std::vector<Bytes> chunks;
    std::vector<uint64_t> chunkTimes;

    DriverTest()
    {
        // Each chunk is copied out, because the test examines it after the callback returns. Its
        // arrival time is recorded so tests can tell which tick delivered it.
        com.SetOnReceiveData([this](TVSCOM&, const uint8_t* data, uint16_t size) {
            chunks.emplace_back(data, data + size);
            chunkTimes.push_back(loop.now());
        });
    }
};

// IsPolling is true even though the port is closed. It reports that no pause is in force, not that
// ticks are running; ThePollingTimerRunsExactlyWhileOpen shows that no ticks run while closed.
TEST_F(DriverTest, StartsClosedWithTheDeclaredDefaults)
{
    EXPECT_FALSE(com.Connected());
    EXPECT_EQ(com.Handle(), TVSCOM::kInvalidHandle);
    EXPECT_EQ(com.PortName(), "COM1");
    EXPECT_EQ(com.BaudRate(), TBaudRate::br9600);
    EXPECT_EQ(com.BaudRateValue(), 9600u);
    EXPECT_EQ(com.DataBits(), TDataBits::db8BITS);
    EXPECT_EQ(com.StopBits(), TStopBits::sb1);
    EXPECT_EQ(com.Parity(), TParity::pNone);
    EXPECT_EQ(com.HwFlow(), THwFlowControl::hfNONERTSON);
    EXPECT_EQ(com.SwFlow(), TSwFlowControl::sfNONE);
    EXPECT_EQ(com.InBufSize(), 2048u);
    EXPECT_EQ(com.OutBufSize(), 2048u);
    EXPECT_EQ(com.PacketSize(), -1);
    EXPECT_EQ(com.PacketTimeout(), -1);
    EXPECT_EQ(com.PacketMode(), TPacketMode::pmDiscard);
    EXPECT_EQ(com.PollingDelay(), 50);
    EXPECT_TRUE(com.EnableDTROnOpen());
    EXPECT_EQ(com.OutputTimeout(), 500);
    EXPECT_EQ(com.InputTimeout(), 200u);
    EXPECT_FALSE(com.CheckLineStatus());
    EXPECT_TRUE(com.IsPolling());
}

// The getter widens signed, unsigned and enum readings to int64_t, so every row compares against
// one expected column.
struct SetterCase {
    const char* what;
    std::function<void(TVSCOM&)> set;
    std::function<int64_t(const TVSCOM&)> get;
    int64_t expected;
};

// Traced rules: the polling delay has a floor of 5, so 0 or 3 becomes 5. Buffer sizes are held to
// 128..8192. A timeout or packet size of zero or less becomes -1. SetBaudRate also sets the
// numeric value, and SetBaudRateValue switches the enum to brCustom.
TEST_F(DriverTest, SettersClampAndDeriveAsTheRulesSay)
{
    const auto polling = [](const TVSCOM& c) { return int64_t { c.PollingDelay() }; };
    const auto inBuf = [](const TVSCOM& c) { return int64_t { c.InBufSize() }; };
    const auto outBuf = [](const TVSCOM& c) { return int64_t { c.OutBufSize() }; };
    const auto timeout = [](const TVSCOM& c) { return int64_t { c.PacketTimeout() }; };
    const auto packet = [](const TVSCOM& c) { return int64_t { c.PacketSize() }; };
    const auto rateValue = [](const TVSCOM& c) { return int64_t { c.BaudRateValue() }; };
    const auto rate = [](const TVSCOM& c) { return static_cast<int64_t>(c.BaudRate()); };
    // A positive packet timeout below the polling delay is raised: at a delay of 50, both 20 and
    // 49 become 70, while 50 and 100 are kept.
    const std::vector<SetterCase> cases = {
        { "PollingDelay 3", [](TVSCOM& c) { c.SetPollingDelay(3); }, polling, 5 },
        { "PollingDelay 0", [](TVSCOM& c) { c.SetPollingDelay(0); }, polling, 5 },
        { "PollingDelay 500", [](TVSCOM& c) { c.SetPollingDelay(500); }, polling, 500 },
        { "InBufSize 50", [](TVSCOM& c) { c.SetInBufSize(50); }, inBuf, 128 },
        { "InBufSize 10000", [](TVSCOM& c) { c.SetInBufSize(10000); }, inBuf, 8192 },
        { "InBufSize 1000", [](TVSCOM& c) { c.SetInBufSize(1000); }, inBuf, 1000 },
        { "OutBufSize 50", [](TVSCOM& c) { c.SetOutBufSize(50); }, outBuf, 128 },
        { "OutBufSize 10000", [](TVSCOM& c) { c.SetOutBufSize(10000); }, outBuf, 8192 },
        { "PacketTimeout 20 at 50", [](TVSCOM& c) { c.SetPacketTimeout(20); }, timeout, 70 },
        { "PacketTimeout 49 at 50", [](TVSCOM& c) { c.SetPacketTimeout(49); }, timeout, 70 },
        { "PacketTimeout 50 at 50", [](TVSCOM& c) { c.SetPacketTimeout(50); }, timeout, 50 },
        { "PacketTimeout 100 at 50", [](TVSCOM& c) { c.SetPacketTimeout(100); }, timeout, 100 },
        { "PacketTimeout 0", [](TVSCOM& c) { c.SetPacketTimeout(0); }, timeout, -1 },
        { "PacketTimeout -7", [](TVSCOM& c) { c.SetPacketTimeout(-7); }, timeout, -1 },
        { "PacketTimeout 100, then PollingDelay 200",
            [](TVSCOM& c) {
                // The timeout of 100 is valid at delay 50. Raising the delay to 200 then lifts it
                // to 280, so the delay setter rechecks the stored timeout.
                c.SetPacketTimeout(100);
                c.SetPollingDelay(200);
            },
            timeout, 280 },
        { "PacketSize 0", [](TVSCOM& c) { c.SetPacketSize(0); }, packet, -1 },
        { "PacketSize -3", [](TVSCOM& c) { c.SetPacketSize(-3); }, packet, -1 },
        { "PacketSize 3000 raises InBufSize", [](TVSCOM& c) { c.SetPacketSize(3000); }, inBuf, 3000 },
        { "PacketSize 9000 is held to the buffer", [](TVSCOM& c) { c.SetPacketSize(9000); }, packet, 8192 },
        { "InBufSize 128 below PacketSize 200",
            [](TVSCOM& c) {
                // With a packet size of 200 already set, the later request for a 128-byte buffer
                // is raised to 200, so the buffer still holds a whole packet.
                c.SetPacketSize(200);
                c.SetInBufSize(128);
            },
            inBuf, 200 },
        { "BaudRate br19200 sets the value", [](TVSCOM& c) { c.SetBaudRate(TBaudRate::br19200); }, rateValue, 19200 },
        { "BaudRate br256000 sets the value", [](TVSCOM& c) { c.SetBaudRate(TBaudRate::br256000); }, rateValue,
            256000 },
        { "BaudRateValue makes the rate custom", [](TVSCOM& c) { c.SetBaudRateValue(19200); }, rate,
            static_cast<int64_t>(TBaudRate::brCustom) },
        { "BaudRate brCustom keeps the value",
            [](TVSCOM& c) {
                // The value set first makes the rate custom. Choosing brCustom afterwards keeps
                // 12345, even though BaudRateToValue maps brCustom to 0.
                c.SetBaudRateValue(12345);
                c.SetBaudRate(TBaudRate::brCustom);
            },
            rateValue, 12345 },
    };
    // Setters interact, so each row gets its own loop and driver.
    for (const SetterCase& c : cases) {
        VirtualLoop fresh;
        TVSCOM subject(fresh, std::make_unique<FakePort>(fresh));
        c.set(subject);
        EXPECT_EQ(c.get(subject), c.expected) << c.what;
    }
}

// While the port is open these setters are ignored, not saved for later: after Close the old name
// and sizes are still read back.
TEST_F(DriverTest, PortNameAndQueueSizesDoNotChangeWhileOpen)
{
    ASSERT_TRUE(com.Open());
    com.SetPortName("COM7");
    com.SetInBufSize(4096);
    com.SetOutBufSize(4096);
    com.Close();
    EXPECT_EQ(com.PortName(), "COM1");
    EXPECT_EQ(com.InBufSize(), 2048u);
    EXPECT_EQ(com.OutBufSize(), 2048u);
}

TEST_F(DriverTest, OpenFailsQuietlyAndLeavesThePortClosed)
{
    struct Case {
        const char* what;
        std::function<void(FakePort&, TVSCOM&)> arrange;
    };
    // The last three steps fail after the fake has opened. The test still expects the fake closed,
    // so a failure midway through Open does not leave the device held.
    const std::vector<Case> cases = {
        { "missing port", [](FakePort&, TVSCOM& c) { c.SetPortName("COM9"); } },
        { "settings refused", [](FakePort& p, TVSCOM&) { p.applyOk = false; } },
        { "purge refused", [](FakePort& p, TVSCOM&) { p.purgeOk = false; } },
        { "queue sizes refused", [](FakePort& p, TVSCOM&) { p.queueSizesOk = false; } },
    };
    for (const Case& c : cases) {
        VirtualLoop fresh;
        auto fake = std::make_unique<FakePort>(fresh);
        FakePort& p = *fake;
        TVSCOM subject(fresh, std::move(fake));
        c.arrange(p, subject);
        EXPECT_FALSE(subject.Open()) << c.what;
        EXPECT_FALSE(subject.Connected()) << c.what;
        EXPECT_FALSE(p.isOpen()) << c.what;
    }
}

// A second Open returns true without applying the settings again, and the handle stays 3.
TEST_F(DriverTest, OpeningAnOpenPortChangesNothing)
{
    ASSERT_TRUE(com.Open());
    ASSERT_EQ(port.applied.size(), 1u);
    EXPECT_TRUE(com.Open());
    EXPECT_EQ(port.applied.size(), 1u);
    EXPECT_EQ(com.Handle(), 3);
}

TEST_F(DriverTest, AppliedLineSettingsFollowTheProperties)
{
    struct Case {
        const char* what;
        std::function<void(TVSCOM&)> set;
        LineSettings expected;
    };
    // These are the LineSettings the defaults produce: 9600 baud, RTS high because of hfNONERTSON,
    // and XON/XOFF limits of 512, which is 2048 / 4. Each row edits only the fields it changes.
    const auto line = [](std::function<void(LineSettings&)> edit) {
        LineSettings s;
        s.baud = 9600;
        s.rts = RtsMode::High;
        s.xonLimit = s.xoffLimit = 512;
        edit(s);
        return s;
    };
    const std::vector<Case> cases = {
        { "defaults", [](TVSCOM&) {}, line([](LineSettings&) {}) },
        { "19200 8E1, RTS low",
            [](TVSCOM& c) {
                c.SetBaudRateValue(19200);
                c.SetParity(TParity::pEven);
                // hfNONE drives RTS low rather than leaving it high.
                c.SetHwFlow(THwFlowControl::hfNONE);
            },
            line([](LineSettings& s) {
                s.baud = 19200;
                s.parity = ParityKind::Even;
                s.rts = RtsMode::Low;
            }) },
        { "7 data bits, mark, 1.5 stop, handshakes",
            [](TVSCOM& c) {
                c.SetDataBits(TDataBits::db7BITS);
                c.SetParity(TParity::pMark);
                c.SetStopBits(TStopBits::sb1HALF);
                // RTS/CTS flow control maps to RtsMode::Handshake.
                c.SetHwFlow(THwFlowControl::hfRTSCTS);
                c.SetSwFlow(TSwFlowControl::sfXONXOFF);
            },
            line([](LineSettings& s) {
                s.dataBits = 7;
                s.parity = ParityKind::Mark;
                s.stopBits = StopBitsKind::OneAndHalf;
                s.rts = RtsMode::Handshake;
                s.xonXoff = true;
            }) },
        { "5 data bits, no DTR, XON limit from InBufSize",
            [](TVSCOM& c) {
                c.SetDataBits(TDataBits::db5BITS);
                c.SetEnableDTROnOpen(false);
                // The limits follow the buffer: 8192 / 4 = 2048 for both.
                c.SetInBufSize(8192);
            },
            line([](LineSettings& s) {
                s.dataBits = 5;
                s.dtrOn = false;
                s.xonLimit = s.xoffLimit = 2048;
            }) },
    };
    for (const Case& c : cases) {
        VirtualLoop fresh;
        auto fake = std::make_unique<FakePort>(fresh);
        FakePort& p = *fake;
        TVSCOM subject(fresh, std::move(fake));
        c.set(subject);
        ASSERT_TRUE(subject.Open()) << c.what;
        // Settings are applied exactly once, during Open.
        ASSERT_EQ(p.applied.size(), 1u) << c.what;
        EXPECT_EQ(p.applied.back(), c.expected) << c.what;
    }
}

TEST_F(DriverTest, LineSettingsAreReappliedWhileOpenAndEmptyTheQueues)
{
    ASSERT_TRUE(com.Open());
    port.feed({ 1, 2, 3 });
    // A setter on an open port applies the settings again at once, and the three queued bytes are
    // purged.
    com.SetBaudRate(TBaudRate::br19200);
    ASSERT_EQ(port.applied.size(), 2u);
    EXPECT_EQ(port.applied.back().baud, 19200u);
    EXPECT_TRUE(port.in.empty());
    // A rejection while open is not reported and keeps the port open.
    port.applyOk = false;
    // The attempt is still made, so the count rises to 3.
    com.SetParity(TParity::pOdd);
    EXPECT_EQ(port.applied.size(), 3u);
    EXPECT_TRUE(com.Connected());
}

// A closed port gives 65535 for both counts, unlike the 0 an open port gives when a query fails.
// Toggles and Close on a closed port never reach the fake.
TEST_F(DriverTest, ClosedPortOperationsReturnTheirNeutralValues)
{
    uint8_t buf[8] = { 1, 2, 3, 4, 5, 6, 7, 8 };
    EXPECT_EQ(com.SendDataEx(buf, 8, 100), 0u);
    EXPECT_EQ(com.SendBuffer(buf, 8), 0u);
    EXPECT_EQ(com.ReadData(buf, 8), 0u);
    EXPECT_FALSE(com.FlushBuffers(true, true));
    EXPECT_EQ(com.CountRX(), 65535);
    EXPECT_EQ(com.OutFreeSpace(), 65535);
    EXPECT_EQ(com.GetLineStatus(), 0);
    com.ToggleDTR(true);
    com.ToggleRTS(false);
    com.Close();
    EXPECT_TRUE(port.written.empty());
    EXPECT_TRUE(port.dtr.empty());
    EXPECT_TRUE(port.rts.empty());
    EXPECT_EQ(port.closes, 0);
}

TEST_F(DriverTest, FailedQueriesGiveZeroAndTheEmptySet)
{
    ASSERT_TRUE(com.Open());
    // CTS is set, but since the query fails the status still reads 0.
    port.lines = kLineCTS;
    port.statusOk = false;
    port.modemOk = false;
    EXPECT_EQ(com.CountRX(), 0);
    EXPECT_EQ(com.OutFreeSpace(), 0);
    EXPECT_EQ(com.GetLineStatus(), 0);
    port.purgeOk = false;
    EXPECT_FALSE(com.FlushBuffers(true, false));
}

// Wherever a lost port shows first, the driver closes it at once: a send
// returns without waiting out its time-out, and the owner is told once,
// from the loop, not from inside the operation that failed.
TEST_F(DriverTest, ALostPortIsClosedAtOnceAndReportedOnceFromTheLoop)
{
    const Bytes frame(8, 0x11);
    struct Case {
        const char* what;
        bool onlyWrites;
        std::function<void()> act;
    };
    // Each row names where the loss first shows. In onlyWrites rows only writes report loss, and
    // the other operations succeed. A row without act relies on the next polling tick to find the
    // loss.
    const std::vector<Case> cases = {
        { "a polling tick", false, nullptr },
        { "a send", false, [&] { EXPECT_EQ(com.SendBuffer(frame.data(), 8), 0u); } },
        { "a send whose write fails", true, [&] { EXPECT_EQ(com.SendBuffer(frame.data(), 8), 0u); } },
        { "a purge", false, [&] { EXPECT_FALSE(com.FlushBuffers(true, true)); } },
        { "a queue count", false, [&] { com.CountRX(); } },
        { "a blocking read", false,
            [&] {
                uint8_t buf[4];
                EXPECT_EQ(com.ReadData(buf, 4), 0u);
            } },
    };
    int lost = 0;
    com.SetOnPortLost([&](TVSCOM&) { ++lost; });
    for (const Case& c : cases) {
        lost = 0;
        // The same driver is reopened for every row, so both loss flags are cleared first.
        port.lost = port.writeLost = false;
        ASSERT_TRUE(com.Open()) << c.what;
        (c.onlyWrites ? port.writeLost : port.lost) = true;
        const uint64_t start = loop.now();
        if (c.act) {
            c.act();
            EXPECT_EQ(loop.now(), start) << c.what; // nothing waited
            EXPECT_EQ(lost, 0) << c.what; // not from inside the call
        } else {
            loop.advance(com.PollingDelay());
        }
        EXPECT_FALSE(com.Connected()) << c.what;
        EXPECT_EQ(com.LastError(), PortError::Lost) << c.what;
        // The report arrives on a later loop turn, within one polling delay.
        loop.advance(com.PollingDelay());
        EXPECT_EQ(lost, 1) << c.what;
        EXPECT_EQ(com.SendBuffer(frame.data(), 8), 0u) << c.what;
        // A send on the closed port and two more seconds of ticks must not produce a second
        // report.
        loop.advance(2000);
        EXPECT_EQ(lost, 1) << c.what;
    }
}

TEST_F(DriverTest, AFailureThatIsNoLossLeavesThePortOpen)
{
    int lost = 0;
    com.SetOnPortLost([&](TVSCOM&) { ++lost; });
    ASSERT_TRUE(com.Open());
    port.statusOk = false;
    port.purgeOk = false;
    // That is twenty ticks at 50 ms with failing status queries; none of them counts as a loss.
    loop.advance(1000);
    EXPECT_FALSE(com.FlushBuffers(true, true));
    EXPECT_TRUE(com.Connected());
    EXPECT_EQ(lost, 0);
}

TEST_F(DriverTest, RS485ModeIsAskedOfTheDriverAtEveryOpen)
{
    ASSERT_TRUE(com.Open());
    // While off, nothing is asked of the fake.
    EXPECT_EQ(port.rs485Requests, 0); // off: the driver's own mode stays
    com.SetRS485Mode(true);
    EXPECT_EQ(port.rs485Requests, 1);
    EXPECT_FALSE(com.RS485Active()); // refused
    com.Close();
    // After the refusal, the mode is still requested at the next Open.
    port.rs485Ok = true;
    ASSERT_TRUE(com.Open());
    EXPECT_EQ(port.rs485Requests, 2);
    EXPECT_TRUE(com.RS485Active());
    com.Close();
    EXPECT_FALSE(com.RS485Active());
}

// Unticked, the mode this link turned on is switched back, at once or at
// the next open; a mode the system set up on its own is left alone.
TEST_F(DriverTest, RS485ModeTurnedOnHereIsSwitchedBackWhenUnticked)
{
    port.rs485Ok = true;
    ASSERT_TRUE(com.Open());
    com.SetRS485Mode(true);
    ASSERT_TRUE(port.rs485On);
    // Unticked while open: the mode is switched off at once.
    com.SetRS485Mode(false);
    EXPECT_FALSE(port.rs485On);
    EXPECT_FALSE(com.RS485Active());

    com.SetRS485Mode(true);
    com.Close();
    // Unticked while closed: the fake stays on until the next Open switches it off.
    com.SetRS485Mode(false);
    EXPECT_TRUE(port.rs485On);
    ASSERT_TRUE(com.Open());
    EXPECT_FALSE(port.rs485On);

    port.rs485On = true; // the system's own set-up
    com.Close();
    // The driver did not turn this one on, so Open asks nothing and leaves it on.
    const int requests = port.rs485Requests;
    ASSERT_TRUE(com.Open());
    EXPECT_EQ(port.rs485Requests, requests);
    EXPECT_TRUE(port.rs485On);
}

TEST_F(DriverTest, QueueCountsAndLineStatus)
{
    ASSERT_TRUE(com.Open());
    port.outQueued = 100;
    port.feed({ 1, 2, 3 });
    port.lines = kLineCTS | kLineCD;
    // OutFreeSpace is 2048 - 100 = 1948; CountRX is the 3 queued bytes. GetLineStatus turns line
    // flags into bit positions lsCTS and lsCD.
    EXPECT_EQ(com.OutFreeSpace(), 1948);
    EXPECT_EQ(com.CountRX(), 3);
    EXPECT_EQ(com.GetLineStatus(), (1 << lsCTS) | (1 << lsCD));
    com.ToggleDTR(false);
    com.ToggleRTS(true);
    EXPECT_EQ(port.dtr, std::vector<bool> { false });
    EXPECT_EQ(port.rts, std::vector<bool> { true });
}

// Ticks fall every 50 ms after Open at 0. The bytes fed at 10 arrive as one chunk at 50. InBufSize
// 128 caps a chunk, so 200 bytes arrive as 128 at 100 and the 72 left queued arrive at 150.
TEST_F(DriverTest, EachTickDeliversWhatArrivedAsOneChunkAndKeepsTheRestQueued)
{
    com.SetInBufSize(128);
    ASSERT_TRUE(com.Open());
    loop.advance(10);
    port.feed({ 1, 2 });
    loop.advance(40); // tick at 50
    Bytes big(200, 7);
    port.in.insert(port.in.end(), big.begin(), big.end());
    loop.advance(100); // ticks at 100 and 150
    ASSERT_EQ(chunks.size(), 3u);
    EXPECT_EQ(chunks[0], (Bytes { 1, 2 }));
    EXPECT_EQ(chunks[1].size(), 128u);
    EXPECT_EQ(chunks[2].size(), 72u);
    EXPECT_EQ(chunkTimes, (std::vector<uint64_t> { 50, 100, 150 }));
}

TEST_F(DriverTest, PausesNestAndHoldTheBytesBack)
{
    ASSERT_TRUE(com.Open());
    com.PausePolling();
    com.PausePolling();
    port.feed({ 9 });
    loop.advance(100);
    // Pauses are counted: after one ContinuePolling the other pause still holds the byte.
    com.ContinuePolling();
    EXPECT_FALSE(com.IsPolling());
    loop.advance(100);
    EXPECT_TRUE(chunks.empty());
    com.ContinuePolling();
    EXPECT_TRUE(com.IsPolling());
    loop.advance(50);
    EXPECT_EQ(chunks, (std::vector<Bytes> { { 9 } }));
}

TEST_F(DriverTest, SettingTheSamePollingDelayKeepsTheTickWhereItWas)
{
    struct Case {
        uint16_t newDelay;
        uint64_t expectedTick;
    };
    // The byte is fed at 30, just before the change. Keeping 50 leaves the tick at 50. Delay 3 is
    // raised to 5, so the tick comes at 30 + 5 = 35. Delay 40 gives 30 + 40 = 70. A changed delay
    // restarts the timer from the moment of the change.
    for (const Case c : { Case { 50, 50 }, Case { 3, 35 }, Case { 40, 70 } }) {
        VirtualLoop fresh;
        auto fake = std::make_unique<FakePort>(fresh);
        FakePort& p = *fake;
        TVSCOM subject(fresh, std::move(fake));
        std::vector<uint64_t> times;
        subject.SetOnReceiveData([&](TVSCOM&, const uint8_t*, uint16_t) { times.push_back(fresh.now()); });
        ASSERT_TRUE(subject.Open());
        fresh.advance(30);
        p.feed({ 1 });
        subject.SetPollingDelay(c.newDelay);
        fresh.advance(100);
        ASSERT_FALSE(times.empty()) << c.newDelay;
        EXPECT_EQ(times.front(), c.expectedTick) << c.newDelay;
    }
}

TEST_F(DriverTest, ThePollingTimerRunsExactlyWhileOpen)
{
    ASSERT_TRUE(com.Open());
    com.Close();
    port.feed({ 1 });
    // Opening the fake directly gives it data, but with the driver closed no tick reads it.
    ASSERT_TRUE(port.open("COM1")); // the device is there, the driver is not looking
    loop.advance(500);
    EXPECT_TRUE(chunks.empty());
}

TEST_F(DriverTest, FixedPacketsAndTheIncompleteRest)
{
    struct Case {
        TPacketMode mode;
        std::vector<Bytes> expected;
    };
    const std::vector<Case> cases = {
        { TPacketMode::pmPass, { { 1, 2, 3, 4 }, { 5, 6, 7, 8 }, { 9, 10 } } },
        { TPacketMode::pmDiscard, { { 1, 2, 3, 4 }, { 5, 6, 7, 8 } } },
    };
    for (const Case& c : cases) {
        VirtualLoop fresh;
        auto fake = std::make_unique<FakePort>(fresh);
        FakePort& p = *fake;
        TVSCOM subject(fresh, std::move(fake));
        std::vector<Bytes> packets;
        std::vector<uint64_t> times;
        subject.SetOnReceivePacket([&](TVSCOM&, const uint8_t* d, uint16_t n) {
            packets.emplace_back(d, d + n);
            times.push_back(fresh.now());
        });
        // Size 4: the ten bytes make two packets at the first tick, and 2 bytes are left
        // incomplete. pmPass delivers them once the timeout passes, pmDiscard drops them, and
        // either way the queue ends empty.
        subject.SetPacketSize(4);
        subject.SetPacketTimeout(100);
        subject.SetPacketMode(c.mode);
        ASSERT_TRUE(subject.Open());
        p.feed({ 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 });
        fresh.advance(50);
        EXPECT_EQ(packets.size(), 2u);
        fresh.advance(500);
        EXPECT_EQ(packets, c.expected);
        EXPECT_TRUE(p.in.empty());
        if (c.mode == TPacketMode::pmPass) {
            // The rest is timed from the tick that took the whole packets
            // (50, plus their transmit time) and given up more than 100 ms
            // later.
            EXPECT_EQ(times.back(), 200u);
        }
    }
}

TEST_F(DriverTest, AnIncompletePacketIsTimedFromItsFirstByte)
{
    std::vector<uint64_t> times;
    com.SetOnReceivePacket([&](TVSCOM&, const uint8_t*, uint16_t) { times.push_back(loop.now()); });
    com.SetPacketSize(4);
    com.SetPacketTimeout(100);
    com.SetPacketMode(TPacketMode::pmPass);
    ASSERT_TRUE(com.Open());
    port.feed({ 1, 2 });
    loop.advance(150); // seen at 50, not yet 100 ms old at 150
    EXPECT_TRUE(times.empty());
    loop.advance(50);
    EXPECT_EQ(times, (std::vector<uint64_t> { 200 }));
    // A purge forgets the stamp.
    port.feed({ 1 });
    loop.advance(50);
    // The stamp from 250 is forgotten. The new byte is first seen at the tick at 300, so at 400 it
    // is exactly 100 ms old, not older, and nothing more is delivered.
    ASSERT_TRUE(com.FlushBuffers(false, true));
    port.feed({ 2 });
    loop.advance(150);
    EXPECT_EQ(times.size(), 1u);
}

TEST_F(DriverTest, WritesGiveUpAfterTheTimeOutWithoutProgress)
{
    ASSERT_TRUE(com.Open());
    // Three bytes go out, then the send waits with no progress for more than the 500 ms output
    // timeout and returns the partial count.
    port.outQueued = 2048 - 3; // room for three bytes, and it never drains
    port.drains = false;
    const Bytes data(10, 0x55);
    const uint64_t start = loop.now();
    EXPECT_EQ(com.SendBuffer(data.data(), 10), 3u);
    EXPECT_GT(loop.now() - start, 500u);
    EXPECT_LE(loop.now() - start, 511u);
    EXPECT_EQ(port.written.size(), 3u);
}

// A frame still going out before the next: the window's thread waits for it
// no longer than its time on the line and 20 ms, whatever the adapter does
// (a hung one never empties its queue), and never over the output time-out.
struct DrainCase {
    // Used as the test name suffix.
    const char* name;
    TBaudRate rate;
    // The listed numbers are the line time of 80 bits rounded up, plus 20. At 9600 baud, 8.33
    // becomes 9 + 20 = 29; at 1200, 66.7 becomes 67 + 20 = 87. At 110 baud, 727 ms passes the 500
    // ms output timeout, so the wait is 500.
    uint32_t waitMs; // the frame of 8 characters (10 bits each), and 20 ms
};

class DrainBound : public DriverTest, public ::testing::WithParamInterface<DrainCase> { };

TEST_P(DrainBound, AHungOutputHoldsTheWindowNoLongerThanItsFrame)
{
    const DrainCase& c = GetParam();
    com.SetBaudRate(c.rate);
    ASSERT_TRUE(com.Open());
    port.outQueued = 8;
    port.drains = false;
    uint64_t start = loop.now();
    EXPECT_FALSE(com.DrainOutput());
    // The wait is at least the bound and less than 10 ms more.
    EXPECT_GE(loop.now() - start, c.waitMs);
    EXPECT_LT(loop.now() - start, c.waitMs + 10u);

    // An empty queue is not waited for.
    port.outQueued = 0;
    start = loop.now();
    EXPECT_TRUE(com.DrainOutput());
    EXPECT_EQ(loop.now(), start);
}

INSTANTIATE_TEST_SUITE_P(Rates, DrainBound,
    ::testing::Values(DrainCase { "At110", TBaudRate::br110, 500 }, DrainCase { "At1200", TBaudRate::br1200, 87 },
        DrainCase { "At9600", TBaudRate::br9600, 29 }, DrainCase { "At19200", TBaudRate::br19200, 25 },
        DrainCase { "At115200", TBaudRate::br115200, 21 }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DriverTest, WritesStopWhenNoModemLineIsActive)
{
    com.SetCheckLineStatus(true);
    ASSERT_TRUE(com.Open());
    const Bytes data(4, 1);
    // CheckLineStatus on with no modem line active: nothing is written. Setting DSR lets all 4
    // bytes out.
    EXPECT_EQ(com.SendDataEx(data.data(), 4, 100), 0u);
    port.lines = kLineDSR;
    EXPECT_EQ(com.SendDataEx(data.data(), 4, 100), 4u);
}

TEST_F(DriverTest, ReadDataTakesQueuedBytesAndTimesOutOnSilence)
{
    com.SetInputTimeout(200);
    ASSERT_TRUE(com.Open());
    port.feed({ 1, 2, 3 });
    uint8_t buf[8] = {};
    const uint64_t start = loop.now();
    // The three bytes are returned only after more than the 200 ms input timeout passes without
    // more data. Polling is not left paused afterwards.
    EXPECT_EQ(com.ReadData(buf, 8), 3u);
    EXPECT_EQ((Bytes { buf, buf + 3 }), (Bytes { 1, 2, 3 }));
    EXPECT_GT(loop.now() - start, 200u);
    EXPECT_TRUE(com.IsPolling());
    port.feed({ 4, 5, 6 });
    // A 2-byte buffer takes 2 of the 3 bytes and leaves 1 queued.
    EXPECT_EQ(com.ReadData(buf, 2), 2u);
    EXPECT_EQ(com.CountRX(), 1);
}

TEST_F(DriverTest, TheHandleAttachesAndDetachesAPort)
{
    // An attached handle counts as connected, and polling delivers from it.
    com.SetHandle(5);
    EXPECT_TRUE(com.Connected());
    EXPECT_EQ(com.Handle(), 5);
    EXPECT_TRUE(port.applied.empty()); // an attached handle keeps its settings
    port.feed({ 1 });
    loop.advance(50);
    EXPECT_EQ(chunks.size(), 1u);

    // Attaching the same handle again closes nothing.
    com.SetHandle(5);
    EXPECT_EQ(port.closes, 0);

    // Detaching stops delivery but leaves the fake open; kInvalidHandle, by contrast, closes the
    // port.
    com.SetHandle(TVSCOM::kDetachHandle);
    EXPECT_FALSE(com.Connected());
    EXPECT_EQ(port.closes, 0);
    port.feed({ 2 });
    loop.advance(200);
    EXPECT_EQ(chunks.size(), 1u);

    ASSERT_TRUE(com.Open());
    // Attaching over an opened port closes it first.
    com.SetHandle(7);
    EXPECT_EQ(port.closes, 1);
    EXPECT_EQ(com.Handle(), 7);
    com.SetHandle(TVSCOM::kInvalidHandle);
    EXPECT_FALSE(com.Connected());
    EXPECT_EQ(port.closes, 2);
}

TEST(TransmitTime, CountsTenBitsACharacterRoundingHalvesToEven)
{
    struct Case {
        uint32_t baud;
        uint32_t count;
        uint32_t ms;
    };
    // The time is count × 10 × 1000 / baud ms, rounded half to even. Rate 0 gives 0 rather than a
    // division by zero.
    const Case cases[] = {
        { 19200, 8, 4 }, // 4.17
        { 19200, 43, 22 }, // 22.40
        { 1200, 43, 358 }, // 358.33
        { 9600, 1, 1 }, // 1.04
        { 4000, 1, 2 }, // 2.5 to even
        { 4000, 3, 8 }, // 7.5 to even
        { 110, 1, 91 }, // 90.9
        { 0, 5, 0 }, // no rate, no time
    };
    for (const Case& c : cases) {
        VirtualLoop loop;
        TVSCOM com(loop, std::make_unique<FakePort>(loop));
        // Values such as 4000 and 0 are accepted even though no enum member names them.
        com.SetBaudRateValue(c.baud);
        EXPECT_EQ(com.TransmitTimeMs(c.count), c.ms) << c.baud << " " << c.count;
    }
}

TEST(BaudRates, EachMemberMapsToTheNumberInItsName)
{
    const std::pair<TBaudRate, uint32_t> cases[]
        = { { TBaudRate::brCustom, 0 }, { TBaudRate::br110, 110 }, { TBaudRate::br1200, 1200 },
              { TBaudRate::br14400, 14400 }, { TBaudRate::br19200, 19200 }, { TBaudRate::br56000, 56000 },
              { TBaudRate::br57600, 57600 }, { TBaudRate::br128000, 128000 }, { TBaudRate::br256000, 256000 } };
    // brCustom carries no number of its own and maps to 0.
    for (const auto& [rate, value] : cases)
        EXPECT_EQ(BaudRateToValue(rate), value) << value;
}

} // namespace
