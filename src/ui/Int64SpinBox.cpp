#include "ui/Int64SpinBox.h"

#include "ui/BoundedSpinBox.h"

#include <QLineEdit>

#include <algorithm>

namespace zor::ui {

Int64SpinBox::Int64SpinBox(QWidget* parent)
    : QAbstractSpinBox(parent)
{
    // First told of each key, so that it keeps the value from before the
    // edit.
    GuardBounds(this, lineEdit(),
        { .outside =
                [this](const QString& text) {
                    bool ok = false;
                    const qlonglong v = text.toLongLong(&ok);
                    return ok && (v < min_ || v > max_);
                },
            .bounds =
                [this] {
                    return std::pair { QString::number(min_), QString::number(max_) };
                },
            .save = [this] { saved_ = value_; },
            .restore =
                [this] {
                    setValue(saved_);
                    showValue();
                } });
    // Typing commits at once, as with the window's other edits.
    connect(lineEdit(), &QLineEdit::textEdited, this, [this] { takeText(); });
    connect(this, &QAbstractSpinBox::editingFinished, this, [this] { showValue(); });
    showValue();
}

void Int64SpinBox::setRange(int64_t min, int64_t max)
{
    min_ = min;
    max_ = std::max(min, max);
    setValue(value_);
    showValue();
}

void Int64SpinBox::setValue(int64_t v)
{
    v = std::clamp(v, min_, max_);
    if (v == value_)
        return;
    value_ = v;
    showValue();
    emit valueChanged(value_);
}

void Int64SpinBox::setMaxLength(int length)
{
    lineEdit()->setMaxLength(length);
}

void Int64SpinBox::stepBy(int steps)
{
    const int64_t delta = step_ * steps;
    // Saturate instead of overflowing at the ends of the range.
    int64_t v = value_;
    if (delta > 0)
        v = (max_ - v < delta) ? max_ : v + delta;
    else
        v = (v - min_ < -delta) ? min_ : v + delta;
    setValue(v);
    selectAll();
}

QValidator::State Int64SpinBox::validate(QString& input, int&) const
{
    if (input.isEmpty() || (input == "-" && min_ < 0))
        return QValidator::Intermediate;
    bool ok = false;
    const qlonglong v = input.toLongLong(&ok);
    if (!ok)
        return QValidator::Invalid;
    // Beyond the bounds it may still be typed whole, to be refused.
    return v < min_ || v > max_ ? QValidator::Intermediate : QValidator::Acceptable;
}

void Int64SpinBox::fixup(QString& input) const
{
    // Nothing outside the bounds is taken: the value stays what it was.
    input = QString::number(value_);
}

QAbstractSpinBox::StepEnabled Int64SpinBox::stepEnabled() const
{
    StepEnabled e = StepNone;
    if (value_ > min_)
        e |= StepDownEnabled;
    if (value_ < max_)
        e |= StepUpEnabled;
    return e;
}

void Int64SpinBox::showValue()
{
    const QString text = QString::number(value_);
    if (lineEdit()->text() != text)
        lineEdit()->setText(text);
}

void Int64SpinBox::takeText()
{
    bool ok = false;
    const qlonglong v = lineEdit()->text().toLongLong(&ok);
    if (!ok)
        return;
    // The text stays as typed until editing ends; a number beyond the
    // bounds is not taken (and is refused when editing ends).
    if (v < min_ || v > max_ || v == value_)
        return;
    value_ = v;
    emit valueChanged(value_);
}

} // namespace zor::ui
