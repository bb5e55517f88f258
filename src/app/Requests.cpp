// Issuing requests: each goes out through the line without waiting, with
// the object that answers for it; a write goes with its time-out, which the
// line tells the write's answerer when no answer has come.

#include "app/TFormMain.h"

namespace zor {

void TFormMain::ShowTx()
{
    StatBar.setText(1, "Tx: " + std::to_string(line_.Exchange().TxCount()));
}

void TFormMain::ReadHolding(uint8_t address, uint8_t start, uint8_t count)
{
    line_.ReadHolding(address, start, count, Reader(), ReadAnswerer());
}

void TFormMain::ReadInput(uint8_t address, uint8_t offset, uint8_t count)
{
    line_.ReadInput(address, offset, count, Reader(), ReadAnswerer());
}

void TFormMain::ReadBlock(uint8_t address, RegBlock block)
{
    line_.ReadBlock(address, block, Reader(), ReadAnswerer());
}

void TFormMain::ReadGas(uint8_t address)
{
    line_.ReadGas(address, Reader(), ReadAnswerer());
}

bool TFormMain::RefuseWhileWriting(forms::DialogOwner owner)
{
    if (WriteOp_ == woNone)
        return false;
    dialogs_.inform(owner, "Дождитесь окончания записи!");
    return true;
}

bool TFormMain::WriteRegister(bus::Answerer& answerer, uint8_t address, uint16_t reg,
    const std::optional<std::string>& status, uint16_t timeoutMs, uint16_t value,
    const std::function<bool()>& beforeSend)
{
    if (search_.Finding() || WriteOp_ != woNone || !SelNode_ || !LinkReady()) {
        Updating_ = false;
        return false;
    }
    const bool reading = reading_.On();
    reading_.Hold();
    WaitReadIdle();
    // A single write sent before (the current output's) may still await its
    // echo: this one goes after it, or the two would meet on the line and
    // the first be taken for late.
    if (line_.WriteAwaited())
        WaitWriteEnded();
    // The port may have been lost while the read or the echo was waited
    // for, or a question asked before sending have been answered "Нет".
    if (!line_.Link().Connected() || (beforeSend && !beforeSend())) {
        Updating_ = false;
        ResumeReading(reading);
        return false;
    }
    if (status)
        SetStatus(*status);
    line_.Write(address, reg, value, answerer, timeoutMs);
    ResumeReading(reading);
    return true;
}

void TFormMain::SendStep(bus::Answerer& answerer, uint8_t address, uint16_t reg, uint16_t value, uint16_t timeoutMs)
{
    line_.Write(address, reg, value, answerer, timeoutMs);
}

void TFormMain::SendBlock(
    bus::Answerer& answerer, uint8_t address, uint8_t start, const uint16_t* data, uint8_t count, uint16_t timeoutMs)
{
    line_.WriteBlock(address, start, data, count, answerer, timeoutMs);
}

void TFormMain::StopTimeOut()
{
    line_.StopTimeOut();
}

void TFormMain::WaitWriteEnded()
{
    line_.WaitWriteEnded(work::PeriodicReading::kReadWaitMs);
}

void TFormMain::KeepWaiting()
{
    line_.KeepWaiting();
}

} // namespace zor
