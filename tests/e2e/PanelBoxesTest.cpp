// The device panel's boxes in the real window: one box at a time after a
// read that asks two things, and a number refused in a field that a write
// pressed before leaving the field does not send.

#include "ToolFixture.h"

#include "device/Registers.h"
#include "sim/SimDetector.h"

#include <QDoubleSpinBox>
#include <QLineEdit>

#include <algorithm>

namespace zor::ui::e2e {
namespace {

class PanelBoxesTest : public ToolFixture {
protected:
    bool told(const std::string& part) const
    {
        return std::any_of(boxes.texts.begin(), boxes.texts.end(),
            [&](const std::string& t) { return t.find(part) != std::string::npos; });
    }
    static int OpenBoxes()
    {
        int n = 0;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<QMessageBox*>(w) && w->isVisible())
                ++n;
        return n;
    }
};

// Detector 1 asks for a newer tool and is read in write mode (as after a
// restart that cut a write short): the hint and the question open one
// after the other.
TEST_F(PanelBoxesTest, TheHintAndTheWriteModeQuestionNeverStandOnEachOther)
{
    // Firmware 1.04 of a "ZOR-10" asks for a newer tool.
    app.Bus()->detector(1).version(104).setHolding(RegState, WritePermissionOpen | StateWorks);
    int most = 0;
    boxes.onBox = [&](QMessageBox&) { most = std::max(most, OpenBoxes()); };
    readDetector(1);
    ASSERT_TRUE(WaitFor([&] { return told("Используйте ZOR Tool") && told("оставлен в режиме записи"); }, 6000))
        << testing::PrintToString(boxes.texts);
    QTest::qWait(300);
    EXPECT_EQ(most, 1) << "two boxes were open at once";
}

// "300" typed into "Адрес:" and "Записать" pressed without leaving the
// field: nothing is written, the box names the field, and the field shows
// the detector's address again; leaving it later says nothing more.
TEST_F(PanelBoxesTest, ARefusedAddressStillTypedIsNotWritten)
{
    readDetector(1);
    auto* addr = find<QDoubleSpinBox>("SEditAddr");
    addr->setFocus();
    addr->selectAll();
    QTest::keyClicks(addr, "300");
    ASSERT_EQ(addr->text(), "300");
    const int32_t tx = form().Line().Exchange().TxCount();
    click("SpBtSetAddr");
    ASSERT_TRUE(WaitFor([&] { return told("Запись не начата"); }, 3000));
    EXPECT_EQ(boxes.texts.back(),
        "Запись не начата: значение 300 в поле «Адрес» не принято, допустимо от 1 до 247. В поле возвращено "
        "значение 1.");
    QTest::qWait(1000);
    EXPECT_FALSE(told("Параметры изменены!"));
    EXPECT_EQ(form().Line().Exchange().TxCount(), tx) << "a frame went out";
    EXPECT_EQ(app.Bus()->detector(1).address(), 1);
    EXPECT_EQ(addr->value(), 1);
    EXPECT_EQ(form().Panel.SEditAddr.value(), 1);

    // Leaving the field: the refusal was said once.
    find<QWidget>("EditLimit1")->setFocus();
    QTest::qWait(300);
    EXPECT_EQ(std::count_if(boxes.texts.begin(), boxes.texts.end(),
                  [](const std::string& t) { return t.find("300") != std::string::npos; }),
        1);
    EXPECT_EQ(addr->text(), "1");
}

// Detector 1 (ethane, 100 %НКПР) holds a magnet concentration above its
// range and refuses it back: the box says how to go on, the field the
// technician cannot edit keeps the detector's value, and a second write
// changes nothing on the detector.
TEST_F(PanelBoxesTest, AHeldMagnetConcentrationIsNotReplacedByTheTool)
{
    SimDetector& d = app.Bus()->detector(1);
    d.magnet(9000);
    readDetector(1);
    auto* magnet = find<QDoubleSpinBox>("EditMagnet");
    const QString shown = magnet->text();
    for (size_t pressed = 1; pressed <= 2; ++pressed) {
        click("SpBtSetOptions");
        ASSERT_TRUE(WaitFor(
            [&] {
                return std::count_if(boxes.texts.begin(), boxes.texts.end(), [](const std::string& t) {
                    return t.find("задайте в приборе концентрацию газа") != std::string::npos;
                }) == static_cast<std::ptrdiff_t>(pressed);
            },
            6000))
            << testing::PrintToString(boxes.texts);
        EXPECT_EQ(magnet->text(), shown);
        EXPECT_EQ(d.holding(RegMagnetConc), 9000);
    }
    EXPECT_FALSE(told("Параметры изменены!"));
}

} // namespace
} // namespace zor::ui::e2e
