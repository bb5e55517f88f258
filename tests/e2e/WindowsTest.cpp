// The other windows on the real main window: the LoRa window opened from
// the tree's popup with one key write, the concentration dialog and the
// help window.

#include "ToolFixture.h"

#include "commands/TFormLora.h"
#include "device/Registers.h"
#include "ui/ConcDialog.h"
#include "ui/DeviceTreeWidget.h"
#include "ui/HelpWindow.h"
#include "ui/LoraWindow.h"
#include "ui/QtWindowHost.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSet>
#include <QToolButton>

#include <tuple>

namespace zor::ui::e2e {
namespace {

using WindowsTest = ToolFixture;

TEST_F(WindowsTest, LoraWindowOpensModallyAndWritesTheKeys)
{
    searchUpTo(1);
    LoraWindow& lora = app.Lora();
    const int32_t tx = form().Line().Exchange().TxCount();
    Script script(
        {
            { [&] { return lora.isVisible(); },
                [&] {
                    EXPECT_EQ(QApplication::activeModalWidget(), &lora);
                    EXPECT_TRUE(lora.windowTitle().startsWith("Настройки LoRa: ")) << lora.windowTitle().toStdString();
                    EXPECT_FALSE(lora.findChild<QWidget*>("EditChan1")->isEnabled());
                    QTest::mouseClick(lora.findChild<QPushButton*>("BitBtnABPWrite"), Qt::LeftButton);
                } },
            { [&] { return lora.windowTitle() == "Успешно!"; }, [&] { lora.reject(); } },
        },
        10000, [&] { lora.reject(); });
    // A right press on the detector opens the popup; its one item reads the
    // LoRa block, whose answer opens the window.
    press(deviceNode(1), Qt::RightButton);
    QMenu* menu = app.Host().menu();
    ASSERT_TRUE(WaitFor([&] { return menu->isVisible(); }, 1000));
    ASSERT_EQ(menu->actions().size(), 1);
    EXPECT_EQ(menu->actions().front()->text(), "Настройки LoRa");
    menu->actions().front()->trigger();
    menu->hide();
    ASSERT_TRUE(WaitFor([&] { return script.done(); }, 12000))
        << "reached step " << script.reached() << ", caption " << lora.windowTitle().toStdString() << ", status "
        << form().StatBar.text(3);
    EXPECT_FALSE(lora.isVisible());
    // The read, the two key blocks and the restart command.
    EXPECT_EQ(form().Line().Exchange().TxCount(), tx + 4);
    EXPECT_EQ(form().StatBar.text(3), "Успешно!");
    EXPECT_TRUE(boxes.texts.empty());
}

// The session keys are masked for whoever looks at the screen, shown on
// request, and masked again the next time the window opens.
TEST_F(WindowsTest, LoraKeysAreMaskedUntilAskedFor)
{
    LoraWindow& lora = app.Lora();
    const auto echo = [&] {
        std::vector<QLineEdit::EchoMode> modes;
        for (const char* name : { "EditNwkSKey", "EditAppSKey" })
            modes.push_back(lora.findChild<QLineEdit*>(name)->echoMode());
        return modes;
    };
    const std::vector<QLineEdit::EchoMode> masked(2, QLineEdit::Password), shown(2, QLineEdit::Normal);
    auto* show = lora.findChild<QCheckBox*>("CBoxShowKeys");
    ASSERT_NE(show, nullptr);
    lora.show();
    EXPECT_EQ(echo(), masked);
    EXPECT_EQ(show->text(), "Показать ключи");
    EXPECT_FALSE(show->isChecked());
    QTest::mouseClick(show, Qt::LeftButton);
    EXPECT_EQ(echo(), shown);
    lora.hide();
    lora.show();
    EXPECT_EQ(echo(), masked);
    EXPECT_FALSE(show->isChecked());
    lora.hide();
}

TEST_F(WindowsTest, ConcentrationDialogStaysOnTopWithoutHoldingTheMainWindow)
{
    searchUpTo(1);
    app.Bus()->detector(1).setHolding(3, 2000);
    press(deviceNode(1));
    QTest::mouseDClick(
        app.Main().tree()->viewport(), Qt::LeftButton, {}, app.Main().tree()->hitRect(deviceNode(1)).center());
    ASSERT_TRUE(WaitFor([&] { return form().Panel.ActCalb.enabled(); }, 5000));

    click("BtClbConc");
    ConcDialog& conc = app.Conc();
    ASSERT_TRUE(conc.isVisible());
    EXPECT_EQ(conc.windowTitle(), "ПГС:");
    EXPECT_TRUE(conc.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(conc.findChild<QLabel*>("LConc")->text(), "%НКПР");
    EXPECT_GT(
        conc.findChild<QDoubleSpinBox*>("EditConc")->maximum(), conc.findChild<QDoubleSpinBox*>("EditConc")->minimum());
    QTest::mouseClick(conc.findChild<QPushButton*>("BtCancel"), Qt::LeftButton);
    EXPECT_FALSE(conc.isVisible());
    EXPECT_TRUE(boxes.texts.empty());
}

// Ethane (%НКПР, one decimal) at #1, methane (%об., two decimals, range
// 4.40) at #2, both with test gas at the sensor.
TEST_F(WindowsTest, ConcentrationDialogServesTheSelectedDevice)
{
    searchUpTo(2);
    app.Bus()->detector(1).responseTime(0).applyTestGas(300);
    app.Bus()->detector(2).responseTime(0).applyTestGas(200);
    DeviceTreeWidget* tree = app.Main().tree();
    const auto read = [&](uint8_t address) {
        press(deviceNode(address));
        QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, tree->hitRect(deviceNode(address)).center());
        return WaitFor(
            [&] {
                return !form().Panel.OtherDevice.on() && form().Panel.ActCalb.enabled()
                    && form().DevList().at(address)->Regs[3] != 0;
            },
            5000);
    };
    ConcDialog& conc = app.Conc();
    auto* unit = conc.findChild<QLabel*>("LConc");
    auto* edit = conc.findChild<QDoubleSpinBox*>("EditConc");

    ASSERT_TRUE(read(1));
    click("BtClbConc");
    ASSERT_TRUE(conc.isVisible());
    EXPECT_EQ(unit->text(), "%НКПР");

    // Another device pressed: the dialog set up for #1 goes.
    press(deviceNode(2));
    EXPECT_FALSE(conc.isVisible());
    ASSERT_TRUE(read(2));
    click("BtClbConc");
    ASSERT_TRUE(conc.isVisible());
    EXPECT_EQ(unit->text(), "%об.");
    EXPECT_EQ(edit->decimals(), 2);
    EXPECT_DOUBLE_EQ(edit->maximum(), 8.8);

    // "Град." on the open dialog sets it up again for the device as read now.
    app.Bus()->detector(2).range(880);
    ASSERT_TRUE(read(2));
    ASSERT_TRUE(WaitFor([&] { return form().DevList().at(2)->Regs[5] == 880; }, 5000));
    click("BtClbConc");
    EXPECT_DOUBLE_EQ(edit->maximum(), 17.6);

    // "Задать" after the range has changed again: the dialog is set up for
    // it, and nothing is written.
    app.Bus()->detector(2).range(440);
    ASSERT_TRUE(read(2));
    ASSERT_TRUE(WaitFor([&] { return form().DevList().at(2)->Regs[5] == 440; }, 5000));
    edit->setValue(2.5);
    QTest::mouseClick(conc.findChild<QPushButton*>("BtOk"), Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return !boxes.texts.empty(); }, 2000));
    EXPECT_EQ(boxes.texts, std::vector<std::string> { "Данные прибора изменились!" });
    EXPECT_TRUE(conc.isVisible());
    EXPECT_DOUBLE_EQ(edit->maximum(), 8.8);
    EXPECT_EQ(form().WriteOp(), woNone);

