// The handlers of the commands that change a detector: each forwards to the
// command object that owns the operation (src/commands) and answers for its
// writes. Also the window's side of what those objects ask of it, and the
// LoRa menu, which reads.

#include "app/TFormMain.h"

#include "commands/TFormDlg.h"
#include "commands/TFormLora.h"
#include "device/Registers.h"

namespace zor {

void TFormMain::ActWriteAddrExecute()
{
    settingsWrite_.WriteInterface();
}

void TFormMain::ActWriteOptExecute()
{
    settingsWrite_.WriteOptions();
}

void TFormMain::RecordRefusal(uint8_t code)
{
    journal_.Refused("Ошибка #" + std::to_string(code));
}

void TFormMain::WriteTimedOut()
{
    reading_.Idle();
    JournalLoraRead_ = false;
    journal_.TimedOut();
}

void TFormMain::WriteHandled(bool readBack)
{
    JournalRead(readBack);
    // An operation's box may have run the line's notice while the operation
    // was still on: it is given again once the operation is over.
    if (WriteOp_ == woNone)
        line_.Freed();
    if (readBack)
        reading_.ReadOnce();
}

void TFormMain::ActZeroExecute()
{
    settingsWrite_.Zero();
}

void TFormMain::ActInitExecute()
{
    settingsWrite_.Reset();
}

void TFormMain::ActCalbExecute()
{
    if (const std::optional<int32_t> tag = settingsWrite_.CalibrationTag())
        formDlg_->Open(*tag);
}

bool TFormMain::ApplySpan(float x)
{
    return settingsWrite_.ApplySpan(x);
}

void TFormMain::RBt01mAClick()
{
    currentOutput_.Drive1mA();
}

void TFormMain::RBt04mAClick()
{
    currentOutput_.Drive4mA();
}

void TFormMain::RBt20mAClick()
{
    currentOutput_.Drive20mA();
}

void TFormMain::ActWriteCurrExecute()
{
    currentOutput_.WriteMeasured();
}

void TFormMain::ChBoxCurrFixClick()
{
    currentOutput_.FixChanged();
}

void TFormMain::N11Click()
{
    if (!SelNode_ || RefuseWhileWriting() || RefuseUnread(OnThisLink()) || !LinkReady())
        return;
    // Automatic reading stops for the LoRa window and stays stopped when it
    // closes: the button says so.
    if (ReadingShown())
        reading_.ActReadStopExecute();
    else
        WaitReadIdle();
    ReadLoraBlock();
}

void TFormMain::ReadLoraBlock()
{
    ReadBlock(SelAddr(), LoraBlock);
}

void TFormMain::RenameNode(forms::TreeNode* node, uint8_t address, int32_t serial)
{
    journal_.Moved(address);
    currentOutput_.Moved(static_cast<uint8_t>(node->overlayIndex()));
    DevTree.setText(node, work::NodeText(address, serial));
    DevTree.setOverlayIndex(node, address);
    overview_.Sync();
}

void TFormMain::JournalRead(bool follows)
{
    const ServiceJournal::Need need = journal_.AfterEnd(follows || reading_.On());
    if (need == ServiceJournal::Need::Nothing)
        return;
    const bool lora = need == ServiceJournal::Need::Lora;
    // One read, only when nothing else is outstanding, of the device still
    // selected (the LoRa block while its window shows it); else the record
    // goes without the values after.
    if (!SelNode_ || SelAddr() != journal_.Address() || !line_.Link().Connected() || reading_.ReadBusy()
        || line_.Exchange().Outstanding() || WriteOp_ != woNone || search_.Finding()
        || (lora && !windows_.LoraVisible())) {
        journal_.Flush();
        return;
    }
    Log.Add("Прибор:" + std::to_string(SelAddr()) + "  чтение для журнала");
    JournalLoraRead_ = lora;
    if (lora)
        ReadLoraBlock();
    else
        ReadBlock(SelAddr(), PanelBlock);
}

void TFormMain::ShowConcentrationDialog()
{
    windows_.ShowConcentrationDialog();
}

void TFormMain::CloseConcentrationDialog()
{
    windows_.CloseConcentrationDialog();
}

} // namespace zor
