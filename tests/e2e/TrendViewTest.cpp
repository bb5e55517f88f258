// The trend chart offscreen: what it draws from the points of the detector
// read last, and what it saves.

#include "ScriptedDialogs.h"

#include "device/Device.h"
#include "device/Registers.h"
#include "device/Tables.h"
#include "logs/TrendRecorder.h"
#include "ui/DesktopApp.h"
#include "ui/TrendView.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <tuple>
#include <utility>

namespace zor::ui {
namespace {

constexpr int64_t kStart = 1'765'440'000'000; // the wall clock at the first point

class TrendViewTest : public ::testing::Test {
protected:
    TrendViewTest()
    {
        device.Serial = 6000101; // a "ZOR-10"
        device.Regs[RegGas] = 5; // ethane: one decimal, %НКПР
        device.Regs[RegLimit1] = 200;
        device.Regs[RegLimit2] = 400;
        view.setLocale(QLocale(QLocale::Russian, QLocale::Russia));
        view.resize(700, 400);
        view.show();
    }
    // A reading of register value v at the given second of the run.
    void Read(int second, uint16_t v, uint8_t address = 7)
    {
        device.Regs[RegConc] = v;
        trend.Reading(address, static_cast<uint32_t>(second * 1000), device);
    }
    // The view redraws once the points that came together are in.
    void Settle() { QCoreApplication::processEvents(); }

