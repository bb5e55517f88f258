/*
 * Edits the test-gas cylinder (lot, certified concentration and an optional expiry date),
 * prefilled from the journal settings. Every edit of the concentration reruns a check that shows a
 * warning and disables OK when the text parses but names no unit. store writes the trimmed fields
 * and the date back into the settings once the caller has the dialog accepted.
 */
#include "ui/CylinderDialog.h"

#include "commands/CylinderConc.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace zor::ui {

CylinderDialog::CylinderDialog(const JournalSettings& settings, QWidget* parent)
    : QDialog(parent)
{
    setObjectName("CylinderDialog");
    setWindowTitle("Баллон ПГС");
    auto* form = new QFormLayout(this);
    form->setSizeConstraint(QLayout::SetFixedSize);
    lot_ = new QLineEdit(QString::fromStdString(settings.cylinderLot), this);
    lot_->setObjectName("EditLot");
    lot_->setMinimumWidth(200);
    conc_ = new QLineEdit(QString::fromStdString(settings.cylinderConc), this);
    conc_->setObjectName("EditCertified");
    conc_->setPlaceholderText("например, 2,20 %об. ±0,05");
    expires_ = new QCheckBox("Годен до:", this);
    expires_->setObjectName("ChBoxExpiry");
    expiry_ = new QDateEdit(this);
    expiry_->setObjectName("EditExpiry");
    expiry_->setCalendarPopup(true);
    expiry_->setDisplayFormat("dd.MM.yyyy");
    // With no expiry stored, the date edit still needs a date: 1 January 2030 is shown, disabled,
    // until the box is ticked.
    const journal::Date d = settings.cylinderExpiry.value_or(journal::Date { 2030, 1, 1 });
    expiry_->setDate(QDate(d.year, d.month, d.day));
    expires_->setChecked(settings.cylinderExpiry.has_value());
    expiry_->setEnabled(expires_->isChecked());
    // Ticking the box enables the date; with the box unticked, store records no expiry at all.
    connect(expires_, &QCheckBox::toggled, expiry_, &QWidget::setEnabled);
    form->addRow("Партия (номер баллона):", lot_);
    form->addRow("Аттестованная концентрация:", conc_);
    form->addRow(expires_, expiry_);
    // A number without its unit is not taken: "2,2" of %об. would be
    // taken for 2,2 %НКПР by a detector that reads in %НКПР.
    auto* unitMissing = new QLabel("Укажите единицу концентрации: %об., %НКПР, млн-1 или мг/м3.", this);
    unitMissing->setObjectName("LUnitMissing");
    unitMissing->setStyleSheet("color: #a00000");
    form->addRow(unitMissing);
    form->addRow(new QLabel("Без номера партии данные баллона не записываются.", this));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(buttons);
    QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
    // Text that does not parse, the empty text included, leaves OK enabled and the warning hidden;
    // only a parsed concentration without a unit blocks OK.
    const auto check = [this, ok, unitMissing] {
        const std::optional<CylinderConc> c = ParseCylinderConc(conc_->text().trimmed().toStdString());
        const bool missing = c && !c->unitNamed;
        unitMissing->setVisible(missing);
        ok->setEnabled(!missing);
    };
    connect(conc_, &QLineEdit::textChanged, this, check);
    // Run once, so a stored concentration without a unit is flagged as soon as the dialog opens.
    check();
}

void CylinderDialog::store(JournalSettings& settings) const
{
    // The lot is stored even when empty.
    settings.cylinderLot = lot_->text().trimmed().toStdString();
    settings.cylinderConc = conc_->text().trimmed().toStdString();
    // Cleared first, so an unticked box removes any expiry stored before.
    settings.cylinderExpiry = std::nullopt;
    if (expires_->isChecked()) {
        const QDate d = expiry_->date();
        settings.cylinderExpiry = journal::Date { d.year(), d.month(), d.day() };
    }
}

} // namespace zor::ui
