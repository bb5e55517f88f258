#pragma once
// A number typed beyond a spin box's bounds is refused with the bounds
// shown, not cut to the digits that fit: "300" in a box of 1..247 would
// otherwise stop at "30" without a word, and 30 would be written.

#include "forms/Controls.h"

#include <QDoubleSpinBox>

#include <functional>
#include <optional>
#include <utility>

class QLineEdit;

namespace zor::ui {

// "Значение 300 не принято: допустимо от 1 до 247."
QString OutOfBoundsText(const QString& typed, const QString& min, const QString& max);

// What a spin box tells its guard.
struct BoundsOf {
    // Whether a text reads a number outside the bounds.
    std::function<bool(const QString&)> outside;
    // The two bounds as the box shows them.
    std::function<std::pair<QString, QString>()> bounds;
    // Keeps the value as it is before the first key of an edit, and puts
    // it back: the digits typed on the way ("30" of "300") were taken as
    // they came.
    std::function<void()> save, restore;
    // Told every text typed (optional).
    std::function<void(const QString&)> typing = {};
};

// Watches what is typed into a spin box; when editing ends on a number
// outside the bounds, the box takes back the value it had before the edit
// and the refusal is reported once control is back in the event loop.
void GuardBounds(QAbstractSpinBox* box, QLineEdit* edit, BoundsOf of);

class BoundedSpinBox : public QDoubleSpinBox {
    Q_OBJECT
public:
    explicit BoundedSpinBox(QWidget* parent = nullptr);

    // A number beyond the bounds may be typed whole, to be refused when
    // editing ends.
    QValidator::State validate(QString& input, int& pos) const override;

    // The model is told while a number beyond the bounds stands in the
    // box, so that a write pressed before editing ends does not go out. A
    // write that refused it has said so and dropped it: editing then ends
    // without a second word.
    void follow(forms::SpinEdit& model) { model_ = &model; }

private:
    // The number the text reads, bounds aside.
    std::optional<double> number(const QString& text) const;
    bool outside(const QString& text) const;

    double saved_ = 0;
    forms::SpinEdit* model_ = nullptr;
};

} // namespace zor::ui
