#pragma once
// The test-gas cylinder of the span calibrations, set once and remembered:
// its lot, its certified concentration and the day it expires. Reached from
// the concentration dialog and the function test's window. A concentration
// that names no unit is refused in place, the dialog staying open.

#include "app/ServiceJournal.h"

#include <QDialog>

class QCheckBox;
class QDateEdit;
class QLabel;
class QLineEdit;

namespace zor::ui {

class CylinderDialog final : public QDialog {
    Q_OBJECT
public:
    CylinderDialog(const JournalSettings& settings, QWidget* parent);
    // The cylinder as entered, into settings.
    void store(JournalSettings& settings) const;

public slots:
    void accept() override;

private:
    QLabel* problem_;
    QLineEdit* lot_;
    QLineEdit* conc_;
    QCheckBox* expires_;
    QDateEdit* expiry_;
};

} // namespace zor::ui
