// A write chain cut short once the detector's write permission may be open:
// the closing write after the failure, at once or owed to a lost port's
// return, what it is sent to, what the journal then says, and what the
// technician and the timers may do while it is awaited. In virtual time,
// against a simulated detector, with a journal on disk.

#include "JournalFixture.h"

#include "journal/JournalStore.h"
#include "sim/SimDetector.h"

#include <algorithm>

namespace zor::test {
namespace {

using journal::JournalRecord;

class WriteRecovery : public JournalFixture {
protected:
    // A "ZOR-10" at address 5 measuring %об. (two decimals), thresholds
    // 1,00 and 2,00; found, selected and read with the journal attached.
    SimDetector& ReadDetector()
    {
        SimDetector& d = bus.add(SimModel::Zor10, 5).gas(2).range(500).limits(100, 200).responseTime(0);
        d.serial(7000123);
        MakeForm();
        form->Journal().Attach(store.get(), &clock);
        SearchUpTo(5);
        Select(5);
        ReadPanel();
        sent.clear();
        dialogs.shown.clear();
        return d;
    }
    // Threshold 1 to 1,50: the chain 1 := 0x0080, 8, 9 := 150, ...
    void WriteThreshold()
    {
        form->Panel.EditLimit1.setValue(1.5);
        form->ActWriteOptExecute();
    }
    // The answer to the threshold step is lost on the line; the closing
    // after the failure meets fault.
    void LoseTheThresholdEcho(SimDetector& d, std::function<void()> atClosing)
    {
        tap.heard = [&d, atClosing](const Frame& f) {
            if (f == Write6(5, 9, 150))
                d.badCrc(true);
            if (f == Write6(5, 1, 0)) {
                d.badCrc(false);
                if (atClosing)
                    atClosing();
            }
        };
    }
    // The port back, and what follows it run out.
    void PortBack()
    {
        wire.plugIn();
        loop.advance(work::LinkLoss::kRegainCheckMs + 3000);
    }
    bool Sent(const Frame& frame) const { return std::find(sent.begin(), sent.end(), frame) != sent.end(); }
};

// The technician reads "Ошибка записи параметров!" after the adapter
// slipped out, plugs it in again, then closes the box: the closing owed to
// the port's return goes out all the same. It is the failed chain's own:
// the technician is not asked about the detector as one left open by
// someone, and a "Нет" to such a question would not keep it open.
TEST_F(WriteRecovery, TheClosingOwedToALostPortGoesOutWhenItIsBackWhileTheFailureIsShown)
{
    SimDetector& d = ReadDetector();
    dialogs.answers = { forms::Answer::Ok, forms::Answer::No };
    WriteThreshold();
    loop.advanceUntil([this] { return sent.size() == 2; }, 3000);
    ASSERT_TRUE(d.writePermission());
    dialogs.whileOpen = [this] {
        if (dialogs.shown.back().text != kWriteFailed)
            return;
        sent.clear();
        wire.plugIn();
        loop.advance(work::LinkLoss::kRegainCheckMs + 1000);
    };
    wire.unplug();
    loop.advance(500);
    dialogs.whileOpen = nullptr;
    loop.advance(3000);

    EXPECT_EQ(dialogs.texts(), std::vector<std::string> { kWriteFailed });
    EXPECT_TRUE(form->Line().Link().Connected());
    EXPECT_TRUE(Sent(Write6(5, 1, 0)));
    EXPECT_FALSE(d.writePermission());
    EXPECT_EQ(OnlyRecord().result, std::string(kWriteFailed) + " — режим записи закрыт");
}

// The port goes while the closing after a failure is awaited: the closing
// is owed to its return as if the port had gone before it, and the journal
// does not blame the detector for the silence of a port that is gone.
TEST_F(WriteRecovery, APortLostWhileTheClosingIsAwaitedOwesItToThePortsReturn)
{
    SimDetector& d = ReadDetector();
    LoseTheThresholdEcho(d, [this, &d] {
        d.silent(true);
        loop.callLater(1, [this] { wire.unplug(); });
    });
    WriteThreshold();
    loop.advance(5000);
    ASSERT_EQ(dialogs.texts(), std::vector<std::string> { kWriteFailed });
    ASSERT_TRUE(d.writePermission());
    EXPECT_NE(form->Log.Text().find("Прибор:5  режим записи не закрыт: порт потерян"), std::string::npos);

    tap.heard = nullptr;
    d.silent(false);
    sent.clear();
    PortBack();
    EXPECT_TRUE(Sent(Write6(5, 1, 0)));
    EXPECT_FALSE(d.writePermission());
    EXPECT_EQ(OnlyRecord().result, std::string(kWriteFailed) + " — режим записи закрыт");
}

// An interface write to 9600 bit/s: the detector took the new rate, and
// the port went while its closing was out. The closing owed to the port's
// return goes at the rate the detector now speaks, as the closing after a
// time-out does.
TEST_F(WriteRecovery, TheClosingOwedAfterALineChangeGoesAtTheDetectorsNewLine)
{
    SimDetector& d = ReadDetector();
    tap.heard = [this, &d](const Frame& f) {
        if (f == Write6(5, 1, 0) && sentLines.back().baud == 9600) {
            d.silent(true);
            loop.callLater(1, [this] { wire.unplug(); });
        }
    };
    form->Panel.CBoxBaud.setItemIndex(3); // 9600
    form->ActWriteAddrExecute();
    loop.advance(3000);
    ASSERT_EQ(dialogs.texts(), std::vector<std::string> { kWriteFailed });
    ASSERT_TRUE(d.writePermission());
    ASSERT_EQ(d.line().baud, 9600u);

    tap.heard = nullptr;
    d.silent(false);
    sent.clear();
    sentLines.clear();
    PortBack();
    const auto closing = std::find(sent.begin(), sent.end(), Write6(5, 1, 0));
    ASSERT_NE(closing, sent.end());
    EXPECT_EQ(sentLines[static_cast<size_t>(closing - sent.begin())].baud, 9600u);
    EXPECT_FALSE(d.writePermission());
}

// A threshold written whose echo was lost, then closed: the record of the
// failed chain holds what the detector was left with, read after the
// closing, as it does when the closing goes unanswered.
TEST_F(WriteRecovery, AFailedChainClosedAfterwardsIsRecordedWithTheValuesItLeft)
{
    SimDetector& d = ReadDetector();
    LoseTheThresholdEcho(d, nullptr);
    WriteThreshold();
    Finish();
    const JournalRecord r = OnlyRecord();
    ASSERT_EQ(r.result, std::string(kWriteFailed) + " — режим записи закрыт");
    ASSERT_FALSE(d.writePermission());
    EXPECT_EQ(sent.back(), Read3(5, 0, 19));
    const auto limit1 = std::find_if(
        r.readings.begin(), r.readings.end(), [](const journal::Reading& x) { return x.name == "Порог 1"; });
    ASSERT_NE(limit1, r.readings.end());
    EXPECT_EQ(limit1->found, "1,00");
    EXPECT_EQ(limit1->left, "1,50");
}

// The closing after a failure refused by the detector (an exception
// answer): the detector answered, and the record and the log say what it
// answered rather than that it did not.
TEST_F(WriteRecovery, ARefusedClosingIsToldAsRefusedNotAsUnanswered)
{
    SimDetector& d = ReadDetector();
    LoseTheThresholdEcho(d, [&d] { d.exceptionOn(1, 4); });
    WriteThreshold();
    Finish();
    const JournalRecord r = OnlyRecord();
    ASSERT_TRUE(d.writePermission());
    EXPECT_EQ(r.result.find("прибор не ответил"), std::string::npos) << r.result;
    EXPECT_NE(r.result.find("Ошибка #4"), std::string::npos) << r.result;
    EXPECT_EQ(form->Log.Text().find("Прибор:5  режим записи не закрыт: прибор не ответил"), std::string::npos);
}

// While the closing owed to the port's return is awaited, the technician
// presses a command that changes the detector: it is refused, or it runs
// to its end; it never leaves the window in a write that nothing ends, nor
// a record unfinished, nor takes the closing's place.
struct DuringClosingCase {
    const char* name;
    std::function<void(TFormMain&)> press;
};

void PrintTo(const DuringClosingCase& c, std::ostream* os)
{
    *os << c.name;
}

class CommandDuringTheClosing : public WriteRecovery, public ::testing::WithParamInterface<DuringClosingCase> { };

TEST_P(CommandDuringTheClosing, NeitherHangsNorIsLost)
{
    SimDetector& d = ReadDetector();
    WriteThreshold();
    loop.advanceUntil([this] { return sent.size() == 2; }, 3000);
    wire.unplug();
    loop.advance(500);
    ASSERT_EQ(form->WriteOp(), woNone);
    ASSERT_TRUE(d.writePermission());
    dialogs.shown.clear();

    // The detector is slow to answer the closing; the command comes while
    // it is awaited.
    d.delayAnswer(1000);
    tap.heard = [this](const Frame& f) {
        if (f == Write6(5, 1, 0))
            loop.callLater(200, [this] { GetParam().press(*form); });
    };
    PortBack();
    tap.heard = nullptr;
    loop.advance(20000);

    EXPECT_EQ(form->WriteOp(), woNone);
    EXPECT_FALSE(d.writePermission());
    for (const JournalRecord& r : Records())
        EXPECT_TRUE(r.finished) << r.operation << ": " << r.result;
}

INSTANTIATE_TEST_SUITE_P(Cases, CommandDuringTheClosing,
    ::testing::Values(DuringClosingCase { "ParameterWrite", [](TFormMain& f) { f.ActWriteOptExecute(); } },
        DuringClosingCase { "Zero", [](TFormMain& f) { f.ActZeroExecute(); } }),
    [](const auto& info) { return std::string(info.param.name); });

// Reading started while the closing owed to the port's return is awaited:
// the detector never answers the closing, and the answer to the read is
// not taken for its echo.
TEST_F(WriteRecovery, AReadStartedWhileTheClosingIsAwaitedIsNotTakenForItsEcho)
{
    SimDetector& d = ReadDetector();
    WriteThreshold();
    loop.advanceUntil([this] { return sent.size() == 2; }, 3000);
    wire.unplug();
    loop.advance(500);
    ASSERT_TRUE(d.writePermission());
    dialogs.answers = { forms::Answer::No }; // were it asked about as left open

    tap.heard = [this, &d](const Frame& f) {
        if (f != Write6(5, 1, 0))
            return;
        d.silent(true);
        loop.callLater(200, [this, &d] {
            d.silent(false);
            form->ReadCycle().ActRenewExecute();
        });
    };
    PortBack();
    tap.heard = nullptr;
    form->ReadCycle().ActReadStopExecute();
    loop.advance(1000);

    ASSERT_TRUE(d.writePermission());
    EXPECT_EQ(form->Log.Text().find("Прибор:5  режим записи закрыт после ошибки записи"), std::string::npos);
    const auto records = Records();
    ASSERT_FALSE(records.empty());
    EXPECT_NE(records[0].result, std::string(kWriteFailed) + " — режим записи закрыт");
}

} // namespace
} // namespace zor::test
