// A walk through every window on the demonstration bus, for looking at the
// tool: with ZOR_SHOTS naming a folder and an X display (scripts/
// screenshot.sh runs it under xvfb-run), each stop is photographed with
// ImageMagick's "import -window root". Without ZOR_SHOTS it is skipped.

#include "FactoryDevice.h"
#include "FaultyDisk.h"
#include "InterruptedRecord.h"
#include "PlugBus.h"
#include "ToolFixture.h"

#include "ui/Bind.h"
#include "ui/BusReportExport.h"
#include "ui/BusReportPdf.h"
#include "ui/Certificate.h"
#include "ui/CommissioningDialog.h"
#include "ui/ConcDialog.h"
#include "ui/CorrectionDialog.h"
#include "ui/CylinderDialog.h"
#include "ui/DifferencesWindow.h"
#include "ui/HelpWindow.h"
#include "ui/JournalWindow.h"
#include "ui/LoraWindow.h"
#include "ui/NetworkPortWindow.h"
#include "ui/PortSettingsDialog.h"
#include "ui/QtWindowHost.h"
#include "ui/SearchOptionsWindow.h"

#include "config/ConfigText.h"
#include "config/Configuration.h"
#include "device/Registers.h"
#include "journal/Operation.h"
#include "sim/SimDetector.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSpinBox>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QToolButton>

namespace zor::ui::e2e {
namespace {

class ScreenTour : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder_ = qEnvironmentVariable("ZOR_SHOTS");
        if (folder_.isEmpty())
            GTEST_SKIP() << "run by scripts/screenshot.sh";
        QDir().mkpath(folder_);
        std::string error;
        ASSERT_TRUE(app.StartDemo(error)) << error;
        app.Show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&app.Main()));
    }
    void shoot(const QString& name)
    {
        QTest::qWait(400); // let every window paint
        const QString path = QString("%1/%2.png").arg(folder_, name);
        EXPECT_EQ(QProcess::execute("import", { "-window", "root", path }), 0) << path.toStdString();
    }
    // Opens a modal window of type W, photographs it and closes it.
    template <class W> void shootModal(const QString& name, std::function<void()> open)
    {
        Script steps(
            {
                { [] { return qobject_cast<W*>(QApplication::activeModalWidget()) != nullptr; },
                    [&] {
                        shoot(name);
                        QApplication::activeModalWidget()->close();
                    } },
            },
            5000, [] {});
        Later(std::move(open));
        ASSERT_TRUE(WaitFor([&] { return steps.done(); }, 6000)) << name.toStdString();
    }
    forms::TreeNode* deviceNode(uint8_t address)
    {
        for (forms::TreeNode* n : app.Form().DevTree.allNodes())
            if (n->level() == 1 && n->overlayIndex() == address)
                return n;
        return nullptr;
    }
    void press(uint8_t address, Qt::MouseButton button = Qt::LeftButton)
    {
        DeviceTreeWidget* tree = app.Main().tree();
        QTest::mouseClick(tree->viewport(), button, {}, tree->hitRect(deviceNode(address)).center());
    }
    void click(QWidget* parent, const char* name)
    {
        auto* b = parent->findChild<QAbstractButton*>(name);
        ASSERT_NE(b, nullptr) << name;
        QTest::mouseClick(b, Qt::LeftButton);
    }

    // The selected detector saved into path (shot as shotName when named),
    // the file's fields changed as asked ("\"zero_zone\": 0" for
    // zero_zone), then restored from it, its differences window shot.
    void saveChangeAndRestore(const QString& path, const QString& shotName,
        const std::vector<std::pair<QString, QString>>& fields, const QString& restoreShot)
    {
        {
            ShowWatcher<QFileDialog> watcher([&](QFileDialog* dialog) {
                dialog->selectFile(path);
                if (!shotName.isEmpty())
                    shoot(shotName);
                static_cast<QDialog*>(dialog)->accept();
            });
            app.Main().findChild<QAction*>("ActSaveConfig")->trigger();
        }
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        QString text = QString::fromUtf8(file.readAll());
        for (const auto& [field, value] : fields)
            text.replace(QRegularExpression("\"" + field + "\": \\d+"), "\"" + field + "\": " + value);
        file.resize(0);
        file.write(text.toUtf8());
        file.close();
        ShowWatcher<QFileDialog> watcher([&](QFileDialog* dialog) {
            dialog->selectFile(path);
            static_cast<QDialog*>(dialog)->accept();
        });
        shootModal<DifferencesWindow>(
            restoreShot, [&] { app.Main().findChild<QAction*>("ActRestoreConfig")->trigger(); });
    }

    QString folder_;
    // As the program does: the separator of the regional settings.
    DesktopApp app { SystemSeparator() };
    BoxWatcher boxes;
};

