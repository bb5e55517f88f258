/*
 * Draws the trend of the detector the recorder holds as current, over the period picked, by
 * rebuilding a whole Plot and handing it to a PlotView on every refresh. The recorder's observer
 * only queues a refresh, and the refreshDue_ flag folds a burst of notifications into one.
 * Changing the period or resizing redraws at once. shown() fixes the time span and the index range
 * of its points; refresh() passes those points through a Thinner, splitting them at gaps into
 * pieces and single dots. saveCsv() writes that same index range, and savePng() writes the grabbed
 * widget, both through ReplaceFile.
 */
#include "ui/TrendView.h"

#include "forms/Dialogs.h"
#include "journal/JournalRecord.h"
#include "logs/FileNames.h"
#include "logs/FileReplace.h"
#include "logs/TrendCsv.h"
#include "logs/TrendRecorder.h"
#include "ui/Bind.h"
#include "ui/ErrorReport.h"

#include <QBuffer>
#include <QComboBox>
#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <utility>

namespace zor::ui {

namespace {

// Least width of the time axis, in ms (one minute); shown() keeps to at least this far after from.
constexpr int64_t kLeastSpanMs = 60000;
// Listed by the same index as kPeriods in the header, so the combo box index picks the period's
// minutes.
constexpr const char* kPeriodNames[] = { "10 мин", "1 ч", "6 ч", "24 ч" };

const QColor kLine(0, 90, 200);
// Index 0 colours threshold 1 and index 1 threshold 2, matching the limits array in refresh().
const QColor kLimitColours[2] = { QColor(230, 140, 0), QColor(210, 0, 0) };

// Collects the points of one piece of line, at most the lowest and the
// highest of each pixel column, in time order.
class Thinner {
public:
    // from is the left edge of the chart in ms. A msPerColumn of zero or less turns thinning off,
    // and every point is kept.
    Thinner(int64_t from, double msPerColumn)
        : from_(from)
        , msPerColumn_(msPerColumn)
    {
    }
    void add(const logs::TrendPoint& p)
    {
        // Pixel column of the point counted from the left edge: with from 0 and 600 ms a column, a
        // point at 1500 ms falls in column 2.
        const int64_t column = msPerColumn_ > 0 ? static_cast<int64_t>((p.timeMs - from_) / msPerColumn_) : 0;
        // Reaching a new column closes the one before it, so each column is emitted once and in
        // time order.
        if (count_ > 0 && column != column_)
            flush();
        column_ = column;
        const QPointF q(static_cast<double>(p.timeMs), p.value);
        // The first point of a column sets both extremes. Strict comparisons keep the earlier of
        // two equal values.
        if (count_ == 0 || q.y() < low_.y())
            low_ = q;
        if (count_ == 0 || q.y() > high_.y())
            high_ = q;
        ++count_;
        // Without thinning every point stays.
        if (msPerColumn_ <= 0)
            flush();
    }
    // The points so far; the column open is closed.
    QList<QPointF> take()
    {
        flush();
        // Leaves the list empty, so the next piece after a gap starts fresh; count_ is already
        // zero, so the next add() does not flush a stale column.
        return std::exchange(points_, {});
    }

private:
    // Emits one point when the lowest and highest are the same point, else both in time order so
    // the line never runs backwards.
    void flush()
    {
        if (count_ == 0)
            return;
        if (low_ == high_)
            points_ << low_;
        else if (low_.x() <= high_.x())
            points_ << low_ << high_;
        else
            points_ << high_ << low_;
        count_ = 0;
    }
    int64_t from_;
    double msPerColumn_;
    int64_t column_ = 0;
    int count_ = 0;
    QPointF low_, high_;
    QList<QPointF> points_;
};

} // namespace

TrendView::TrendView(logs::TrendRecorder& trend, forms::Dialogs& dialogs, QWidget* parent)
    : QWidget(parent)
    , trend_(trend)
    , dialogs_(dialogs)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(2, 2, 2, 2);
    column->setSpacing(2);
    auto* row = new QHBoxLayout;
    row->setSpacing(4);
    row->addStretch(1);
    row->addWidget(new QLabel("Период:", this));
    period_ = new QComboBox(this);
    period_->setObjectName("TrendPeriod");
    for (const char* name : kPeriodNames)
        period_->addItem(name);
    // Any new period redraws, including a call to setPeriodIndex().
    connect(period_, &QComboBox::currentIndexChanged, this, [this] { refresh(); });
    row->addWidget(period_);
    // Builds a tool button whose click runs the given member function wrapped in Guarded.
    auto button = [this, row](const char* name, const char* text, const char* hint, void (TrendView::*save)()) {
        auto* b = new QToolButton(this);
        b->setObjectName(name);
        b->setText(text);
        b->setToolTip(hint);
        connect(b, &QToolButton::clicked, this, [this, save] { Guarded([this, save] { (this->*save)(); }); });
        row->addWidget(b);
    };
    button("BtTrendCsv", "CSV...", "Сохранить показанный период в файл CSV", &TrendView::saveCsv);
    button("BtTrendPng", "PNG...", "Сохранить график в файл PNG", &TrendView::savePng);
    column->addLayout(row);

