// Which device the window's values belong to. A press selects a device but
// reads nothing: until the selected device has been read, the panel shows
// another device's values, and nothing that would send them goes out. A read
// of the selected device is shown here (ShowRead): decoded into the panel,
// the LoRa window or the journal.

#include "app/TFormMain.h"

#include "commands/TFormLora.h"
#include "device/DeviceTexts.h"
#include "device/Registers.h"
#include "device/RequestTag.h"

#include <utility>

namespace zor {

void TFormMain::SelectNode(forms::TreeNode* node)
{
    DevTree.setSelected(node);
    if (node == SelNode_)
        return;
    // The values after an operation on the device left will not be read.
    journal_.Selected();
    SelNode_ = node;
    StrangerTold_ = nullptr;
    Panel.OtherDevice.setOn(true);
    Panel.DropEntries();
    GasRead_ = false;
    LoraRead_ = false;
    HintNode_ = nullptr;
    windows_.CloseConcentrationDialog();
}

void TFormMain::PanelDecoded(uint8_t function, int32_t tag, int count)
{
    // The panel block scales its values with the gas: it makes the panel the
    // selected device's only when the gas was read since the selection.
    if (tag == InRegGas)
        GasRead_ = true;
    else if (function == FnReadHolding && tag == PanelBlock.first && count >= PanelBlock.count && GasRead_
        && SerialAnswered())
        Panel.OtherDevice.setOn(false);
    if (function == FnReadHolding && tag == PanelBlock.first && count >= PanelBlock.count) {
        ++PanelReads_;
        panelBlocks_.Raise(SelAddr());
    }
    // The box is modal: opened from here, it would hold this answer's
    // handling open while later answers come and go. It opens once the
    // handling has ended, once per device and selection.
    if (decoder_.TakeNewerToolHint() && HintNode_ != SelNode_) {
        HintNode_ = SelNode_;
        TimerHint_->setInterval(1);
        TimerHint_->setEnabled(true);
    }
}

void TFormMain::SubscribeToPanelBlocks()
{
    panelBlocks_.Subscribe([this](uint8_t address) { journal_.PanelDecoded(address); });
    panelBlocks_.Subscribe([this](uint8_t address) { config_.PanelDecoded(address); });
    // The rest take only the values the panel shows as this detector's.
    panelBlocks_.Subscribe([this](uint8_t address) {
        if (PanelRead())
            currentOutput_.Decoded(address);
    });
    // What automatic reading shows goes into the detector's trend and to
    // the function test.
    panelBlocks_.Subscribe([this](uint8_t address) {
        if (PanelRead() && reading_.On())
            Trend.Reading(address, loop_.tickCount(), *DevList_[address]);
    });
    panelBlocks_.Subscribe([this](uint8_t address) {
        if (PanelRead() && reading_.On())
            functionTest_.Reading(loop_.tickCount(), address, *DevList_[address]);
    });
}

void TFormMain::TimerHintTimer()
{
    // Another box is open (the question about a detector left in write
    // mode, a write's end): this one waits for it to close.
    if (dialogs_.boxOpen()) {
        TimerHint_->setInterval(forms::BoxWaitMs);
        return;
    }
    TimerHint_->setEnabled(false);
    // Commissioning a bus takes one new detector after another without a
    // box between them: the hint goes to the log then.
    if (SelNode_ && HintNode_ == SelNode_ && commission_.Running())
        Log.Add(std::string(TextUseNewerTool));
    else if (SelNode_ && HintNode_ == SelNode_)
        Message(std::string(TextUseNewerTool));
}

bool TFormMain::RefuseUnread(bool read, forms::DialogOwner owner)
{
    if (!SelNode_ || read)
        return false;
    dialogs_.inform(owner, "Сначала прочитайте прибор!");
    return true;
}

void TFormMain::CaptionSelected()
{
    // Until the selected device has answered, the caption keeps naming the
    // device whose values the panel shows.
    if (PanelRead())
        Panel.DevPanel.setText(SelNode_->text());
}

void TFormMain::ShowRead(const bus::BusRequest& request, const uint16_t* values, int count)
{
    const uint8_t address = request.address;
    const uint8_t function = request.function;
    const int32_t tag = request.First();
    Updating_ = true;
    if (SelNode_ && address == SelAddr()) {
        const TagKind kind = ClassifyRead(tag, count);
        if (kind == TagKind::Input || kind == TagKind::Panel) {
            if (decoder_.DecodeBlock(address, function, values, count, tag) == 1) {
                Panel.DevPanel.setEnabled(true);
                PanelDecoded(function, tag, count);
                // Readings are fresh once the panel block is: the gas
                // answer alone leaves the rest of the panel as old as it was.
                if (kind == TagKind::Panel)
                    reading_.AnswerCame(address);
            }
        } else if (kind == TagKind::Lora) {
            formLora_->DecodeLoraBlock(values, count);
            if (tag == LoraBlock.first && count >= LoraBlock.count) {
                LoraRead_ = true;
                journal_.LoraDecoded(address);
            }
            // The journal's own read leaves the window as it is, open or
            // closed.
            if (!std::exchange(JournalLoraRead_, false)) {
                if (windows_.LoraVisible())
                    formLora_->ShowLoraSettings();
                else
                    windows_.ShowLoraModal();
            }
        }
    }
    Updating_ = false;
}

void TFormMain::ReadHandled()
{
    // The read cycle is through: the overview may have its turn now.
    overview_.Turn();
}

} // namespace zor
