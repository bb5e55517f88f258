#include "ui/Plot.h"

#include "runtime/NumberFormat.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace zor::ui {

namespace {

// The colours of the charts the tool drew before it drew its own: grey
// lettering, a light grid, the axes a shade darker.
const QColor kLettering(0x40, 0x40, 0x44);
const QColor kAxisLine(0xd6, 0xd6, 0xd6);
const QColor kGridLine(0xe2, 0xe2, 0xe2);
constexpr int kPad = 4; // around everything, inside the white
constexpr int kTick = 4; // a mark's stroke, outside the plot area
constexpr int kGap = 3; // between a stroke and its text
constexpr int kMarker = 7; // a legend entry's square
constexpr int kLegendGap = 5; // between it and its name; twice that between entries
constexpr int kDot = 5; // a lone reading's diameter
constexpr int kCardInset = 9; // the white of a PlotView inside its widget

QString MarkText(const PlotAxis& axis, const AxisTicks& ticks, double v, char separator)
{
    if (axis.label)
        return axis.label(v);
    // first + i * step may miss zero by a rounding's width: "-5,5E-17".
    if (std::abs(v) < ticks.step * 1e-6)
        v = 0;
    return QString::fromStdString(FormatGeneral(v, 12, separator));
}

struct LegendEntry {
    QColor color;
    QString name;
};

std::vector<LegendEntry> LegendOf(const Plot& plot)
{
    std::vector<LegendEntry> entries;
    for (const PlotLevel& l : plot.levels)
        if (!l.name.isEmpty())
            entries.push_back({ l.pen.color(), l.name });
    for (const PlotSeries& s : plot.series)
        if (!s.name.isEmpty())
            entries.push_back({ s.pen.color(), s.name });
    return entries;
}

// Whether a value mark's text gives way to a level's label near it.
bool Covered(const Plot& plot, const PlotLayout& layout, double v, int height)
{
    const double y = layout.map({ layout.timeLo, v }).y();
    return std::any_of(plot.levels.begin(), plot.levels.end(), [&](const PlotLevel& l) {
        return !l.label.isEmpty() && std::abs(layout.map({ layout.timeLo, l.value }).y() - y) < height;
    });
}

} // namespace

QPointF PlotLayout::map(const QPointF& p) const
{
    const double valueLo = value.first, valueHi = value.last();
    return { area.left() + area.width() * (p.x() - timeLo) / (timeHi - timeLo),
        area.bottom() - area.height() * (p.y() - valueLo) / (valueHi - valueLo) };
}

PlotLayout LayOutPlot(const Plot& plot, const QRect& rect, const QFontMetrics& fm)
{
    const int h = fm.height();
    PlotLayout layout;
    layout.timeLo = plot.time.lo;
    layout.timeHi = std::max(plot.time.hi, plot.time.lo + 1);

    // Top down: the title, half a line for the top mark's text; bottom up:
    // the legend with a line's room about it, the time axis's title, its
    // marks.
    double top = rect.top() + kPad + plot.title.size() * h + h / 2.0;
    double bottom = rect.bottom() + 1 - kPad;
    if (!LegendOf(plot).empty())
        bottom -= 3 * h;
    if (!plot.time.title.isEmpty())
        bottom -= h;
    bottom -= kTick + kGap + h;
    top = std::round(top);
    bottom = std::round(std::max(bottom, top + 1));
    // A mark about every four lines.
    layout.value = NiceTicks(plot.value.lo, plot.value.hi, static_cast<int>((bottom - top) / (4 * h)) + 1);

    // Left to right: the value axis's title, its marks' text, their strokes;
    // at the right end, room for half the last time mark's text.
    double left = rect.left() + kPad;
    if (!plot.value.title.isEmpty())
        left += h + 2 * kGap;
    layout.area = QRectF(0, top, 1, bottom - top);
    int textWidth = 0;
    for (const PlotLevel& l : plot.levels)
        textWidth = std::max(textWidth, fm.horizontalAdvance(l.label));
    for (int i = 0; i < layout.value.count; ++i)
        textWidth = std::max(
            textWidth, fm.horizontalAdvance(MarkText(plot.value, layout.value, layout.value.at(i), plot.separator)));
    left = std::round(left + textWidth + kGap + kTick);
    const int endText = fm.horizontalAdvance(MarkText(plot.time, {}, layout.timeHi, plot.separator));
    const double right = std::round(std::max(rect.right() + 1 - kPad - endText / 2.0 - kGap, left + 1));
    layout.area = QRectF(left, top, right - left, bottom - top);
    // Marks with their text's width and as much again between them, eight
    // at most however wide.
    const int spacing = std::max(2 * endText, 4 * h);
    layout.time = TimeTicks(layout.timeLo, layout.timeHi,
        std::min(8, static_cast<int>(layout.area.width() / spacing) + 1), plot.clockOffsetMs);
    return layout;
}