    view_ = new PlotView(this);
    view_->setObjectName("TrendChart");
    view_->setMinimumSize(300, 200);
    column->addWidget(view_, 1);

    // Points that come together are drawn together, once the loop is free.
    trend_.SetObserver([this](int32_t) {
        if (!refreshDue_) {
            refreshDue_ = true;
            QMetaObject::invokeMethod(this, &TrendView::refresh, Qt::QueuedConnection);
        }
    });
    // Draws the empty or current trend before the first notification arrives.
    refresh();
}

TrendView::~TrendView()
{
    // Replaces the observer, whose lambda captures this, with an empty one, so the recorder holds
    // no reference to the destroyed view.
    trend_.SetObserver({});
}

void TrendView::setPeriodIndex(int index)
{
    period_->setCurrentIndex(index);
}

TrendView::Shown TrendView::shown() const
{
    Shown s;
    const logs::TrendOf* t = trend_.Of(trend_.Current());
    // Without a trend or without points all fields stay zero.
    if (!t || t->points.Size() == 0)
        return s;
    s.to = t->points.At(t->points.Size() - 1).timeMs;
    // A trend shorter than the period fills the chart, but a chart spans a
    // minute at least, so that a first point has a time axis to stand on.
    s.from = std::min(std::max(t->points.At(0).timeMs, s.to - periodMs()), s.to - kLeastSpanMs);
    // The loop in refresh() reads indices first up to but not including last.
    std::tie(s.first, s.last) = t->points.Span(s.from, s.to);
    return s;
}

void TrendView::refresh()
{
    // Cleared first, so a point that arrives while drawing queues another refresh.
    refreshDue_ = false;
    const logs::TrendOf* t = trend_.Of(trend_.Current());
    Shown s = shown();
    if (!t) {
        // Nothing read yet: the period up to now.
        s.to = QDateTime::currentMSecsSinceEpoch();
        s.from = s.to - periodMs();
    }
    const double span = static_cast<double>(s.to - s.from);
    // At least 100 columns, even while the plot area is narrower or not laid out yet.
    const int columns = std::max(100, static_cast<int>(view_->plotArea().width()));
    // Thinned only when there are more points than two a column.
    const double msPerColumn = s.last - s.first > static_cast<size_t>(2 * columns) ? span / columns : 0;

    Plot plot;
    // Replaced below when a trend exists, so it only shows before any detector was read.
    plot.title = QStringList { "Нет показаний: тренд строится при автоматическом чтении" };
    const int64_t minutes = periodMs() / 60000;
    // Up to an hour shows seconds, under a day hours and minutes, and the 24 h period adds the
    // date.
    const QString format = minutes <= 60 ? "HH:mm:ss" : minutes < 24 * 60 ? "HH:mm" : "dd.MM HH:mm";
    plot.time.lo = static_cast<double>(s.from);
    // The axis keeps a width of at least 1 ms even when from equals to.
    plot.time.hi = static_cast<double>(std::max(s.to, s.from + 1));
    plot.time.label
        = [format](double ms) { return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(ms)).toString(format); };
    // The marks on round times of the clock on the wall.
    plot.clockOffsetMs = QDateTime::fromMSecsSinceEpoch(s.from).offsetFromUtc() * 1000.0;
    plot.separator = locale().decimalPoint().at(0).toLatin1();
    PlotSeries reading { "Концентрация", QPen(kLine, 1.5), {}, {} };
    // The value axis always starts from no higher than 0 and reaches at least 1, then widens to
    // the points and thresholds.
    double low = 0, high = 1;
    double limits[2] = { std::nan(""), std::nan("") };
    if (t) {
        Thinner thin(s.from, msPerColumn);
        // A piece of a single point cannot be drawn as a line, so it becomes a dot.
        auto close = [&] {
            QList<QPointF> piece = thin.take();
            if (piece.size() == 1)
                reading.dots << piece;
            else if (!piece.isEmpty())
                reading.pieces << piece;
        };
        for (size_t i = s.first; i < s.last; ++i) {
            const logs::TrendPoint p = t->points.At(i);
            // A gap point breaks the line and counts toward neither the piece nor the value range.
            if (p.gap()) {
                close();
                continue;
            }
            thin.add(p);
            low = std::min(low, static_cast<double>(p.value));
            high = std::max(high, static_cast<double>(p.value));
        }
        close();
        limits[0] = t->limit1;
        limits[1] = t->limit2;
        // Keeps both thresholds inside the value axis even when every reading is below them.
        high = std::max({ high, limits[0], limits[1] });
        // The title names the detector and the period, also in a saved
        // picture.
        plot.title = QStringList { qs(t->detector + ", " + t->gas + ", " + t->unit),
            qs(logs::TrendPeriod(*t, s.first, s.last)) };
        plot.value.title = qs(t->unit);
    }
    plot.value.lo = low;
    // Ten per cent headroom above the highest value: a top of 50 gives an axis to 55.
    plot.value.hi = high * 1.1;
    // Named in the legend also before a detector is read.
    for (int i = 0; i < 2; ++i) {
        QPen pen(kLimitColours[i], 1.5, Qt::DashLine);
        plot.levels.push_back({ limits[i], pen, i == 0 ? "Порог 1" : "Порог 2", {} });
    }
    plot.series.push_back(std::move(reading));
    view_->setPlot(std::move(plot));
}