TEST_F(ScreenTour, EveryWindow)
{
    bool boxShot = false;
    boxes.onBox = [&](QMessageBox&) {
        if (!boxShot)
            shoot("03-message-box");
        boxShot = true;
    };
    shoot("01-start");

    click(&app.Main(), "BtFind");
    ASSERT_TRUE(WaitFor([&] { return deviceNode(4) != nullptr; }, 8000));
    click(&app.Main(), "BtFind");
    // The "ZOR-10" gas detector in %НКПР with test gas on its sensor.
    app.Bus()->detector(1).setHolding(3, 423);
    press(1);
    click(&app.Main(), "BtRead");
    ASSERT_TRUE(WaitFor(
        [&] {
            return app.Form().Line().Exchange().RxCount() >= app.Form().Line().Exchange().TxCount() - 1
                && app.Form().Line().Exchange().TxCount() > 6;
        },
        6000));
    shoot("02-reading-zor10");

    // Another model: its firmware asks for a newer tool, once for this
    // selection.
    click(&app.Main(), "BtRead");
    press(2);
    click(&app.Main(), "BtRead");
    ASSERT_TRUE(WaitFor([&] { return boxShot && app.Form().Panel.EditConc.text() != ""; }, 8000));
    click(&app.Main(), "BtRead");
    shoot("04-reading-zor11");

    click(&app.Main(), "SpeedButton1");
    ASSERT_TRUE(app.Help().isVisible());
    shoot("05-help");
    app.Help().hide();

    press(1);
    QTest::mouseDClick(
        app.Main().tree()->viewport(), Qt::LeftButton, {}, app.Main().tree()->hitRect(deviceNode(1)).center());
    ASSERT_TRUE(WaitFor([&] { return app.Form().Panel.DevPanel.text().find("#1 : 06000101 (v") == 0; }, 5000));
    // With the journal's test-gas cylinder set: the value taken from it.
    app.Form().Journal().Settings.cylinderLot = "П-117";
    app.Form().Journal().Settings.cylinderConc = "25,0 %НКПР";
    click(&app.Main(), "BtClbConc");
    ASSERT_TRUE(app.Conc().isVisible());
    shoot("06-concentration-dialog");
    app.Conc().hide();

    press(1, Qt::RightButton);
    QMenu* menu = app.Host().menu();
    ASSERT_TRUE(WaitFor([&] { return menu->isVisible(); }, 1000));
    shoot("07-tree-menu");
    LoraWindow& lora = app.Lora();
    bool shown = false;
    Script loraSteps(
        {
            { [&] { return lora.isVisible(); },
                [&] {
                    shown = true;
                    shoot("08-lora");
                    lora.reject();
                } },
        },
        8000, [&] { lora.reject(); });
    menu->actions().front()->trigger();
    menu->hide();
    ASSERT_TRUE(WaitFor([&] { return loraSteps.done(); }, 9000)) << "shown " << shown;

    // Last: the dialog closes the link until the next search.
    shootModal<PortSettingsDialog>("09-port-settings", [&] { click(&app.Main(), "bCfg"); });
    shootModal<SearchOptionsWindow>(
        "13-search-options", [&] { app.Main().findChild<QAction*>("ActFindOptions")->trigger(); });
    shootModal<NetworkPortWindow>("15-network-port", [&] { click(&app.Main(), "BtNetPort"); });
}

