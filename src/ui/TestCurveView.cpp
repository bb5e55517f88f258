/*
 * Turns a journal::TestCurve into a Plot description. TestCurveView shows that plot on screen, and
 * TestCurveImage paints it into an image. TestCurvePlot sizes the axes from the readings, the pass
 * band and the limits, then adds the band, dashed reference levels, a marker for the removal
 * moment and the reading series.
 */
#include "ui/TestCurveView.h"

#include "runtime/NumberFormat.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace zor::ui {

Plot TestCurvePlot(const journal::TestCurve& curve, char separator)
{
    Plot plot;
    plot.separator = separator;
    plot.smooth = true;
    // The time axis is at least 30 s long and is stretched to the last reading or to the removal
    // moment.
    double spanMs = 30000;
    // Both bounds start at 0, so the value axis always includes zero.
    double lo = 0, hi = 0;
    // Example: applied 50 with tolerancePct 10 gives tol 5 and a band of 45..55, unless the curve
    // carries a band of its own.
    const double tol = std::abs(curve.applied) * curve.tolerancePct / 100;
    const journal::TestCurve::Band band
        = curve.band.value_or(journal::TestCurve::Band { curve.applied - tol, curve.applied + tol });
    for (double v : { band.lo, band.hi, curve.limit1, curve.limit2 }) {
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    PlotSeries reading { {}, QPen(QColor(0, 70, 200), 2), { {} }, {} };
    for (const journal::CurvePoint& p : curve.points) {
        spanMs = std::max(spanMs, static_cast<double>(p.ms));
        lo = std::min(lo, p.value);
        hi = std::max(hi, p.value);
        reading.pieces.front() << QPointF(p.ms, p.value);
    }
    // A single reading cannot form a line, so it is moved to the dots and the pieces list is left
    // empty.
    if (reading.pieces.front().size() == 1)
        reading.dots = reading.pieces.takeFirst();
    if (curve.removedMs) {
        spanMs = std::max(spanMs, static_cast<double>(*curve.removedMs));
        plot.moments.push_back({ static_cast<double>(*curve.removedMs), "газ снят" });
    }
    plot.time = { 0, spanMs, [](double ms) { return QString::number(std::llround(ms / 1000)); }, "время, с" };
    // Leaves 8% headroom above the highest value: lo 0 and hi 100 give a top of 108.
    plot.value = { lo, hi + (hi - lo) * 0.08, {}, QString::fromStdString(curve.unit) };

    // The readings that pass, and the levels they are judged against.
    plot.bands.push_back({ band.lo, band.hi, QColor(200, 235, 200) });
    const auto level = [&](double v, const QColor& color) {
        plot.levels.push_back({ v, QPen(color, 1, Qt::DashLine), {},
            QString::fromStdString(FormatFixed(v, 15, curve.decimals, separator)) });
    };
    level(curve.applied, QColor(0, 120, 0));
    // A limit is drawn only when it is above zero.
    if (curve.limit1 > 0)
        level(curve.limit1, QColor(210, 140, 0));
    if (curve.limit2 > 0)
        level(curve.limit2, QColor(200, 0, 0));
    plot.series.push_back(std::move(reading));
    return plot;
}

QImage TestCurveImage(const journal::TestCurve& curve, QSize size, char separator)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    // Lettering in proportion, whatever the size the picture is printed at.
    QFont font = p.font();
    // The font is one 22nd of the image height, at least 10 px: a 440 px tall image gets 20 px.
    font.setPixelSize(std::max(10, size.height() / 22));
    p.setFont(font);
    PaintPlot(p, image.rect(), TestCurvePlot(curve, separator));
    return image;
}

TestCurveView::TestCurveView(QWidget* parent)
    : PlotView(parent)
{
    setMinimumSize(420, 200);
}

void TestCurveView::setCurve(const journal::TestCurve& curve, char separator)
{
    setPlot(TestCurvePlot(curve, separator));
}

} // namespace zor::ui
