#include "AppFixture.h"

#include "sim/SimDetector.h"

#include <optional>

namespace zor::test {
namespace {

// A "ZOR-10" at address 5 in its current-output adjust mode.
class CurrentOutputTest : public AppFixture {
protected:
    SimDetector& Open(bool adjust = true)
    {
        SimDetector& d = bus.add(SimModel::Zor10, 5).gas(2);
        if (adjust)
            d.writeHolding(1, 0x0400);
        MakeForm();
        SearchUpTo(5);
        Select(5);
        ReadPanel();
        sent.clear();
        return d;
    }
};

enum class Press { Rbt01, Rbt04, Rbt20, Write };

struct CurrentCase {
    const char* name;
    Press press;
    forms::RadioButton DevicePanel::*selected; // the radio button the user left checked
    double measured;
    Frame frame;
    std::string status;
    std::string statusAfterAnswer;
};

class CurrentCommand : public CurrentOutputTest, public ::testing::WithParamInterface<CurrentCase> { };

TEST_P(CurrentCommand, WritesOneRegisterWithItsStatus)
{
    const CurrentCase& c = GetParam();
    Open();
    DevicePanel& p = form->Panel;
    (p.*c.selected).setChecked(true);
    p.EditCurr.setValue(c.measured);
    switch (c.press) {
    case Press::Rbt01:
        form->RBt01mAClick();
        break;
    case Press::Rbt04:
        form->RBt04mAClick();
        break;
    case Press::Rbt20:
        form->RBt20mAClick();
        break;
    case Press::Write:
        form->ActWriteCurrExecute();
        break;
    }
    EXPECT_EQ(Status(), c.status);
    loop.advance(1000);
    EXPECT_EQ(sent, std::vector<Frame> { c.frame });
    EXPECT_EQ(Status(), c.statusAfterAnswer);
    EXPECT_EQ(form->WriteOp(), woNone);
    loop.advance(2000);
    EXPECT_FALSE(form->Log.Text().ends_with("Timeout!\r\n"));
}

INSTANTIATE_TEST_SUITE_P(Cases, CurrentCommand,
    ::testing::Values(CurrentCase { "Test1mA", Press::Rbt01, &DevicePanel::RBt01mA, 4.0, Write6(5, 3, 0xF111),
                          "Коррекция 1 мА", "Закрытие разрешений..." },
        CurrentCase { "Test4mA", Press::Rbt04, &DevicePanel::RBt04mA, 4.0, Write6(5, 3, 0), "Коррекция 4 мА",
            "Закрытие разрешений..." },
        CurrentCase { "Test20mA", Press::Rbt20, &DevicePanel::RBt20mA, 4.0, Write6(5, 3, 1000), "Коррекция 20 мА",
            "Закрытие разрешений..." },
        // The correction keeps its status; hundredths of a milliampere.
        CurrentCase { "Measured405At4mA", Press::Write, &DevicePanel::RBt04mA, 4.05, Write6(5, 11, 405),
            "Коррекция 4 мА", "Коррекция 4 мА" },
        CurrentCase { "Measured1234At20mA", Press::Write, &DevicePanel::RBt20mA, 12.34, Write6(5, 11, 1234),
            "Коррекция 20 мА", "Коррекция 20 мА" },
        CurrentCase { "Measured2000At1mA", Press::Write, &DevicePanel::RBt01mA, 20.0, Write6(5, 11, 2000),
            "Коррекция 1 мА", "Коррекция 1 мА" }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CurrentOutputTest, RadioButtonDuringAParameterWriteSendsNothing)
{
    Open();
    form->ActWriteOptExecute();
    const std::string status = Status();
    form->RBt20mAClick();
    EXPECT_EQ(Status(), status);
    Finish();
    for (const Frame& f : sent)
        EXPECT_NE(f[3], 3) << "a test current command went out";
}

TEST_F(CurrentOutputTest, SelectionTheDecoderMakesSendsNothing)
{
    SimDetector& d = Open();
    // A view that forwards every change of the button as a click.
    form->Panel.RBt20mA.setObserver([this] {
        if (form->Panel.RBt20mA.checked())
            form->RBt20mAClick();
    });
    d.writeHolding(3, 1000); // the device now drives 20 mA
    ReadPanel();
    EXPECT_TRUE(form->Panel.RBt20mA.checked());
    for (const Frame& f : sent)
        EXPECT_NE(f[1], 6) << "a write went out";
}

struct FixCase {
    const char* name;
    bool adjust; // the device's mode
    bool checked; // the box
    std::optional<uint16_t> setBits, clearBits; // of the cached state word
};

class CurrFix : public CurrentOutputTest, public ::testing::WithParamInterface<FixCase> { };

TEST_P(CurrFix, SwitchesTheAdjustModeOnlyWhenTheBoxDisagrees)
{
    const FixCase& c = GetParam();
    Open(c.adjust);
    DevicePanel& p = form->Panel;
    p.RBt20mA.setChecked(true);
    p.EditCurr.setValue(12.0);
    const uint16_t state = form->DevList().at(5)->Regs[1];
    p.ChBoxCurrFix.setChecked(c.checked);
    const bool entering = c.checked && !c.adjust;
    if (entering)
        dialogs.answers.push_back(forms::Answer::Yes);
    form->ChBoxCurrFixClick();
    loop.advance(1000);
    EXPECT_EQ(dialogs.texts(),
        entering ? std::vector<std::string> { CurrentOutput::TextEnter } : std::vector<std::string> {});

    if (!c.setBits && !c.clearBits) {
        EXPECT_TRUE(sent.empty());
        EXPECT_TRUE(p.RBt20mA.checked());
        return;
    }
    const uint16_t value
        = c.setBits ? static_cast<uint16_t>(state | *c.setBits) : static_cast<uint16_t>(state & ~*c.clearBits);
    EXPECT_EQ(sent, std::vector<Frame> { Write6(5, 1, value) });
    EXPECT_EQ(Status(), " ");
    EXPECT_TRUE(p.RBt04mA.checked());
    EXPECT_DOUBLE_EQ(p.EditCurr.value(), 4.0);
    EXPECT_TRUE(form->Updating());
    EXPECT_EQ(bus.detector(5).adjustMode(), c.checked);
}

INSTANTIATE_TEST_SUITE_P(Cases, CurrFix,
    ::testing::Values(FixCase { "SwitchOn", false, true, 0x0400, std::nullopt },
        FixCase { "SwitchOff", true, false, std::nullopt, 0x0400 },
        FixCase { "AlreadyOn", true, true, std::nullopt, std::nullopt },
        FixCase { "AlreadyOff", false, false, std::nullopt, std::nullopt }),
    [](const auto& info) { return std::string(info.param.name); });

// The box can be used once a device's panel is read; entering the mode asks
// first, "Нет" by default, and the window says whose output is fixed for as
// long as it is.
TEST_F(CurrentOutputTest, EnteringTheModeAsksFirstAndTheBannerSaysWhoseOutputIsFixed)
{
    Open(false);
    DevicePanel& p = form->Panel;
    EXPECT_TRUE(p.ChBoxCurrFix.enabled());
    EXPECT_EQ(form->CurrFixBanner().text(), "");

    // Declined (the default): nothing sent, the box shows the device's mode.
    p.ChBoxCurrFix.setChecked(true);
    form->ChBoxCurrFixClick();
    loop.advance(1000);
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].text, CurrentOutput::TextEnter);
    EXPECT_EQ(dialogs.shown[0].buttons, forms::MessageButtons::YesNoDefaultNo);
    EXPECT_TRUE(sent.empty());
    EXPECT_FALSE(p.ChBoxCurrFix.checked());
    EXPECT_EQ(form->CurrFixBanner().text(), "");