// The current output fixed on the demo bus: the question before, then the
// banner across the window and the section's controls in use.
TEST_F(ScreenTour, CurrentOutput)
{
    click(&app.Main(), "BtFind");
    ASSERT_TRUE(WaitFor([&] { return deviceNode(1) != nullptr; }, 8000));
    click(&app.Main(), "BtFind");
    press(1);
    click(&app.Main(), "BtRead");
    ASSERT_TRUE(WaitFor([&] { return !app.Form().Panel.OtherDevice.on(); }, 6000));
    bool asked = false;
    boxes.answers = { "Да" };
    boxes.onBox = [&](QMessageBox&) {
        if (!asked)
            shoot("20-current-output-question");
        asked = true;
    };
    click(&app.Main(), "ChBoxCurrFix");
    auto* banner = app.Main().findChild<QLabel*>("CurrFixBanner");
    ASSERT_NE(banner, nullptr);
    ASSERT_TRUE(WaitFor([&] { return banner->isVisible() && app.Form().Panel.SpBtSetCurr.enabled(); }, 6000));
    shoot("21-current-output-fixed");
    click(&app.Main(), "BtRead");
}

// A USB adapter pulled out while a detector is read: the panel greyed with
// its last values, the port named in the status bar and the log.
TEST_F(ScreenTour, LostPort)
{
    PlugBus far;
    // The "ZOR-10" in %НКПР with test gas on its sensor.
    far.bus().add(SimModel::Zor10, 1).serial(6000101).gas(5);
    far.bus().detector(1).setHolding(3, 423);
    far.plugIn();
    app.UsePort(far.link(), "USB-RS485");
    click(&app.Main(), "BtFind");
    ASSERT_TRUE(WaitFor([&] { return deviceNode(1) != nullptr; }, 5000));
    click(&app.Main(), "BtFind");
    press(1);
    click(&app.Main(), "BtRead");
    ASSERT_TRUE(WaitFor([&] { return !app.Form().Panel.EditConc.text().empty(); }, 6000));
    ASSERT_TRUE(WaitFor([&] { return app.Form().ReadCycle().ReadBusy(); }, 3000)); // the next cycle is out
    far.pullOut();
    ASSERT_TRUE(WaitFor([&] { return !app.Form().Line().Link().Connected() && app.Form().Panel.NoAnswer.on(); }, 3000));
    shoot("10-lost-port");
}

// The trend of a detector read for half a minute: clean air, test gas,
// a few cycles without an answer, and the gas again; then the window made
// as large as the screen, where the log and the trend take the room.
TEST_F(ScreenTour, Trend)
{
    click(&app.Main(), "BtFind");
    ASSERT_TRUE(WaitFor([&] { return deviceNode(1) != nullptr; }, 5000));
    click(&app.Main(), "BtFind");
    press(1);
    click(&app.Main(), "BtRead");
    QTest::qWait(8000);
    app.Bus()->detector(1).setHolding(3, 423);
    QTest::qWait(8000);
    app.Bus()->detector(1).silent();
    QTest::qWait(7000);
    app.Bus()->detector(1).silent(false);
    QTest::qWait(6000);
    shoot("11-trend"); // the window at the size it opens with
    app.Main().setGeometry(app.Main().screen()->availableGeometry());
    shoot("12-trend-whole-screen");
}

// The journal after a parameter write on the demonstration bus, with the
// detectors marked for a calibration the journal does not hold, and the
// cylinder window of the concentration dialog.
TEST_F(ScreenTour, Journal)
{
    app.OpenScratchJournal();
    app.Form().Journal().Settings.technician = "Иванов И.И.";
    click(&app.Main(), "BtFind");
    ASSERT_TRUE(WaitFor([&] { return deviceNode(4) != nullptr; }, 8000));
    click(&app.Main(), "BtFind");
    app.Bus()->detector(1).setHolding(3, 423);
    press(1);
    QTest::mouseDClick(
        app.Main().tree()->viewport(), Qt::LeftButton, {}, app.Main().tree()->hitRect(deviceNode(1)).center());
    ASSERT_TRUE(WaitFor([&] { return app.Form().Panel.DevPanel.text().find("#1 : 06000101 (v") == 0; }, 5000));
    app.Form().Panel.EditLimit1.setValue(app.Form().Panel.EditLimit1.value() + 1);
    app.Form().ActWriteOptExecute();
    // The record is there from the start; shot once it has the values after.
    ASSERT_TRUE(WaitFor(
        [&] {
            const auto ids = app.Form().Journal().Store()->Find({});
            const auto r = ids.size() == 1 ? app.Form().Journal().Store()->Get(ids[0]) : std::nullopt;
            return r && r->finished && !r->readings.empty() && !r->readings[0].left.empty();
        },
        12000));
    shoot("15-tree-calibration-due");
    shootModal<JournalWindow>("16-journal", [&] { click(&app.Main(), "BtJournal"); });
    shootModal<CylinderDialog>("17-cylinder", [&] { app.Conc().findChild<QPushButton*>("BtCylinder")->click(); });
    // The record's certificate, and its page as a picture.
    const int64_t id = app.Form().Journal().Store()->Find({}).front();
    const QString pdf = folder_ + "/18-certificate.pdf";
    ASSERT_TRUE(WriteCertificate(*app.Form().Journal().Store()->Get(id), std::nullopt, pdf));
    EXPECT_EQ(
        QProcess::execute("pdftoppm", { "-png", "-r", "70", "-singlefile", pdf, folder_ + "/18-certificate" }), 0);
}

