/*
 * Drives the form's reading against two simulated detectors, a ZOR-11 at address 1 and a ZOR-10 at
 * address 2, found by a search up to address 2. Each test starts with the sent-frame record
 * emptied, so every count and frame it checks comes only from what the test itself triggers. The
 * tests cover a refused read with no device chosen, the automatic two-read cycle and its stop, how
 * reading and searching exclude each other, single reads by double click, right-press selection
 * and an answer that comes back from the wrong address.
 */
#include "AppFixture.h"

#include "sim/SimDetector.h"

namespace zor::test {
namespace {

using Bytes = std::vector<uint8_t>;

class ReadingTest : public AppFixture {
protected:
    void SetUp() override
    {
        bus.add(SimModel::Zor11, 1).serial(9400123).gas(1).version(105);
        bus.add(SimModel::Zor10, 2).serial(6100000).gas(23).version(204);
        MakeForm();
        SearchUpTo(2);
        // Clearing here drops the search's probes, so one read cycle later shows exactly 2 frames
        // in sent.
        sent.clear();
    }
};

// No device has been pressed yet, so the read is refused with a warning box.
TEST_F(ReadingTest, ReadWithoutADeviceWarnsAndChangesNothing)
{
    form->ReadCycle().ActRenewExecute();
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].text, "Укажите прибор!");
    EXPECT_EQ(dialogs.shown[0].kind, forms::MessageKind::Warning);
    EXPECT_EQ(dialogs.shown[0].buttons, forms::MessageButtons::OkCancel);
    // A model node selects nothing either.
    form->DevTreeMouseDown(MouseButton::Left, form->DevTree.roots()[0].get());
    // Pressing a model node leaves nothing selected, so a second warning follows and the read
    // timer never starts.
    form->ReadCycle().ActRenewExecute();
    EXPECT_EQ(dialogs.shown.size(), 2u);
    EXPECT_FALSE(form->ReadCycle().TimerRead().enabled());
    EXPECT_TRUE(sent.empty());
}

TEST_F(ReadingTest, EachCycleSendsTheTwoReadsAndTheDecoderFillsThePanel)
{
    Select(1);
    form->ReadCycle().ActRenewExecute();
    EXPECT_EQ(form->ReadCycle().BtRead.action(), &form->ReadCycle().ActReadStop);
    EXPECT_EQ(form->StatBar.text(3), "Автоматическое чтение");
    EXPECT_FALSE(form->Panel.ActWriteOpt.enabled());
    EXPECT_FALSE(form->Panel.SpBtSetAddr.enabled());
    EXPECT_TRUE(form->ReadCycle().ReadBusy());
    // 1900 ms is enough for the first cycle and both of its answers. An even Rx count means every
    // request got its reply.
    loop.advance(1900);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0], (Bytes { 0x01, 0x04, 0x01, 0x05, 0x00, 0x01, 0x20, 0x37 }));
    EXPECT_EQ(sent[1], (Bytes { 0x01, 0x03, 0x00, 0x00, 0x00, 0x13, 0x04, 0x07 }));
    EXPECT_FALSE(form->ReadCycle().ReadBusy());
    EXPECT_TRUE(form->Panel.DevPanel.enabled());
    EXPECT_EQ(form->Panel.DevPanel.text(), "#1 : 09400123 (v1.5)  -  Рабочий режим");
    EXPECT_EQ(form->Panel.Sections[0].text(), "Измеряемый газ: Метан (CH4)");
    EXPECT_EQ(form->DevTree.allNodes()[1]->imageIndex(), 7);
    EXPECT_EQ(form->Line().Exchange().RxCount() % 2, 0);

    // Three more 2 s periods add two frames each: 2 + 3 × 2 = 8.
    loop.advance(2000 * 3);
    EXPECT_EQ(sent.size(), 8u); // a cycle every 2 s

    form->ReadCycle().ActReadStopExecute();
    EXPECT_EQ(form->ReadCycle().BtRead.action(), &form->ReadCycle().ActRenew);
    EXPECT_TRUE(form->Panel.ActWriteOpt.enabled());
    EXPECT_TRUE(form->Panel.SpBtSetOptions.enabled());
    EXPECT_EQ(form->StatBar.text(3), "");
    // Once stopped, 10 s of loop time add nothing, so the count stays at 8.
    loop.advance(10000);
    EXPECT_EQ(sent.size(), 8u);
}