int64_t TrendView::periodMs() const
{
    // An index of −1, with nothing selected, reads as the first period. Index 2 gives 360 × 60000
    // = 21600000 ms.
    return int64_t { kPeriods[std::max(0, period_->currentIndex())] } * 60000;
}

QSize TrendView::sizeHint() const
{
    return { 560, 400 };
}

void TrendView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The number of columns, and so the thinning, depends on the width.
    refresh();
}

std::string TrendView::proposedName(const std::string& ext) const
{
    return logs::ProposedFileName(
        { "Тренд", journal::SerialText(trend_.Current()) }, journal::SystemClock().now(), true, ext);
}

void TrendView::saveCsv()
{
    const logs::TrendOf* t = trend_.Of(trend_.Current());
    if (!t)
        return dialogs_.inform(forms::DialogOwner::Main, "Нет показаний для сохранения.");
    const auto path
        = dialogs_.saveFileName("Таблица CSV (*.csv)|*.csv|Все файлы (*.*)|*.*", "csv", proposedName("csv"));
    // An empty result means the dialog was cancelled.
    if (!path)
        return;
    const Shown s = shown();
    // The same indices the chart shows, with the decimal point of the widget's locale.
    const std::string csv = logs::TrendCsv(*t, s.first, s.last, locale().decimalPoint().at(0).toLatin1());
    const std::string error = logs::ReplaceFile(*path, [&](const logs::ByteSink& sink) { sink(csv); });
    // ReplaceFile returns the error text, empty on success.
    if (!error.empty())
        dialogs_.message(forms::DialogOwner::Main, forms::MessageKind::Error, error, forms::MessageButtons::Ok);
}

void TrendView::savePng()
{
    const auto path
        = dialogs_.saveFileName("Рисунок PNG (*.png)|*.png|Все файлы (*.*)|*.*", "png", proposedName("png"));
    if (!path)
        return;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // The widget's pixels as drawn, encoded as PNG in memory and then written in one piece.
    // Without a trend the placeholder chart is saved.
    view_->grab().save(&buffer, "PNG");
    const std::string error = logs::ReplaceFile(
        *path, [&](const logs::ByteSink& sink) { sink(std::string_view(bytes.constData(), bytes.size())); });
    if (!error.empty())
        dialogs_.message(forms::DialogOwner::Main, forms::MessageKind::Error, error, forms::MessageButtons::Ok);
}

} // namespace zor::ui
