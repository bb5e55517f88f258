// "Ввод в эксплуатацию..." on the real Qt host, offscreen, on first use and
// before any search: a template file chosen through the real open dialog,
// "Найти" opens the port and waits; a new detector at the factory address
// is taken as it answers, the technician's name asked once while nothing
// else runs; a second one connected from the window (the simulated bus's
// own) follows with the next tag and address, no box between them; the
// bus list grows row by row; "Стоп" ends it. Each detector has one record
// of each write, with the name; the template and the tag come back when
// the window opens again.

#include "FactoryDevice.h"
#include "ToolFixture.h"

#include "config/ConfigText.h"
#include "config/Configuration.h"
#include "journal/JournalStore.h"
#include "ui/CommissioningDialog.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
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
    static QWidget* Window() { return qobject_cast<CommissioningDialog*>(QApplication::activeModalWidget()); }
    static std::vector<std::string> Row(int row)
    {
        std::vector<std::string> cells;
        auto* list = Window()->findChild<QTableWidget*>("CommissionList");
        for (int col = 0; col < list->columnCount(); ++col)
            cells.push_back(list->item(row, col)->text().toStdString());
        return cells;
    }
    static int Rows()
    {
        QWidget* w = Window();
        return w ? w->findChild<QTableWidget*>("CommissionList")->rowCount() : -1;
    }

    QTemporaryDir dir;
    FileAnswer files;
};

TEST_F(CommissioningWindowTest, FirstUseBeforeAnySearchTakesDetectorsInARowWritingEachOnce)
{
    app.OpenJournal(dir.filePath("journal.sqlite").toStdString(), false);
    files.file = WriteTemplate();
    app.Bus()->add(SimModel::Zor10, 100).serial(7000777);
    boxes.typed = { "Иванов И.И." };
    // The name is typed while the flow would otherwise go on.
    boxes.inputAfterMs = 3000;

    std::vector<std::vector<std::string>> rows;
    std::string band;
    Script script(
        {
            { [] { return Window() != nullptr; },
                [&] {
                    QWidget* w = Window();
                    w->findChild<QSpinBox*>("SEditFactory")->setValue(100);
                    w->findChild<QPushButton*>("BtTemplate")->click();
                    w->findChild<QLineEdit*>("EditTag")->setText("Котельная 1");
                    w->findChild<QPushButton*>("BtCommissionFind")->click();
                } },
            { [] { return Rows() == 1; },
                [&] {
                    rows.push_back(Row(0));
                    band = Window()->findChild<QLabel*>("LabelStatus")->text().toStdString();
                    // The next one, connected from the window.
                    Window()->findChild<QPushButton*>("BtPlugDemo")->click();
                } },
            { [] { return Rows() == 2; },
                [&] {
                    rows.push_back(Row(1));
                    auto* find = Window()->findChild<QPushButton*>("BtCommissionFind");
                    EXPECT_EQ(find->text().toStdString(), "Стоп");
                    find->click();
                    EXPECT_EQ(find->text().toStdString(), "Найти");
                    Window()->findChild<QPushButton*>("BtClose")->click();
                } },
        },
        90000, [] {
            if (QWidget* w = QApplication::activeModalWidget())
                w->close();
        });
    QAction* action = app.Main().findChild<QAction*>("ActCommission");
    ASSERT_NE(action, nullptr);
    action->trigger();
    ASSERT_TRUE(WaitFor([&] { return script.done(); }, 92000)) << "reached step " << script.reached();

    // 1 and 2 answer though not in the tree: 3 and 4 are the free ones.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], (std::vector<std::string> { "3", "07000777", "ZOR-10", "CH4", "Котельная 1", "введён" }));
    EXPECT_EQ(rows[1][0], "4");
    EXPECT_EQ(rows[1][4], "Котельная 2");
    EXPECT_EQ(rows[1][5], "введён");
    EXPECT_NE(band.find("введён по адресу 3"), std::string::npos) << band;
    EXPECT_EQ(boxes.prompts.size(), 1u) << "the name asked once";
    EXPECT_TRUE(boxes.texts.empty()) << boxes.texts.front();
    EXPECT_EQ(app.Bus()->detector(3).holding(RegLimit1), 40);
    EXPECT_EQ(app.Bus()->detector(4).holding(RegLimit1), 40);
    EXPECT_EQ(app.Bus()->find(100), nullptr);
    // One record of each write per detector, each with the name.
    journal::JournalStore& store = *form().Journal().Store();
    const std::vector<int64_t> ids = store.Find({});
    EXPECT_EQ(ids.size(), 4u);
    for (int64_t id : ids) {
        const auto r = store.Get(id);
        EXPECT_TRUE(r->success) << r->result;
        EXPECT_EQ(r->technician, "Иванов И.И.");
    }

    // Opened again: the template and the next tag are there.
    std::string templateName, tag;
    auto again = WhenModal<CommissioningDialog>([&](CommissioningDialog& w) {
        templateName = w.findChild<QLineEdit*>("EditTemplate")->text().toStdString();
        tag = w.findChild<QLineEdit*>("EditTag")->text().toStdString();
        w.findChild<QPushButton*>("BtClose")->click();
    });
    action->trigger();
    EXPECT_EQ(templateName, "template.json");
    EXPECT_EQ(tag, "Котельная 3");
}

} // namespace
} // namespace zor::ui::e2e
