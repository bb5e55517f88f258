// "Ввод в эксплуатацию..." on the real Qt host, offscreen: chosen from the
// menu of "Найти", a template file chosen through the real open dialog, a
// new detector connected at the factory address found, written at the
// address proposed and checked; the bus list shows it.

#include "FactoryDevice.h"
#include "ToolFixture.h"

#include "config/ConfigText.h"
#include "config/Configuration.h"
#include "ui/CommissioningDialog.h"

#include <QFile>
#include <QLabel>
#include <QSpinBox>
#include <QTableWidget>
#include <QTemporaryDir>

namespace zor::ui::e2e {
namespace {

class CommissioningWindowTest : public ToolFixture {
protected:
    // A template for the bus's "ZOR-10" detectors of gas 1: their factory
    // settings with thresholds of its own.
    QString WriteTemplate()
    {
        TDevice d = test::FactoryDevice(SimModel::Zor10, ModelZor10, 7000999);
        d.Regs[RegLimit1] = 40;
        d.Regs[RegLimit2] = 80;
        const QString path = dir.filePath("template.json");
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray::fromStdString(config::ToText(config::FromDevice(d, "2026-12-01 09:00:00 +01:00"))));
        return path;
    }

    QTemporaryDir dir;
    FileAnswer files;
};

TEST_F(CommissioningWindowTest, FindsWritesAndListsANewDetector)
{
    searchUpTo(2);
    files.file = WriteTemplate();
    app.Bus()->add(SimModel::Zor10, 100).serial(7000777);

    int proposed = 0;
    std::string found;
    std::vector<std::string> row;
    Script script(
        {
            { [] { return qobject_cast<CommissioningDialog*>(QApplication::activeModalWidget()) != nullptr; },
                [&] {
                    QWidget* w = QApplication::activeModalWidget();
                    w->findChild<QSpinBox*>("SEditFactory")->setValue(100);
                    w->findChild<QPushButton*>("BtTemplate")->click();
                    w->findChild<QPushButton*>("BtCommissionFind")->click();
                } },
            { [] {
                 // Another box (a write's completion) may be the modal one for a while.
                 QWidget* w = qobject_cast<CommissioningDialog*>(QApplication::activeModalWidget());
                 return w && w->findChild<QPushButton*>("BtCommissionWrite")->isEnabled();
             },
                [&] {
                    QWidget* w = QApplication::activeModalWidget();
                    proposed = w->findChild<QSpinBox*>("SEditNewAddr")->value();
                    found = w->findChild<QLabel*>("LabelFound")->text().toStdString();
                    w->findChild<QLineEdit*>("EditTag")->setText("Котельная 1");
                    w->findChild<QPushButton*>("BtCommissionWrite")->click();
                } },
            { [] {
                 QWidget* w = qobject_cast<CommissioningDialog*>(QApplication::activeModalWidget());
                 return w && w->findChild<QTableWidget*>("CommissionList")->rowCount() == 1;
             },
                [&] {
                    QWidget* w = QApplication::activeModalWidget();
                    auto* list = w->findChild<QTableWidget*>("CommissionList");
                    for (int col = 0; col < list->columnCount(); ++col)
                        row.push_back(list->item(0, col)->text().toStdString());
                    w->findChild<QPushButton*>("BtClose")->click();
                } },
        },
        60000, [] {
            if (QWidget* w = QApplication::activeModalWidget())
                w->close();
        });
    QAction* action = app.Main().findChild<QAction*>("ActCommission");
    ASSERT_NE(action, nullptr);
    action->trigger();
    ASSERT_TRUE(WaitFor([&] { return script.done(); }, 62000)) << "reached step " << script.reached();
    EXPECT_EQ(proposed, 3) << "the tree has 1 and 2";
    EXPECT_EQ(found, "ZOR-10 № 07000777");
    EXPECT_EQ(row, (std::vector<std::string> { "3", "07000777", "ZOR-10", "CH4", "Котельная 1", "введён" }));
    EXPECT_EQ(app.Bus()->detector(3).holding(RegLimit1), 40);
    EXPECT_EQ(app.Bus()->find(100), nullptr);
    EXPECT_NE(deviceNode(3), nullptr);
}

} // namespace
} // namespace zor::ui::e2e