    TDevice device;
    logs::TrendRecorder trend { [] { return kStart; } };
    test::ScriptedDialogs dialogs;
    TrendView view { trend, dialogs, nullptr };
};

TEST_F(TrendViewTest, DrawsTheReadingsWithBreaksAtGapsAndTheThresholdsAsLines)
{
    const auto reading = [this] { return view.plot().series.at(0); };
    EXPECT_TRUE(reading().pieces.isEmpty());
    Read(0, 10);
    Read(2, 12);
    Read(4, 15);
    trend.Missed(device.Serial, 6000);
    Read(8, 30);
    trend.Missed(device.Serial, 10000);
    Read(12, 250);
    Read(14, 260);
    Settle();

    const auto t = [](int second) { return static_cast<double>(kStart + second * 1000); };
    EXPECT_EQ(reading().pieces,
        (QList<QList<QPointF>> {
            { { t(0), 1.0 }, { t(2), double { 1.2f } }, { t(4), 1.5 } }, { { t(12), 25.0 }, { t(14), 26.0 } } }));
    EXPECT_EQ(reading().dots, (QList<QPointF> { { t(8), 3.0 } }));
    // The shown period ends at the newest point and, shorter than 10
    // minutes, starts at the first, but spans a minute at least; the
    // thresholds across it.
    EXPECT_EQ(view.plot().time.lo, t(14) - 60000);
    EXPECT_EQ(view.plot().time.hi, t(14));
    ASSERT_EQ(view.plot().levels.size(), 2u);
    EXPECT_EQ(view.plot().levels[0].value, 20.0);
    EXPECT_EQ(view.plot().levels[1].value, 40.0);
    // The value axis up to a tenth above the highest threshold or reading.
    EXPECT_EQ(view.plot().value.lo, 0.0);
    EXPECT_DOUBLE_EQ(view.plot().value.hi, 44.0);
    for (int i = 0; i < 90; ++i)
        Read(20 + 2 * i, 10);
    Settle();
    EXPECT_EQ(view.plot().time.lo, t(0)) << "longer than a minute: from the first point";
    // The title names the detector, its gas and unit and the period, also
    // in a saved picture.
    const QStringList title = view.plot().title;
    ASSERT_EQ(title.size(), 2) << title.join('|').toStdString();
    EXPECT_TRUE(title[0].startsWith("ZOR-10 № 06000101, адрес 7, " + QString::fromUtf8(Gases[5].Name.data())))
        << title[0].toStdString();
    EXPECT_TRUE(title[0].endsWith(", %НКПР")) << title[0].toStdString();
    EXPECT_TRUE(title[1].contains(" — ")) << title[1].toStdString();

    // Another detector read: its trend, not the first one's.
    device.Serial = 6000109;
    Read(200, 50, 9);
    Settle();
    EXPECT_EQ(reading().pieces, QList<QList<QPointF>> {});
    EXPECT_EQ(reading().dots, (QList<QPointF> { { t(200), 5.0 } }));
}

// The picture itself: the thresholds dashed in their colours at their
// heights, the readings between them where they were read and nothing in
// the columns of the gap.
TEST_F(TrendViewTest, PaintsTheReadingsAndThresholdsWhereTheyBelong)
{
    for (int second = 0; second <= 20; second += 2)
        Read(second, 100);
    trend.Missed(device.Serial, 22000);
    for (int second = 24; second <= 40; second += 2)
        Read(second, 300);
    Settle();
    const QImage image = view.plotView()->grab().toImage();
    const QRectF area = view.plotView()->plotArea();
    ASSERT_GT(area.width(), 300);
    // The row of a colour: the one with most pixels of it.
    const auto row = [&](const QColor& colour) {
        int best = -1, most = 0;
        for (int y = static_cast<int>(area.top()); y <= area.bottom(); ++y) {
            int n = 0;
            for (int x = static_cast<int>(area.left()); x <= area.right(); ++x)
                n += image.pixelColor(x, y) == colour;
            if (n > most)
                std::tie(best, most) = std::pair(y, n);
        }
        return best;
    };
    const QColor line(0, 90, 200), limit1(230, 140, 0), limit2(210, 0, 0);
    const int y20 = row(limit1), y40 = row(limit2);
    ASSERT_GT(y20, y40);
    // Zero at the bottom: 40 twice as high above it as 20.
    EXPECT_NEAR(area.bottom() - y40, 2 * (area.bottom() - y20), 3);
    const double perUnit = (y20 - y40) / 20.0;
    // The last minute, up to the newest reading at the right edge.
    const auto x = [&](int second) { return area.left() + area.width() * (second + 20) / 60.0; };
    const auto blueIn = [&](int x0, int x1, double y0, double y1) {
        int n = 0;
        for (int y = static_cast<int>(y0); y <= y1; ++y)
            for (int px = x0; px <= x1; ++px)
                n += image.pixelColor(px, y) == line;
        return n;
    };
    const double y10 = y20 + 10 * perUnit, y30 = y20 - 10 * perUnit;
    EXPECT_GT(blueIn(x(2), x(18), y10 - 1, y10 + 1), x(18) - x(2)) << "1.0 from 0 to 20 s";
    EXPECT_GT(blueIn(x(26), x(38), y30 - 1, y30 + 1), x(38) - x(26)) << "3.0 from 24 to 40 s";
    EXPECT_EQ(blueIn(x(20) + 2, x(24) - 2, area.top(), area.bottom()), 0) << "the gap";
    EXPECT_EQ(blueIn(area.left() + 2, x(0) - 2, area.top(), area.bottom()), 0) << "before the first reading";
}

TEST_F(TrendViewTest, ADayOfPointsIsThinnedToThePixelsKeepingEveryPeakAndGap)
{
    for (int i = 0; i < 43200; ++i) {
        if (i == 30000)
            trend.Missed(device.Serial, static_cast<uint32_t>(2 * i * 1000));
        else
            Read(2 * i, static_cast<uint16_t>(i == 20000 ? 999 : 100 + i % 7));
    }
    view.setPeriodIndex(3); // 24 h
    Settle();
    const QList<QList<QPointF>> pieces = view.plot().series.at(0).pieces;
    ASSERT_EQ(pieces.size(), 2) << "one break, at the gap";
    qsizetype drawn = 0;
    double highest = 0;
    for (const auto& piece : pieces)
        for (const QPointF& p : piece) {
            ++drawn;
            highest = std::max(highest, p.y());
        }
    EXPECT_LE(drawn, 2 * 1000 + 4) << "two points a pixel column at most";
    EXPECT_GT(drawn, 100);
    EXPECT_FLOAT_EQ(highest, 99.9) << "the peak is drawn";
    EXPECT_LT(pieces[0].last().x(), static_cast<double>(kStart + 60000000));
    EXPECT_GT(pieces[1].first().x(), static_cast<double>(kStart + 60000000));
}

TEST_F(TrendViewTest, SavesTheShownPeriodAsCsvAndTheChartAsPng)
{
    qputenv("TZ", "MSK-3");
    tzset();
    Read(0, 10);
    trend.Missed(device.Serial, 2000);
    Read(4, 125);
    Read(20, 30); // not read for 16 s meanwhile
    Settle();
    QTemporaryDir dir;
    dialogs.savePath = dir.filePath("trend.csv").toStdString();
    view.saveCsv();
    EXPECT_EQ(dialogs.saveExt, "csv");
    QFile csv(dir.filePath("trend.csv"));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    // 2025-12-11 08:00:00 UTC. Headed by the detector and the period; the
    // detector that did not answer apart from the time it was not read.
    EXPECT_EQ(QString::fromUtf8(csv.readAll()),
        QString::fromUtf8("\xEF\xBB\xBF"
                          "Прибор;ZOR-10 № 06000101, адрес 7\r\n"
                          "Газ;Этан (C2H6)\r\n"
                          "Единица;%НКПР\r\n"
                          "Период;2025-12-11 11:00:00 — 2025-12-11 11:00:20\r\n"
                          "\r\n"
                          "Местное время;Время UTC;Концентрация, %НКПР;Примечание\r\n"
                          "2025-12-11 11:00:00;2025-12-11 08:00:00;1,0;\r\n"
                          "2025-12-11 11:00:02;2025-12-11 08:00:02;;нет ответа\r\n"
                          "2025-12-11 11:00:04;2025-12-11 08:00:04;12,5;\r\n"
                          "2025-12-11 11:00:04;2025-12-11 08:00:04;;не читался\r\n"
                          "2025-12-11 11:00:20;2025-12-11 08:00:20;3,0;\r\n"));

    dialogs.savePath = dir.filePath("trend.png").toStdString();
    view.savePng();
    EXPECT_EQ(dialogs.saveExt, "png");
    QFile png(dir.filePath("trend.png"));
    ASSERT_TRUE(png.open(QIODevice::ReadOnly));
    EXPECT_TRUE(png.readAll().startsWith("\x89PNG"));
    EXPECT_TRUE(dialogs.shown.empty());
    qunsetenv("TZ");
    tzset();
}

// The trend writes numbers with the user's decimal separator, as the journal
// and the log do.
TEST(TrendInTheWindow, TakesTheUsersDecimalSeparator)
{
    for (const char separator : { ',', '.' }) {
        DesktopApp app(separator);
        EXPECT_EQ(app.Trend().locale().decimalPoint(), QString(QChar(separator))) << separator;
    }
}

} // namespace
} // namespace zor::ui
