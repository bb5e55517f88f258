// The line's owner on its own, on an in-memory wire: each kind of frame
// against the request outstanding and the line's state, and which answerer
// is told what, or the drop and its log line.

#include "bus/BusMaster.h"

#include "link/MemoryWire.h"
#include "runtime/VirtualLoop.h"

#include <gtest/gtest.h>

#include <cctype>
#include <sstream>
#include <string>
#include <vector>

namespace zor::bus::test {
namespace {

using Bytes = std::vector<uint8_t>;

// Reads whitespace-separated hex tokens until the first one that is not hex; a value above 0xFF
// keeps only its low byte.
Bytes Hex(const std::string& text)
{
    Bytes bytes;
    std::istringstream in(text);
    unsigned byte = 0;
    while (in >> std::hex >> byte)
        bytes.push_back(static_cast<uint8_t>(byte));
    return bytes;
}

// What an answerer was told, in order, in words.
class Told final : public Answerer {
public:
    // takesLate is the answer TakesLate gives for every request; only when it is true are late
    // answers handed to Late.
    explicit Told(bool takesLate = false)
        : takesLate_(takesLate)
    {
    }
    void Answer(const BusRequest& r, const uint16_t* values, int count) override { Add("answer", r, values, count); }
    void Refused(const BusRequest& r, uint8_t code) override
    {
        said += "refused " + std::to_string(r.address) + " #" + std::to_string(code) + ";";
    }
    bool TakesLate(const BusRequest&) const override { return takesLate_; }
    void Late(const BusRequest& r, const uint16_t* values, int count) override { Add("late", r, values, count); }
    void TimedOut(const BusRequest& r) override { said += "timed out " + std::to_string(r.address) + ";"; }
    void Silent(const BusRequest& r) override { said += "silent " + std::to_string(r.address) + ";"; }

    std::string said;

private:
    void Add(const char* what, const BusRequest& r, const uint16_t* values, int count)
    {
        // For registers 10 and 500 read from address 1 starting at register 0, this appends
        // "answer 1@0: 10 500;".
        said += std::string(what) + " " + std::to_string(r.address) + "@" + std::to_string(r.First()) + ":";
        for (int i = 0; i < count; ++i)
            said += " " + std::to_string(values[i]);
        said += ";";
    }
    bool takesLate_;
};

// The master's link is set to 19200 baud, even parity and a polling delay of 10 ms, and must open
// before any request can go out. Log lines and notices are collected in one string, each ending in
// '|', with notices prefixed "notice: ".
class BusMasterTest : public ::testing::Test {
protected:
    BusMasterTest()
    {
        TVSModbusRTU& link = line.Link();
        link.SetPortName("COM1");
        link.SetBaudRate(TBaudRate::brCustom);
        link.SetBaudRateValue(19200);
        link.SetParity(TParity::pEven);
        link.SetPollingDelay(10);
        line.OnLog = [this](const std::string& text) { log += text + "|"; };
        line.OnNotice = [this](const std::string& text) { log += "notice: " + text + "|"; };
        EXPECT_TRUE(link.Open());
        // The far end hears the requests.
        wire.setSlaveReceiver([this](uint8_t byte, const LineSettings&) { heard.push_back(byte); });
    }

    // A frame from the far end, its CRC appended.
    void Send(const std::string& frame)
    {
        Bytes bytes = Hex(frame);
        const uint16_t crc = ModbusCRC16(bytes.data(), bytes.size());
        bytes.push_back(static_cast<uint8_t>(crc));
        bytes.push_back(static_cast<uint8_t>(crc >> 8));
        wire.slaveSend(bytes.data(), bytes.size(), wire.masterSettings());
    }

