#pragma once
// "Проверка газом": the window of the function test of the selected
// detector. It shows the cylinder and the criteria (the site's, remembered;
// the defaults named with their source), what the gas will test, the
// reading on the chart against the applied value, the times and the
// criteria as they are met, and what to do next. Once the detector has
// just read clean air the technician presses "Пуск" and then applies the
// gas, and presses "Газ снят" when it is off; closing the window of a test
// under way asks first. On the demo bus the window applies the simulator's
// test gas itself.

#include <QDialog>

#include <functional>

class QDoubleSpinBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QTableWidget;

namespace zor {
class TFormMain;
}

namespace zor::ui {

class TestCurveView;

class FunctionTestWindow final : public QDialog {
    Q_OBJECT
public:
    struct Hooks {
        // Edits the cylinder (the journal's); remembers the settings.
        std::function<void()> editCylinder;
        std::function<void()> remember;
        // The demo bus's test gas at the detector tested, on or off; null
        // on a real bus.
        std::function<void(bool on)> demoGas;
    };
    FunctionTestWindow(TFormMain& form, Hooks hooks, QWidget* parent = nullptr);
    ~FunctionTestWindow() override;

    // "Градуировка..." was pressed: the span calibration with the same
    // cylinder is to follow.
    bool spanAsked() const { return spanAsked_; }

protected:
    void done(int result) override;

private:
    QWidget* criteriaBox();
    void refresh();
    void criteriaChanged();
    void prepare();

    TFormMain& form_;
    Hooks hooks_;
    bool spanAsked_ = false;
    QLabel* detector_;
    QLabel* cylinder_;
    QPushButton* cylinderButton_;
    QDoubleSpinBox* tolerance_;
    std::array<QSpinBox*, 3> alarm_ {};
    QPushButton* defaults_;
    QLabel* plan_;
    TestCurveView* curve_;
    QTableWidget* criteria_;
    QLabel* times_;
    QLabel* state_;
    QPushButton* start_;
    QPushButton* removed_;
    QPushButton* demo_;
    QPushButton* span_;
};

} // namespace zor::ui
