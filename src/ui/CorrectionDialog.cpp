/*
 * Asks for a correction to a journal record: technician, site and note, prefilled with the
 * record's current values, plus a reason. Every keystroke reruns Check, which enables OK only when
 * a trimmed field differs from the current value and a reason is given. Fields and Reason return
 * the trimmed texts for the caller once the dialog is accepted.
 */
#include "ui/CorrectionDialog.h"

#include "ui/DialogButtons.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace zor::ui {

namespace {

// Leading and trailing blanks never count, so a space alone is neither a change nor a reason.
std::string Trimmed(const QLineEdit* edit)
{
    return edit->text().trimmed().toStdString();
}

} // namespace

CorrectionDialog::CorrectionDialog(const QString& title, const journal::Corrected& now, QWidget* parent)
    : QDialog(parent)
    , now_(now)
{
    setObjectName("CorrectionDialog");
    setWindowTitle("Исправить запись");
    auto* form = new QFormLayout(this);
    form->setSizeConstraint(QLayout::SetFixedSize);
    auto* heading = new QLabel(title, this);
    heading->setObjectName("LabelRecord");
    heading->setWordWrap(true);
    form->addRow(heading);
    // Each edit reruns Check whenever its text changes.
    const auto edit = [this](const char* name, const std::string& text, const char* placeholder) {
        auto* e = new QLineEdit(QString::fromStdString(text), this);
        e->setObjectName(name);
        e->setPlaceholderText(placeholder);
        e->setMinimumWidth(360);
        connect(e, &QLineEdit::textChanged, this, [this] { Check(); });
        return e;
    };
    technician_ = edit("EditTechnician", now.technician, "Фамилия И.О.");
    site_ = edit("EditSite", now.site, "цех, позиция, метка");
    note_ = edit("EditNote", now.note, "");
    // The reason always starts empty, so OK starts disabled.
    reason_ = edit("EditReason", "", "например, указан не тот техник");
    form->addRow("Техник:", technician_);
    form->addRow("Объект:", site_);
    form->addRow("Примечание:", note_);
    form->addRow("Причина исправления:", reason_);
    auto* hint = new QLabel("Запись остаётся в журнале как есть; исправление — новая запись со ссылкой на неё. "
                            "Измеренные значения не исправляются.",
        this);
    hint->setWordWrap(true);
    form->addRow(hint);
    buttons_ = OkCancelButtons(this);
    form->addRow(buttons_);
    // Focus goes to the reason, the one field that every correction needs.
    reason_->setFocus();
    // Called only after buttons_ exists, since Check enables or disables its OK button.
    Check();
}

journal::Corrected CorrectionDialog::Fields() const
{
    return { Trimmed(technician_), Trimmed(site_), Trimmed(note_) };
}

std::string CorrectionDialog::Reason() const
{
    return Trimmed(reason_);
}

void CorrectionDialog::Check()
{
    const journal::Corrected f = Fields();
    // For example, technician "Иванов" retyped as "Иванов " trims back to the same text, so
    // nothing counts as changed.
    const bool changed = f.technician != now_.technician || f.site != now_.site || f.note != now_.note;
    buttons_->button(QDialogButtonBox::Ok)->setEnabled(changed && !Reason().empty());
}

} // namespace zor::ui
