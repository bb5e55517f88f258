// The tool's own chart drawn offscreen: where its lines land against the
// frame it draws, for ranges that are round, widened, of no width, and for
// series of one point or none.

#include "ui/Plot.h"

#include <QImage>
#include <QPixmap>

#include <gtest/gtest.h>

#include <cmath>

namespace zor::ui {
namespace {

const QColor kBlue(0, 0, 255);
const QColor kRed(255, 0, 0);
const QColor kAxis(0xd6, 0xd6, 0xd6);

class PlotTest : public ::testing::Test {
protected:
    PlotTest()
    {
        view.resize(420, 300);
        view.show();
    }
    // The plot shown, with one series of a pure colour drawn aliased.
    void Show(double lo, double hi, QList<QList<QPointF>> pieces, QList<QPointF> dots = {})
    {
        Plot plot;
        plot.time = { 0, 60000, {}, {} };
        plot.value = { lo, hi, {}, "ед." };
        plot.series.push_back({ "Ряд", QPen(kBlue, 1), std::move(pieces), std::move(dots) });
        plot.levels.push_back({ std::nan(""), QPen(kRed, 1), "Порог", {} });
        view.setPlot(std::move(plot));
        image = view.grab().toImage();
        area = view.plotArea();
    }
    // Whether a pixel of the colour is within a pixel of (x, y).
    bool Near(double x, double y, const QColor& colour) const
    {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (image.pixelColor(static_cast<int>(std::lround(x)) + dx, static_cast<int>(std::lround(y)) + dy)
                    == colour)
                    return true;
        return false;
    }
    int Count(const QRect& rect, const QColor& colour) const
    {
        int n = 0;
        for (int y = rect.top(); y <= rect.bottom(); ++y)
            for (int x = rect.left(); x <= rect.right(); ++x)
                n += image.pixelColor(x, y) == colour;
        return n;
    }

    PlotView view { nullptr };
    QImage image;
    QRectF area;
};

// A range of 0 to 9.3 is widened to 0 .. 10: a reading of 10 at the last
// moment is the top right corner of the frame, 0 at the first the bottom
// left, and the line between them runs through the middle.
TEST_F(PlotTest, TheEndsOfTheAxesAreTheCornersOfTheFrame)
{
    Show(0, 9.3, { { { 0, 0 }, { 60000, 10 } } });
    ASSERT_GT(area.width(), 200);
    ASSERT_GT(area.height(), 100);
    // The frame is where the layout says: the axes down its left and along
    // its bottom.
    EXPECT_EQ(image.pixelColor(area.left(), area.center().y()), kAxis);
    EXPECT_EQ(image.pixelColor(area.center().x() + 7, area.bottom()), kAxis);
    EXPECT_TRUE(Near(area.left(), area.bottom(), kBlue));
    EXPECT_TRUE(Near(area.right(), area.top(), kBlue));
    EXPECT_TRUE(Near(area.center().x(), area.center().y(), kBlue));
    EXPECT_TRUE(Near(area.left() + area.width() / 4, area.bottom() - area.height() / 4, kBlue));
    // Nothing of it beyond the frame.
    EXPECT_EQ(Count(QRect(area.right() + 3, 0, image.width() - area.right() - 3, image.height()), kBlue), 0);
    EXPECT_EQ(Count(QRect(0, 0, image.width(), area.top() - 2), kBlue), 0);
}

// A constant reading has a range of no width: it runs across the middle of
// the chart, neither on its frame nor outside it.
TEST_F(PlotTest, AConstantRunsAcrossTheMiddle)
{
    for (const double v : { 0.0, 5.0, -40.0, 1e6 }) {
        Show(v, v, { { { 0, v }, { 60000, v } } });
        SCOPED_TRACE(v);
        EXPECT_TRUE(Near(area.left() + 10, area.center().y(), kBlue));
        EXPECT_TRUE(Near(area.right() - 10, area.center().y(), kBlue));
        EXPECT_EQ(Count(QRect(area.left(), area.top(), area.width(), area.height() / 2 - 3), kBlue), 0);
        EXPECT_EQ(Count(QRect(area.left(), area.center().y() + 3, area.width(), area.height() / 2 - 3), kBlue), 0);
    }
}

// A lone reading is a dot at its place; a series without readings draws
// nothing, but is in the legend, as is a level without a value, which draws
// no line.
TEST_F(PlotTest, ALonePointIsADotAndAnEmptySeriesOnlyItsName)
{
    Show(0, 10, {}, { { 45000, 2.5 } });
    const QPointF at(area.left() + area.width() * 0.75, area.bottom() - area.height() * 0.25);
    EXPECT_TRUE(Near(at.x(), at.y(), kBlue));
    EXPECT_EQ(Count(area.toRect(), kBlue), Count(QRect(at.x() - 4, at.y() - 4, 9, 9), kBlue));
    EXPECT_EQ(Count(area.toRect().adjusted(-2, -2, 2, 2), kRed), 0);

    Show(0, 10, {});
    EXPECT_EQ(Count(area.toRect(), kBlue), 0);
    // The legend's squares, below the frame.
    const QRect below(0, area.bottom() + 2, image.width(), image.height() - area.bottom() - 2);
    EXPECT_GT(Count(below, kBlue), 10);
    EXPECT_GT(Count(below, kRed), 10);
}

} // namespace
} // namespace zor::ui
