// Paths of the line's owner and of a change of link that a technician meets
// and the other tests do not walk: a LoRa write after the bus changed, the
// overview against a detector that refuses its read or answers slowly, the
// adapter's echo learnt again without a read or said for a bus that cannot
// echo, reading and the overview going on after "...", and the response
// time the link figures give.

#include "AppFixture.h"

#include "device/Registers.h"
#include "sim/SimDetector.h"
#include "unit/ports/Fakes.h"

#include <algorithm>

namespace zor::test {
namespace {

class Audit : public AppFixture {
protected:
    explicit Audit(const std::string& portName = "COM1")
        : AppFixture(portName)
    {
    }
    void LineDialog(
        std::function<void(ports::CommConfig&)> change, std::optional<ports::AdapterEcho> echo = std::nullopt)
    {
        ports::test::ScriptedDialog dialog;
        dialog.change = std::move(change);
        dialog.echoChange = echo;
        form->bCfgClick(dialog);
    }
    std::vector<std::string> Messages() const
    {
        std::vector<std::string> texts;
        for (const std::string& t : dialogs.texts())
            if (!t.starts_with("Используйте ZOR Tool"))
                texts.push_back(t);
        return texts;
    }
    long SentTo(uint8_t address) const
    {
        return std::count_if(sent.begin(), sent.end(), [&](const Frame& f) { return f[0] == address; });
    }
};

// Bus A (19200 baud) and bus B (9600 baud) each have a "ZOR-10" with a radio
// at address 1. Found and read on bus A, the detector's record is A's; on
// bus B the LoRa window reads B's block, and its write must not go to B's
// detector under A's record.
TEST_F(Audit, ALoraWriteAfterAChangeOfBusNeverReachesTheOtherBusesDetector)
{
    bus.add(SimModel::Zor10, 1).serial(6100001);
    SimDetector& other = bus.add(SimModel::Zor10, 1).serial(6100002).line(9600);
    const uint16_t period = other.holding(SimDetector::kLoraPeriod);
    MakeForm();
    SearchUpTo(1);
    Select(1);
    ReadPanel();
    LineDialog([](ports::CommConfig& c) { c.BaudRate = 9600; });
    sent.clear();
    windows.whileLoraOpen = [&] {
        form->FormLora().EditPeriod.setValue(period + 60);
        form->FormLora().BitBtnRFWriteClick();
        loop.advanceUntil([&] { return form->WriteOp() == woNone; }, 10000);
    };
    form->N11Click();
    loop.advance(1000);

    EXPECT_TRUE(std::none_of(sent.begin(), sent.end(), [](const Frame& f) { return f[1] == FnWriteRegisters; }));
    EXPECT_EQ(other.holding(SimDetector::kLoraPeriod), period);
}

// The overview runs over three detectors; then detector 3 answers its
// panel-block read with an exception (busy). Its turn ends and the
// overview goes on to the rest of the bus: it does not ask detector 3 again
// and again, logging "Ошибка #6" each time, while detectors 5 and 7 are
// never asked and their rows keep their last values, unmarked.
TEST_F(Audit, TheOverviewGoesOnPastADetectorThatRefusesItsRead)
{
    bus.add(SimModel::Zor11, 3).gas(1);
    bus.add(SimModel::Zor11, 5).gas(1);
    bus.add(SimModel::Zor10, 7).gas(1);
    MakeForm();
    SearchUpTo(7);
    form->Turns().ActOverviewExecute();
    loop.advance(10000);
    ASSERT_EQ(RowOf(5).mark, work::RowMark::None);
    bus.detector(3).exceptionOnFunction(FnReadHolding, 6);
    sent.clear();
    loop.advance(10000);

    EXPECT_GT(SentTo(5), 0);
    EXPECT_GT(SentTo(7), 0);
    EXPECT_LE(SentTo(3), SentTo(5) + SentTo(7));
}

// An echoing adapter, found out at the search and the read; the detector
// refuses every single write. The port is picked again in the list, or the
// echo setting goes from "on" to "automatic": no other link, the panel stays
// read, and a write may be the first request since. Its echo must not be
// taken for the detector's answer.
struct EchoAgain {
    const char* name;
    bool saidOn; // the echo was said "on" before, then set to automatic
};

class EchoLearntAgain : public Audit, public ::testing::WithParamInterface<EchoAgain> { };

TEST_P(EchoLearntAgain, ARefusedWriteIsNeverReportedDone)
{
    bus.setEcho(true);
    bus.add(SimModel::Zor12, 5).serial(9500005).gas(24).limits(20, 100).exceptionOnFunction(FnWriteRegister, 4);
    MakeForm();
    if (GetParam().saidOn)
        LineDialog([](ports::CommConfig&) {}, ports::AdapterEcho::On);
    SearchUpTo(6);
    Select(5);
    ReadPanel();
    ASSERT_FALSE(form->Panel.OtherDevice.on());
    if (GetParam().saidOn)
        LineDialog([](ports::CommConfig&) {}, ports::AdapterEcho::Auto);
    else
        form->ComBox.Pick(form->ComBox.itemIndex());
    dialogs.shown.clear();
    sent.clear();
    form->Panel.EditLimit1.setValue(30);
    form->ActWriteOptExecute();
    Finish();
    loop.advance(2000);

    const std::vector<std::string> shown = Messages();
    EXPECT_EQ(std::count(shown.begin(), shown.end(), "Параметры изменены!"), 0);
    EXPECT_LE(WritesSent().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Cases, EchoLearntAgain,
    ::testing::Values(EchoAgain { "SamePortPickedAgain", false }, EchoAgain { "EchoSettingOnToAutomatic", true }),
    [](const auto& info) { return std::string(info.param.name); });

// "..." while reading: the cycle issued at once on the reopened link is to
// be answered whole before the next tick. The read timer keeps its old
// phase: a tick 200 ms later sends the gas read again over the unanswered
// cycle, and the cycle is counted missed.
TEST_F(Audit, TheCycleIssuedAfterTheLineSettingsIsNotCutByTheOldTick)
{
    bus.add(SimModel::Zor11, 1).gas(24);
    MakeForm();
    SearchUpTo(1);
    Select(1);
    form->ReadCycle().ActRenewExecute();
    loop.advance(3800); // the next tick is 200 ms away
    sent.clear();
    LineDialog({}); // cancelled
    loop.advance(1500);

    ASSERT_GE(sent.size(), 2u);
    EXPECT_EQ(sent[0], Request(1, FnReadInput, { 0x01, 0x05, 0x00, 0x01 }));
    EXPECT_EQ(sent[1], Read3(1, 0, 19));
}

// "..." with other settings while the overview runs and nothing is read:
// the rows are marked as not heard on this link, and the overview must go
// on asking on the reopened link, not leave every detector "Нет ответа"
// under a "Стоп" button with nothing on the wire.
TEST_F(Audit, TheOverviewGoesOnAfterTheLineSettings)
{
    bus.add(SimModel::Zor11, 3).gas(1);
    bus.add(SimModel::Zor11, 5).gas(1);
    MakeForm();
    SearchUpTo(5);
    form->Turns().ActOverviewExecute();
    loop.advance(5000);
    ASSERT_EQ(RowOf(3).mark, work::RowMark::None);
    // Flow control: a setting the detectors do not hear.
    LineDialog([](ports::CommConfig& c) {
        c.Flags = ports::StreamProtocolFlags(c.Flags, ports::TStreamProtocol::spXonXoff, false);
    });
    sent.clear();
    loop.advance(5000);

    EXPECT_EQ(form->Turns().BtOverview.action(), &form->Turns().ActOverviewStop);
    EXPECT_FALSE(sent.empty());
    EXPECT_NE(RowOf(3).mark, work::RowMark::Silent);
    EXPECT_NE(RowOf(5).mark, work::RowMark::Silent);
}

// A detector that answers 700 to 950 ms after each request, in the overview
// beside two prompt ones: it answers every turn, late, and its row must not
// be greyed "Нет ответа" while it does.
TEST_F(Audit, TheOverviewHearsASlowDetector)
{
    bus.add(SimModel::Zor11, 3).gas(1);
    bus.add(SimModel::Zor11, 5).gas(1).seed(3);
    bus.add(SimModel::Zor11, 7).gas(1);
    MakeForm();
    SearchUpTo(7);
    bus.detector(5).delayAnswer(700, 950);
    form->Turns().ActOverviewExecute();
    loop.advance(5000);
    int silent = 0;
    for (int i = 0; i < 50; ++i) {
        loop.advance(500);
        silent += RowOf(5).mark == work::RowMark::Silent;
    }
    EXPECT_EQ(silent, 0);
    const bus::LinkFigures& f = form->Line().Exchange().Figures(5);
    EXPECT_GE(2 * (f.answers + f.late), f.requests);
}

// The link figures time each answer to the polling tick that takes it in,
// and say so: a prompt detector's answers within one polling period, a slow
// detector's past it.
TEST_F(Audit, TheTimeToAnAnswerTellsASlowDetectorFromAPromptOne)
{
    bus.add(SimModel::Zor11, 1).gas(24).turnaround(5);
    bus.add(SimModel::Zor11, 2).gas(24);
    MakeForm();
    SearchUpTo(2);
    bus.detector(2).delayAnswer(700);
    for (const int address : { 1, 2 }) {
        Select(address);
        form->ReadCycle().ActRenewExecute();
        loop.advance(20000);
        form->ReadCycle().ActReadStopExecute();
    }
    const bus::LinkFigures& prompt = form->Line().Exchange().Figures(1);
    const bus::LinkFigures& slow = form->Line().Exchange().Figures(2);
    ASSERT_GT(prompt.answers, 10u);
    ASSERT_GT(slow.answers, 10u);
    EXPECT_LE(prompt.largestMs, form->Line().Link().PollingDelay()) << bus::FiguresText(prompt);
    EXPECT_GT(slow.MeanMs(), 700u) << bus::FiguresText(slow);
    EXPECT_NE(bus::FiguresText(prompt).find("ответ принят через (с опросом порта)"), std::string::npos);
}

class AuditNetwork : public Audit {
protected:
    AuditNetwork()
        : Audit(kGateway)
    {
    }
    static constexpr const char* kGateway = "tcp://192.168.1.10:502";
};

// The echo said "on" for a two-wire USB adapter stays with the line
// settings; a Modbus TCP gateway never returns a request, so on it every
// write's answer is dropped as the echo and the write fails.
TEST_F(AuditNetwork, AModbusTcpBusTakesEveryWritesAnswerWhateverTheAdaptersEcho)
{
    bus.add(SimModel::Zor12, 1).serial(9500001).gas(24).limits(20, 100);
    form = MakeWindow(loop, wire, dialogs, windows, ports::PlatformPorts {});
    // Said for the USB adapter used before.
    LineDialog([](ports::CommConfig&) {}, ports::AdapterEcho::On);
    form->UsePort(kGateway, "");
    SearchUpTo(1);
    Select(1);
    ReadPanel();
    dialogs.shown.clear();
    form->Panel.EditLimit1.setValue(30);
    form->ActWriteOptExecute();
    Finish();

    EXPECT_EQ(Messages(), std::vector<std::string> { "Параметры изменены!" });
    EXPECT_EQ(form->Log.Text().find("Timeout!"), std::string::npos);
}

} // namespace
} // namespace zor::test
