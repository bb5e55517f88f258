#include "ui/TestCurveView.h"

#include "runtime/NumberFormat.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace zor::ui {

namespace {

QString Number(double v, int decimals, char separator)
{
    return QString::fromStdString(FormatFixed(v, 15, decimals, separator));
}

// A step of the time axis that gives a handful of marks.
uint32_t TimeStepMs(uint32_t spanMs)
{
    for (uint32_t step : { 5000u, 10000u, 15000u, 30000u, 60000u })
        if (spanMs / step <= 8)
            return step;
    return 120000;
}

} // namespace

void PaintTestCurve(QPainter& painter, const QRect& area, const journal::TestCurve& curve, char separator)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QFontMetrics fm(painter.font());
    const QRect plot = area.adjusted(fm.horizontalAdvance("00000,0") + 8, fm.height() + 4, -8, -fm.height() * 2 - 4);

    uint32_t spanMs = 30000;
    double lo = 0, hi = 0;
    const double tol = std::abs(curve.applied) * curve.tolerancePct / 100;
    const journal::TestCurve::Band band
        = curve.band.value_or(journal::TestCurve::Band { curve.applied - tol, curve.applied + tol });
    for (double v : { band.lo, band.hi, curve.limit1, curve.limit2 }) {
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    for (const journal::CurvePoint& p : curve.points) {
        spanMs = std::max(spanMs, p.ms);
        lo = std::min(lo, p.value);
        hi = std::max(hi, p.value);
    }
    if (curve.removedMs)
        spanMs = std::max(spanMs, *curve.removedMs);
    hi += (hi - lo) * 0.08 + 1e-9;
    const auto x = [&](uint32_t ms) { return plot.left() + plot.width() * static_cast<double>(ms) / spanMs; };
    const auto y = [&](double v) { return plot.bottom() - plot.height() * (v - lo) / (hi - lo); };

    painter.fillRect(plot, Qt::white);
    // The readings that pass.
    painter.fillRect(
        QRectF(QPointF(plot.left(), y(band.hi)), QPointF(plot.right(), y(band.lo))), QColor(200, 235, 200));
    const auto level = [&](double v, const QColor& color, const QString& label) {
        painter.setPen(QPen(color, 1, Qt::DashLine));
        painter.drawLine(QPointF(plot.left(), y(v)), QPointF(plot.right(), y(v)));
        painter.setPen(color);
        painter.drawText(QPointF(plot.left() - fm.horizontalAdvance(label) - 4, y(v) + fm.ascent() / 2.0), label);
    };
    level(curve.applied, QColor(0, 120, 0), Number(curve.applied, curve.decimals, separator));
    if (curve.limit1 > 0)
        level(curve.limit1, QColor(210, 140, 0), Number(curve.limit1, curve.decimals, separator));
    if (curve.limit2 > 0)
        level(curve.limit2, QColor(200, 0, 0), Number(curve.limit2, curve.decimals, separator));
    // The foot of the scale: 0, or below the lowest reading.
    const QString foot = Number(lo, curve.decimals, separator);
    painter.setPen(Qt::gray);
    painter.drawText(QPointF(plot.left() - fm.horizontalAdvance(foot) - 4, plot.bottom()), foot);

    painter.setPen(Qt::black);
    const uint32_t step = TimeStepMs(spanMs);
    for (uint32_t ms = 0; ms <= spanMs; ms += step) {
        painter.drawLine(QPointF(x(ms), plot.bottom()), QPointF(x(ms), plot.bottom() + 4));
        const QString t = QString::number(ms / 1000);
        painter.drawText(QPointF(x(ms) - fm.horizontalAdvance(t) / 2.0, plot.bottom() + 4 + fm.ascent()), t);
    }
    const QString unit = QString::fromStdString(curve.unit);
    painter.drawText(QPointF(plot.left() - fm.horizontalAdvance(unit) - 4, plot.top() - 3), unit);
    const QString axis = "время, с";
    painter.drawText(
        QPointF(plot.right() - fm.horizontalAdvance(axis), plot.bottom() + 6 + fm.height() + fm.ascent()), axis);
    if (curve.removedMs) {
        painter.setPen(QPen(Qt::darkGray, 1, Qt::DotLine));
        painter.drawLine(QPointF(x(*curve.removedMs), plot.top()), QPointF(x(*curve.removedMs), plot.bottom()));
        painter.setPen(Qt::darkGray);
        painter.drawText(QPointF(x(*curve.removedMs) + 3, plot.top() + fm.ascent()), "газ снят");
    }
    painter.setPen(Qt::black);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(plot);

    if (!curve.points.empty()) {
        QPainterPath path;
        path.moveTo(x(curve.points.front().ms), y(curve.points.front().value));
        for (const journal::CurvePoint& p : curve.points)
            path.lineTo(x(p.ms), y(p.value));
        painter.setPen(QPen(QColor(0, 70, 200), 2));
        painter.drawPath(path);
    }
    painter.restore();
}

QImage TestCurveImage(const journal::TestCurve& curve, QSize size, char separator)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    // Lettering in proportion, whatever the size the picture is printed at.
    QFont font = p.font();
    font.setPixelSize(std::max(10, size.height() / 22));
    p.setFont(font);
    PaintTestCurve(p, image.rect(), curve, separator);
    return image;
}

TestCurveView::TestCurveView(QWidget* parent)
    : QWidget(parent)
{
    setMinimumSize(420, 200);
}

void TestCurveView::setCurve(const journal::TestCurve& curve, char separator)
{
    curve_ = curve;
    separator_ = separator;
    update();
}

void TestCurveView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), palette().window());
    PaintTestCurve(p, rect(), curve_, separator_);
}

} // namespace zor::ui
