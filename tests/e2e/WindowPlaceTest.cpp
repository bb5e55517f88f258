// The main window on a field laptop: its least size fits a 1280 x 720 screen
// with a title bar and a task bar, what it is made larger goes to the log
// and the trend, and it opens where the technician left it.

#include "ToolFixture.h"

#include "ui/DesktopApp.h"
#include "ui/DevicePanelView.h"
#include "ui/LineMemoryStore.h"
#include "ui/LogPane.h"
#include "ui/MainWindow.h"
#include "ui/PortSettingsDialog.h"
#include "ui/TrendView.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace zor::ui {
namespace {

TEST(WindowPlace, TheLeastSizeFitsASmallScreenAndMoreRoomGoesToTheLogAndTheTrend)
{
    DesktopApp app(',');
    app.Show();
    MainWindow& w = app.Main();
    const QSize least = w.minimumSizeHint();
    // 1280 x 720 less about 30 px of title bar and 40 px of task bar.
    EXPECT_LE(least.width(), 1280);
    EXPECT_LE(least.height(), 650);

    w.resize(least);
    QApplication::processEvents();
    const QSize log = w.panel()->log()->size();
    const QSize trend = app.Trend().size();
    const QSize panel = w.panel()->size();
    w.resize(least + QSize(400, 300));
    QApplication::processEvents();
    EXPECT_EQ(w.panel()->log()->height(), log.height() + 300);
    EXPECT_EQ(app.Trend().width(), trend.width() + 400);
    EXPECT_EQ(w.panel()->width(), panel.width()) << "the device panel keeps its width";
}

// At the least size the panel's texts are whole: the blocking check box and
// the relay modes ("Нормально разомкнутое") get the width they ask for.
TEST(WindowPlace, AtTheLeastSizeThePanelsTextsAreWhole)
{
    DesktopApp app(',');
    app.Show();
    MainWindow& w = app.Main();
    w.resize(w.minimumSizeHint());
    QApplication::processEvents();
    for (const char* name : { "CBoxBlock", "CBoxRelay1", "CBoxRelay2", "CBoxRelayD" }) {
        auto* widget = w.findChild<QWidget*>(name);
        ASSERT_NE(widget, nullptr) << name;
        EXPECT_GE(widget->width(), widget->sizeHint().width()) << name;
    }
}

// A run of the program, shown; recall: as without --demo.
std::unique_ptr<DesktopApp> StartTool(bool recall)
{
    auto app = std::make_unique<DesktopApp>(',');
    if (recall)
        app->Recall();
    app->Show();
    QApplication::processEvents();
    return app;
}

TEST(WindowPlace, TheSizeAndPlaceOfTheLastRunComeBackUnlessNotRecalled)
{
    auto first = StartTool(true);
    first->Main().resize(first->Main().minimumSizeHint() + QSize(30, 20));
    first->Main().move(10, 20);
    QApplication::processEvents();
    const QRect left = first->Main().geometry();
    first->Main().close();
    first.reset();

    EXPECT_EQ(StartTool(true)->Main().geometry(), left);

    // As with --demo: nothing taken back, nothing kept.
    auto demo = StartTool(false);
    EXPECT_NE(demo->Main().geometry(), left);
    demo->Main().move(50, 60);
    demo->Main().close();
    demo.reset();
    EXPECT_EQ(StartTool(true)->Main().geometry(), left);
}

// As with --demo, the port and line settings confirmed in "..." are not kept
// for the next run: the demonstration bus's pseudo-terminal would be.
TEST(WindowPlace, ARunNotRecalledKeepsNoLineSettings)
{
    const std::optional<LineMemory> before = LoadLineMemory();
    auto demo = StartTool(false);
    std::string error;
    ASSERT_TRUE(demo->StartSimBus("ZOR-10 address=1 serial=7000123\n", "Тестовая шина", error)) << error;
    e2e::Script ok({ { [] { return qobject_cast<PortSettingsDialog*>(QApplication::activeModalWidget()) != nullptr; },
                       [] {
                           QApplication::activeModalWidget()
                               ->findChild<QDialogButtonBox*>()
                               ->button(QDialogButtonBox::Ok)
                               ->click();
                       } } },
        5000, [] {
            if (QWidget* w = QApplication::activeModalWidget())
                w->close();
        });
    QTest::mouseClick(demo->Main().findChild<QAbstractButton*>("bCfg"), Qt::LeftButton);
    ASSERT_TRUE(ok.done());
    EXPECT_EQ(LoadLineMemory(), before);
}

} // namespace
} // namespace zor::ui
