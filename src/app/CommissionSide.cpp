// Commissioning's side of the window: its probes go out through the line's
// owner, and the new detector is taken, read and written by the window's
// own operations, as a technician's clicks would.

#include "app/TFormMain.h"

#include "device/Registers.h"

namespace zor {

void TFormMain::ProbeSerial(uint8_t address, bus::Answerer& answerer)
{
    line_.ReadBlock(address, ProbeBlock, bus::Asker::Probe, answerer);
}

bool TFormMain::MayAsk() const
{
    return WriteOp_ == woNone && !search_.Finding() && !reading_.ReadBusy() && journal_.Idle();
}

void TFormMain::TakeNew(uint8_t address, int32_t serial)
{
    AddDevice(address, serial);
    for (forms::TreeNode* node : DevTree.allNodes())
        if (node->level() == 1 && node->overlayIndex() == address)
            ClickNode_ = node;
    SelectNode(ClickNode_);
    CaptionSelected();
    ReadGas(address);
}

void TFormMain::DropNew(uint8_t address)
{
    for (forms::TreeNode* node : DevTree.allNodes())
        if (node->level() == 1 && node->overlayIndex() == address) {
            RemoveDevice(address, node);
            return;
        }
}

bool TFormMain::SelectedRead(uint8_t address) const
{
    return SelNode_ && SelAddr() == address && !Panel.OtherDevice.on();
}

void TFormMain::ReadSelected()
{
    if (!SelNode_)
        return;
    CaptionSelected();
    ReadGas(SelAddr());
}

bool TFormMain::WriteTemplate(const config::Configuration& templ)
{
    if (!config_.PutTemplate(templ))
        return false;
    settingsWrite_.WriteOptions(journal::Operation::Commission, SettingsWrite::Completion::Quiet);
    return WriteOp_ != woNone;
}

void TFormMain::WriteAddress(uint8_t address)
{
    Panel.SEditAddr.setValue(address);
    settingsWrite_.WriteInterface(SettingsWrite::Completion::Quiet);
}

} // namespace zor
