// A change of the link: other line settings, another port. What was read on
// the link before belongs to a bus that may not be this one: nothing is
// written until the detector is read here and answers with its own serial
// number, and automatic reading goes on at once on the new link.

#include "AppFixture.h"

#include "sim/SimDetector.h"
#include "unit/ports/Fakes.h"

namespace zor::test {
namespace {

class LinkChange : public AppFixture {
protected:
    // Bus A at 19200 baud and, at 9600 baud, bus B: each with a detector at
    // address 1, thresholds 30/60 and 50/90.
    void TwoBuses()
    {
        bus.add(SimModel::Zor11, 1).serial(9400001).gas(24).limits(30, 60);
        bus.add(SimModel::Zor11, 1).serial(9400002).gas(24).limits(50, 90).line(9600);
    }
    void ToBaud(uint32_t baud)
    {
        ports::test::ScriptedDialog dialog;
        if (baud != 0)
            dialog.change = [baud](ports::CommConfig& c) { c.BaudRate = baud; };
        form->bCfgClick(dialog);
    }
    std::vector<std::string> Texts() const { return dialogs.texts(); }
    // The panel holds the selected detector's values, read on this link.
    bool PanelRead() const { return !form->Panel.OtherDevice.on(); }
};

TEST_F(LinkChange, OtherLineSettingsKeepTheOldBusesDetectorsFromBeingWritten)
{
    TwoBuses();
    MakeForm();
    SearchUpTo(1);
    Select(1);
    ReadPanel();
    ASSERT_TRUE(PanelRead());
    ToBaud(9600);
    EXPECT_FALSE(PanelRead());
    sent.clear();
    dialogs.shown.clear();
    form->ActWriteOptExecute();
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(Texts(), std::vector<std::string> { kReadFirst });

    // Bus B's detector at the address answers with another serial number:
    // still not the detector the record is of.
    ReadPanel();
    EXPECT_FALSE(PanelRead());
    EXPECT_NE(form->Log.Text().find(
                  "Прибор:1 по этому адресу отвечает другой прибор (#1 : 09400002): найдите приборы заново"),
        std::string::npos);
    dialogs.shown.clear();
    sent.clear();
    form->ActZeroExecute();
    form->ActWriteOptExecute();
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(Texts(), (std::vector<std::string> { kReadFirst, kReadFirst }));

    // Back on bus A and read again: the detector is its record's again.
    ToBaud(19200);
    ReadPanel();
    EXPECT_TRUE(PanelRead());
}

TEST_F(LinkChange, TheSameSettingsConfirmedOrCancelledChangeNothing)
{
    TwoBuses();
    MakeForm();
    SearchUpTo(1);
    Select(1);
    ReadPanel();
    ToBaud(0); // cancelled
    EXPECT_TRUE(PanelRead());
    ToBaud(19200); // confirmed unchanged
    EXPECT_TRUE(PanelRead());
}

// "..." closes the link; reading that was on goes on at once on the link
// reopened with the chosen settings, whether the dialog was confirmed or not.
TEST_F(LinkChange, ReadingGoesOnAtOnceAfterTheLineSettings)
{
    TwoBuses();
    MakeForm();
    SearchUpTo(1);
    Select(1);
    form->ReadCycle().ActRenewExecute();
    loop.advance(3000);
    for (const uint32_t baud : { 0u, 9600u }) {
        SCOPED_TRACE(baud);
        ToBaud(baud);
        EXPECT_TRUE(form->Line().Link().Connected());
        EXPECT_EQ(form->ReadCycle().BtRead.action(), &form->ReadCycle().ActReadStop);
        sent.clear();
        sentLines.clear();
        loop.advance(10000);
        EXPECT_GE(sent.size(), 8u);
        EXPECT_EQ(sentLines.back().baud, baud == 0 ? 19200u : baud);
        EXPECT_FALSE(form->Panel.NoAnswer.on());
        EXPECT_EQ(form->StatBar.text(3), "Автоматическое чтение");
    }
    // The detector at 9600 has been read, but it is not the record's.
    EXPECT_FALSE(PanelRead());
}

// Another port that does not open: the reading that was on ends with the
// reason, instead of blaming the detector a few seconds later.
TEST_F(LinkChange, AnotherPortThatDoesNotOpenEndsTheReadingWithTheReason)
{
    bus.add(SimModel::Zor11, 1).gas(24);
    ports::PlatformPorts ports;
    ports.map = { { 1, "COM1", "" }, { 2, "COM2", "" } };
    ports.devices = { ports::test::Device("COM1", "Порт 1"), ports::test::Device("COM2", "Порт 2") };
    form = MakeWindow(loop, wire, dialogs, windows, std::move(ports));
    SearchUpTo(1);
    Select(1);
    form->ReadCycle().ActRenewExecute();
    loop.advance(3000);
    form->ComBox.Pick(1);
    EXPECT_EQ(form->ReadCycle().BtRead.action(), &form->ReadCycle().ActRenew);
    EXPECT_FALSE(PanelRead());
    loop.advance(10000);
    EXPECT_EQ(form->Log.Text().find("не отвечает"), std::string::npos);
    EXPECT_NE(form->Log.Text().find("COM2"), std::string::npos);
}

// The LoRa window stops automatic reading: the button says so when it closes.
TEST_F(LinkChange, TheLoraWindowLeavesReadingVisiblyStopped)
{
    bus.add(SimModel::Zor10, 1);
    MakeForm();
    SearchUpTo(1);
    Select(1);
    form->ReadCycle().ActRenewExecute();
    loop.advance(3000);
    form->N11Click();
    loop.advance(1000);
    EXPECT_EQ(windows.loraShown, 1);
    EXPECT_FALSE(form->ReadCycle().TimerRead().enabled());
    EXPECT_EQ(form->ReadCycle().BtRead.action(), &form->ReadCycle().ActRenew);
}

} // namespace
} // namespace zor::test
