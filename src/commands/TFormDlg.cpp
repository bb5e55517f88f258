#include "commands/TFormDlg.h"

#include "commands/CylinderConc.h"

#include "device/Registers.h"
#include "device/Tables.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace zor {

namespace {

const stGas& GasRow(uint8_t code)
{
    return Gases[code < GasCount ? code : 1];
}

// 10^d as the single-precision number the limits are computed with.
float Power10(int d)
{
    return static_cast<float>(std::pow(10.0, d));
}

std::string UnitCaption(uint8_t unit)
{
    const bool known = unit == UnitPpm || unit == UnitVol || unit == UnitLel || unit == UnitMgM3;
    return known ? UnitText(unit) : std::string("?");
}

} // namespace

void TFormDlg::Open(int32_t tag)
{
    Caption.setText("ПГС:");
    Tag = tag;
    // A dialog still open is set up again, for the device as it is now.
    window_.CloseConcentrationDialog();
    window_.ShowConcentrationDialog();
}

void TFormDlg::FormShow()
{
    const auto tag = static_cast<uint32_t>(Tag);
    RangeRaw = static_cast<uint16_t>(tag >> 16);
    UnitCode = static_cast<uint8_t>(tag >> 8);
    GasCode = static_cast<uint8_t>(tag);

    const stGas& gas = GasRow(GasCode);
    // Whatever is entered goes to the device as value x 10^d in the command
    // register: the upper limit stays below its command words.
    const float ceiling = SpanMax / Power10(gas.Decimals);
    if (UnitCode == UnitLel) {
        LConc.setText(UnitText(UnitLel));
        const float upper = std::min(2 * gas.NominalRange, ceiling);
        EditConc.setDecimals(1);
        EditConc.setStep(0.1);
        EditConc.setMin(10);
        EditConc.setMax(upper);
        EditConc.setValue(upper * 0.25);
    } else {
        LConc.setText(UnitCaption(UnitCode));
        const int d = gas.Decimals;
        const float unitRange = RangeRaw / Power10(d);
        const float upper = std::min(unitRange * 2, ceiling);
        EditConc.setDecimals(d);
        EditConc.setStep(1 / std::pow(10.0, d));
        EditConc.setMin(unitRange * 0.05f);
        EditConc.setMax(upper);
        // The preset is rounded to the shown decimals, a half to the even one.
        EditConc.setValue(std::nearbyint(upper * 0.25 * std::pow(10.0, d)) / std::pow(10.0, d));
    }
    FromCylinder();
}

std::optional<double> TFormDlg::CylinderValue() const
{
    const std::optional<CylinderConc> c = ParseCylinderConc(window_.Recorder().CylinderConc());
    if (!c || c->unit != UnitCode || c->value < EditConc.min() || c->value > EditConc.max())
        return std::nullopt;
    return c->value;
}

void TFormDlg::FromCylinder()
{
    const std::string typed = window_.Recorder().CylinderConc();
    const std::optional<CylinderConc> parsed = ParseCylinderConc(typed);
    if (!parsed) {
        LCylinder.setText("");
        return;
    }
    // A number without its unit is not taken for the detector's.
    if (!parsed->unitNamed) {
        LCylinder.setText("Баллон ПГС: " + typed + " — единица не указана; введите концентрацию в " + LConc.text());
        return;
    }
    if (const std::optional<double> v = CylinderValue()) {
        EditConc.setValue(*v);
        LCylinder.setText("Из баллона ПГС: " + typed);
        return;
    }
    LCylinder.setText(
        "Баллон ПГС: " + typed + " — не в единицах прибора или вне пределов; введите концентрацию в " + LConc.text());
}

void TFormDlg::CylinderChanged()
{
    FromCylinder();
}

void TFormDlg::BtOkClick()
{
    // What "Град." checked is checked again, on the device as it is now; a
    // device whose range, unit or gas has changed since gets the dialog set
    // up again before anything is written.
    const std::optional<int32_t> tag = write_.CalibrationTag();
    if (!tag)
        return;
    if (*tag != Tag) {
        Tag = *tag;
        FormShow();
        window_.Message("Данные прибора изменились!");
        return;
    }
    // A value that differs from the cylinder's certified concentration is
    // the technician's call, "Нет" by default.
    const int d = GasRow(GasCode).Decimals;
    const std::optional<double> certified = CylinderValue();
    if (certified && std::abs(*certified - EditConc.value()) >= 0.5 / std::pow(10.0, EditConc.decimals())
        && dialogs_.message(forms::DialogOwner::Main, forms::MessageKind::Warning,
               "Концентрация ПГС " + EditConc.text(',') + " " + LConc.text()
                   + " не совпадает с аттестованной концентрацией баллона ПГС (" + window_.Recorder().CylinderConc()
                   + "). Выполнить градуировку?",
               forms::MessageButtons::YesNoDefaultNo)
            != forms::Answer::Yes)
        return;
    const float x = static_cast<float>(EditConc.value() * std::pow(10.0, d));
    if (write_.ApplySpan(x))
        window_.CloseConcentrationDialog();
}

void TFormDlg::BtCancelClick()
{
    window_.CloseConcentrationDialog();
}

} // namespace zor
