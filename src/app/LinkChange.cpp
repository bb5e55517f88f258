// Another port, another bus behind the network or other line settings: what
// the tree, the panel and the overview hold was read through the link before,
// from a bus that may not be this one. Until the selected detector has been
// read again here, and has answered with its record's serial number, nothing
// is written to it; automatic reading goes on at once on the new link.

#include "app/TFormMain.h"

#include "app/HolderLine.h"

#include "device/Device.h"
#include "device/Registers.h"

namespace zor {

void TFormMain::LinkChanged()
{
    ++LinkCount_;
    Panel.OtherDevice.setOn(true);
    GasRead_ = false;
    LoraRead_ = false;
    // What the overview's rows hold was heard through the link before.
    overview_.Overview.Unheard();
    line_.ForgetDrops();
    // A closing owed to a device on the old link is not sent on the new.
    settingsWrite_.ForgetOwedClose();
    if (DevList_.count() > 0)
        Log.Add("Связь изменена: приборы в списке прочитаны через прежнюю связь, перед записью прочитайте прибор");
}

void TFormMain::ReadOnNewLink(bool reading)
{
    const bool overview = overview_.On();
    if (!reading && !overview)
        return;
    if (!line_.Link().Connected() && !loss_.OpenLink()) {
        Log.Add(loss_.OpenFailureText());
        if (reading)
            reading_.ActReadStopExecute();
        if (overview)
            overview_.ActOverviewStopExecute();
        return;
    }
    if (reading) {
        // The cycle starts afresh with the new link, not at the old tick.
        reading_.Hold();
        reading_.ActRenewExecute();
    }
    overview_.Turn();
}

bool TFormMain::StopForLoss()
{
    overview_.LinkLost();
    currentOutput_.LinkLost();
    // A function test under way has no readings to come: it is cut off.
    functionTest_.Finish();
    const bool reading = ReadingShown();
    if (search_.Finding())
        search_.ActStopExecute();
    if (reading) {
        reading_.Lost();
        Panel.NoAnswer.setOn(true);
        if (SelNode_ && PanelRead())
            Panel.DevPanel.setText(SelNode_->text() + "  -  Порт потерян, показания устарели");
    }
    reading_.TimerReadOnes().setEnabled(false);
    return reading;
}

bool TFormMain::EndWriteForLoss()
{
    // Its message box comes after the loss is in place.
    if (WriteOp_ == woNone && !line_.WriteAwaited())
        return false;
    line_.EndWrite();
    return true;
}

void TFormMain::PortBack(bool readAgain)
{
    settingsWrite_.LinkBack();
    if (readAgain && SelNode_ && SelNode_->level() == 1)
        reading_.ActRenewExecute();
    currentOutput_.LinkBack();
    // The overview goes on as well, once the line is free.
    line_.Freed();
}

bool TFormMain::OnThisLink() const
{
    const TDevice* device = SelNode_ ? DevList_.at(SelAddr()) : nullptr;
    return device && device->Link == LinkCount_;
}

bool TFormMain::SerialAnswered()
{
    TDevice* device = DevList_.at(SelAddr());
    if (!device)
        return false;
    const int32_t answered = SerialNumber(device->Regs[RegSerialLo], device->Regs[RegSerialHi]);
    if (answered == device->Serial) {
        device->Link = LinkCount_;
        return true;
    }
    // Told once for each detector found at the address.
    if (StrangerTold_ != SelNode_) {
        StrangerTold_ = SelNode_;
        Log.Add("Прибор:" + std::to_string(SelAddr()) + " по этому адресу отвечает другой прибор ("
            + work::NodeText(SelAddr(), answered) + "): найдите приборы заново");
    }
    return false;
}

void TFormMain::EndSweep(const std::vector<work::FoundAt>& found, bool whole)
{
    // The bus settings go back to the link; a lost port is reopened with
    // them when it returns, and nothing is offered meanwhile.
    ApplyToLink();
    if (!loss_.Lost().empty())
        return;
    ReopenBusLine();
    const work::LineChoice bus { ComPort.BaudRate(), LinkParity(ComPort.Parity()), LinkStopBits(ComPort.StopBits()) };
    const bool busIsEightBits = ComPort.ByteSize() == 8;
    const std::optional<work::LineChoice> best
        = work::MostAnswered(found, busIsEightBits ? std::optional(bus) : std::nullopt);
    if (!best || (busIsEightBits && *best == bus))
        return;
    const std::string offer = std::string(whole ? "" : "Перебор настроек линии остановлен до конца. ")
        + "Больше всего приборов отвечает при настройках линии " + work::LineCaption(*best) + ", шина настроена на "
        + work::LineCaption(bus.baud, ComPort.ByteSize(), static_cast<int>(bus.parity), static_cast<int>(bus.stopBits))
        + ". Перейти на " + work::LineCaption(*best) + "?";
    if (dialogs_.message(
            forms::DialogOwner::Main, forms::MessageKind::Confirmation, offer, forms::MessageButtons::YesNo)
        != forms::Answer::Yes)
        return;
    ComPort.SetBaudRate(best->baud);
    ComPort.SetByteSize(8);
    ComPort.SetParity(HolderParity(best->parity));
    ComPort.SetStopBits(HolderStopBits(best->stopBits));
    ApplyToLink();
    ReopenBusLine();
    PortCaption(ComBox.text(), ComPort.BaudRate(), ComPort.ByteSize(), static_cast<int>(ComPort.Parity()),
        static_cast<int>(ComPort.StopBits()));
    Log.Add("Настройки линии: " + work::LineCaption(*best));
    if (OnLineChosen)
        OnLineChosen();
}

} // namespace zor