void PaintPlot(QPainter& painter, const QRect& rect, const Plot& plot)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.fillRect(rect, Qt::white);
    const QFontMetrics fm(painter.font());
    const int h = fm.height();
    const PlotLayout layout = LayOutPlot(plot, rect, fm);
    const QRectF area = layout.area;
    const auto xOf = [&](double ms) { return layout.map({ ms, 0 }).x(); };
    const auto yOf = [&](double v) { return layout.map({ layout.timeLo, v }).y(); };

    painter.setClipRect(area);
    for (const PlotBand& b : plot.bands)
        painter.fillRect(QRectF(QPointF(area.left(), yOf(b.hi)), QPointF(area.right(), yOf(b.lo))), b.color);
    painter.setClipping(false);

    // The grid at the marks, the frame, the axes and the marks' strokes.
    painter.setPen(kGridLine);
    for (int i = 0; i < layout.time.count; ++i)
        painter.drawLine(QPointF(xOf(layout.time.at(i)), area.top()), QPointF(xOf(layout.time.at(i)), area.bottom()));
    for (int i = 0; i < layout.value.count; ++i)
        painter.drawLine(QPointF(area.left(), yOf(layout.value.at(i))), QPointF(area.right(), yOf(layout.value.at(i))));
    painter.drawRect(area);
    painter.setPen(kAxisLine);
    painter.drawLine(area.topLeft(), area.bottomLeft());
    painter.drawLine(area.bottomLeft(), area.bottomRight());
    for (int i = 0; i < layout.time.count; ++i) {
        const double x = xOf(layout.time.at(i));
        painter.drawLine(QPointF(x, area.bottom()), QPointF(x, area.bottom() + kTick));
    }
    for (int i = 0; i < layout.value.count; ++i) {
        const double y = yOf(layout.value.at(i));
        painter.drawLine(QPointF(area.left() - kTick, y), QPointF(area.left(), y));
    }

    // The marks' text; a level's label in place of the value marks it
    // would cover.
    painter.setPen(kLettering);
    const double textRight = area.left() - kTick - kGap;
    for (int i = 0; i < layout.value.count; ++i) {
        const double v = layout.value.at(i);
        if (Covered(plot, layout, v, h))
            continue;
        painter.drawText(QRectF(rect.left(), yOf(v) - h / 2.0, textRight - rect.left(), h),
            Qt::AlignRight | Qt::AlignVCenter, MarkText(plot.value, layout.value, v, plot.separator));
    }
    const double timeTextTop = area.bottom() + kTick + kGap;
    for (int i = 0; i < layout.time.count; ++i) {
        const double ms = layout.time.at(i);
        const QString text = MarkText(plot.time, layout.time, ms, plot.separator);
        const double width = fm.horizontalAdvance(text);
        painter.drawText(QRectF(xOf(ms) - width / 2 - 1, timeTextTop, width + 2, h), Qt::AlignCenter, text);
    }
    for (const PlotLevel& l : plot.levels) {
        if (l.label.isEmpty() || !std::isfinite(l.value))
            continue;
        painter.setPen(l.pen.color());
        painter.drawText(QRectF(rect.left(), yOf(l.value) - h / 2.0, textRight - rect.left(), h),
            Qt::AlignRight | Qt::AlignVCenter, l.label);
    }
    painter.setPen(kLettering);
    if (!plot.time.title.isEmpty())
        painter.drawText(
            QRectF(area.left(), timeTextTop + h, area.width(), h), Qt::AlignRight | Qt::AlignVCenter, plot.time.title);
    if (!plot.value.title.isEmpty()) {
        QFont bold = painter.font();
        bold.setBold(true);
        painter.save();
        painter.setFont(bold);
        painter.translate(rect.left() + kPad, area.center().y());
        painter.rotate(-90);
        painter.drawText(QRectF(-area.height() / 2, 0, area.height(), h), Qt::AlignCenter, plot.value.title);
        painter.restore();
    }
    for (int i = 0; i < plot.title.size(); ++i)
        painter.drawText(
            QRectF(rect.left(), rect.top() + kPad + i * h, rect.width(), h), Qt::AlignCenter, plot.title[i]);

    // Levels, moments and readings, within the plot area (a line along its
    // edge whole).
    painter.setClipRect(area.adjusted(-2, -2, 2, 2));
    for (const PlotLevel& l : plot.levels) {
        if (!std::isfinite(l.value))
            continue;
        painter.setPen(l.pen);
        painter.drawLine(QPointF(area.left(), yOf(l.value)), QPointF(area.right(), yOf(l.value)));
    }
    for (const PlotMoment& m : plot.moments) {
        painter.setPen(QPen(Qt::darkGray, 1, Qt::DotLine));
        painter.drawLine(QPointF(xOf(m.x), area.top()), QPointF(xOf(m.x), area.bottom()));
        painter.setPen(Qt::darkGray);
        painter.drawText(QPointF(xOf(m.x) + kGap, area.top() + fm.ascent()), m.label);
    }
    painter.setRenderHint(QPainter::Antialiasing, plot.smooth);
    for (const PlotSeries& s : plot.series) {
        painter.setPen(s.pen);
        painter.setBrush(Qt::NoBrush);
        for (const QList<QPointF>& piece : s.pieces) {
            // Qt strokes a wide pen's path as one outline, which for a day's
            // readings zigzagging in every pixel column costs fifty times
            // more than the segments one by one; opaque, the overlaps of
            // the segments at their joints do not show.
            if (!plot.smooth) {
                QList<QLineF> lines;
                for (qsizetype i = 1; i < piece.size(); ++i)
                    lines << QLineF(layout.map(piece[i - 1]), layout.map(piece[i]));
                painter.drawLines(lines);
                continue;
            }
            QPainterPath path;
            for (const QPointF& p : piece) {
                if (path.elementCount() == 0)
                    path.moveTo(layout.map(p));
                else
                    path.lineTo(layout.map(p));
            }
            painter.drawPath(path);
        }
        painter.setPen(s.pen.color());
        painter.setBrush(s.pen.color());
        for (const QPointF& p : s.dots)
            painter.drawEllipse(layout.map(p), kDot / 2.0, kDot / 2.0);
    }
    painter.setClipping(false);
    painter.setRenderHint(QPainter::Antialiasing, false);

    // The legend: a square of each line's colour and its name, in a row
    // centred under the chart.
    const std::vector<LegendEntry> legend = LegendOf(plot);
    int legendWidth = 0;
    for (const LegendEntry& e : legend)
        legendWidth += kMarker + kLegendGap + fm.horizontalAdvance(e.name) + 2 * kLegendGap;
    double x = rect.left() + (rect.width() - legendWidth + 2 * kLegendGap) / 2.0;
    const double legendTop = rect.bottom() + 1 - kPad - 2 * h;
    for (const LegendEntry& e : legend) {
        painter.setPen(Qt::black);
        painter.setBrush(e.color);
        painter.drawRect(QRectF(std::round(x), std::round(legendTop + (h - kMarker) / 2.0), kMarker, kMarker));
        x += kMarker + kLegendGap;
        painter.setPen(kLettering);
        const int width = fm.horizontalAdvance(e.name);
        painter.drawText(QRectF(x, legendTop, width + 1, h), Qt::AlignLeft | Qt::AlignVCenter, e.name);
        x += width + 2 * kLegendGap;
    }
    painter.restore();
}

PlotView::PlotView(QWidget* parent)
    : QWidget(parent)
{
}

void PlotView::setPlot(Plot plot)
{
    plot_ = std::move(plot);
    update();
}

QRect PlotView::card() const
{
    return rect().adjusted(kCardInset, kCardInset, -kCardInset, -kCardInset);
}

QRectF PlotView::plotArea() const
{
    return LayOutPlot(plot_, card(), fontMetrics()).area;
}

void PlotView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), palette().window());
    PaintPlot(p, card(), plot_);
}

} // namespace zor::ui
