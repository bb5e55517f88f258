// Another bus picked in the port list after a detector was read on the first
// one, offscreen against the real Qt host: the detector at the same address
// on the new bus is another one, and "Записать" is greyed and refuses until
// it is read.

#include "PlugBus.h"
#include "ToolFixture.h"

#include "sim/SimDetector.h"
#include "ui/DevicePanelView.h"

namespace zor::ui::e2e {
namespace {

using BusChangeTest = ToolFixture;

TEST_F(BusChangeTest, TheOldBusesValuesAreNeverWrittenToTheNewBusesDetector)
{
    PlugBus other;
    other.bus().add(SimModel::Zor10, 1).serial(7000999).gas(5);
    other.plugIn();

    searchUpTo(1);
    press(deviceNode(1));
    click("BtRead");
    QWidget* settings = app.Main().findChild<DevicePanelView*>("DevPanel")->section(1);
    ASSERT_TRUE(WaitFor([&] { return form().Panel.DevPanel.enabled() && settings->isEnabled(); }, 5000));
    click("BtRead");
    ASSERT_TRUE(WaitFor([&] { return find<QAbstractButton>("BtRead")->text() == "Читать"; }, 3000));

    app.UsePort(other.link(), "Шина Б");
    // The panel is greyed as another device's, its "Записать" with it; the
    // command itself refuses too.
    EXPECT_FALSE(settings->isEnabled());
    const int32_t tx = form().Line().Exchange().TxCount();
    Later([this] { form().ActWriteOptExecute(); });
    ASSERT_TRUE(WaitFor([&] { return !boxes.texts.empty(); }, 3000));
    EXPECT_EQ(boxes.texts[0], "Сначала прочитайте прибор!");
    EXPECT_EQ(form().Line().Exchange().TxCount(), tx); // nothing went out to the other bus
}

} // namespace
} // namespace zor::ui::e2e
