// The closing after a failed write chain. A chain that fails once it has
// sent the opening of the permission (a missing echo, an exception to a
// later step, the port lost) may have left the detector writable: it sends
// the closing write (register 1 := 0) as its last step, at the line the
// detector was last written at, and ends with that step's echo or
// time-out. On a lost port the closing is owed to the port's return, when
// it goes out before anything else. The record of the chain says whether
// the permission was closed.

#include "commands/SettingsWrite.h"

#include "device/Registers.h"

namespace zor {

void SettingsWrite::TimedOut()
{
    if (closing_) {
        const bool lost = !bus_.LinkOpen();
        const std::string how = lost ? "режим записи не закрыт: порт потерян"
            : closingRefused_
            ? "режим записи не закрыт: прибор отказал (Ошибка #" + std::to_string(*closingRefused_) + ")"
            : "режим записи не закрыт: прибор не ответил";
        if (lost)
            owed_ = Owed { address_, MovedLine(), op_ };
        ClosingEnded(how, how + (lost ? "; закрытие будет отправлено, когда порт вернётся" : ""));
        return;
    }
    window_.SetStatus("");
    window_.Recorder().Ended(false, kWriteFailed);
    if (std::exchange(mayBeOpen_, false) && SendClosing(address_, MovedLine()))
        return;
    Failed();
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
    window_.SetStatus(std::string(kClosing));
    bus_.SendStep(address, RegState, WritePermissionClosed, kStepTimeoutMs);
    return true;
}

WriteAdvance SettingsWrite::ClosingEcho(uint16_t reg, uint16_t value)
{
    if (reg != RegState || value != WritePermissionClosed) {
        bus_.KeepWaiting();
        return WriteAdvance::Taken;
    }
    ClosingEnded("режим записи закрыт", "режим записи закрыт после ошибки записи");
    return WriteAdvance::Taken;
}

void SettingsWrite::Refused(uint16_t reg, uint16_t value, uint8_t code)
{
    if (op_ == woNone || reg != RegState)
        return;
    if (value == WritePermissionOpen && !closing_)
        mayBeOpen_ = false;
    if (value == WritePermissionClosed && closing_)
        closingRefused_ = code;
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
    window_.Message(std::string(kWriteFailed));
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
