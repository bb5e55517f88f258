// The check of every frame against the request outstanding, on its own.
#include "bus/BusExchange.h"

#include <gtest/gtest.h>

#include <vector>

namespace zor::bus::test {
namespace {

using Bytes = std::vector<uint8_t>;

// Builds a request stamped as sent at tick 1000, the fifth field, so a case's `at` is added to
// 1000 to get the time of its check; the sixth field is the same in every request built here.
BusRequest Req(uint8_t address, uint8_t function, Bytes data)
{
    return BusRequest { address, function, std::move(data), Asker::Read, 1000, 540 };
}

// Modbus requests: one input register at 0x0105, so its answer has a count byte of 2; 0x13 = 19
// holding registers from 0, answered with 38 data bytes; a single write of 0x01F4 to register 8,
// answered by its own copy; and a block write of one register at 0x40, answered with its address
// and count.
const BusRequest kGasRead = Req(1, 4, { 0x01, 0x05, 0x00, 0x01 });
const BusRequest kPanelRead = Req(1, 3, { 0x00, 0x00, 0x00, 0x13 });
const BusRequest kWrite = Req(5, 6, { 0x00, 0x08, 0x01, 0xF4 });
const BusRequest kBlock = Req(5, 16, { 0x00, 0x40, 0x00, 0x01, 0x02, 0x12, 0x34 });

// Frames given to Check carry no CRC: address, function 3 and count byte 38, zero-padded to 3 + 38
// = 41 bytes, the exact length of the answer to the 19-register panel read.
Bytes PanelAnswer(uint8_t address = 1)
{
    Bytes f { address, 3, 38 };
    f.resize(41, 0);
    return f;
}

// One frame checked against one request sent with the given echo mode, at `at` ms after the
// request went out.
struct CheckCase {
    const char* name;
    BusRequest request;
    EchoMode echo;
    Bytes frame;
    uint32_t at; // ms after the request
    FrameVerdict verdict;
};

class Check : public ::testing::TestWithParam<CheckCase> { };

// The second expectation ties the verdict to the exchange's state: only a verdict that Taken
// accepts clears the outstanding request, and every other verdict leaves the request awaited.
TEST_P(Check, TakesOnlyTheAnswerToTheRequest)
{
    const CheckCase& c = GetParam();
    BusExchange exchange;
    exchange.SetEchoMode(c.echo);
    exchange.Sent(c.request);
    const FrameVerdict v
        = exchange.Check(c.frame.data(), static_cast<uint16_t>(c.frame.size()), c.request.sentAt + c.at);
    EXPECT_EQ(static_cast<int>(v), static_cast<int>(c.verdict));
    EXPECT_EQ(exchange.Outstanding().has_value(), !Taken(v));
}

// A write's copy is its answer in Auto mode. A copy of a read is an echo only while echoes are
// looked for and only soon after sending: at 600 ms it is a mismatch. In On mode a write's copy
// stays an echo even at 600 ms. A count byte must equal twice the registers asked and match the
// bytes that follow, so 4 for a 19-register read, or 4 followed by two bytes, is a mismatch. A
// refusal needs its code byte.
INSTANTIATE_TEST_SUITE_P(Frames, Check,
    ::testing::Values(CheckCase { "GasAnswer", kGasRead, EchoMode::Auto, { 1, 4, 2, 0, 24 }, 30, FrameVerdict::Answer },
        CheckCase { "PanelAnswer", kPanelRead, EchoMode::Auto, PanelAnswer(), 40, FrameVerdict::Answer },
        CheckCase { "Refusal", kWrite, EchoMode::Auto, { 5, 0x86, 4 }, 20, FrameVerdict::Refusal },
        CheckCase { "RefusalWithoutItsCode", kWrite, EchoMode::Auto, { 5, 0x86 }, 20, FrameVerdict::Mismatch },
        CheckCase { "WriteEcho", kWrite, EchoMode::Auto, { 5, 6, 0x00, 0x08, 0x01, 0xF4 }, 20, FrameVerdict::Answer },
        CheckCase { "WriteEchoOfAnotherValue", kWrite, EchoMode::Auto, { 5, 6, 0x00, 0x08, 0x01, 0xF5 }, 20,
            FrameVerdict::Mismatch },
        CheckCase {
            "BlockAnswer", kBlock, EchoMode::Auto, { 5, 16, 0x00, 0x40, 0x00, 0x01 }, 20, FrameVerdict::Answer },
        CheckCase { "BlockAnswerOfAnotherCount", kBlock, EchoMode::Auto, { 5, 16, 0x00, 0x40, 0x00, 0x02 }, 20,
            FrameVerdict::Mismatch },
        CheckCase {
            "ReadEchoFound", kGasRead, EchoMode::Auto, { 1, 4, 0x01, 0x05, 0x00, 0x01 }, 10, FrameVerdict::Echo },
        CheckCase { "ReadEchoNotLookedFor", kGasRead, EchoMode::Off, { 1, 4, 0x01, 0x05, 0x00, 0x01 }, 10,
            FrameVerdict::Mismatch },
        CheckCase { "ReadEchoAfterItsTime", kGasRead, EchoMode::Auto, { 1, 4, 0x01, 0x05, 0x00, 0x01 }, 600,
            FrameVerdict::Mismatch },
        CheckCase { "WriteEchoSaid", kWrite, EchoMode::On, { 5, 6, 0x00, 0x08, 0x01, 0xF4 }, 10, FrameVerdict::Echo },
        // Taken in late by a held-back polling tick: the echo still.
        CheckCase {
            "WriteEchoSaidTakenLate", kWrite, EchoMode::On, { 5, 6, 0x00, 0x08, 0x01, 0xF4 }, 600, FrameVerdict::Echo },
        CheckCase { "OtherAddress", kPanelRead, EchoMode::Auto, PanelAnswer(2), 40, FrameVerdict::OtherAddress },
        CheckCase { "OtherFunction", kPanelRead, EchoMode::Auto, { 1, 4, 2, 0, 24 }, 40, FrameVerdict::Mismatch },
        CheckCase { "FewerRegisters", kPanelRead, EchoMode::Auto, { 1, 3, 4, 0, 1, 0, 2 }, 40, FrameVerdict::Mismatch },
        CheckCase { "CountByteDisagrees", kGasRead, EchoMode::Auto, { 1, 4, 4, 0, 24 }, 30, FrameVerdict::Mismatch },
        CheckCase { "CountByteWithoutItsData", kPanelRead, EchoMode::Auto, { 1, 3, 36 }, 40, FrameVerdict::Mismatch }),
    [](const auto& info) { return std::string(info.param.name); });

// In Auto mode the read's copy reveals the echo, and TakeEchoFound reports that once. From then
// on, a write's first copy is dropped as the echo and its second copy is the answer, counted once
// under address 5.
TEST(BusExchange, AnEchoOnceFoundIsDroppedOnceForEachRequestAndTheCopyAfterItIsTheAnswer)
{
    BusExchange exchange;
    const Bytes readEcho { 1, 4, 0x01, 0x05, 0x00, 0x01 };
    exchange.Sent(kGasRead);
    EXPECT_EQ(exchange.Check(readEcho.data(), 6, 1010), FrameVerdict::Echo);
    EXPECT_TRUE(exchange.TakeEchoFound());
    EXPECT_FALSE(exchange.TakeEchoFound());

    const Bytes writeEcho { 5, 6, 0x00, 0x08, 0x01, 0xF4 };
    exchange.Sent(kWrite);
    EXPECT_EQ(exchange.Check(writeEcho.data(), 6, 1010), FrameVerdict::Echo);
    EXPECT_EQ(exchange.Check(writeEcho.data(), 6, 1020), FrameVerdict::Answer);
    EXPECT_EQ(exchange.Figures(5).echoes, 1u);

    // Another adapter is looked at afresh: a write's copy is its answer.
    exchange.NewPort();
    // NewPort forgets the echo found, so the same copy is once more the write's answer.
    exchange.Sent(kWrite);
    EXPECT_EQ(exchange.Check(writeEcho.data(), 6, 1010), FrameVerdict::Answer);
}

// Sending the panel read replaces the unanswered gas read, and the gas answer at 1700 is Late.
// Answers() points to the request it answered, and only for the first copy: the repeat is a
// Mismatch with no request. After GiveUp, the panel answer and its repeat are both Late because
// address 1 was the last asked. Address 9 was never asked, so its frame is Unasked.
TEST(BusExchange, ALateAnswerIsTheGivenUpRequestsAndNeverTheNextOnes)
{
    BusExchange exchange;
    const Bytes gas { 1, 4, 2, 0, 24 };
    exchange.Sent(kGasRead);
    exchange.Sent(kPanelRead); // the gas read replaced unanswered
    EXPECT_EQ(exchange.Check(gas.data(), 5, 1700), FrameVerdict::Late);
    ASSERT_NE(exchange.Answers(), nullptr);
    EXPECT_EQ(exchange.Answers()->function, 4);
    EXPECT_TRUE(exchange.OutstandingOf(Asker::Read)); // the panel read is still awaited
    // Its answer once only; after that it is nobody's.
    EXPECT_EQ(exchange.Check(gas.data(), 5, 1800), FrameVerdict::Mismatch);
    EXPECT_EQ(exchange.Answers(), nullptr);

    exchange.GiveUp();
    const Bytes panel = PanelAnswer();
    EXPECT_EQ(exchange.Check(panel.data(), 41, 2600), FrameVerdict::Late);
    ASSERT_NE(exchange.Answers(), nullptr);
    EXPECT_EQ(exchange.Answers()->function, 3);
    EXPECT_EQ(exchange.Check(panel.data(), 41, 2700), FrameVerdict::Late); // from the address last asked
    EXPECT_EQ(exchange.Answers(), nullptr);
    const Bytes stranger = PanelAnswer(9);
    EXPECT_EQ(exchange.Check(stranger.data(), 41, 2800), FrameVerdict::Unasked);

    // Figures for address 1 count both requests as unanswered, and three late frames: gas, panel,
    // and the panel repeat. The repeated gas frame is the one mismatch. RxCount counts all five
    // frames, the stranger's among them.
    const LinkFigures& f = exchange.Figures(1);
    EXPECT_EQ(f.requests, 2u);
    EXPECT_EQ(f.unanswered, 2u);
    EXPECT_EQ(f.answers, 0u);
    EXPECT_EQ(f.late, 3u);
    EXPECT_EQ(f.mismatched, 1u);
    EXPECT_EQ(exchange.RxCount(), 5);
}

// With no traffic the text is empty. Answers taken 250 and 750 ms after the request at 1000 give
// last 750, mean (250 + 750) / 2 = 500 and longest 750. The third request, given up after 3
// garbled bytes, is the one without an answer.
TEST(BusExchange, FiguresInWords)
{
    BusExchange exchange;
    EXPECT_EQ(FiguresText(exchange.Figures(1)), "");
    const Bytes gas { 1, 4, 2, 0, 24 };
    exchange.Sent(kGasRead);
    exchange.Check(gas.data(), 5, 1250);
    exchange.Sent(kGasRead);
    exchange.Check(gas.data(), 5, 1750);
    exchange.Sent(kGasRead);
    exchange.Garbled(3);
    exchange.GiveUp();
    EXPECT_EQ(FiguresText(exchange.Figures(1)),
        "Запросов 3, ответов 2, без ответа 1, искажённых байт 3; ответ принят через (с опросом порта): последний "
        "750 мс, в среднем 500 мс, самое долгое 750 мс");
}

} // namespace
} // namespace zor::bus::test
