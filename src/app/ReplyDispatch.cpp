// The window's side of the reply dispatch: the line (bus::BusMaster) has
// checked, counted and logged each frame; what answers the window's own
// reads and the search's probes comes here. The read cycle answers for its
// own reads and has the window show them (ShowRead); the commands answer
// for their own writes.

#include "app/TFormMain.h"

#include "commands/TFormLora.h"
#include "device/Device.h"
#include "device/Registers.h"
#include "device/RequestTag.h"

#include <utility>

namespace zor {

void TFormMain::Refused(const bus::BusRequest&, uint8_t code)
{
    RecordRefusal(code);
}

void TFormMain::Answer(const bus::BusRequest& request, const uint16_t* values, int count)
{
    const uint8_t address = request.address;
    const uint8_t function = request.function;
    if (request.asker == bus::Asker::Probe && commission_.Probing()) {
        if (count == ProbeBlock.count && function == FnReadHolding)
            commission_.Heard(address, SerialNumber(values[0], values[1]));
        return;
    }
    if (search_.Finding()) {
        if (count == ProbeBlock.count && function == FnReadHolding)
            search_.Found(address, SerialNumber(values[0], values[1]));
        return;
    }
    ShowRead(request, values, count);
    reading_.Chain();
    ReadHandled();
}

bool TFormMain::TakesLate(const bus::BusRequest& request) const
{
    return request.asker == bus::Asker::Probe && search_.Finding();
}

void TFormMain::Late(const bus::BusRequest& request, const uint16_t* values, int)
{
    search_.Found(request.address, SerialNumber(values[0], values[1]));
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
