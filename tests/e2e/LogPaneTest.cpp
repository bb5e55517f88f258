// The log pane shows the log's lines as they come, follows the newest line
// only while it shows it, and copies whole selected lines.

#include "ui/LogPane.h"
#include "logs/ExchangeLog.h"

#include <QApplication>
#include <QClipboard>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <string>

namespace zor::ui {
namespace {

TEST(LogPane, ShowsTheLinesOfTheLogAndTypingChangesNothing)
{
    logs::ExchangeLog log;
    log.Add("Поиск окончен");
    // The pane is built after the first line was added, so it shows lines already in the log as
    // well as later ones.
    LogPane pane(log, nullptr);
    log.Add("Прибор:1  Функция:0x03  Регистр:0x0000 = 0x0165\r\n");
    log.Add("Timeout!");
    // The CRLF ending the second entry gives an empty third line in the pane, which is why there
    // are four lines.
    EXPECT_EQ(pane.toPlainText(), "Поиск окончен\nПрибор:1  Функция:0x03  Регистр:0x0000 = 0x0165\n\nTimeout!");
    EXPECT_EQ(pane.lineCount(), 4);
    pane.show();
    QTest::keyClicks(&pane, "abc");
    QTest::keyClick(&pane, Qt::Key_Delete);
    // Keys typed into the pane leave the log as it was; the log ends each line with CRLF.
    EXPECT_EQ(log.Text(), "Поиск окончен\r\nПрибор:1  Функция:0x03  Регистр:0x0000 = 0x0165\r\n\r\nTimeout!\r\n");
}

TEST(LogPane, FollowsTheNewestLineOnlyWhileShowingIt)
{
    logs::ExchangeLog log;
    LogPane pane(log, nullptr);
    pane.resize(300, 100);
    pane.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane));
    for (int n = 0; n < 100; ++n)
        log.Add("Timeout!");
    // With 100 lines, following shows the last ones: the first visible line is 100 minus the
    // number of lines that fit.
    EXPECT_EQ(pane.firstVisibleLine(), 100 - pane.visibleLines());

    pane.verticalScrollBar()->setValue(10);
    log.Add("Ошибка #2");
    EXPECT_EQ(pane.firstVisibleLine(), 10) << "a technician reading older lines keeps them";

    // End brings the view back to the newest line, so following starts again with 102 lines in
    // all.
    QTest::keyClick(&pane, Qt::Key_End);
    log.Add("Ошибка #3");
    EXPECT_EQ(pane.firstVisibleLine(), 102 - pane.visibleLines());
}

TEST(LogPane, SelectsWholeLinesAndCopiesThem)
{
    logs::ExchangeLog log;
    for (int n = 0; n < 5; ++n)
        log.Add("Строка " + std::to_string(n));
    LogPane pane(log, nullptr);
    pane.resize(300, 200);
    pane.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane));
    const int h = pane.fontMetrics().lineSpacing();
    QWidget* area = pane.viewport();
    EXPECT_EQ(pane.selectedText(), "");

    QTest::mouseClick(area, Qt::LeftButton, {}, QPoint(10, h + h / 2));
    QTest::mouseClick(area, Qt::LeftButton, Qt::ShiftModifier, QPoint(10, 3 * h + h / 2));
    EXPECT_EQ(pane.selectedText(), "Строка 1\nСтрока 2\nСтрока 3");
    QTest::keyClick(&pane, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), "Строка 1\nСтрока 2\nСтрока 3");

    // Below the last line is the last line.
    QTest::mouseClick(area, Qt::LeftButton, {}, QPoint(10, 190));
    EXPECT_EQ(pane.selectedText(), "Строка 4");

    QTest::keyClick(&pane, Qt::Key_A, Qt::ControlModifier);
    // Ctrl+A selects every line, the whole plain text.
    EXPECT_EQ(pane.selectedText(), pane.toPlainText());
}

} // namespace
} // namespace zor::ui
