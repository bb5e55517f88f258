// A late event loop, in virtual time: the link's polling tick is held back
// past the timers that act on the line (a search step, a read cycle's tick,
// a write's time-out), as on a busy machine. Whatever came in meanwhile is
// an answer still: the search probes every address once and finds every
// detector, reading loses no answer, and a write chain goes on to its end.
// Nor does a request cut off the one before it that is still going out.

#include "AppFixture.h"

#include "sim/SimDetector.h"
#include "work/SearchPlan.h"

namespace zor::test {
namespace {

// Polling periods that hold the tick back past the timers of each case.
struct HeldBackCase {
    const char* name;
    uint16_t pollingMs;
};

class LateLoopTest : public AppFixture, public ::testing::WithParamInterface<HeldBackCase> {
protected:
    // The link takes in what came only every pollingMs from now.
    void HoldBackPolling() { form->Line().Link().SetPollingDelay(GetParam().pollingMs); }
};

class LateSearch : public LateLoopTest { };

TEST_P(LateSearch, EveryAddressIsProbedOnceAndEveryDetectorFound)
{
    const std::vector<int> detectors { 2, 3, 4, 7, 8, 10 };
    for (int a : detectors)
        bus.add(SimModel::Zor10, static_cast<uint8_t>(a)).serial(6000000 + a);
    MakeForm();
    form->Search().SetFindPlan({ 1, 10, work::kFastProbeMs, {} });
    form->ActFindExecute();
    HoldBackPolling();
    loop.advanceUntil([&] { return !form->Search().Finding(); }, 10000);
    ASSERT_FALSE(form->Search().Finding());

    std::vector<Frame> probes;
    for (int a = 1; a <= 10; ++a)
        probes.push_back(Read3(static_cast<uint8_t>(a), 6, 2));
    EXPECT_EQ(sent, probes);
    for (int a : detectors) {
        const TDevice* d = form->DevList().at(static_cast<uint8_t>(a));
        ASSERT_NE(d, nullptr) << a;
        EXPECT_EQ(d->Serial, 6000000 + a);
    }
    // The search says once that it cannot keep its step, and what to do.
    EXPECT_EQ(Count(form->Log.Text(), "Поиск не успевает за шагом 50 мс"), 1u) << form->Log.Text();
    EXPECT_NE(form->Log.Text().find("задайте шаг длиннее, например 100 мс"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(HeldBack, LateSearch,
    ::testing::Values(HeldBackCase { "past_one_step", 70 }, HeldBackCase { "past_two_steps", 120 },
        HeldBackCase { "past_five_steps", 260 }),
    [](const auto& info) { return std::string(info.param.name); });

class LateReading : public LateLoopTest { };

// Every request of automatic reading is answered and taken, and no cycle
// is counted missed: a cycle whose answers came late goes on at the next
// tick.
TEST_P(LateReading, NoAnswerIsLostAndNoCycleMissed)
{
    bus.add(SimModel::Zor11, 5);
    OpenRead(5);
    const int32_t rx = form->Line().Exchange().RxCount();
    const int32_t tx = form->Line().Exchange().TxCount();
    HoldBackPolling();
    form->ReadCycle().ActRenewExecute();
    loop.advance(30000);
    form->ReadCycle().ActReadStopExecute();
    loop.advance(5000);
    EXPECT_GE(sent.size(), 8u);
    EXPECT_EQ(form->Line().Exchange().TxCount() - tx, static_cast<int32_t>(sent.size()));
    EXPECT_EQ(form->Line().Exchange().RxCount() - rx, form->Line().Exchange().TxCount() - tx);
    EXPECT_EQ(Count(form->Log.Text(), "опоздал"), 0u) << form->Log.Text();
    EXPECT_EQ(form->Panel.DevPanel.text().find("Нет ответа"), std::string::npos) << form->Panel.DevPanel.text();
}

INSTANTIATE_TEST_SUITE_P(HeldBack, LateReading,
    ::testing::Values(HeldBackCase { "past_one_tick", 2100 }, HeldBackCase { "past_two_ticks", 4100 }),
    [](const auto& info) { return std::string(info.param.name); });

class LateWrite : public LateLoopTest { };

// The zero setting's three writes each wait for their answer with the
// write time-out; an answer not yet taken in when it runs out still
// counts.
TEST_P(LateWrite, TheChainGoesOnToItsEnd)
{
    bus.add(SimModel::Zor10, 5).gas(2).responseTime(0);
    OpenRead(5);
    HoldBackPolling();
    dialogs.answers.push_back(forms::Answer::Yes);
    form->ActZeroExecute();
    Finish(60000);
    EXPECT_EQ(WritesSent(), (std::vector<Frame> { Write6(5, 1, 0x0080), Write6(5, 3, 0xBBBB), Write6(5, 1, 0) }));
    EXPECT_EQ(Count(Status() + "\n" + form->Log.Text(), kWriteFailed), 0u);
    for (const auto& shown : dialogs.shown)
        EXPECT_NE(shown.text, kWriteFailed);
}

INSTANTIATE_TEST_SUITE_P(HeldBack, LateWrite,
    ::testing::Values(HeldBackCase { "within_the_time_out", 800 }, HeldBackCase { "past_the_time_out", 1600 },
        HeldBackCase { "far_past_it", 4000 }),
    [](const auto& info) { return std::string(info.param.name); });

// Behind an adapter that echoes every request, a detector that has gone
// silent: a write's only copy on the line is the adapter's echo. When the
// polling tick that takes it in comes late (held back after the write went
// out), the copy is still the echo, never the detector's answer: the chain
// fails at its first step rather than go on as if the detector had written.
TEST_P(LateWrite, ALateEchoDoesNotConfirmAWriteNobodyAnswered)
{
    bus.setEcho(true);
    SimDetector& d = bus.add(SimModel::Zor10, 5).gas(2);
    OpenRead(5);
    ASSERT_TRUE(form->Line().Exchange().EchoSeen());
    d.silent();
    const uint32_t answers = form->Line().Exchange().Figures(5).answers;
    dialogs.answers.push_back(forms::Answer::Yes);
    form->ActZeroExecute();
    HoldBackPolling();
    Finish(60000);
    // The write mode opened unconfirmed: the zero command never follows, and
    // the mode is closed again.
    EXPECT_EQ(WritesSent(), (std::vector<Frame> { Write6(5, 1, 0x0080), Write6(5, 1, 0) }));
    ASSERT_FALSE(dialogs.shown.empty());
    EXPECT_EQ(dialogs.shown.back().text, kWriteFailed);
    EXPECT_EQ(form->Line().Exchange().Figures(5).answers, answers);
}

// Two requests issued in one go (the second before the first has left the
// port): the first goes out whole, never cut off by the second, and both
// are answered.
class BackToBack : public AppFixture { };

TEST_F(BackToBack, ARequestStillGoingOutIsNotCutByTheNext)
{
    bus.add(SimModel::Zor11, 5);
    OpenRead(5);
    const int32_t rx = form->Line().Exchange().RxCount();
    const int32_t tx = form->Line().Exchange().TxCount();
    form->ReadHolding(5, 0, 19);
    form->ReadInput(5, 5, 1);
    loop.advance(2000);
    ASSERT_GE(sent.size(), 2u);
    EXPECT_EQ(std::vector<Frame>(sent.begin(), sent.begin() + 2),
        (std::vector<Frame> { Read3(5, 0, 19), Request(5, 4, { 0x01, 0x05, 0x00, 0x01 }) }));
    EXPECT_EQ(form->Line().Exchange().TxCount() - tx, static_cast<int32_t>(sent.size()));
    EXPECT_EQ(form->Line().Exchange().RxCount() - rx, form->Line().Exchange().TxCount() - tx);
}

} // namespace
} // namespace zor::test
