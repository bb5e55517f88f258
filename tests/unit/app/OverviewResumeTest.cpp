// The bus overview goes on after whatever held it off: it asks again once
// the line is free, whatever the sequence that freed it (a port lost and
// back, a failed write whose box ran events).

#include "AppFixture.h"

#include "device/Registers.h"
#include "sim/SimDetector.h"

#include <algorithm>

namespace zor::test {
namespace {

// The failure box of a settings write.

class OverviewResume : public AppFixture {
protected:
    void TwoDetectors()
    {
        bus.add(SimModel::Zor11, 3).gas(1).limits(1000, 2000);
        bus.add(SimModel::Zor10, 5).serial(6000005).gas(25).limits(100, 500).version(105);
    }
    // The overview's reads among the frames sent.
    long Turns() const
    {
        return std::count_if(sent.begin(), sent.end(), [](const Frame& f) {
            return f == Read3(f[0], 0, 19) || f == Request(f[0], 4, { 0x01, 0x05, 0x00, 0x01 });
        });
    }
};

// Running alone, the overview loses the port; the port comes back: the
// overview reads the bus again and its rows come alive.
TEST_F(OverviewResume, ItAsksAgainWhenALostPortIsBack)
{
    TwoDetectors();
    MakeForm();
    SearchUpTo(5);
    form->ActOverviewExecute();
    loop.advance(5000);
    ASSERT_EQ(RowOf(3).mark, RowMark::None);
    wire.unplug();
    loop.advance(3000);
    ASSERT_FALSE(form->VSModbus.Connected());
    ASSERT_EQ(RowOf(3).mark, RowMark::Silent);
    wire.plugIn();
    loop.advance(TFormMain::kRegainCheckMs);
    ASSERT_TRUE(form->VSModbus.Connected());
    ASSERT_EQ(form->BtOverview.action(), &form->ActOverviewStop);
    sent.clear();
    loop.advance(10000);
    EXPECT_GE(Turns(), 8) << "the overview still on, the port back, and not one turn in 10 s";
    EXPECT_EQ(RowOf(3).mark, RowMark::None);
    EXPECT_EQ(RowOf(5).mark, RowMark::None);
}

// A settings write fails (the detector refuses the first threshold); the
// closing goes and the failure box is shown while replies and timers run,
// as a modal box does. Once it is closed the overview reads the bus again.
TEST_F(OverviewResume, ItAsksAgainAfterAFailedWriteWhoseBoxRanEvents)
{
    TwoDetectors();
    MakeForm();
    SearchUpTo(5);
    Select(5);
    ReadPanel();
    form->ActOverviewExecute();
    loop.advance(3000);
    bus.detector(5).exceptionOn(RegLimit1, 4);
    dialogs.whileOpen = [this] {
        if (dialogs.shown.back().text == kWriteFailed)
            loop.advance(2000);
    };
    form->Panel.EditLimit1.setValue(15.0);
    form->ActWriteOptExecute();
    Finish();
    ASSERT_EQ(dialogs.texts().back(), kWriteFailed);
    // The closing was sent and answered.
    ASSERT_FALSE(WritesSent().empty());
    ASSERT_EQ(WritesSent().back(), Write6(5, RegState, WritePermissionClosed));
    sent.clear();
    loop.advance(10000);
    EXPECT_GE(Turns(), 8) << "the overview still on, the write over, and not one turn in 10 s";
}

} // namespace
} // namespace zor::test
