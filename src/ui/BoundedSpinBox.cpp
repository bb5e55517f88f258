/*
 * Keeps a double spin box from cutting a typed number that is out of range down to the digits that
 * fit; instead the number is refused when editing ends. GuardBounds hooks two signals. The line
 * edit's textEdited records the text typed since editing last ended and runs save on the first
 * key. The box's editingFinished checks that text and, when it is out of range, runs restore and
 * posts the refusal message. BoundedSpinBox supplies the callbacks over its own bounds, saved_ and
 * the optional model_, and loosens validate so the whole number can be typed.
 */
#include "ui/BoundedSpinBox.h"

#include "ui/ErrorReport.h"

#include <QLineEdit>
#include <QTimer>

#include <memory>

namespace zor::ui {

QString OutOfBoundsText(const QString& typed, const QString& min, const QString& max)
{
    return "Значение " + typed + " не принято: допустимо от " + min + " до " + max + ".";
}

void GuardBounds(QAbstractSpinBox* box, QLineEdit* edit, BoundsOf of)
{
    // What was typed since editing last ended; the box may have put a value
    // back into the edit by the time editing ends.
    auto typed = std::make_shared<QString>();
    // Told before the box reads the new text.
    QObject::connect(
        edit, &QLineEdit::textEdited, box, [typed, save = of.save, typing = of.typing](const QString& text) {
            // An empty record means this is the first key since editing last ended, so save runs
            // once per edit. The value kept is the one from before "3", not the 3 or 30 the box
            // took on the way to "300".
            if (typed->isEmpty())
                save();
            *typed = text.trimmed();
            if (typing)
                typing(*typed);
        });
    QObject::connect(box, &QAbstractSpinBox::editingFinished, box, [box, typed, of] {
        // Clearing the record here lets the next edit save again. An edit without keys, such as
        // focus passing through, leaves it empty and returns at once.
        const QString text = std::exchange(*typed, QString());
        if (text.isEmpty() || !of.outside(text))
            return;
        of.restore();
        // The bounds are read now, after restore, in the box's own text format, as in "1" and
        // "247".
        const auto [min, max] = of.bounds();
        // Not from inside the focus change that ended the editing.
        QTimer::singleShot(0, box, [refusal = OutOfBoundsText(text, min, max).toStdString()] { Report(refusal); });
    });
}

BoundedSpinBox::BoundedSpinBox(QWidget* parent)
    : QDoubleSpinBox(parent)
{
    // On an Intermediate text at the end of editing, Qt puts back the last valid value; validate
    // below returns Intermediate for out-of-range numbers.
    setCorrectionMode(QAbstractSpinBox::CorrectToPreviousValue);
    // The refusal is reported only when no model follows, or when the model still holds refused
    // text; an empty refused() means it was already dealt with.
    GuardBounds(this, lineEdit(),
        { .outside =
                [this](const QString& text) {
                    // Dropped by a write, which said why.
                    return outside(text) && (!model_ || !model_->refused().empty());
                },
            .bounds =
                [this] {
                    return std::pair { textFromValue(minimum()), textFromValue(maximum()) };
                },
            .save = [this] { saved_ = value(); },
            .restore =
                [this] {
                    setValue(saved_);
                    // The edit is also given the restored value's text, so the refused digits no
                    // longer show in it.
                    lineEdit()->setText(textFromValue(value()));
                    // The model's refused text is cleared, so writes may go out again with saved_.
                    if (model_)
                        model_->setRefused({}, saved_);
                },
            .typing =
                [this](const QString& text) {
                    // Runs on every key: out-of-range text is held as refused, and any other text
                    // clears it. Typing "300" marks "300" refused, then backspacing to "30" clears
                    // it.
                    if (model_)
                        model_->setRefused(outside(text) ? text.toStdString() : std::string(), saved_);
                } });
}

bool BoundedSpinBox::outside(const QString& text) const
{
    const std::optional<double> v = number(text);
    // Text that does not read as a number is never outside. With bounds 1..247, "300" and "0" are
    // outside, "30" is not, and "abc" or "" is not.
    return v && (*v < minimum() || *v > maximum());
}

QValidator::State BoundedSpinBox::validate(QString& input, int& pos) const
{
    const QValidator::State state = QDoubleSpinBox::validate(input, pos);
    // Valid and Intermediate verdicts from the base class pass unchanged; only Invalid is
    // examined.
    if (state != QValidator::Invalid)
        return state;
    // An out-of-range number becomes Intermediate so it stays in the edit whole. Other Invalid
    // text stays Invalid and the key is rejected.
    return outside(input) ? QValidator::Intermediate : state;
}

std::optional<double> BoundedSpinBox::number(const QString& text) const
{
    bool ok = false;
    // The box's locale decides the decimal separator, and surrounding spaces are dropped first.
    const double v = locale().toDouble(text.trimmed(), &ok);
    return ok ? std::optional<double>(v) : std::nullopt;
}

} // namespace zor::ui
