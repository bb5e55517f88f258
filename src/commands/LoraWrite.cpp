/*
 * Sends LoRa settings as register blocks, then restarts the radio with a single write. op_ is the
 * write state it shares with the settings chain. WriteBlock opens the journaled operation only
 * when op_ is woNone. Each block's echo goes through Continue: an application-key block is
 * followed by the network-key block, and any other block leads to the restart. The restart's echo
 * or time-out ends the operation. Time-outs before the restart are handed to the settings chain.
 */
#include "commands/LoraWrite.h"

#include "device/Registers.h"

#include <optional>
#include <string>

namespace zor {

namespace {
constexpr uint16_t kBlockTimeoutMs = 1500;
constexpr uint16_t kRestartTimeoutMs = 6000;
} // namespace

LoraWrite::LoraWrite(CommandBus& bus, CommandWindow& window, TWriteOp& op, SettingsWrite& chain,
    const TLoraSettings& settings, forms::Label& caption)
    : bus_(bus)
    , window_(window)
    , op_(op)
    , chain_(chain)
    , settings_(settings)
    , caption_(caption)
{
}

bool LoraWrite::WriteBlock(uint8_t address, uint8_t start, const uint16_t* data, uint8_t count)
{
    // The first block begins the operation; the network key continues it.
    const bool first = op_ == woNone;
    if ((first && !window_.Recorder().Proceed(forms::DialogOwner::Lora)) || !bus_.LinkReady())
        return false;
    // The start register picks the journal entry: keys when the block begins at RegAppSKey, radio
    // settings otherwise.
    if (first
        && !window_.Recorder().Began(
            start == RegAppSKey ? journal::Operation::LoraKeys : journal::Operation::LoraRadio, address, {}))
        return false;
    window_.SetStatus("Запись настроек LoRa...");
    window_.Recorder().Stepped(
        "Запись настроек LoRa... (регистры " + std::to_string(start) + ".." + std::to_string(start + count - 1) + ")");
    op_ = woLoraWrite;
    bus_.SendBlock(*this, address, start, data, count, kBlockTimeoutMs);
    return true;
}

void LoraWrite::Answer(const bus::BusRequest& request, const uint16_t* values, int)
{
    if (request.function == FnWriteRegisters) {
        // The echo's first word is taken as the written block's start register.
        if (Continue(static_cast<uint8_t>(values[0])))
            Restart();
        return;
    }
    // Any answer other than a block echo is taken as the restart's echo.
    Restarted();
    window_.WriteHandled(false);
}

void LoraWrite::Refused(const bus::BusRequest&, uint8_t code)
{
    window_.RecordRefusal(code);
}

void LoraWrite::TimedOut(const bus::BusRequest& request)
{
    // Until the restart is sent, a missing echo is handled by the settings chain's time-out.
    if (op_ != woLoraRestart) {
        chain_.TimedOut(request);
        return;
    }
    window_.WriteTimedOut();
    RestartTimedOut();
    op_ = woNone;
    window_.WriteHandled(false);
}

bool LoraWrite::Continue(uint8_t start)
{
    window_.Recorder().Confirmed();
    if (start == RegAppSKey) {
        // The application key is written; the network key follows.
        const auto regs = KeyRegisters(settings_.NwkSKey);
        // op_ is still woLoraWrite here, so WriteBlock continues the operation and begins no new
        // journal entry.
        WriteBlock(window_.SelAddr(), RegNwkSKey, regs.data(), static_cast<uint8_t>(regs.size()));
        return false;
    }
    window_.SetStatus("Перезапуск LoRa...");
    caption_.setText("Параметры изменены! Перезапуск LoRa...");
    op_ = woNone;
    return true;
}

void LoraWrite::Restart()
{
    // A single write, refused while an operation runs: the operation is the
    // restart from its sending on, whether it went or not.
    op_ = woNone;
    window_.Recorder().Stepped("Перезапуск LoRa...");
    bus_.WriteRegister(*this, window_.SelAddr(), RegLoraCtrl, std::nullopt, kRestartTimeoutMs, 1);
    op_ = woLoraRestart;
}

void LoraWrite::Restarted()
{
    window_.SetStatus("Успешно!");
    caption_.setText("Успешно!");
    op_ = woNone;
    window_.Recorder().Confirmed();
    window_.Recorder().Ended(true, "Успешно!");
}

void LoraWrite::RestartTimedOut()
{
    caption_.setText("Настройки LoRa: Ошибка активации!");
    window_.SetStatus("Перезапуск LoRa... Ошибка!");
    window_.Recorder().Ended(false, "Перезапуск LoRa... Ошибка!");
}

} // namespace zor
