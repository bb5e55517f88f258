// The function test's window on the real Qt host, offscreen, against a
// simulated carbon monoxide detector whose test gas the window's demo
// button applies: a test passed, its record and its certificate read back
// with pdftotext; a test failed, and the span calibration it offers.

#include "ToolFixture.h"

#include "journal/Operation.h"
#include "journal/TestCurve.h"
#include "ui/Certificate.h"
#include "ui/ConcDialog.h"
#include "ui/FunctionTestWindow.h"

#include <QDoubleSpinBox>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>

namespace zor::ui::e2e {
namespace {

class FunctionTestWindowTest : public ToolFixture {
protected:
    void SetUp() override
    {
        // Its own bus: a sensor quick enough for a whole test in seconds.
        std::string error;
        ASSERT_TRUE(
            app.StartSimBus("ZOR-12 address=1 gas=24 serial=6100123 limit1=20 limit2=100 zerozone=2 response=1500\n",
                "Тестовая шина", error))
            << error;
        app.Show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&app.Main()));
        app.OpenJournal(dir.filePath("journal.sqlite").toStdString(), false);
        ASSERT_NE(form().Journal().Store(), nullptr);
        JournalSettings& s = form().Journal().Settings;
        s.technician = "Сидоров С.С.";
        s.cylinderLot = "П-118";
        s.cylinderConc = "150 ppm";
        searchUpTo(1);
        press(deviceNode(1));
        QTest::mouseDClick(
            app.Main().tree()->viewport(), Qt::LeftButton, {}, app.Main().tree()->hitRect(deviceNode(1)).center());
        ASSERT_TRUE(WaitFor([&] { return form().Panel.DevPanel.text().find("#1 : ") == 0; }, 5000));
    }
    // Opens the window from the button bar, runs act in it and closes it.
    void InTestWindow(const std::function<void(FunctionTestWindow&)>& act, const char* close = "BtClose")
    {
        auto script = WhenModal<FunctionTestWindow>(
            [&](FunctionTestWindow& w) {
                act(w);
                w.findChild<QPushButton*>(close)->click();
            },
            60000);
        click("BtGasTest");
        ASSERT_TRUE(WaitFor([&] { return script->done(); }, 62000));
    }
    static QString Text(FunctionTestWindow& w, const char* label) { return w.findChild<QLabel*>(label)->text(); }
    static void Press(FunctionTestWindow& w, const char* button)
    {
        QPushButton* b = w.findChild<QPushButton*>(button);
        ASSERT_TRUE(b->isEnabled() && b->isVisible()) << button;
        QTest::mouseClick(b, Qt::LeftButton);
    }
    // With ZOR_SHOTS naming a folder and an X display (scripts/screenshot.sh),
    // the window and the certificate are photographed there.
    static QString Shots() { return qEnvironmentVariable("ZOR_SHOTS"); }
    static void Shoot(const QString& name)
    {
        if (Shots().isEmpty())
            return;
        QTest::qWait(400);
        QProcess::execute("import", { "-window", "root", Shots() + "/" + name + ".png" });
    }
    bool WaitStage(FunctionTest::Stage stage, int ms)
    {
        return WaitFor([&] { return form().GasTest().State() == stage; }, ms);
    }

    QTemporaryDir dir;
};

