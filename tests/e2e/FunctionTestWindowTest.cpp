// The function test's window on the real Qt host, offscreen, against a
// simulated carbon monoxide detector whose test gas the window's demo
// button applies: a test passed, its record and its certificate read back
// with pdftotext; a test failed, and the span calibration it offers; the
// questions its flows ask (the technician, a cylinder past its day, closing
// a test under way); an oxygen detector's test and certificate; the
// cylinder dialog refusing a concentration without a unit.

#include "ToolFixture.h"

#include "journal/Operation.h"
#include "journal/TestCurve.h"
#include "ui/Certificate.h"
#include "ui/ConcDialog.h"
#include "ui/CylinderDialog.h"
#include "ui/FunctionTestWindow.h"

#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTemporaryDir>

namespace zor::ui::e2e {
namespace {

class FunctionTestWindowTest : public ToolFixture {
protected:
    // Its own bus: a sensor quick enough for a whole test in seconds.
    virtual const char* Bus() const
    {
        return "ZOR-12 address=1 gas=24 serial=6100123 limit1=20 limit2=100 zerozone=2 response=1500\n";
    }
    virtual const char* Conc() const { return "150 ppm"; }
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(app.StartSimBus(Bus(), "Тестовая шина", error)) << error;
        app.Show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&app.Main()));
        app.OpenJournal(dir.filePath("journal.sqlite").toStdString(), false);
        ASSERT_NE(form().Journal().Store(), nullptr);
        JournalSettings& s = form().Journal().Settings;
        s.technician = "Сидоров С.С.";
        s.cylinderLot = "П-118";
        s.cylinderConc = Conc();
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
        click("BtFunctionTest");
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
    bool WaitStage(work::FunctionTest::Stage stage, int ms)
    {
        return WaitFor([&] { return form().Test().State() == stage; }, ms);
    }
    // "Пуск" once the detector has just read clean air.
    static void StartWhenClean(FunctionTestWindow& w)
    {
        ASSERT_TRUE(WaitFor(
            [&] {
                return w.findChild<QPushButton*>("BtGasOn")->isEnabled()
                    && Text(w, "LabelState").startsWith("Прибор в чистом воздухе");
            },
            8000))
            << Text(w, "LabelState").toStdString();
        Press(w, "BtGasOn");
    }
    // The demo's gas on a moment after "Пуск", as a technician opens the
    // valve: this bus's sensor is quicker than any real one, and gas at it
    // within the first read cycle would read as gas applied before the press.
    static void DemoGasOn(FunctionTestWindow& w)
    {
        QTest::qWait(static_cast<int>(kGasBeforeStartMs));
        Press(w, "BtDemoGas");
    }
    // A whole test with the demo's gas, the window's own buttons pressed.
    void RunWithDemoGas(FunctionTestWindow& w)
    {
        StartWhenClean(w);
        DemoGasOn(w);
        ASSERT_TRUE(WaitStage(work::FunctionTest::Stage::RemoveGas, 20000));
        Press(w, "BtDemoGas");
        Press(w, "BtGasOff");
        ASSERT_TRUE(WaitStage(work::FunctionTest::Stage::Done, 20000));
    }
    journal::JournalRecord OnlyRecord()
    {
        const std::vector<int64_t> ids = form().Journal().Store()->Find({});
        EXPECT_EQ(ids.size(), 1u);
        return ids.empty() ? journal::JournalRecord {} : *form().Journal().Store()->Get(ids[0]);
    }
    // The record's certificate as text (pdftotext), photographed with
    // ZOR_SHOTS as name.
    QString Certificate(const journal::JournalRecord& r, const char* name)
    {
        const auto curve = journal::ParseCurve(form().Journal().Store()->Curve(r.id));
        const QString pdf = dir.filePath(QString(name) + ".pdf");
        EXPECT_TRUE(WriteCertificate(
            r, r.success ? std::optional<std::string>("13.04.2027") : std::nullopt, pdf, curve ? &*curve : nullptr));
        QProcess info;
        info.start("pdfinfo", { pdf });
        EXPECT_TRUE(info.waitForFinished(10000));
        EXPECT_TRUE(QString::fromUtf8(info.readAllStandardOutput()).contains(QRegularExpression("Pages:\\s+1\\n")))
            << name << ": one page";
        QProcess p;
        p.start("pdftotext", { "-layout", pdf, "-" });
        EXPECT_TRUE(p.waitForFinished(10000));
        if (!Shots().isEmpty())
            QProcess::execute("pdftoppm", { "-png", "-r", "70", pdf, Shots() + "/" + name });
        return QString::fromUtf8(p.readAllStandardOutput()).simplified();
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
        EXPECT_FALSE(w.findChild<QPushButton*>("BtGasOff")->isEnabled());
        EXPECT_FALSE(w.findChild<QPushButton*>("BtDemoGas")->isEnabled()) << "no gas before the clock runs";

        StartWhenClean(w);
        DemoGasOn(w);
        EXPECT_FALSE(w.findChild<QPushButton*>("BtCylinder")->isEnabled()) << "no other cylinder mid-test";
        ASSERT_TRUE(WaitStage(work::FunctionTest::Stage::RemoveGas, 20000));
        EXPECT_TRUE(Text(w, "LabelState").startsWith("Показание установилось. Снимите газ"));
        Press(w, "BtDemoGas");
        Press(w, "BtGasOff");
        ASSERT_TRUE(WaitStage(work::FunctionTest::Stage::Done, 20000));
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
             "Порог 1 через", "Порог 2 через", "Восстановление", "Следующая проверка газом до 13.04.2027",
             "Показание во время проверки", "Сидоров С.С." })
        EXPECT_TRUE(text.contains(expected)) << expected << "\n" << text.toStdString();
    if (!Shots().isEmpty())
        QProcess::execute("pdftoppm", { "-png", "-r", "70", pdf, Shots() + "/function-test-certificate" });
    EXPECT_TRUE(text.contains("Результат Годен")) << text.toStdString();
    EXPECT_FALSE(text.contains("Выполнено:")) << text.toStdString();
}

