#include "commands/CurrentOutput.h"

#include "device/Device.h"
#include "device/Registers.h"

#include <cmath>
#include <utility>

namespace zor {

namespace {
constexpr uint16_t kTimeoutMs = 1500;
}

CurrentOutput::CurrentOutput(CommandBus& bus, CommandWindow& window, DevicePanel& panel, const DeviceTable& devices)
    : bus_(bus)
    , window_(window)
    , panel_(panel)
    , devices_(devices)
{
}

void CurrentOutput::Answer(const bus::BusRequest& request, const uint16_t* values, int)
{
    const uint16_t reg = request.First();
    window_.Recorder().Confirmed();
    // Nothing follows a command.
    if (reg == RegConc)
        window_.SetStatus(std::string(kClosingStatus));
    if (reg == RegState && values[0] == WritePermissionClosed)
        window_.SetStatus("");
    // The measured current is the trim's one write.
    if (reg == RegCurrent)
        window_.Recorder().Ended(true, "Значение тока принято прибором");
    window_.WriteHandled(false);
}

void CurrentOutput::Refused(const bus::BusRequest&, uint8_t code)
{
    window_.RecordRefusal(code);
}

void CurrentOutput::TimedOut(const bus::BusRequest&)
{
    window_.WriteTimedOut();
    window_.WriteHandled(false);
}

void CurrentOutput::Drive(uint16_t command, const std::string& status)
{
    // A selection the window makes itself sends nothing: only one request
    // may be outstanding, and the decoder runs while a read is answered.
    if (window_.Updating() || window_.RefuseUnread(window_.PanelRead()))
        return;
    bus_.WriteRegister(*this, window_.SelAddr(), RegConc, status, kTimeoutMs, command);
}

void CurrentOutput::Drive1mA()
{
    Drive(CmdCurrent1mA, "Коррекция 1 мА");
}

void CurrentOutput::Drive4mA()
{
    Drive(CmdCurrent4mA, "Коррекция 4 мА");
}

void CurrentOutput::Drive20mA()
{
    Drive(CmdCurrent20mA, "Коррекция 20 мА");
}

void CurrentOutput::WriteMeasured()
{
    // The journal's question lets reads and the selection go on meanwhile.
    if (window_.RefuseUnread(window_.PanelRead()) || !window_.Recorder().Proceed(forms::DialogOwner::Main)
        || window_.RefuseUnread(window_.PanelRead()))
        return;
    const std::string status = panel_.RBt04mA.checked() ? "Коррекция 4 мА"
        : panel_.RBt20mA.checked()                      ? "Коррекция 20 мА"
                                                        : "Коррекция 1 мА";
    // Hundredths of a milliampere, a half to the even neighbour.
    const double hundredths = std::nearbyint(panel_.EditCurr.value() * static_cast<double>(100.0f));
    const uint8_t address = window_.SelAddr();
    // Its record goes in just before the write goes out.
    if (bus_.WriteRegister(*this, address, RegCurrent, status, kTimeoutMs,
            static_cast<uint16_t>(static_cast<int64_t>(hundredths)), [&] {
                if (!window_.Recorder().Began(journal::Operation::CurrentTrim, address, {}))
                    return false;
                window_.Recorder().Stepped(status);
                return true;
            }))
        panel_.EditCurr.accept(); // written: the next read shows the device's test current again
}

void CurrentOutput::FixChanged()
{
    const forms::TreeNode* node = window_.SelNode();
    const TDevice* dev = node ? devices_.at(node->overlayIndex()) : nullptr;
    if (!dev)
        return;
    const uint16_t c = dev->Regs[RegState];
    const bool on = panel_.ChBoxCurrFix.checked();
    // When the box agrees with the device (always so when the decoder set
    // it) nothing is sent.
    if (on == static_cast<bool>(c & StateCurrentFixed) || window_.RefuseUnread(window_.PanelRead()))
        return;
    // The alarm system takes a fixed current for the gas: never without a
    // word. Declined, the box shows the device's mode again.
    if (on && !window_.Ask(TextEnter, forms::MessageButtons::YesNoDefaultNo)) {
        panel_.ChBoxCurrFix.setChecked(false);
        return;
    }
    const uint16_t value
        = on ? static_cast<uint16_t>(c | StateCurrentFixed) : static_cast<uint16_t>(c & ~StateCurrentFixed);
    if (!bus_.WriteRegister(*this, window_.SelAddr(), RegState, " ", kTimeoutMs, value)) {
        panel_.ChBoxCurrFix.setChecked(!on);
        return;
    }
    Fixed(window_.SelAddr(), node->text(), on);
    window_.SetUpdating(true);
    panel_.RBt04mA.setChecked(true);
    // The device starts at 4 mA: a measured value typed before goes.
    panel_.EditCurr.show(4.0);
    panel_.EditCurr.revert();
}

void CurrentOutput::Decoded(uint8_t address)
{
    panel_.ChBoxCurrFix.setEnabled(true);
    const TDevice* dev = devices_.at(address);
    const forms::TreeNode* node = window_.SelNode();
    if (dev && node)
        Fixed(address, node->text(), dev->Regs[RegState] & StateCurrentFixed);
}

void CurrentOutput::Fixed(uint8_t address, const std::string& name, bool on)
{
    if (on)
        fixed_[address] = name;
    else
        fixed_.erase(address);
    std::string names;
    for (const auto& [a, n] : fixed_)
        names += (names.empty() ? "" : ", ") + n;
    Banner.setText(names.empty() ? std::string()
                                 : "Токовый выход зафиксирован: " + names
                + ". Система сигнализации получает испытательный ток, а не показания.");
}

bool CurrentOutput::OfferToLeave(uint8_t address)
{
    const auto it = fixed_.find(address);
    const TDevice* dev = devices_.at(address);
    if (it == fixed_.end() || !dev)
        return false;
    if (!window_.Ask(
            "Токовый выход прибора " + it->second + " зафиксирован. Выйти из режима настройки токового выхода?",
            forms::MessageButtons::YesNo))
        return false;
    const uint16_t c = dev->Regs[RegState];
    if (!bus_.WriteRegister(*this, address, RegState, " ", kTimeoutMs, static_cast<uint16_t>(c & ~StateCurrentFixed)))
        return false;
    Fixed(address, it->second, false);
    return true;
}

void CurrentOutput::Leaving()
{
    if (OfferToLeave(window_.SelAddr()))
        bus_.WaitWriteEnded();
}

void CurrentOutput::Closing()
{
    OfferEach();
}

void CurrentOutput::OfferEach()
{
    const std::map<uint8_t, std::string> fixed = fixed_;
    for (const auto& [address, name] : fixed)
        if (OfferToLeave(address))
            bus_.WaitWriteEnded();
}

void CurrentOutput::LinkLost()
{
    offerOnReturn_ = !fixed_.empty();
}

void CurrentOutput::LinkBack()
{
    if (std::exchange(offerOnReturn_, false))
        OfferEach();
}

} // namespace zor
