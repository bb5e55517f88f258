// The bus overview in the real program, offscreen, on the simulated bus.

#include "ToolFixture.h"

#include "ui/OverviewView.h"

#include <QTableView>

namespace zor::ui::e2e {
namespace {

class OverviewTest : public ToolFixture { };

TEST_F(OverviewTest, ReadsEveryDetectorIntoTheTableAndADoubleClickSelectsAndReadsOne)
{
    // Finds the detectors at addresses 1 and 2, which gives the table its two rows.
    searchUpTo(2);
    auto* table = find<QTableView>("OverviewTable");
    ASSERT_NE(table, nullptr);
    QAbstractItemModel* model = table->model();
    // The table follows the rows once the loop is back.
    ASSERT_TRUE(WaitFor([&] { return model->rowCount() == 2; }, 2000));
    EXPECT_EQ(model->headerData(work::ColConc, Qt::Horizontal).toString(), "Концентрация");

    // Starts the overview. While it runs, the button carries the stop action.
    click("BtOverview");
    EXPECT_EQ(form().Turns().BtOverview.action(), &form().Turns().ActOverviewStop);
    const auto cell = [&](int row, int column) { return model->index(row, column).data().toString(); };
    // Waits up to 8 s until both rows have a concentration, which means each detector has been
    // read at least once.
    ASSERT_TRUE(WaitFor([&] { return !cell(0, work::ColConc).isEmpty() && !cell(1, work::ColConc).isEmpty(); }, 8000));
    EXPECT_EQ(cell(0, work::ColAddress), "1");
    EXPECT_EQ(cell(0, work::ColSerial), "07000123");
    EXPECT_EQ(cell(0, work::ColModel), "ZOR-10");
    EXPECT_EQ(cell(1, work::ColGas), "CH4");
    EXPECT_TRUE(cell(1, work::ColConc).endsWith("%об.")) << cell(1, work::ColConc).toStdString();
    EXPECT_FALSE(cell(1, work::ColState).isEmpty());

    // The cell of row 1, the second detector, in the state column.
    const QRect rect = table->visualRect(model->index(1, work::ColState));
    // A double click comes after the press of its first click.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, rect.center());
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, rect.center());
    ASSERT_NE(form().SelNode(), nullptr);
    // Row 1 selects the tree node of address 2.
    EXPECT_EQ(form().SelNode()->overlayIndex(), 2);
    EXPECT_TRUE(WaitFor([&] { return form().Panel.DevPanel.visible() && form().Panel.DevPanel.enabled(); }, 4000));

    // A second click stops the overview and gives the button its start action back.
    click("BtOverview");
    EXPECT_EQ(form().Turns().BtOverview.action(), &form().Turns().ActOverview);
    EXPECT_TRUE(boxes.texts.empty());
}

} // namespace
} // namespace zor::ui::e2e
