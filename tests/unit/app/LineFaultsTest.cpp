// Faults of real RS-485 lines against the window, in virtual time: an
// adapter that echoes every request, detectors that answer late, from
// another address or with a wrong byte count, and junk on the line. Each
// case says what the panel, the log and the wire show: only the detector's
// own answers are ever decoded, and a refused write is never reported done.

#include "AppFixture.h"

#include "sim/SimDetector.h"

#include <algorithm>

namespace zor::test {
namespace {

constexpr const char* kEchoText = "Адаптер возвращает переданные кадры (эхо); эхо отбрасывается";

class LineFaults : public AppFixture {
protected:
    // Carbon monoxide in млн-1 at address 1: the echo of the gas read, taken
    // for an answer, would say methane.
    SimDetector& CoDetector(uint8_t address = 1)
    {
        return bus.add(SimModel::Zor12, address).serial(9500000u + address).gas(24).limits(20, 100);
    }
    void FoundAndRead(uint8_t address)
    {
        MakeForm();
        SearchUpTo(address + 1);
        Select(address);
        ReadPanel();
    }
    std::vector<std::string> Messages() const
    {
        std::vector<std::string> texts;
        for (const std::string& t : dialogs.texts())
            if (t.starts_with("Используйте ZOR Tool") == false)
                texts.push_back(t);
        return texts;
    }
    std::string Log() const { return form->Log.Text(); }
    // "Записать" of the settings, with what was sent and shown before
    // forgotten; runs for the time given, or until the operation ends.
    void WriteSettings(uint32_t forMs = 0)
    {
        sent.clear();
        dialogs.shown.clear();
        form->ActWriteOptExecute();
        if (forMs != 0)
            loop.advance(forMs);
        else
            Finish();
    }
};

TEST_F(LineFaults, AnEchoingAdapterIsNamedOnceAndItsCopiesAreNeverDecoded)
{
    bus.setEcho(true);
    CoDetector();
    FoundAndRead(1);
    form->ReadCycle().ActRenewExecute();
    loop.advance(6000);
    form->ReadCycle().ActReadStopExecute();

    EXPECT_EQ(form->DevList().count(), 1);
    EXPECT_EQ(form->Panel.CBoxGas.text(), "CO");
    EXPECT_EQ(form->Panel.LLimit1Unit.text(), "млн-1");
    EXPECT_EQ(Count(Log(), kEchoText), 1u);
    EXPECT_EQ(Log().find("ответ не на запрос"), std::string::npos);
    EXPECT_TRUE(form->Line().Exchange().EchoSeen());
    const bus::LinkFigures& f = form->Line().Exchange().Figures(1);
    EXPECT_EQ(f.echoes, f.requests);
    EXPECT_EQ(f.answers, f.requests);
    EXPECT_FALSE(form->Panel.NoAnswer.on());
}

// The detector refuses every single write. Each echo of a step used to be
// taken for the detector's answer and the chain went on to "Параметры
// изменены!"; now the chain stops at its first step.
TEST_F(LineFaults, AWriteRefusedBehindAnEchoFailsAtItsFirstStep)
{
    bus.setEcho(true);
    CoDetector(5).exceptionOnFunction(6, 4);
    FoundAndRead(5);
    WriteSettings();
    loop.advance(2000);

    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], Write6(5, 1, 0x0080));
    EXPECT_NE(Log().find("Ошибка #4\r\n"), std::string::npos);
    EXPECT_EQ(Log().find("Timeout!"), std::string::npos);
    EXPECT_EQ(Messages(),
        std::vector<std::string> { "Прибор отказал: Ошибка #4 (сбой прибора) на шаге «Установка разрешений...»." });
    EXPECT_EQ(form->WriteOp(), woNone);
}

// With the echo said in the line settings, a write that goes through takes
// the second copy, the detector's, and puts the same steps on the wire as
// on a line without echo.
TEST_F(LineFaults, AWriteBehindASaidEchoSendsTheSameStepsAsWithoutEcho)
{
    std::vector<std::vector<Frame>> writes;
    for (const bool echo : { false, true }) {
        SCOPED_TRACE(echo);
        bus.setEcho(echo);
        if (bus.size() == 0)
            CoDetector(5);
        FoundAndRead(5);
        form->Line().Exchange().SetEchoMode(echo ? bus::EchoMode::On : bus::EchoMode::Off);
        dialogs.shown.clear();
        sent.clear();
        form->Panel.EditLimit1.setValue(30);
        form->ActWriteOptExecute();
        Finish();
        EXPECT_EQ(Messages(), std::vector<std::string> { "Параметры изменены!" });
        loop.advance(1500); // the one-shot read after the write
        EXPECT_EQ(form->Panel.EditLimit1.value(), 30);
        bus.detector(5).limits(20, 100);
        writes.push_back(WritesSent());
    }
    EXPECT_GE(writes[0].size(), 3u);
    EXPECT_EQ(writes[1], writes[0]);
}

TEST_F(LineFaults, ASearchBehindAnEchoFindsEachDetectorOnceAtItsAddress)
{
    bus.setEcho(true);
    CoDetector(2);
    CoDetector(5);
    MakeForm();
    SearchUpTo(7);
    EXPECT_EQ(form->DevList().count(), 2);
    ASSERT_NE(form->DevList().at(2), nullptr);
    ASSERT_NE(form->DevList().at(5), nullptr);
    EXPECT_EQ(form->DevList().at(5)->Serial, 9500005);
    EXPECT_EQ(Count(Log(), kEchoText), 1u);
}

// A slow detector read automatically, its answers late by a time in a
// range, reading started at a few phases of the link's polling: the panel
// shows only its own values, and no answer is ever logged or decoded
// against a request it does not answer.
struct LateCase {
    uint32_t minMs;
    uint32_t maxMs;
};