TEST_F(FunctionTestWindowTest, APassedTestIsJudgedRecordedAndPrinted)
{
    InTestWindow([&](FunctionTestWindow& w) {
        EXPECT_TRUE(Text(w, "LabelCylinder").startsWith("Партия П-118, 150 ppm"));
        const QString plan = Text(w, "LabelPlan");
        EXPECT_TRUE(plan.contains("Подаётся: 150 млн-1 (токсичный газ)")) << plan.toStdString();
        EXPECT_TRUE(plan.contains("Порог 2 (100 млн-1): проверяется")) << plan.toStdString();
        EXPECT_TRUE(plan.contains("не более 1 мин 30 с")) << plan.toStdString();
        EXPECT_EQ(Text(w, "LabelState"), "Подайте газ и нажмите \"Газ подан\"");
        EXPECT_FALSE(w.findChild<QPushButton*>("BtGasOff")->isEnabled());

        Press(w, "BtDemoGas");
        Press(w, "BtGasOn");
        EXPECT_FALSE(w.findChild<QPushButton*>("BtCylinder")->isEnabled()) << "no other cylinder mid-test";
        ASSERT_TRUE(WaitStage(FunctionTest::Stage::RemoveGas, 20000));
        EXPECT_TRUE(Text(w, "LabelState").startsWith("Показание установилось. Снимите газ"));
        Press(w, "BtDemoGas");
        Press(w, "BtGasOff");
        ASSERT_TRUE(WaitStage(FunctionTest::Stage::Done, 20000));
        EXPECT_EQ(Text(w, "LabelState"), "Годен");
        auto* table = w.findChild<QTableWidget*>("TableCriteria");
        for (int row = 0; row < 4; ++row)
            EXPECT_EQ(table->item(row, 3)->text(), "норма") << table->item(row, 0)->text().toStdString();
        EXPECT_FALSE(w.findChild<QPushButton*>("BtSpan")->isVisible());
        Shoot("function-test-window");
    });

    const std::vector<int64_t> ids = form().Journal().Store()->Find({});
    ASSERT_EQ(ids.size(), 1u);
    const journal::JournalRecord r = *form().Journal().Store()->Get(ids[0]);
    EXPECT_EQ(r.kind, static_cast<int>(journal::Operation::FunctionTest));
    EXPECT_TRUE(r.success);
    const auto curve = journal::ParseCurve(form().Journal().Store()->Curve(r.id));
    ASSERT_TRUE(curve);
    EXPECT_GE(curve->points.size(), 4u);

    const QString pdf = dir.filePath("test.pdf");
    ASSERT_TRUE(WriteCertificate(r, "13.04.2027", pdf, &*curve));
    QProcess p;
    p.start("pdftotext", { "-layout", pdf, "-" });
    ASSERT_TRUE(p.waitForFinished(10000));
    const QString text = QString::fromUtf8(p.readAllStandardOutput()).simplified();
    for (const char* expected : { "Протокол проверки газоанализатора газом", "Проверка газом", "Подано 150 млн-1",
             "Порог 1 через", "Порог 2 через", "Восстановление", "Вердикт Годен",
             "Следующая проверка газом до 13.04.2027", "Показание во время проверки", "Сидоров С.С." })
        EXPECT_TRUE(text.contains(expected)) << expected << "\n" << text.toStdString();
    if (!Shots().isEmpty())
        QProcess::execute("pdftoppm", { "-png", "-r", "70", pdf, Shots() + "/function-test-certificate" });
}

TEST_F(FunctionTestWindowTest, AFailedTestOffersTheSpanWithTheSameCylinder)
{
    // The gas never reaches the sensor: removed at once, the reading is
    // judged as it stands.
    InTestWindow(
        [&](FunctionTestWindow& w) {
            Press(w, "BtGasOn");
            Press(w, "BtGasOff");
            ASSERT_TRUE(WaitStage(FunctionTest::Stage::Done, 10000));
            EXPECT_EQ(Text(w, "LabelState").toStdString(),
                "Не годен: нет показаний под газом; порог 1 не сработал; порог 2 не сработал");
            // The gas on again for the calibration the window offers.
            app.Bus()->detector(1).applyTestGas(150);
            ASSERT_TRUE(WaitFor([&] { return form().DevList().at(1)->Regs[RegConc] >= 100; }, 10000));
        },
        "BtSpan");
    const std::vector<int64_t> ids = form().Journal().Store()->Find({});
    ASSERT_EQ(ids.size(), 1u);
    EXPECT_FALSE(form().Journal().Store()->Get(ids[0])->success);
    // The span's own window, the concentration from the cylinder.
    ASSERT_TRUE(WaitFor([&] { return app.Conc().isVisible(); }, 3000)) << (boxes.texts.empty() ? "" : boxes.texts[0]);
    EXPECT_DOUBLE_EQ(app.Conc().findChild<QDoubleSpinBox*>("EditConc")->value(), 150.0);
}

} // namespace
} // namespace zor::ui::e2e
