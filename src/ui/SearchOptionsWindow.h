#pragma once
// The modal window of "Параметры поиска...": the addresses to probe, the
// standard step or a fast one with its time per address, and the line
// settings to try in turn (rates, parities, stop bits). It edits the plan
// only when the technician confirms.

#include "work/SearchOptions.h"

#include <QDialog>

#include <vector>

class QCheckBox;
class QDialogButtonBox;
class QGroupBox;
class QLabel;
class QRadioButton;
class QSpinBox;

namespace zor::ui {

class SearchOptionsWindow final : public QDialog, public work::SearchOptionsDialog {
    Q_OBJECT
public:
    explicit SearchOptionsWindow(QWidget* parent = nullptr);

    bool edit(work::SearchPlan& plan, const LineSettings& bus, std::optional<int> latencyMs) override;

private:
    void load(const work::SearchPlan& plan);
    void store(work::SearchPlan& plan) const;
    void check();

    QSpinBox* first_;
    QSpinBox* last_;
    QRadioButton* standard_;
    QRadioButton* fast_;
    QSpinBox* probeMs_;
    QLabel* shortest_;
    QLabel* duration_;
    QLabel* latency_;
    LineSettings bus_;
    std::optional<int> latencyMs_;
    QGroupBox* sweep_;
    std::vector<QCheckBox*> rates_;
    std::vector<QCheckBox*> parities_;
    std::vector<QCheckBox*> stopBits_;
    QDialogButtonBox* buttons_;
};

} // namespace zor::ui
