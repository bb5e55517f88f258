#pragma once
// The readings of a function test drawn against the test gas: the applied
// value with its tolerance band, the thresholds, the moment the gas was
// removed, and the reading over the seconds since the gas was applied. The
// same drawing is the test window's live chart and the certificate's
// picture.

#include "journal/TestCurve.h"
#include "ui/Plot.h"

#include <QImage>

namespace zor::ui {

Plot TestCurvePlot(const journal::TestCurve& curve, char separator);
// The drawing as a picture of size, on white.
QImage TestCurveImage(const journal::TestCurve& curve, QSize size, char separator);

class TestCurveView final : public PlotView {
    Q_OBJECT
public:
    explicit TestCurveView(QWidget* parent);
    void setCurve(const journal::TestCurve& curve, char separator);
};

} // namespace zor::ui
