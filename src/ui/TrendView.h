#pragma once
// The trend beside the device panel: the concentration of the detector read
// automatically over the period picked, with its thresholds 1 and 2 as lines,
// the time axis in local time, and a break in the line wherever the detector
// did not answer. The shown period goes to a CSV table or the chart to a PNG
// picture through the save dialog.
//
// However many points the period holds, the chart gets at most two a pixel
// column (the lowest and the highest, so that no peak is lost), and the
// line breaks at the column of a gap.

#include "ui/Plot.h"

#include <QWidget>

class QComboBox;

namespace zor {
namespace logs {
class TrendRecorder;
}
namespace forms {
class Dialogs;
}
} // namespace zor

namespace zor::ui {

class TrendView : public QWidget {
    Q_OBJECT
public:
    // The periods offered, in minutes.
    static constexpr int kPeriods[] = { 10, 60, 6 * 60, 24 * 60 };

    TrendView(logs::TrendRecorder& trend, forms::Dialogs& dialogs, QWidget* parent);
    ~TrendView() override;

    // Redraws from the trend of the detector read last. New points call it
    // from the loop, once for the points that came together.
    void refresh();
    void setPeriodIndex(int index);

    // What the chart shows: the shown period (milliseconds since the
    // epoch), the thresholds as levels, and the concentration as a series,
    // its pieces between gaps and single points among gaps as dots.
    const Plot& plot() const { return view_->plot(); }
    PlotView* plotView() const { return view_; }
    QSize sizeHint() const override;

    void saveCsv();
    void savePng();
    // "Тренд_09400123_2026-12-13_14-37.csv".
    std::string proposedName(const std::string& ext) const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // The span shown: [from, to] in ms since the epoch, and the indices of
    // its points.
    struct Shown {
        int64_t from = 0;
        int64_t to = 0;
        size_t first = 0;
        size_t last = 0;
    };
    Shown shown() const;
    int64_t periodMs() const;

    logs::TrendRecorder& trend_;
    forms::Dialogs& dialogs_;
    QComboBox* period_;
    PlotView* view_;
    bool refreshDue_ = false;
};

} // namespace zor::ui