    edit->setValue(2.5);
    QTest::mouseClick(conc.findChild<QPushButton*>("BtOk"), Qt::LeftButton);
    EXPECT_FALSE(conc.isVisible());
    ASSERT_TRUE(WaitFor([&] { return boxes.texts.size() == 2; }, 8000));
    EXPECT_EQ(boxes.texts.back(), "Градуировка произведена");
    // The detector now reads its test gas as the 2,50 entered.
    EXPECT_EQ(app.Bus()->detector(2).holding(RegConc), 250);
}

TEST_F(WindowsTest, HelpWindowShowsTheInstructionsAndEnterClosesIt)
{
    click("SpeedButton1");
    HelpWindow& help = app.Help();
    ASSERT_TRUE(help.isVisible());
    EXPECT_EQ(help.windowTitle(), "Помощь");
    EXPECT_EQ(help.minimumSize(), help.maximumSize());
    const QString text = help.memo()->toPlainText();
    EXPECT_TRUE(text.startsWith("1. Начать поиск приборов (\"Найти\", F3).")) << text.toStdString();
    // Every line of the instructions is seen whole, without scrolling.
    QApplication::processEvents();
    EXPECT_EQ(help.memo()->horizontalScrollBar()->maximum(), 0) << help.memo()->width();
    EXPECT_EQ(help.memo()->verticalScrollBar()->maximum(), 0) << help.memo()->height();
    // Not modal: the main window goes on taking presses; a second press on
    // "Помощь" leaves the one window open.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    click("SpeedButton1");
    EXPECT_TRUE(help.isVisible());
    QTest::keyClick(help.findChild<QPushButton*>("OKButton"), Qt::Key_Return);
    EXPECT_FALSE(help.isVisible());
}