// A record its program never finished, in the journal window and its
// certificate, and the status bar of a journal that cannot be written.
TEST_F(ScreenTour, JournalInterrupted)
{
    app.OpenScratchJournal();
    journal::JournalStore& store = *app.Form().Journal().Store();
    ASSERT_GT(store.Append(InterruptedWrite(6000101, app.Form().Journal().Clock()->now())), 0);
    test::FaultyDisk disk;
    disk.fault = test::FaultyDisk::Fault::ReadOnly;
    app.OpenJournal(store.Path(), false);
    shoot("19-journal-not-kept");
    shootModal<JournalWindow>("20-journal-interrupted", [&] { click(&app.Main(), "BtJournal"); });
    const QString pdf = folder_ + "/21-certificate-interrupted.pdf";
    journal::JournalStore& kept = *app.Form().Journal().Store();
    ASSERT_TRUE(WriteCertificate(*kept.Get(kept.Find({}).front()), std::nullopt, pdf));
    EXPECT_EQ(QProcess::execute(
                  "pdftoppm", { "-png", "-r", "70", "-singlefile", pdf, folder_ + "/21-certificate-interrupted" }),
        0);
}

// A record and its correction in the journal window, the correction's
// window, and the certificate of the corrected record.
TEST_F(ScreenTour, JournalCorrection)
{
    app.OpenScratchJournal();
    ServiceJournal& journal = app.Form().Journal();
    journal.Settings.technician = "Иванов И.И.";
    journal::JournalRecord r = InterruptedWrite(6000101, journal.Clock()->now());
    r.finished = true;
    r.success = true;
    r.result = "Параметры изменены!";
    r.stoppedAt.clear();
    for (journal::Reading& x : r.readings)
        x.left = x.target.empty() ? x.found : x.target;
    const journal::JournalRecord original = *journal.Store()->Get(journal.Store()->Append(r));
    ASSERT_GT(
        journal.Correct(original, { "Петров П.П.", "Котельная, поз. 3", "прибор у входа" }, "указан не тот техник"), 0);
    shootModal<JournalWindow>("22-journal-corrected", [&] { click(&app.Main(), "BtJournal"); });
    {
        CorrectionDialog dialog(
            "Запись №1: Запись параметров, " + qs(original.when), journal::CorrectedOf(original), &app.Main());
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        shoot("23-correction");
    }
    FileAnswer files;
    files.file = folder_ + "/24-certificate-corrected.pdf";
    auto script = WhenModal<JournalWindow>(
        [&](JournalWindow& w) {
            w.findChild<QTableView*>("JournalList")->selectRow(1);
            w.findChild<QPushButton*>("BtCertificate")->click();
            w.close();
        },
        8000);
    click(&app.Main(), "BtJournal");
    ASSERT_TRUE(WaitFor([&] { return script->done(); }, 9000));
    EXPECT_EQ(QProcess::execute(
                  "pdftoppm", { "-png", "-r", "70", "-singlefile", files.file, folder_ + "/24-certificate-corrected" }),
        0);
    // The correction refused by the company's server: said in its header.
    const std::optional<journal::JournalRecord> correction = journal.Store()->NewestCorrection(original.uid);
    ASSERT_TRUE(correction);
    ASSERT_TRUE(journal.Store()->MarkRefused(correction->uid,
        "исправление " + correction->uid + " меняет то, что измерено или сделано в записи " + original.uid
            + " (исправление может менять только техника, объект и примечание)"));
    shootModal<JournalWindow>("25-journal-refused", [&] { click(&app.Main(), "BtJournal"); });
}