TEST_F(FunctionTestWindowTest, AFailedTestOffersTheSpanWithTheSameCylinder)
{
    // The gas never reaches the sensor: removed at once, the reading is
    // judged as it stands.
    InTestWindow(
        [&](FunctionTestWindow& w) {
            StartWhenClean(w);
            Press(w, "BtGasOff");
            ASSERT_TRUE(WaitStage(work::FunctionTest::Stage::Done, 10000));
            EXPECT_EQ(Text(w, "LabelState").toStdString(),
                "Не годен: нет показаний под газом; порог 1 не сработал; порог 2 не сработал");
            // The gas on again for the calibration the window offers.
            app.Bus()->detector(1).applyTestGas(150);
            ASSERT_TRUE(WaitFor([&] { return form().DevList().at(1)->Regs[RegConc] >= 100; }, 10000));
        },
        "BtSpan");
    const journal::JournalRecord r = OnlyRecord();
    EXPECT_FALSE(r.success);
    EXPECT_EQ(journal::OutcomeText(r), "Не годен");
    // The certificate says the detector failed, as the record does.
    const QString text = Certificate(r, "function-test-certificate-fail");
    EXPECT_TRUE(text.contains("Результат Не годен: нет показаний под газом")) << text.toStdString();
    EXPECT_FALSE(text.contains("Не выполнено")) << text.toStdString();
    // The span's own window, the concentration from the cylinder.
    ASSERT_TRUE(WaitFor([&] { return app.Conc().isVisible(); }, 3000)) << (boxes.texts.empty() ? "" : boxes.texts[0]);
    EXPECT_DOUBLE_EQ(app.Conc().findChild<QDoubleSpinBox*>("EditConc")->value(), 150.0);
}

