#pragma once
// The tool's own chart, drawn with QPainter: the trend and the function
// test's curve are each a Plot. A value axis marked at round values and
// widened to them, a time or duration axis marked at round times, a grid,
// lines broken where there is no reading and lone readings as dots, levels
// across the chart (thresholds, the applied gas) over a band, a moment
// marked upright, a title above and a legend below.

#include "runtime/AxisTicks.h"

#include <QList>
#include <QPen>
#include <QPointF>
#include <QRectF>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <vector>

class QFontMetrics;
class QPainter;

namespace zor::ui {

struct PlotAxis {
    double lo = 0;
    double hi = 1;
    // A mark's text; none: the number in its shortest form ("0", "2,5").
    std::function<QString(double)> label;
    // The value axis's upright beside it, the time axis's under its end.
    QString title;
};

// A line broken between its pieces, and the readings that stand alone as
// dots.
struct PlotSeries {
    QString name; // in the legend; not there without one
    QPen pen;
    QList<QList<QPointF>> pieces;
    QList<QPointF> dots;
};

// A line across the whole chart at a value; a level of no value (NaN) is
// only named in the legend.
struct PlotLevel {
    double value = 0;
    QPen pen;
    QString name; // in the legend
    QString label; // at the value axis in the line's colour, in place of the marks it would cover
};

struct PlotBand {
    double lo = 0;
    double hi = 0;
    QColor color;
};

// An upright dotted line at a point of the time axis, labelled at its top.
struct PlotMoment {
    double x = 0;
    QString label;
};

struct Plot {
    QStringList title; // centred lines above
    // Milliseconds, kept as [lo, hi] and marked at round times of a clock
    // clockOffsetMs ahead of them: local time's offset from UTC for times
    // since the epoch, 0 for a duration.
    PlotAxis time;
    double clockOffsetMs = 0;
    // Widened to round values around [lo, hi].
    PlotAxis value;
    std::vector<PlotBand> bands;
    std::vector<PlotLevel> levels;
    std::vector<PlotMoment> moments;
    std::vector<PlotSeries> series;
    // The legend lists the named levels, then the named series.
    char separator = ',';
    bool smooth = false; // lines antialiased
};

// Where a plot's parts fall in a rectangle, for a font: the plot area, whose
// edges are the ends of the axes, and the marks; the value axis runs from
// its first mark to its last.
struct PlotLayout {
    QRectF area;
    AxisTicks time;
    AxisTicks value;
    double timeLo = 0;
    double timeHi = 1;
    // A point (milliseconds, value) in pixels.
    QPointF map(const QPointF& p) const;
};
PlotLayout LayOutPlot(const Plot& plot, const QRect& rect, const QFontMetrics& fm);

// The plot on white over the whole rectangle.
void PaintPlot(QPainter& painter, const QRect& rect, const Plot& plot);

// A plot as a widget: white, a little inside the window's background.
class PlotView : public QWidget {
    Q_OBJECT
public:
    explicit PlotView(QWidget* parent);
    void setPlot(Plot plot);
    const Plot& plot() const { return plot_; }
    // The plot area in the widget as the plot now shown lays out.
    QRectF plotArea() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRect card() const;
    Plot plot_;
};

} // namespace zor::ui