    // Declaration order is construction order, and each member is built from the one before it:
    // the wire from the loop, and the line from the wire's master port.
    VirtualLoop loop;
    MemoryWire wire { loop };
    BusMaster line { loop, wire.masterPort() };
    Bytes heard;
    std::string log;
};

// The line before the frame comes.
enum class Before {
    Idle, // nothing asked yet
    Awaiting, // the first request is out
    GivenUp, // the first request was asked and given up
    Replaced, // the first request was replaced by the second, to another detector
};

// takesLate applies only to the first answerer; the second always refuses late answers.
struct FrameCase {
    const char* name;
    Before before;
    EchoMode echo;
    // The first request's answerer still takes an answer come late.
    bool takesLate;
    const char* frame;
    const char* first; // what the first request's answerer is told
    const char* second; // what the second request's answerer is told
    const char* log;
    // The line's state once the frame is handled.
    LineState after;
};

class Frames : public BusMasterTest, public ::testing::WithParamInterface<FrameCase> { };

// Replaced sends the second request 5 ms after the first, to address 2. The frame arrives 5 ms
// later and is given 50 ms to be handled. The last expectation holds whatever happens to the
// frame.
TEST_P(Frames, GoToTheAnswererOfTheirRequestOrAreDroppedWithALogLine)
{
    const FrameCase& c = GetParam();
    line.Exchange().SetEchoMode(c.echo);
    Told first(c.takesLate), second;
    if (c.before != Before::Idle)
        line.ReadHolding(1, 0, 2, Asker::Read, first);
    if (c.before == Before::GivenUp)
        line.GiveUp();
    if (c.before == Before::Replaced) {
        loop.advance(5);
        line.ReadHolding(2, 0, 2, Asker::Read, second);
    }
    loop.advance(5);
    const int32_t rx = line.Exchange().RxCount();
    Send(c.frame);
    loop.advance(50);
    EXPECT_EQ(first.said, c.first);
    EXPECT_EQ(second.said, c.second);
    EXPECT_EQ(log, c.log);
    EXPECT_EQ(line.State(), c.after);
    // Every frame whose CRC holds is counted as received, taken or not.
    EXPECT_EQ(line.Exchange().RxCount(), rx + 1);
}

// With echo Off, a read's copy is a mismatch whose log reports 8 bytes, its 6 plus the CRC. A
// count byte of 2 for two registers asked is a mismatch too. A late answer goes to Late only if
// its answerer takes it, and a late refusal never goes to the answerer. After a replacement, the
// first read's late answer leaves the line Awaiting the second.
INSTANTIATE_TEST_SUITE_P(BusMaster, Frames,
    ::testing::Values(
        FrameCase { "answer", Before::Awaiting, EchoMode::Off, false, "01 03 04 00 0A 01 F4", "answer 1@0: 10 500;", "",
            "Прибор:1  Функция:0x03  Регистр:0x0000 = 0x000A\r\nПрибор:1  Функция:0x03  Регистр:0x0001 = 0x01F4\r\n|",
            LineState::Idle },
        FrameCase { "refusal", Before::Awaiting, EchoMode::Off, false, "01 83 02", "refused 1 #2;", "", "Ошибка #2|",
            LineState::Idle },
        FrameCase { "echo found", Before::Awaiting, EchoMode::Auto, false, "01 03 00 00 00 02", "", "",
            "notice: Адаптер возвращает переданные кадры (эхо); эхо отбрасывается|", LineState::Awaiting },
        FrameCase {
            "echo known", Before::Awaiting, EchoMode::On, false, "01 03 00 00 00 02", "", "", "", LineState::Awaiting },
        FrameCase { "echo taken for a frame when there is none", Before::Awaiting, EchoMode::Off, false,
            "01 03 00 00 00 02", "", "",
            "Прибор:1  Функция:0x03  ответ не на запрос: кадр 8 байт, ожидался ответ на функцию 0x03, регистр "
            "0x0000, число 2|",
            LineState::Awaiting },
        FrameCase { "other address", Before::Awaiting, EchoMode::Off, false, "07 03 04 00 0A 01 F4", "", "",
            "Прибор:7  Функция:0x03  ответ не на запрос: ожидался ответ прибора 1|", LineState::Awaiting },
        FrameCase { "wrong count", Before::Awaiting, EchoMode::Off, false, "01 03 02 00 0A", "", "",
            "Прибор:1  Функция:0x03  ответ не на запрос: кадр 7 байт, ожидался ответ на функцию 0x03, регистр "
            "0x0000, число 2|",
            LineState::Awaiting },
        FrameCase { "other function", Before::Awaiting, EchoMode::Off, false, "01 04 04 00 0A 01 F4", "", "",
            "Прибор:1  Функция:0x04  ответ не на запрос: кадр 9 байт, ожидался ответ на функцию 0x03, регистр "
            "0x0000, число 2|",
            LineState::Awaiting },
        FrameCase { "late, given up, not taken", Before::GivenUp, EchoMode::Off, false, "01 03 04 00 0A 01 F4", "", "",
            "Прибор:1  Функция:0x03  ответ не на запрос: опоздал, запрос уже снят|", LineState::Idle },
        FrameCase { "late, given up, taken", Before::GivenUp, EchoMode::Off, true, "01 03 04 00 0A 01 F4",
            "late 1@0: 10 500;", "",
            "Прибор:1  Функция:0x03  Регистр:0x0000 = 0x000A\r\nПрибор:1  Функция:0x03  Регистр:0x0001 = 0x01F4\r\n|",
            LineState::Idle },
        FrameCase { "late refusal, never taken", Before::GivenUp, EchoMode::Off, true, "01 83 02", "", "",
            "Прибор:1  Функция:0x83  ответ не на запрос: опоздал, запрос уже снят|", LineState::Idle },
        FrameCase { "late, replaced, not taken", Before::Replaced, EchoMode::Off, false, "01 03 04 00 0A 01 F4", "", "",
            "Прибор:1  Функция:0x03  ответ не на запрос: опоздал, ожидается ответ на другой запрос|",
            LineState::Awaiting },
        FrameCase { "late, replaced, taken", Before::Replaced, EchoMode::Off, true, "01 03 04 00 0A 01 F4",
            "late 1@0: 10 500;", "",
            "Прибор:1  Функция:0x03  Регистр:0x0000 = 0x000A\r\nПрибор:1  Функция:0x03  Регистр:0x0001 = 0x01F4\r\n|",
            LineState::Awaiting },
        FrameCase { "the replacing request's answer", Before::Replaced, EchoMode::Off, true, "02 03 04 00 0A 01 F4", "",
            "answer 2@0: 10 500;",
            "Прибор:2  Функция:0x03  Регистр:0x0000 = 0x000A\r\nПрибор:2  Функция:0x03  Регистр:0x0001 = 0x01F4\r\n|",
            LineState::Idle },
        FrameCase { "nothing asked", Before::Idle, EchoMode::Off, false, "01 03 04 00 0A 01 F4", "", "",
            "Прибор:1  Функция:0x03  ответ не на запрос: запроса не было|", LineState::Idle }),
    [](const ::testing::TestParamInfo<FrameCase>& info) {
        // Characters other than letters and digits become '_', since gtest allows only those and
        // '_' in parameter names.
        std::string name;
        for (const char* p = info.param.name; *p; ++p)
            name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
        return name;
    });

// A frame whose CRC fails is not counted as received and reaches no answerer or log. It is counted
// as garbled for address 1, the detector asked, and the read stays awaited.
TEST_F(BusMasterTest, NoiseReachesNoAnswererAndIsCountedAsGarbledForTheDetectorAsked)
{
    Told asker;
    line.ReadHolding(1, 0, 2, Asker::Read, asker);
    loop.advance(5);
    const Bytes noise { 0x01, 0x03, 0x04, 0x00, 0x0A, 0x01, 0xF4, 0x12, 0x34 }; // a CRC that does not hold
    wire.slaveSend(noise.data(), noise.size(), wire.masterSettings());
    loop.advance(100);
    EXPECT_EQ(asker.said, "");
    EXPECT_EQ(log, "");
    EXPECT_EQ(line.Exchange().RxCount(), 0);
    EXPECT_GT(line.Exchange().Figures(1).garbled, 0u);
    EXPECT_TRUE(line.Exchange().OutstandingOf(Asker::Read));
}

// Write's arguments here are address, register, value, answerer and time-out in ms: nothing is
// told at 299 ms, and the time-out has fired by 301. The time-out logs "Timeout!", ends the wait,
// leaves the line Idle and counts one unanswered request. In the second half the answer ends the
// wait, so no time-out follows, and EndWrite after it tells the answerer nothing.
TEST_F(BusMasterTest, AWritesTimeOutIsLoggedGivesTheWriteUpAndGoesToItsAnswererUnlessItsAnswerEndsIt)
{
    Told writer, other;
    line.Write(1, 8, 500, writer, 300);
    loop.advance(299);
    EXPECT_EQ(writer.said, "");
    EXPECT_TRUE(line.WriteAwaited());
    loop.advance(2);
    EXPECT_EQ(writer.said, "timed out 1;");
    EXPECT_EQ(log, "Timeout!|");
    EXPECT_FALSE(line.WriteAwaited());
    EXPECT_EQ(line.State(), LineState::Idle);
    EXPECT_EQ(line.Exchange().Figures(1).unanswered, 1u);

    log.clear();
    line.Write(1, 8, 500, other, 300);
    loop.advance(20);
    Send("01 06 00 08 01 F4");
    loop.advance(1000);
    EXPECT_EQ(other.said, "answer 1@8: 500;");
    EXPECT_FALSE(line.WriteAwaited());
    EXPECT_EQ(log.find("Timeout!"), std::string::npos);
    // A port lost after the answer ends nothing more.
    line.EndWrite();
    EXPECT_EQ(other.said, "answer 1@8: 500;");
}

// A refusal is told to the writer but does not end the write's wait. EndWrite ends it with one
// "timed out", and neither a second EndWrite nor the 2000 ms time-out passing tells the writer
// again.
TEST_F(BusMasterTest, ARefusalLeavesTheTimeOutToTheWritesAnswererAndALossEndsTheWriteOnce)
{
    Told writer;
    line.Write(1, 8, 500, writer, 2000);
    loop.advance(20);
    Send("01 86 03");
    loop.advance(100);
    EXPECT_EQ(writer.said, "refused 1 #3;");
    EXPECT_TRUE(line.WriteAwaited());
    line.EndWrite();
    EXPECT_EQ(writer.said, "refused 1 #3;timed out 1;");
    line.EndWrite();
    loop.advance(3000);
    EXPECT_EQ(writer.said, "refused 1 #3;timed out 1;");
}

// The write's 300 ms time-out falls at 300 ms, while the read sent at 100 ms is still out. The
// 2000 ms advance lets each round settle before the next begins.
TEST_F(BusMasterTest, AWritesTimeOutDoesNothingAfterAnAnswerOrDuringASearchAndElseGivesUpWhatIsOutstanding)
{
    // A read sent over the write: unanswered, it is given up with the write
    // and the writer told; answered, it leaves the time-out nothing to do.
    // While a search runs, a time-out is let go unsaid.
    for (const bool answered : { false, true }) {
        SCOPED_TRACE(answered);
        log.clear();
        Told writer, reader;
        line.Write(1, 8, 500, writer, 300);
        loop.advance(100);
        line.ReadHolding(2, 0, 2, Asker::Read, reader);
        if (answered)
            Send("02 03 04 00 0A 01 F4");
        loop.advance(250);
        EXPECT_EQ(writer.said, answered ? "" : "timed out 1;");
        EXPECT_EQ(log.find("Timeout!") != std::string::npos, !answered) << log;
        EXPECT_FALSE(line.Exchange().Outstanding());
        EXPECT_EQ(line.State(), LineState::Idle);
        loop.advance(2000);
    }
    bool searching = true;
    // While TimeOutsIgnored returns true the time-out still ends the wait, but the writer is told
    // nothing and nothing is logged.
    line.TimeOutsIgnored = [&] { return searching; };
    log.clear();
    Told writer;
    line.Write(1, 8, 500, writer, 300);
    loop.advance(400);
    EXPECT_EQ(writer.said, "");
    EXPECT_EQ(log.find("Timeout!"), std::string::npos) << log;
    EXPECT_FALSE(line.WriteAwaited());
}

// With echo On, both copies are dropped as echoes and counted for address 1. The writer hears
// nothing until its 1500 ms time-out.
TEST_F(BusMasterTest, AnEchoingAdaptersCopyOfAWriteSentOverIsNeverItsAnswer)
{
    // The copy comes back while a read goes out over the write: it is the
    // echo, dropped; the silent detector's write times out.
    line.Exchange().SetEchoMode(EchoMode::On);
    Told writer, reader;
    line.Write(1, 8, 500, writer, 1500);
    line.ReadHolding(1, 0, 2, Asker::Read, reader);
    Send("01 06 00 08 01 F4"); // the write's copy
    Send("01 03 00 00 00 02"); // the read's copy
    loop.advance(100);
    EXPECT_EQ(writer.said, "");
    EXPECT_TRUE(line.WriteAwaited());
    loop.advance(1500);
    EXPECT_EQ(writer.said, "timed out 1;");
    EXPECT_EQ(line.Exchange().Figures(1).echoes, 2u);
}

// The copy comes back after the read is already out. It still ends the write with an answer, and
// it is logged as nothing late. The line stays Awaiting the read, whose own answer then reaches
// the reader.
TEST_F(BusMasterTest, AWritesEchoComeAfterARequestSentOverItIsStillTheWritesAnswer)
{
    // A read sent before the echo was taken in: the echo ends the write's
    // wait and goes to the writer as its answer, the read is still awaited.
    Told writer, reader;
    line.Write(1, 8, 500, writer, 1500);
    line.ReadHolding(1, 0, 2, Asker::Read, reader);
    Send("01 06 00 08 01 F4");
    loop.advance(20);
    EXPECT_EQ(writer.said, "answer 1@8: 500;");
    EXPECT_FALSE(line.WriteAwaited());
    EXPECT_EQ(line.State(), LineState::Awaiting);
    EXPECT_EQ(log.find("опоздал"), std::string::npos) << log;
    Send("01 03 04 00 0A 01 F4");
    loop.advance(20);
    EXPECT_EQ(reader.said, "answer 1@0: 10 500;");
    loop.advance(3000);
    EXPECT_EQ(writer.said, "answer 1@8: 500;");
    EXPECT_EQ(log.find("Timeout!"), std::string::npos) << log;
}

// Sends the next request from its answer, as a write chain does.
class Chain final : public Answerer {
public:
    explicit Chain(BusMaster& line)
        : line_(line)
    {
    }
    void Answer(const BusRequest& r, const uint16_t*, int) override
    {
        seen.push_back(line_.State());
        if (r.First() == 8)
            line_.Write(1, 9, 1, *this, 500);
    }
    void Refused(const BusRequest&, uint8_t) override { seen.push_back(line_.State()); }
    std::vector<LineState> seen;

private:
    BusMaster& line_;
};

// The answer to register 8 is seen in Handling, and the write it triggers leaves the line Awaiting
// with a write pending. The echo of register 9 is handled too, and leaves the line Idle.
TEST_F(BusMasterTest, AnAnswerIsHandledInItsOwnStateAndTheNextRequestSentFromItIsAwaited)
{
    Chain chain(line);
    line.Write(1, 8, 500, chain, 500);
    EXPECT_EQ(line.State(), LineState::Awaiting);
    loop.advance(20);
    Send("01 06 00 08 01 F4");
    loop.advance(50);
    EXPECT_EQ(chain.seen, std::vector<LineState> { LineState::Handling });
    EXPECT_EQ(line.State(), LineState::Awaiting);
    EXPECT_TRUE(line.WriteAwaited());
    Send("01 06 00 09 00 01");
    loop.advance(50);
    EXPECT_EQ(chain.seen, (std::vector<LineState> { LineState::Handling, LineState::Handling }));
    EXPECT_EQ(line.State(), LineState::Idle);
    EXPECT_FALSE(line.WriteAwaited());
}

// The write's 500 ms time-out is still running when the overview's answer arrives at about 470 ms.
// That answer goes to the overview alone, and the write times out once 570 ms have passed.
TEST_F(BusMasterTest, AnOverviewAnswerDoesNotEndAWritesWait)
{
    Told overview, writer;
    line.Write(1, 8, 500, writer, 500);
    loop.advance(450);
    line.ReadBlock(1, { 0, 2 }, Asker::Overview, overview);
    loop.advance(20);
    Send("01 03 04 00 0A 01 F4");
    loop.advance(20);
    EXPECT_EQ(overview.said, "answer 1@0: 10 500;");
    EXPECT_TRUE(line.WriteAwaited());
    loop.advance(100);
    EXPECT_EQ(writer.said, "timed out 1;");
}

TEST_F(BusMasterTest, ARequestGivesWayToAnOverviewTurnThatIsStillOnTheLine)
{
    // A turn with nothing on the line is told silent and given up; one whose
    // answer is coming is waited for, purged, and told nothing.
    for (const bool answers : { false, true }) {
        SCOPED_TRACE(answers);
        Told overview, reader;
        line.ReadBlock(1, { 0, 2 }, Asker::Overview, overview);
        if (answers)
            Send("01 03 04 00 0A 01 F4");
        // ReadHolding itself moves the virtual clock forward while it gives way to the overview
        // turn.
        const uint32_t at = loop.tickCount();
        line.ReadHolding(2, 0, 2, Asker::Read, reader);
        EXPECT_EQ(overview.said, answers ? "" : "silent 1;");
        EXPECT_GT(loop.tickCount(), at); // it waited
        EXPECT_TRUE(line.Exchange().OutstandingOf(Asker::Read));
        EXPECT_EQ(line.State(), LineState::Awaiting);
        loop.advance(100);
        EXPECT_EQ(overview.said, answers ? "" : "silent 1;");
        EXPECT_EQ(reader.said, "");
        // Gives up the read and lets 1000 ms pass, so the next round starts from a quiet line.
        line.GiveUp();
        loop.advance(1000);
    }
}

// The tag follows the last request: InRegGas for the gas read, then register 8 for the write.
// Issued keeps the last request's answerer and address even when the port is closed and nothing is
// outstanding.
TEST_F(BusMasterTest, TheTagIsTheFirstRegisterOfTheRequestIssuedLast)
{
    Told asker;
    line.ReadGas(1, Asker::Read, asker);
    EXPECT_EQ(line.Tag(), InRegGas);
    line.Write(1, 8, 500, asker, 2000);
    EXPECT_EQ(line.Tag(), 8);
    EXPECT_EQ(line.Issued().answerer, &asker);
    // Issued even when the port is closed and nothing left.
    line.Link().Close();
    line.ReadBlock(3, PanelBlock, Asker::Read, asker);
    EXPECT_EQ(line.Tag(), PanelBlock.first);
    EXPECT_EQ(line.Issued().address, 3);
    EXPECT_FALSE(line.Exchange().Outstanding());
}

// With 1000 ms allowed, an overview may not ask while a read to another detector is under 1000 ms
// old, nor over its own turn, even after that turn is given up. It may never ask during a write,
// even past 1000 ms, until the write times out at 2000. It may not ask at all once the port is
// closed.
TEST_F(BusMasterTest, MayAskWaitsForAnotherAnswerOnlySoLongAndNeverOverItsOwnOrAWrite)
{
    Told reader, overview;
    EXPECT_TRUE(line.MayAsk(Asker::Overview, 1000));
    line.ReadHolding(1, 0, 2, Asker::Read, reader);
    EXPECT_FALSE(line.MayAsk(Asker::Overview, 1000));
    loop.advance(1000);
    EXPECT_TRUE(line.MayAsk(Asker::Overview, 1000));
    line.ReadHolding(2, 0, 2, Asker::Overview, overview);
    EXPECT_FALSE(line.MayAsk(Asker::Overview, 1000));
    // Given up, its answer may still come from a slow detector.
    line.GiveUp();
    EXPECT_FALSE(line.MayAsk(Asker::Overview, 1000));
    loop.advance(1000);
    EXPECT_TRUE(line.MayAsk(Asker::Overview, 1000));
    line.Write(1, 5, 7, reader, 2000);
    loop.advance(1500);
    EXPECT_FALSE(line.MayAsk(Asker::Overview, 1000));
    loop.advance(500);
    EXPECT_EQ(reader.said, "timed out 1;");
    EXPECT_TRUE(line.MayAsk(Asker::Overview, 1000));
    line.Link().Close();
    EXPECT_FALSE(line.MayAsk(Asker::Overview, 1000));
}

} // namespace
} // namespace zor::bus::test
