// The bindings tell the program's own changes from the user's: a model
// change is shown without calling the gesture's handler; a gesture updates
// the model and calls it.

#include "ui/Bind.h"
#include "forms/Controls.h"
#include "ui/BoundedSpinBox.h"
#include "ui/ErrorReport.h"
#include "ui/Int64SpinBox.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

namespace zor::ui {
namespace {

TEST(Bind, AListShowsTheModelAndReportsOnlyPicks)
{
    // The model starts with three items at index 0, and the handler records each pick and writes
    // it back to the model, as a real gesture handler would.
    forms::ComboList model({ "1200", "2400", "4800" }, 0);
    QComboBox widget;
    std::vector<int> picks;
    BindCombo(model, &widget, [&](int i) {
        picks.push_back(i);
        model.setItemIndex(i);
    });
    // A change made by the program: the widget follows it, but the handler must not run, which the
    // empty picks list checks below.
    model.setItemIndex(2);
    EXPECT_EQ(widget.currentIndex(), 2);
    // Replacing the items leaves the widget with no current index (-1), and still nothing is
    // reported as a pick.
    model.setItems({ "a", "b" });
    EXPECT_EQ(widget.count(), 2);
    EXPECT_EQ(widget.currentIndex(), -1);
    EXPECT_TRUE(picks.empty());
    // Emitting activated stands in for the user's choice. Unlike the model changes above, it
    // reaches the handler, so picks holds 1 and the model's index follows.
    emit widget.activated(1);
    EXPECT_EQ(picks, std::vector<int> { 1 });
    EXPECT_EQ(model.itemIndex(), 1);
}

TEST(Bind, RadioButtonsCallTheHandlerOnlyForAUserSelection)
{
    // A shared parent makes Qt's auto-exclusive radio buttons act as one group once they are
    // shown.
    QWidget group;
    forms::RadioButton r1("1 мА"), r4("4 мА", true), r20("20 мА");
    forms::RadioButton::group({ &r1, &r4, &r20 });
    std::vector<std::string> clicks;
    std::vector<QRadioButton*> widgets;
    for (forms::RadioButton* m : { &r1, &r4, &r20 }) {
        auto* w = new QRadioButton(&group);
        // Each handler captures its own model pointer, so clicks records the caption of the button
        // chosen.
        BindRadio(*m, w, [&clicks, m] { clicks.push_back(m->caption()); });
        widgets.push_back(w);
    }
    group.show();
    // Checking r20 through the model moves the check away from r4, which was checked at
    // construction, and must not count as a click.
    r20.setChecked(true); // the decoder shows the device's test current
    EXPECT_TRUE(widgets[2]->isChecked());
    EXPECT_FALSE(widgets[1]->isChecked());
    EXPECT_TRUE(clicks.empty());
    // The click lands inside the button near its left edge, half way down.
    QTest::mouseClick(widgets[0], Qt::LeftButton, {}, QPoint(5, widgets[0]->height() / 2));
    EXPECT_EQ(clicks, std::vector<std::string> { "1 мА" });
    EXPECT_TRUE(r1.checked());
    EXPECT_FALSE(r20.checked());
    // The selected button again: nothing to send.
    QTest::mouseClick(widgets[0], Qt::LeftButton, {}, QPoint(5, widgets[0]->height() / 2));
    // Still one click: choosing the button that is already checked is not passed on.
    EXPECT_EQ(clicks.size(), 1u);
}

TEST(Bind, SpinEditsFollowTheModelAndTypedValuesGoBack)
{
    forms::SpinEdit model(0, 100, 0.1, 1, 0);
    QDoubleSpinBox widget;
    widget.setLocale(NumberLocale(','));
    BindSpin(model, &widget);
    // The decimals and the maximum are changed after binding, so the widget must follow them too.
    // The maximum goes up before 200.5 is set because 200.5 is beyond the first bound of 100.
    model.setDecimals(2);
    model.setMax(250);
    model.setValue(200.5);
    EXPECT_EQ(widget.decimals(), 2);
    EXPECT_DOUBLE_EQ(widget.maximum(), 250);
    EXPECT_EQ(widget.text(), "200,50");
    widget.selectAll();
    // selectAll makes the typed text replace the old one. The model holds 12.25 with no Return
    // pressed.
    QTest::keyClicks(&widget, "12,25");
    EXPECT_DOUBLE_EQ(model.value(), 12.25);
    EXPECT_EQ(widget.text(), "12,25");
}

// "300" in an address of 1..247 or "99999" in a threshold is refused with the
// bounds, not cut to the digits that fit; a number within them is taken.
TEST(Bind, ANumberTypedBeyondTheBoundsIsRefusedWithTheBounds)
{
    std::vector<std::string> reported;
    SetErrorReporter([&](const std::string& text) { reported.push_back(text); });
    // Each case gives the bounds and decimals, the text typed, and then the model value, the shown
    // text and the reports expected. The refused cases keep the starting value 5.
    const struct {
        double min, max;
        int decimals;
        const char* typed;
        double taken; // what the model holds afterwards
        const char* shown;
        std::vector<std::string> refusals;
    } cases[] = {
        { 1, 247, 0, "300", 5, "5", { "Значение 300 не принято: допустимо от 1 до 247." } },
        { 0, 100, 1, "99999", 5, "5,0", { "Значение 99999 не принято: допустимо от 0,0 до 100,0." } },
        { 1, 247, 0, "0", 5, "5", { "Значение 0 не принято: допустимо от 1 до 247." } },
        { 1, 247, 0, "200", 200, "200", {} },
    };
    for (const auto& c : cases) {
        reported.clear();
        // Every model starts at 5 with a step of 1, so a refusal shows as both model and widget
        // still holding 5.
        forms::SpinEdit model(c.min, c.max, 1, c.decimals, 5);
        BoundedSpinBox widget;
        widget.setLocale(NumberLocale(','));
        BindSpin(model, &widget);
        widget.selectAll();
        QTest::keyClicks(&widget, c.typed);
        // Return ends the entry, and processEvents lets pending events run before the checks.
        QTest::keyClick(&widget, Qt::Key_Return);
        QCoreApplication::processEvents();
        EXPECT_EQ(model.value(), c.taken) << c.typed;
        EXPECT_EQ(widget.text(), c.shown) << c.typed;
        EXPECT_EQ(reported, c.refusals) << c.typed;
    }
    // The LoRa window's 64-bit fields, whose length limit alone let a
    // number past the upper bound through as the bound.
    for (const auto& c : cases) {
        reported.clear();
        // The same cases on 64-bit fields, with the bounds cut to integers. Only the number of
        // reports is compared here, not their text.
        forms::IntSpinEdit model(static_cast<int64_t>(c.min), static_cast<int64_t>(c.max), 1, 10, 5);
        Int64SpinBox widget;
        BindIntSpin(model, &widget);
        widget.selectAll();
        QTest::keyClicks(&widget, c.typed);
        QTest::keyClick(&widget, Qt::Key_Return);
        QCoreApplication::processEvents();
        EXPECT_EQ(model.value(), static_cast<int64_t>(c.taken)) << c.typed;
        // The plain integer is expected, so this field shows "5" where the double field showed
        // "5,0".
        EXPECT_EQ(widget.text(), QString::number(static_cast<int64_t>(c.taken))) << c.typed;
        EXPECT_EQ(reported.size(), c.refusals.size()) << c.typed;
    }
    // The reporter is reset so that its lambda, which refers to this test's local vector, is never
    // called after the test ends.
    SetErrorReporter({});
}

TEST(Bind, UpperCaseFieldsShowWhatTheModelKeeps)
{
    // Lowercase typing comes back as uppercase in both the model and the widget, and the model's
    // limit of 32 reaches the widget as its maxLength.
    forms::TextField model("", false, 32, true);
    QLineEdit widget;
    BindText(model, &widget);
    QTest::keyClicks(&widget, "5c0e");
    EXPECT_EQ(model.text(), "5C0E");
    EXPECT_EQ(widget.text(), "5C0E");
    EXPECT_EQ(widget.maxLength(), 32);
}

TEST(ErrorReport, AnErrorEscapingAHandlerIsReportedAndTheProgramGoesOn)
{
    std::vector<std::string> reported;
    SetErrorReporter([&](const std::string& text) { reported.push_back(text); });
    // One handler returns normally. One throws a std::runtime_error, whose message is reported as
    // it is. One throws an int, which is reported with a fixed text.
    const struct {
        std::function<void()> handler;
        std::vector<std::string> expected;
    } cases[] = {
        { [] {}, {} },
        { [] { throw std::runtime_error("Файл не создан"); }, { "Файл не создан" } },
        { [] { throw 42; }, { "Неизвестная ошибка" } },
    };
    for (const auto& c : cases) {
        reported.clear();
        // Guarded has to catch each throw; an escaping exception would leave the loop and fail the
        // test.
        Guarded(c.handler);
        EXPECT_EQ(reported, c.expected);
    }
    SetErrorReporter({});
}

} // namespace
} // namespace zor::ui