    dialogs.answers.push_back(forms::Answer::Yes);
    p.ChBoxCurrFix.setChecked(true);
    const uint16_t state = form->DevList().at(5)->Regs[1];
    form->ChBoxCurrFixClick();
    loop.advance(1000);
    EXPECT_EQ(sent, std::vector<Frame> { Write6(5, 1, static_cast<uint16_t>(state | 0x0400)) });
    EXPECT_TRUE(bus.detector(5).adjustMode());
    const std::string banner = "Токовый выход зафиксирован: " + DeviceNode(5)->text()
        + ". Система сигнализации получает испытательный ток, а не показания.";
    EXPECT_EQ(form->CurrFixBanner().text(), banner) << form->CurrFixBanner().text();
    ReadPanel();
    EXPECT_EQ(form->CurrFixBanner().text(), banner);

    // Left at the device itself: the next read takes the banner away.
    bus.detector(5).writeHolding(1, 0);
    ReadPanel();
    EXPECT_EQ(form->CurrFixBanner().text(), "");
}

// A detector left fixed is offered the end of its mode when another one is
// selected, when the window closes and when the lost link is back; "Да"
// sends register 1 without bit 10 to it, answered before anything else.
enum class Leave { Select, Close, LinkBack };

struct LeaveCase {
    const char* name;
    Leave leave;
    forms::Answer answer;
};

class LeaveFixed : public CurrentOutputTest, public ::testing::WithParamInterface<LeaveCase> { };

TEST_P(LeaveFixed, OffersToEndTheMode)
{
    const LeaveCase& c = GetParam();
    bus.add(SimModel::Zor10, 3).gas(2);
    SimDetector& d = Open(true);
    ASSERT_FALSE(form->CurrFixBanner().text().empty());
    const std::string offer = "Токовый выход прибора " + DeviceNode(5)->text()
        + " зафиксирован. Выйти из режима настройки токового выхода?";
    const uint16_t state = form->DevList().at(5)->Regs[1];
    dialogs.answers.push_back(c.answer);
    switch (c.leave) {
    case Leave::Select:
        Select(3);
        break;
    case Leave::Close:
        form->FormClose();
        break;
    case Leave::LinkBack:
        wire.unplug();
        loop.advance(500);
        EXPECT_TRUE(dialogs.shown.empty()) << "asked while the link is away";
        wire.plugIn();
        loop.advance(work::LinkLoss::kRegainCheckMs);
        break;
    }
    ASSERT_EQ(dialogs.texts(), std::vector<std::string> { offer });
    EXPECT_EQ(dialogs.shown[0].buttons, forms::MessageButtons::YesNo);
    const bool ended = c.answer == forms::Answer::Yes;
    // The write is answered before the selection, the close or anything else.
    EXPECT_EQ(d.adjustMode(), !ended);
    ASSERT_EQ(sent.empty(), !ended);
    if (ended) {
        EXPECT_EQ(sent.front(), Write6(5, 1, static_cast<uint16_t>(state & ~0x0400)));
    }
    EXPECT_EQ(form->CurrFixBanner().text().empty(), ended);
}

INSTANTIATE_TEST_SUITE_P(Cases, LeaveFixed,
    ::testing::Values(LeaveCase { "SelectYes", Leave::Select, forms::Answer::Yes },
        LeaveCase { "SelectNo", Leave::Select, forms::Answer::No },
        LeaveCase { "Close", Leave::Close, forms::Answer::Yes },
        LeaveCase { "LinkBack", Leave::LinkBack, forms::Answer::Yes }),
    [](const auto& info) { return std::string(info.param.name); });

// A search empties the tree, and a window closed while it runs could no
// longer write to the detector: the end of the mode is offered as the
// search starts, or the alarm system would keep its test current after the
// tool is gone and nothing said so.
TEST_F(CurrentOutputTest, ASearchOffersToEndTheModeBeforeTheTreeGoes)
{
    SimDetector& d = Open(true);
    ASSERT_FALSE(form->CurrFixBanner().text().empty());
    const std::string offer = "Токовый выход прибора " + DeviceNode(5)->text()
        + " зафиксирован. Выйти из режима настройки токового выхода?";
    dialogs.answers.push_back(forms::Answer::Yes);
    form->ActFindExecute();
    loop.advance(1500);
    ASSERT_TRUE(form->Search().Finding());
    form->FormClose();
    loop.advance(3000);
    EXPECT_EQ(dialogs.texts(), std::vector<std::string> { offer });
    EXPECT_FALSE(d.adjustMode()) << "the detector was left driving its test current";
}

// "20 мА" pressed and, before the detector has echoed it, "Найти" with the
// end of the mode offered and taken: the closing write waits for the
// command's echo. Sent at once, it met the echo on the line, and the echo,
// taken for late, never confirmed the command.
TEST_F(CurrentOutputTest, TheModesEndWaitsForTheEchoOfTheCommandBeforeIt)
{
    SimDetector& d = Open(true);
    const size_t logged = form->Log.Text().size();
    form->Panel.RBt20mA.setChecked(true);
    form->RBt20mAClick();
    dialogs.answers.push_back(forms::Answer::Yes);
    form->ActFindExecute();
    loop.advance(1500);
    const std::vector<Frame> writes = WritesSent();
    ASSERT_GE(writes.size(), 2u);
    EXPECT_EQ(writes[0], Write6(5, RegConc, 0x03E8));
    EXPECT_EQ(form->Log.Text().find("опоздал", logged), std::string::npos) << form->Log.Text().substr(logged);
    EXPECT_EQ(form->Log.Text().find("Timeout!", logged), std::string::npos) << form->Log.Text().substr(logged);
    EXPECT_FALSE(d.adjustMode());
}

// A command, then at once "Читать", a double click or "Найти": the request
// sent next goes out over the command's echo (the polling has not taken it
// in yet), or, from a slow detector, the echo comes after it. The echo is
// still the command's answer: nothing is dropped as late, and only a
// detector that never answers times out, once (not while a search runs:
// a search goes on through time-outs).
enum class Next { Read, DoubleClick, Find };

struct AfterCommandCase {
    const char* name;
    Next next;
    uint32_t afterMs; // from the command to the press
    int echoMs; // the detector's delay; -1: silent
};

class AfterCommand : public CurrentOutputTest, public ::testing::WithParamInterface<AfterCommandCase> { };

TEST_P(AfterCommand, TheEchoEndsTheCommandWhateverWentOutOverIt)
{
    const AfterCommandCase& c = GetParam();
    SimDetector& d = Open(true);
    if (c.echoMs < 0)
        d.silent();
    else if (c.echoMs > 0)
        d.delayAnswer(static_cast<uint32_t>(c.echoMs));
    sentAt.clear();
    const size_t logged = form->Log.Text().size();
    form->RBt04mAClick();
    loop.advance(c.afterMs);
    const uint64_t pressed = loop.now();
    switch (c.next) {
    case Next::Read:
        form->ReadCycle().ActRenewExecute();
        break;
    case Next::DoubleClick:
        form->DevTreeDblClick();
        break;
    case Next::Find:
        dialogs.answers.push_back(forms::Answer::No); // the output is left fixed
        form->ActFindExecute();
        break;
    }
    loop.advance(5000);
    const std::string log = form->Log.Text().substr(logged);
    EXPECT_EQ(log.find("опоздал"), std::string::npos) << log;
    EXPECT_EQ(log.find("Timeout!") != std::string::npos, c.echoMs < 0 && c.next != Next::Find) << log;
    EXPECT_EQ(log.find("Timeout!"), log.rfind("Timeout!")) << log;
    if (c.echoMs >= 0) {
        EXPECT_NE(log.find("Прибор:5  Функция:0x06  Регистр:0x0003 = 0x0000"), std::string::npos) << log;
    }
    ASSERT_GE(sent.size(), 2u);
    EXPECT_EQ(sent[0], Write6(5, RegConc, 0));
    // The search's first probe goes out on its own time, as after any press.
    if (c.next == Next::Find) {
        EXPECT_EQ(sentAt[1] - pressed, work::DeviceSearch::kProbeTimeoutMs + 105);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, AfterCommand,
    ::testing::Values(AfterCommandCase { "ReadAtOnce", Next::Read, 0, 0 },
        AfterCommandCase { "ReadAfter100ms", Next::Read, 100, 0 },
        AfterCommandCase { "ReadAfter300ms", Next::Read, 300, 0 },
        AfterCommandCase { "ReadSlowEcho", Next::Read, 0, 800 }, AfterCommandCase { "ReadSilent", Next::Read, 0, -1 },
        AfterCommandCase { "DoubleClickAtOnce", Next::DoubleClick, 0, 0 },
        AfterCommandCase { "DoubleClickSlowEcho", Next::DoubleClick, 0, 300 },
        AfterCommandCase { "DoubleClickSilent", Next::DoubleClick, 0, -1 },
        AfterCommandCase { "FindAtOnce", Next::Find, 0, 0 }, AfterCommandCase { "FindSlowEcho", Next::Find, 0, 1200 },
        AfterCommandCase { "FindSilent", Next::Find, 0, -1 }),
    [](const ::testing::TestParamInfo<AfterCommandCase>& info) { return std::string(info.param.name); });

// The banner says whose output is fixed. The address write takes the
// detector out of its adjust mode on the way (its permission words carry no
// bit 10): read at its new address, it is fixed nowhere, and the banner
// must not go on naming the address it left.
TEST_F(CurrentOutputTest, AnAddressChangeLeavesNoBannerForTheOldAddress)
{
    Open(true);
    const std::string oldName = DeviceNode(5)->text();
    ASSERT_NE(form->CurrFixBanner().text().find(oldName), std::string::npos);
    form->Panel.SEditAddr.setValue(9);
    form->ActWriteAddrExecute();
    Finish();
    loop.advance(3000);
    ReadPanel();
    ASSERT_NE(DeviceNode(9), nullptr);
    ASSERT_FALSE(bus.detector(9).adjustMode());
    EXPECT_EQ(form->CurrFixBanner().text(), "");
}

} // namespace
} // namespace zor::test