// What the help names in quotes is a button or a menu entry the technician
// finds in the window (a "Поиск" that is not there sends them looking).
TEST_F(WindowsTest, HelpNamesOnlyControlsThereAreAndEveryCapability)
{
    QSet<QString> captions { QString::fromStdString(form().Search().ActStop.caption()) };
    for (const QAbstractButton* b : app.Main().findChildren<QAbstractButton*>())
        captions << b->text();
    for (const QAction* a : app.Main().findChildren<QAction*>())
        captions << a->text();
    const QString text = app.Help().memo()->toPlainText();
    const QRegularExpression quoted("\"([^\"]+)\"");
    int named = 0;
    for (auto it = quoted.globalMatch(text); it.hasNext(); ++named) {
        const QString name = it.next().captured(1);
        EXPECT_TRUE(captions.contains(name)) << name.toStdString();
    }
    EXPECT_GE(named, 10);
    for (const char* capability :
        { "Журнал", "Обзор", "тренд", "Настр.", "Ввод в эксплуатацию", "Газ", "zor-cli", "отчёт по шине", "F1" })
        EXPECT_TRUE(text.contains(capability)) << capability;
}

// The button bar by keyboard: Tab goes from button to button; the keys the
// help names press them (or open their menu); the calibrations have none.
TEST_F(WindowsTest, ButtonBarIsReachedByTabAndItsKeys)
{
    searchUpTo(1);
    press(deviceNode(1));
    app.Main().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&app.Main()));
    QToolButton* first = find<QToolButton>("BtFind");
    first->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(first->hasFocus());
    QTest::keyClick(first, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), find<QToolButton>("BtRead"));
    for (const char* name : { "BtFind", "BtRead", "BtSave", "SpeedButton1", "BtJournal", "BtConfig", "BtFunctionTest",
             "BtClbZero", "BtClbConc", "BtClbInit" })
        EXPECT_TRUE(find<QToolButton>(name)->focusPolicy() & Qt::TabFocus) << name;

    const struct {
        QKeySequence key;
        const char* button;
    } presses[] = {
        { Qt::Key_F1, "SpeedButton1" },
        { Qt::Key_F3, "BtFind" },
        { Qt::Key_F5, "BtRead" },
        { Qt::Key_F7, "BtFunctionTest" },
        { Qt::Key_F8, "BtJournal" },
        { QKeySequence(Qt::CTRL | Qt::Key_S), "BtSave" },
    };
    // Whatever a press opens is closed again at once.
    ShowWatcher<QDialog> closer([](QDialog* d) { d->reject(); });
    for (const auto& p : presses) {
        QToolButton* b = find<QToolButton>(p.button);
        ASSERT_TRUE(b->isEnabled()) << p.button;
        int pressed = 0;
        const auto c = QObject::connect(b, &QToolButton::clicked, [&pressed] { ++pressed; });
        // The keys act while the main window is the active one, as again
        // once what the last press opened is closed.
        app.Main().activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&app.Main())) << p.button;
        QTest::keySequence(&app.Main(), p.key);
        QObject::disconnect(c);
        EXPECT_EQ(pressed, 1) << p.button;
        if (form().Search().Finding())
            click("BtFind");
    }
    // A key does nothing while its button is disabled.
    QToolButton* functionTest = find<QToolButton>("BtFunctionTest");
    functionTest->setEnabled(false);
    int pressed = 0;
    const auto c = QObject::connect(functionTest, &QToolButton::clicked, [&pressed] { ++pressed; });
    QTest::keyClick(&app.Main(), Qt::Key_F7);
    QObject::disconnect(c);
    EXPECT_EQ(pressed, 0);
    functionTest->setEnabled(true);
    // F6 opens the menu of "Настр.", F4 that of the button with the focus.
    for (const auto& [key, name, menu] : { std::tuple { Qt::Key_F6, "BtConfig", "MenuConfig" },
             std::tuple { Qt::Key_F4, "BtJournal", "MenuJournal" } }) {
        QToolButton* b = find<QToolButton>(name);
        app.Main().activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&app.Main())) << name;
        b->setFocus();
        QMenu* shown = app.Main().findChild<QMenu*>(menu);
        ASSERT_NE(shown, nullptr) << menu;
        bool opened = false;
        QTimer::singleShot(200, [&] {
            opened = shown->isVisible();
            shown->close();
        });
        QTest::keyClick(b, key);
        EXPECT_TRUE(WaitFor([&] { return opened; }, 2000)) << menu;
    }
}

} // namespace
} // namespace zor::ui::e2e
