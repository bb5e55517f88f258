// The closing after a failed write chain. A chain that fails once it has
// sent the opening of the permission (a missing echo, an exception to a
// later step, the port lost) may have left the detector writable: it sends
// the closing write (register 1 := 0) as its last step, at the line the
// detector was last written at, and ends with that step's echo, its
// refusal or its time-out. A refused step ends the chain at once, said with
// its exception and the step; its time-out would only hide what the
// detector said. On a lost port the closing is owed to the port's return,
// when it goes out before anything else. The record of the chain says
// whether the permission was closed.

#include "commands/SettingsWrite.h"

#include "device/ExceptionText.h"
#include "device/Registers.h"
#include "device/Tables.h"
#include "runtime/NumberFormat.h"

#include <cmath>

namespace zor {

namespace {
// The exception a detector answers a value it does not take with.
constexpr uint8_t kIllegalValue = 3;
} // namespace

void SettingsWrite::TimedOut(const bus::BusRequest&)
{
    window_.WriteTimedOut();
    // It ends the operation, or sends the closing its failure needs first
    // and ends with that.
    if (op_ != woNone)
        StepTimedOut();
    if (op_ == woNone)
        window_.WriteHandled(false);
}

void SettingsWrite::Refused(const bus::BusRequest& request, uint8_t code)
{
    window_.RecordRefusal(code);
    // A refused step ends its chain here, with nothing more awaited, as a
    // time-out would.
    if (StepRefused(request.First(), bus::FrameWord(&request.data[2]), code) && op_ == woNone)
        window_.WriteHandled(false);
}

void SettingsWrite::StepTimedOut()
{
    if (closing_) {
        ClosingFailed();
        return;
    }
    failure_ = kWriteFailed;
    Stopped();
}

bool SettingsWrite::StepRefused(uint16_t reg, uint16_t value, uint8_t code)
{
    if (closing_) {
        if (reg != RegState || value != WritePermissionClosed)
            return false;
        bus_.StopTimeOut();
        closingRefused_ = code;
        ClosingFailed();
        return true;
    }
    if (op_ != woOptions && op_ != woInterface && op_ != woZero && op_ != woSpan && op_ != woReset)
        return false;
    // Refused, the opening left the permission as it was.
    if (reg == RegState && value == WritePermissionOpen)
        mayBeOpen_ = false;
    bus_.StopTimeOut();
    failure_ = "Прибор отказал: " + ExceptionText(code) + " на шаге «" + std::string(step_) + "».";
    if (const std::string held = HeldMagnetRefused(reg, code); !held.empty())
        failure_ += "\n\n" + held;
    Stopped();
    return true;
}

std::string SettingsWrite::HeldMagnetRefused(uint16_t reg, uint8_t code) const
{
    const DevicePanel& p = m_.panel;
    const TDevice* dev = m_.devices.at(address_);
    // Only a refusal of the value says the value is not taken: a busy or
    // failing detector says nothing of it.
    if (reg != RegMagnetConc || code != kIllegalValue || p.EditMagnet.modified() || !dev)
        return {};
    const stGas& gas = Gases[GasCode(*dev)];
    const double scale = std::pow(10.0, gas.Decimals);
    const std::string unit = " " + p.LMagnetUnit.text();
    const auto text = [&](double v) { return FormatFixed(v, 15, gas.Decimals, m_.separator) + unit; };
    const double held = dev->Regs[RegMagnetConc] / scale;
    // The range as the panel shows it: in %НКПР the register holds it in
    // 0.01 %об.
    const bool lel = ((dev->Regs[RegOptions] & OptSecondUnit) ? gas.Unit2 : gas.Unit1) == UnitLel && gas.Lel > 0;
    const double top = lel ? dev->Regs[RegRange] * 100.0 / gas.Lel : dev->Regs[RegRange] / scale;
    const bool above = std::nearbyint(held * scale) > std::nearbyint(top * scale);
    // The concentration is the one the detector's magnet calibration takes
    // as its test gas: a value put in its place by the tool would change
    // that calibration without anyone choosing it. The way on leaves the
    // choice with the technician.
    return "Прибор не принимает обратно концентрацию для магнитной градуировки, которую хранит сам: " + text(held)
        + (above ? ", выше своего диапазона (" + text(top) + ")" : std::string())
        + ". В окне она не редактируется, и программа не подставляет вместо неё другую: от неё зависит магнитная "
          "градуировка. Остальные параметры не записаны.\n\nЧтобы записать их, задайте в приборе концентрацию "
          "газа, которым проводится магнитная градуировка, в пределах диапазона, прочитайте прибор и нажмите "
          "«Записать» ещё раз.";
}

void SettingsWrite::Stopped()
{
    window_.SetStatus("");
    window_.Recorder().Ended(false, failure_);
    if (std::exchange(mayBeOpen_, false) && SendClosing(address_, MovedLine()))
        return;
    Failed();
}

void SettingsWrite::ClosingFailed()
{
    const bool lost = !bus_.LinkOpen();
    const std::string how = lost ? "режим записи не закрыт: порт потерян"
        : closingRefused_ ? "режим записи не закрыт: прибор отказал, " + ExceptionText(*closingRefused_)
                          : "режим записи не закрыт: прибор не ответил";
    if (lost)
        owed_ = Owed { address_, MovedLine(), op_ };
    ClosingEnded(how, how + (lost ? "; закрытие будет отправлено, когда порт вернётся" : ""));
}

std::optional<uint16_t> SettingsWrite::MovedLine() const
{
    const TDevice* dev = m_.devices.at(address_);
    return LineChanged_ && dev ? std::optional(dev->Regs[RegLine]) : std::nullopt;
}

bool SettingsWrite::SendClosing(uint8_t address, std::optional<uint16_t> lineWord)
{
    if (!bus_.LinkOpen()) {
        owed_ = Owed { address, lineWord, op_ };
        const std::string how = "режим записи не закрыт: порт потерян";
        bus_.AddLog(
            "Прибор:" + std::to_string(address) + "  " + how + "; закрытие будет отправлено, когда порт вернётся");
        window_.Recorder().ClosedAfterFailure(how);
        return false;
    }
    closing_ = true;
    closingRefused_.reset();
    address_ = address;
    step_ = kClosingStatus;
    window_.SetStatus(std::string(kClosingStatus));
    bus_.SendStep(*this, address, RegState, WritePermissionClosed, kStepTimeoutMs);
    return true;
}

WriteAdvance SettingsWrite::ClosingEcho()
{
    // The closing is the one write out: its echo is the one answer taken.
    ClosingEnded("режим записи закрыт", "режим записи закрыт после ошибки записи");
    return WriteAdvance::Taken;
}

void SettingsWrite::ClosingEnded(const std::string& how, const std::string& logged)
{
    closing_ = false;
    bus_.AddLog("Прибор:" + std::to_string(address_) + "  " + logged);
    window_.Recorder().ClosedAfterFailure(how);
    // An owed closing's operation told its failure when the port went.
    if (std::exchange(closingOwed_, false)) {
        window_.SetStatus("");
        op_ = woNone;
        if (std::exchange(LineChanged_, false))
            bus_.ReopenBusLine();
        return;
    }
    Failed();
}

void SettingsWrite::Failed()
{
    window_.SetStatus("");
    window_.Message(failure_);
    op_ = woNone;
    if (LineChanged_) {
        LineChanged_ = false;
        bus_.ReopenBusLine();
    }
    // The port came back while the box was open.
    if (owed_ && bus_.LinkOpen())
        LinkBack();
}

void SettingsWrite::LinkBack()
{
    // While an operation (or its box) is on, the closing waits for its end.
    if (!owed_ || op_ != woNone || !bus_.LinkOpen())
        return;
    const Owed owed = *owed_;
    owed_.reset();
    op_ = owed.op;
    closingOwed_ = true;
    if (owed.lineWord) {
        LineChanged_ = true;
        ReopenAt(*owed.lineWord);
    }
    if (!SendClosing(owed.address, owed.lineWord)) {
        closingOwed_ = false;
        op_ = woNone;
    }
}

} // namespace zor