// The bus overview on the whole demo bus while detector 1 is read: one
// detector over its thresholds, one that stopped answering.
TEST_F(ScreenTour, Overview)
{
    click(&app.Main(), "BtFind");
    ASSERT_TRUE(WaitFor([&] { return deviceNode(4) != nullptr; }, 8000));
    click(&app.Main(), "BtFind");
    press(1);
    click(&app.Main(), "BtRead");
    click(&app.Main(), "BtOverview");
    QTest::qWait(32000); // the detectors warm up
    app.Bus()->detector(3).applyTestGas(150);
    app.Bus()->detector(4).silent();
    QTest::qWait(16000);
    shoot("13-overview");
    app.Main().setGeometry(app.Main().screen()->availableGeometry());
    shoot("14-overview-whole-screen");
}

// The configuration menu, the file dialog it opens, and the differences
// window of a restore with the file's values in the panel behind it.
TEST_F(ScreenTour, Configuration)
{
    click(&app.Main(), "BtFind");
    ASSERT_TRUE(WaitFor([&] { return deviceNode(1) != nullptr; }, 8000));
    click(&app.Main(), "BtFind");
    press(1);
    app.Form().DevTreeDblClick();
    ASSERT_TRUE(WaitFor([&] { return !app.Form().Panel.OtherDevice.on(); }, 6000));
    QTemporaryDir dir;
    saveChangeAndRestore(dir.filePath("zor10-1.json"), "30-config-save-dialog",
        { { "zero_zone", "0" }, { "relays", "3" } }, "31-config-restore");
}

// The exchange log after the LoRa window has read the keys; a write refused
// by the detector (the magnet concentration it holds above its range); the
// differences window of a clone onto a detector with another address.
TEST_F(ScreenTour, RefusalsKeysAndClone)
{
    click(&app.Main(), "BtFind");
    ASSERT_TRUE(WaitFor([&] { return deviceNode(1) != nullptr; }, 8000));
    click(&app.Main(), "BtFind");
    SimDetector& d = app.Bus()->detector(1);
    // 900,0 %НКПР, above its range.
    d.magnet(9000);
    press(1);
    app.Form().DevTreeDblClick();
    ASSERT_TRUE(WaitFor([&] { return !app.Form().Panel.OtherDevice.on(); }, 6000));

    LoraWindow& lora = app.Lora();
    Script loraSteps({ { [&] { return lora.isVisible(); }, [&] { lora.reject(); } } }, 8000, [&] { lora.reject(); });
    app.Form().N11Click();
    ASSERT_TRUE(WaitFor([&] { return loraSteps.done(); }, 9000));
    shoot("32-log-after-lora");

    bool refusalShot = false;
    boxes.onBox = [&](QMessageBox& box) {
        if (box.text().startsWith("Прибор отказал")) {
            shoot("33-write-refused");
            refusalShot = true;
        }
    };
    click(&app.Main(), "SpBtSetOptions");
    ASSERT_TRUE(WaitFor([&] { return refusalShot; }, 8000))
        << testing::PrintToString(boxes.texts) << app.Form().StatBar.text(3);
    boxes.onBox = {};
    app.Form().Panel.DropEntries();

    // Another detector's file, at address 5: a clone that keeps its own.
    QTemporaryDir dir;
    saveChangeAndRestore(dir.filePath("clone.json"), {},
        { { "serial", "6000777" }, { "line", "1381" }, { "limit1", "150" }, { "magnet", "500" } }, "34-config-clone");
}

