#include "AppFixture.h"

#include "commands/TAboutBox.h"
#include "sim/SimDetector.h"

namespace zor::test {
namespace {

// The instructions are points numbered in order, each starting a line, with
// no blank at a line's end (it showed as a stray space when copied).
TEST(AboutBox, NumbersItsPointsInOrderOnePerLineStart)
{
    int next = 1;
    for (const std::string_view line : TAboutBox::Lines) {
        const std::string number = std::to_string(next) + ". ";
        if (line.substr(0, number.size()) == number)
            ++next;
        EXPECT_NE(line.back(), ' ') << line;
    }
    EXPECT_EQ(next, 15);
    EXPECT_EQ(TAboutBox::Caption, "Помощь");
}

class UnitChange : public AppFixture { };

TEST_F(UnitChange, ConvertsTheSelectedDevicesPanelWithTheGasFactor)
{
    bus.add(SimModel::Zor10, 5).gas(24).limits(400, 800); // CO: 1.1644 from the first unit to the second
    MakeForm();
    SearchUpTo(5);
    Select(5);
    ReadPanel();
    sent.clear();
    ASSERT_DOUBLE_EQ(form->Panel.EditLimit1.value(), 400);
    form->Panel.CBoxUnit.setItemIndex(1);
    form->CBoxUnitChange();
    EXPECT_NEAR(form->Panel.EditLimit1.value(), 400 * 1.1644, 1e-3);
    loop.advance(1000);
    EXPECT_TRUE(sent.empty()); // the device is not told
}

} // namespace
} // namespace zor::test