class LateAnswers : public LineFaults, public ::testing::WithParamInterface<LateCase> { };

TEST_P(LateAnswers, AreNeverReadAgainstTheNextRequest)
{
    SimDetector& d = CoDetector();
    d.seed(3);
    FoundAndRead(1);
    d.delayAnswer(GetParam().minMs, GetParam().maxMs);
    const int baud = form->Panel.CBoxBaud.itemIndex();
    const std::string parity = form->Panel.CBoxPar.text();
    const std::string gas = form->Panel.CBoxGas.text();
    for (const uint32_t phase : { 0u, 130u, 260u, 390u }) {
        SCOPED_TRACE(phase);
        loop.advance(phase);
        form->ReadCycle().ActRenewExecute();
        for (int i = 0; i < 80; ++i) {
            loop.advance(250);
            ASSERT_EQ(form->Panel.CBoxBaud.itemIndex(), baud);
            ASSERT_EQ(form->Panel.CBoxPar.text(), parity);
            ASSERT_EQ(form->Panel.CBoxGas.text(), gas);
        }
        form->ReadCycle().ActReadStopExecute();
    }
    EXPECT_EQ(Log().find("Функция:0x04  Регистр:0x0000"), std::string::npos);
    EXPECT_EQ(Log().find("Функция:0x03  Регистр:0x0105"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Delays, LateAnswers,
    ::testing::Values(LateCase { 700, 950 }, LateCase { 950, 950 }, LateCase { 1600, 1600 }), [](const auto& info) {
        return "Late" + std::to_string(info.param.minMs) + "to" + std::to_string(info.param.maxMs);
    });

// A write step whose echo comes after the write's time-out: the chain has
// failed and the late echo does not move it on.
TEST_F(LineFaults, AWriteStepAnsweredAfterItsTimeOutEndsThere)
{
    SimDetector& d = CoDetector(5);
    FoundAndRead(5);
    d.delayAnswer(1600);
    WriteSettings(5000);
    // The closing after the failure goes out at once; its echo is as late.
    EXPECT_EQ(sent, (std::vector<Frame> { Write6(5, 1, 0x0080), Write6(5, 1, 0) }));
    EXPECT_EQ(Messages(), std::vector<std::string> { "Ошибка записи параметров!" });
    EXPECT_NE(Log().find("Прибор:5  режим записи не закрыт: прибор не ответил"), std::string::npos);
    EXPECT_NE(Log().find("Прибор:5  Функция:0x06  ответ не на запрос: опоздал, запрос уже снят"), std::string::npos);
}

// A detector at 5 that answers as 2 next to the real detector 2: no second
// node for 2, no phantom 5.
TEST_F(LineFaults, ASearchNeverTakesAnAnswerFromAnotherAddress)
{
    CoDetector(2);
    CoDetector(5).answerFrom(2);
    MakeForm();
    SearchUpTo(7);
    EXPECT_EQ(form->DevList().count(), 1);
    ASSERT_NE(form->DevList().at(2), nullptr);
    EXPECT_EQ(form->DevList().at(2)->Serial, 9500002);
    EXPECT_NE(Log().find("Прибор:2  Функция:0x03  ответ не на запрос: ожидался ответ прибора 5"), std::string::npos);
}

// The echo of a write step from another address does not move the chain on
// (it used to send the next step to that other detector).
TEST_F(LineFaults, AWriteAnsweredFromAnotherAddressFailsAtItsFirstStep)
{
    SimDetector& d = CoDetector(5);
    FoundAndRead(5);
    d.answerFrom(9);
    WriteSettings();
    // The closing after the failure is answered from 9 as well: not taken.
    EXPECT_EQ(sent, (std::vector<Frame> { Write6(5, 1, 0x0080), Write6(5, 1, 0) }));
    EXPECT_FALSE(d.writePermission());
    EXPECT_EQ(Messages(), std::vector<std::string> { "Ошибка записи параметров!" });
}

TEST_F(LineFaults, AnAnswerWithAWrongByteCountIsNeverDecoded)
{
    SimDetector& d = CoDetector();
    FoundAndRead(1);
    ASSERT_TRUE(form->Panel.DevPanel.enabled());
    d.limits(30, 100).wrongCount();
    form->ReadCycle().ActRenewExecute();
    loop.advance(10000);
    EXPECT_EQ(form->Panel.EditLimit1.value(), 20);
    EXPECT_TRUE(form->Panel.NoAnswer.on());
    EXPECT_EQ(Count(Log(), "ответ не на запрос: кадр"), 1u); // named once
    // The silence is told with what the line did with the requests.
    EXPECT_NE(
        Log().find("Прибор:1 не отвечает, показания устарели\r\nСвязь с прибором 1: Запросов "), std::string::npos);
    EXPECT_NE(Log().find("отброшено: не на запрос "), std::string::npos);
}

// Junk on the line right after each answer lands in the answer's chunk: the
// answer is still found, and the junk is counted for the detector.
TEST_F(LineFaults, JunkAfterAnswersDoesNotCostTheAnswers)
{
    SimDetector& d = CoDetector();
    d.seed(7);
    FoundAndRead(1);
    d.junkAfterAnswer(5);
    form->ReadCycle().ActRenewExecute();
    loop.advance(10000);
    form->ReadCycle().ActReadStopExecute();
    EXPECT_FALSE(form->Panel.NoAnswer.on());
    const bus::LinkFigures& f = form->Line().Exchange().Figures(1);
    EXPECT_EQ(f.answers, f.requests);
    EXPECT_GT(f.garbled, 0u);
}

} // namespace
} // namespace zor::test