// The detector reads gas as the window opens: "Пуск" stays off and the
// window says why and what to do, until it has read clean air again.
TEST_F(FunctionTestWindowTest, ADetectorReadingGasCannotStart)
{
    InTestWindow([&](FunctionTestWindow& w) {
        SimDetector& d = app.Bus()->detector(1);
        d.applyTestGas(150);
        ASSERT_TRUE(WaitFor([&] { return Text(w, "LabelState").startsWith("Прибор сообщает порог 2"); }, 10000))
            << Text(w, "LabelState").toStdString();
        EXPECT_FALSE(w.findChild<QPushButton*>("BtGasOn")->isEnabled());
        Shoot("function-test-window-refused");
        d.clearAir();
        StartWhenClean(w);
        EXPECT_TRUE(form().Test().Running());
        boxes.answers = { "Да" };
    });
    EXPECT_EQ(OnlyRecord().result, "Проверка прервана: показание под газом не установилось");
}

// The valve opened just before "Пуск", while the reading still showed clean
// air: the test ends at the first reading, said so in the window, nothing
// judged, and is recorded as cut off.
TEST_F(FunctionTestWindowTest, GasAtTheSensorBeforeThePressIsNotJudged)
{
    InTestWindow([&](FunctionTestWindow& w) {
        ASSERT_TRUE(WaitFor([&] { return w.findChild<QPushButton*>("BtGasOn")->isEnabled(); }, 8000));
        app.Bus()->detector(1).applyTestGas(150);
        Press(w, "BtGasOn");
        ASSERT_TRUE(WaitStage(work::FunctionTest::Stage::Done, 4000)) << Text(w, "LabelState").toStdString();
        EXPECT_TRUE(Text(w, "LabelState").startsWith("Проверка прервана: газ подан до нажатия «Пуск»"))
            << Text(w, "LabelState").toStdString();
        auto* table = w.findChild<QTableWidget*>("TableCriteria");
        for (int row = 0; row < 4; ++row)
            EXPECT_NE(table->item(row, 3)->text(), "норма") << table->item(row, 0)->text().toStdString();
        EXPECT_FALSE(w.findChild<QPushButton*>("BtSpan")->isVisible()) << "nothing found off to calibrate";
        Shoot("function-test-window-gas-before-start");
        app.Bus()->detector(1).clearAir();
    });
    const journal::JournalRecord r = OnlyRecord();
    EXPECT_FALSE(r.success);
    EXPECT_EQ(journal::OutcomeText(r), "прервана");
}

// Closing the window while the gas is on asks first; "Нет", the default,
// keeps the test going; "Да" cuts it off and records it as cut off.
TEST_F(FunctionTestWindowTest, ClosingATestUnderWayAsksFirst)
{
    InTestWindow([&](FunctionTestWindow& w) {
        StartWhenClean(w);
        DemoGasOn(w);
        QTest::qWait(500);
        w.findChild<QPushButton*>("BtClose")->click();
        ASSERT_TRUE(WaitFor([&] { return !boxes.texts.empty(); }, 3000));
        EXPECT_EQ(
            boxes.texts[0], "Проверка газом не закончена. Прервать её? В журнал она будет записана как прерванная.");
        EXPECT_TRUE(w.isVisible());
        EXPECT_TRUE(form().Test().Running());
        boxes.answers = { "Да" };
    });
    ASSERT_EQ(boxes.texts.size(), 2u);
    EXPECT_FALSE(form().Test().Running());
    const journal::JournalRecord r = OnlyRecord();
    EXPECT_FALSE(r.finished);
    EXPECT_EQ(journal::OutcomeText(r), "прервана");
    EXPECT_TRUE(r.result.starts_with("Проверка прервана: ")) << r.result;
}

// A cylinder past its day: "Пуск" asks, "Нет" the default; "Да" runs the
// test and its record says what gas it was.
TEST_F(FunctionTestWindowTest, AnExpiredCylinderIsAskedAboutFirst)
{
    form().Journal().Settings.cylinderExpiry = journal::Date { 2020, 1, 31 };
    InTestWindow([&](FunctionTestWindow& w) {
        EXPECT_TRUE(Text(w, "LabelCylinder").endsWith("годен до 31.01.2020 (срок истёк)"))
            << Text(w, "LabelCylinder").toStdString();
        StartWhenClean(w);
        ASSERT_TRUE(WaitFor([&] { return !boxes.texts.empty(); }, 3000));
        EXPECT_EQ(boxes.texts[0], "Срок годности баллона ПГС истёк (31.01.2020). Выполнить проверку газом?");
        EXPECT_EQ(form().Test().State(), work::FunctionTest::Stage::Ready);
        EXPECT_EQ(Text(w, "LabelState"), "Проверка не начата: срок годности баллона ПГС истёк.");
        boxes.answers = { "Да" };
        RunWithDemoGas(w);
    });
    EXPECT_EQ(OnlyRecord().result, "Годен (баллоном ПГС с истёкшим сроком годности)");
}