TEST_F(ReadingTest, SearchWhileReadingEndsTheReadingAtTheNextTick)
{
    Select(1);
    form->ReadCycle().ActRenewExecute();
    form->ActFindExecute(); // refused: the first read is outstanding
    EXPECT_FALSE(form->Search().Finding());
    // The first cycle's reads are done by 1000 ms, so the next attempt falls between cycles.
    loop.advance(1000);
    form->ActFindExecute(); // between two cycles it starts
    EXPECT_TRUE(form->Search().Finding());
    // The reading is not stopped at once. The next 1000 ms tick ends it, turning off the timer and
    // setting the button back to the read action.
    loop.advance(1000);
    EXPECT_FALSE(form->ReadCycle().TimerRead().enabled());
    EXPECT_EQ(form->ReadCycle().BtRead.action(), &form->ReadCycle().ActRenew);
}

TEST_F(ReadingTest, StoppingWhileTheDeviceIsSilentEndsWithinTheWriteTimeOut)
{
    Select(1);
    bus.detector(1).silent();
    form->ReadCycle().ActRenewExecute();
    // The device never answers. Stopping blocks until the outstanding request times out, so the
    // loop clock moves 1500 to 1501 ms inside the stop call.
    const uint64_t t0 = loop.now();
    form->ReadCycle().ActReadStopExecute();
    EXPECT_FALSE(form->ReadCycle().ReadBusy());
    EXPECT_LE(loop.now() - t0, 1501u);
    EXPECT_GE(loop.now() - t0, 1500u);
}

TEST_F(ReadingTest, DoubleClickReadsTheSelectedDeviceOnceAndStopsASearch)
{
    Select(2);
    form->DevTreeDblClick();
    // Only one read takes place: after 5 s there are just two frames, both to address 2.
    loop.advance(5000);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0][0], 2);
    EXPECT_EQ(form->Panel.DevPanel.text(), "#2 : 06100000 (v2.4)  -  Рабочий режим");
    EXPECT_FALSE(form->ReadCycle().ReadBusy());

    form->ActFindExecute();
    loop.advance(2000); // probe 1 answered, probe 2 not yet sent
    // The tree was rebuilt by the search: press the new node, then double click.
    Select(1);
    // A double click while a search runs ends the search, and the log's last line is the
    // search-end text.
    form->DevTreeDblClick();
    EXPECT_FALSE(form->Search().Finding());
    EXPECT_TRUE(form->Log.Text().ends_with("Поиск окончен\r\n"));
}

TEST_F(ReadingTest, DoubleClickOnAnotherNodeThanThePressedOneReadsNothing)
{
    Select(1);
    // The device is selected, but the node last pressed is the model node. A double click on it
    // therefore starts no read.
    form->DevTreeMouseDown(MouseButton::Left, form->DevTree.roots()[0].get()); // ClickNode: model node
    form->DevTreeDblClick();
    loop.advance(3000);
    EXPECT_TRUE(sent.empty());
}

// A right press on a model node selects nothing and opens no menu. On a device node it does both.
// A left press on no node keeps the current selection.
TEST_F(ReadingTest, RightPressSelectsAndOpensTheMenuOnlyOnADeviceNode)
{
    form->DevTreeMouseDown(MouseButton::Right, form->DevTree.roots()[0].get());
    EXPECT_EQ(windows.menuPopups, 0);
    EXPECT_EQ(form->SelNode(), nullptr);
    Select(2, MouseButton::Right);
    EXPECT_EQ(windows.menuPopups, 1);
    EXPECT_EQ(form->SelNode(), DeviceNode(2));
    form->DevTreeMouseDown(MouseButton::Left, nullptr); // beside a node
    EXPECT_EQ(form->SelNode(), DeviceNode(2));
}

TEST_F(ReadingTest, AnAnswerFromAnotherDeviceIsLoggedNotDecodedButStillChainsTheSecondRead)
{
    Select(1);
    // Device 1 is selected, but the input read is aimed at device 2. The reply is only logged, yet
    // the holding read to device 1 is still sent as the second frame.
    form->ReadInput(2, 5, 1); // tag 261, answered by device 2
    loop.advance(1000);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1], (Bytes { 0x01, 0x03, 0x00, 0x00, 0x00, 0x13, 0x04, 0x07 }));
    EXPECT_NE(form->Log.Text().find("Прибор:2  Функция:0x04  Регистр:0x0105 = 0x0017"), std::string::npos);
}

} // namespace
} // namespace zor::test