// The report of the demo bus with one detector read and a span recorded,
// as a page picture; the menu of "Журнал" that offers it.
TEST_F(ScreenTour, BusReport)
{
    app.OpenScratchJournal();
    click(&app.Main(), "BtFind");
    ASSERT_TRUE(WaitFor([&] { return deviceNode(4) != nullptr; }, 8000));
    click(&app.Main(), "BtFind");
    press(1);
    QTest::mouseDClick(
        app.Main().tree()->viewport(), Qt::LeftButton, {}, app.Main().tree()->hitRect(deviceNode(1)).center());
    ASSERT_TRUE(WaitFor([&] { return app.Form().Panel.DevPanel.text().find("#1 : 06000101 (v") == 0; }, 5000));
    journal::JournalRecord span;
    span.unixTime = app.Form().Journal().Clock()->now().unixTime - 200 * 86400;
    span.serial = 6000101;
    span.kind = static_cast<int>(journal::Operation::Span);
    span.success = true;
    ASSERT_GT(app.Form().Journal().Store()->Append(span), 0);
    auto* journalButton = app.Main().findChild<QToolButton*>("BtJournal");
    QTimer::singleShot(300, [&] {
        shoot("22-journal-menu");
        journalButton->menu()->hide();
    });
    journalButton->showMenu();
    const BusReport report = CurrentBusReport(app.Form());
    const QString pdf = folder_ + "/23-bus-report.pdf";
    ASSERT_TRUE(WriteBusReportPdf(report, pdf));
    EXPECT_EQ(QProcess::execute("pdftoppm", { "-png", "-r", "70", "-singlefile", pdf, folder_ + "/23-bus-report" }), 0);
}

// Commissioning: the first new detector gone in, the next one, connected
// from the window, being written; then the flow stopped after three.
TEST_F(ScreenTour, Commissioning)
{
    click(&app.Main(), "BtFind");
    ASSERT_TRUE(WaitFor([&] { return deviceNode(4) != nullptr; }, 8000));
    click(&app.Main(), "BtFind");
    const TDevice d = test::FactoryDevice(SimModel::Zor11, ModelZor11, 9400999);
    const QString path = folder_ + "/template.json";
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray::fromStdString(config::ToText(config::FromDevice(d, "2026-12-01 09:00:00 +01:00"))));
    f.close();
    FileAnswer files;
    files.file = path;
    app.Bus()->add(SimModel::Zor11, 100).serial(9400777);
    const auto modal = [](const char* name) { return QApplication::activeModalWidget()->findChild<QWidget*>(name); };
    const auto commissioning = [] { return qobject_cast<CommissioningDialog*>(QApplication::activeModalWidget()); };
    const auto rows
        = [&] { return commissioning() ? static_cast<QTableWidget*>(modal("CommissionList"))->rowCount() : -1; };
    const auto band = [&] { return static_cast<QLabel*>(modal("LabelStatus"))->text(); };
    Script steps(
        {
            { [] { return qobject_cast<CommissioningDialog*>(QApplication::activeModalWidget()) != nullptr; },
                [&] {
                    static_cast<QSpinBox*>(modal("SEditFactory"))->setValue(100);
                    static_cast<QPushButton*>(modal("BtTemplate"))->click();
                    static_cast<QLineEdit*>(modal("EditTag"))->setText("Насосная 1");
                    static_cast<QPushButton*>(modal("BtCommissionFind"))->click();
                } },
            { [&] { return rows() == 1; }, [&] { static_cast<QPushButton*>(modal("BtPlugDemo"))->click(); } },
            { [&] { return commissioning() && band().contains("запись настроек шаблона"); },
                [&] { shoot("24-commissioning-working"); } },
            { [&] { return rows() == 2; }, [&] { static_cast<QPushButton*>(modal("BtPlugDemo"))->click(); } },
            { [&] { return rows() == 3; },
                [&] {
                    shoot("25-commissioning-waiting");
                    static_cast<QPushButton*>(modal("BtCommissionFind"))->click();
                    shoot("26-commissioning-stopped");
                    QApplication::activeModalWidget()->close();
                } },
        },
        90000, [] {
            if (QWidget* w = QApplication::activeModalWidget())
                w->close();
        });
    app.Main().findChild<QAction*>("ActCommission")->trigger();
    ASSERT_TRUE(WaitFor([&] { return steps.done(); }, 92000)) << steps.reached();
}

} // namespace
} // namespace zor::ui::e2e