// No technician set: asked as the window opens, before the first test can
// be recorded; the certificate names the one given.
TEST_F(FunctionTestWindowTest, TheTechnicianIsAskedBeforeTheFirstTest)
{
    form().Journal().Settings.technician.clear();
    boxes.typed = { "Кузнецов К.К." };
    InTestWindow([&](FunctionTestWindow& w) {
        EXPECT_EQ(boxes.prompts.size(), 1u);
        RunWithDemoGas(w);
    });
    ASSERT_EQ(boxes.prompts.size(), 1u);
    EXPECT_TRUE(boxes.prompts[0].starts_with("Кто выполняет работы?")) << boxes.prompts[0];
    const journal::JournalRecord r = OnlyRecord();
    EXPECT_EQ(r.technician, "Кузнецов К.К.");
    EXPECT_TRUE(Certificate(r, "function-test-certificate-technician").contains("Выполнил: Кузнецов К.К."));
}

TEST_F(FunctionTestWindowTest, TheCylinderDialogRefusesAConcentrationWithoutAUnit)
{
    CylinderDialog dialog(form().Journal().Settings, &app.Main());
    dialog.show();
    auto* conc = dialog.findChild<QLineEdit*>("EditCertified");
    auto* ok = dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
    conc->setText("150");
    ok->click();
    EXPECT_TRUE(dialog.isVisible()) << "refused in place";
    auto* problem = dialog.findChild<QLabel*>("LabelProblem");
    EXPECT_TRUE(problem->isVisible());
    EXPECT_TRUE(problem->text().startsWith("Концентрация баллона \"150\" без единицы измерения"))
        << problem->text().toStdString();
    conc->setText("150 ppm");
    ok->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    JournalSettings s;
    dialog.store(s);
    EXPECT_EQ(s.cylinderConc, "150 ppm");
}

// An oxygen detector: the gas lowers the reading, the recovery brings it
// back up; the window, the record and the certificate say so.
class OxygenTestWindowTest : public FunctionTestWindowTest {
protected:
    const char* Bus() const override { return "ZOR-12 address=1 gas=23 serial=6100124 response=1500\n"; }
    const char* Conc() const override { return "15,0 %об."; }
    // The numbers of a text as the tool writes them, with the separator of
    // the user's settings.
    QString Num(const char* text) { return QString(text).replace(',', form().Separator()); }
};

TEST_F(OxygenTestWindowTest, IsJudgedAsOxygenWorks)
{
    InTestWindow([&](FunctionTestWindow& w) {
        const QString plan = Text(w, "LabelPlan");
        EXPECT_TRUE(plan.contains(Num("Подаётся: 15,00 %об. (кислород)"))) << plan.toStdString();
        EXPECT_TRUE(plan.contains(Num("Допуск показания: ±20 % — от 13,82 %об. до 16,18 %об."))) << plan.toStdString();
        RunWithDemoGas(w);
        EXPECT_EQ(Text(w, "LabelState"), "Годен");
        Shoot("function-test-window-oxygen");
    });
    const journal::JournalRecord r = OnlyRecord();
    const QString text = Certificate(r, "function-test-certificate-oxygen");
    EXPECT_TRUE(text.contains("Восстановление выше порога 1 через")) << text.toStdString();
    EXPECT_TRUE(text.contains(Num("к 20,90 %об. через"))) << text.toStdString();
    EXPECT_FALSE(text.contains("до нуля")) << text.toStdString();
}

} // namespace
} // namespace zor::ui::e2e
