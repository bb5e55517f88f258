#pragma once
// "Исправить запись": what a correction of a journal record may change (who
// did the work, the site, a note; never a measured value) and why, the
// fields as the record reads now. "ОК" once something is changed and the
// reason given.

#include "journal/Correction.h"

#include <QDialog>

class QDialogButtonBox;
class QLineEdit;

namespace zor::ui {

class CorrectionDialog final : public QDialog {
    Q_OBJECT
public:
    // title: the record as the list names it ("Запись № 12: Градуировка по
    // ПГС (Град.), 2026-12-11 13:05:00 +01:00").
    CorrectionDialog(const QString& title, const journal::Corrected& now, QWidget* parent);

    journal::Corrected Fields() const;
    std::string Reason() const;

private:
    void Check();

    journal::Corrected now_;
    QLineEdit* technician_;
    QLineEdit* site_;
    QLineEdit* note_;
    QLineEdit* reason_;
    QDialogButtonBox* buttons_;
};

} // namespace zor::ui
