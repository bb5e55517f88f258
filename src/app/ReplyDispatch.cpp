// The reply dispatch: every frame the link accepts is counted, logged and
// routed by its function code and the request tag.

#include "app/TFormMain.h"

#include "commands/TFormLora.h"
#include "device/Device.h"
#include "device/Registers.h"
#include "device/RequestTag.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace zor {

namespace {

constexpr int kMaxValues = 30;

std::string LogLine(uint8_t address, uint8_t function, int reg, uint16_t value)
{
    char buf[96];
    // A key read is logged by its register alone: the log is shown on the
    // screen and saved to files that travel.
    if (function == FnReadHolding && IsLoraKeyRegister(reg))
        std::snprintf(buf, sizeof buf, "  Функция:0x%02X  Регистр:0x%04X = 0x****\r\n", function,
            static_cast<unsigned>(reg) & 0xFFFFu);
    else
        std::snprintf(buf, sizeof buf, "  Функция:0x%02X  Регистр:0x%04X = 0x%04X\r\n", function,
            static_cast<unsigned>(reg) & 0xFFFFu, value);
    return "Прибор:" + std::to_string(address) + buf;
}

} // namespace

void TFormMain::VSModbusModbusPacketEvent(TVSModbusRTU&, const uint8_t* data, uint16_t size)
{
    // Only the answer to the request outstanding is taken; an echo, another
    // detector's frame or a late answer is never decoded as its answer.
    BusExchange& exchange = line_.Exchange();
    // Whatever the frame is, the overview looks once it has been handled.
    line_.Freed();
    const FrameVerdict verdict = exchange.Check(data, size, loop_.tickCount());
    StatBar.setText(2, "Rx: " + std::to_string(exchange.RxCount()));
    if (verdict == FrameVerdict::Late && exchange.Answers()) {
        TakeLate(*exchange.Answers(), data, size);
        return;
    }
    if (!Taken(verdict)) {
        if (size >= 2)
            DropFrame(verdict, data, size);
        return;
    }
    loss_.Answered();
    const uint8_t address = data[0];
    const uint8_t function = data[1];
    const BusRequest request = *exchange.Answers();

    if (verdict == FrameVerdict::Refusal) {
        const std::string refusal = "Ошибка #" + std::to_string(data[2]);
        Log.Add(refusal);
        if (request.asker == Asker::Overview) {
            overview_.Refused(request);
            return;
        }
        journal_.Refused(refusal);
        // A refused step ends its chain here, with nothing more awaited,
        // as a time-out would.
        if (request.asker == Asker::Write && request.data.size() >= 4
            && settingsWrite_.Refused(request.First(), FrameWord(&request.data[2]), data[2]) && WriteOp_ == woNone) {
            JournalRead(false);
            line_.Freed();
        }
        return;
    }
    uint16_t values[kMaxValues];
    const int32_t tag = VSModbus.Tag();
    const int count = LogValues(data, size, tag, values);

    // An overview answer is the overview's alone: it neither ends a wait for
    // another answer nor reaches the search, the commands or the panel.
    if (request.asker == Asker::Overview) {
        overview_.Answer(request, values, count);
        return;
    }
    line_.SetAnswered(true);
    line_.StopTimeOut();

    if (request.asker == Asker::Probe && commission_.Probing()) {
        if (count == ProbeBlock.count && function == FnReadHolding)
            commission_.Heard(address, SerialNumber(values[0], values[1]));
        return;
    }
    if (search_.Finding()) {
        if (count == ProbeBlock.count && function == FnReadHolding)
            AddFoundDevice(address, SerialNumber(values[0], values[1]));
        return;
    }
    if (function == FnWriteRegister) {
        if (AdvanceWrite(address, FnWriteRegister, values[0], static_cast<uint16_t>(tag)) == WriteAdvance::ReadBack) {
            reading_.ReadOnce();
        }
        return;
    }
    if (function == FnWriteRegisters) {
        if (ContinueLoraWrite(address, data[3], data[5]))
            formLora_->Writer().Restart();
        return;
    }
    DispatchRead(address, function, values, count);
}

int TFormMain::LogValues(const uint8_t* data, uint16_t size, int32_t tag, uint16_t* values)
{
    // The check has matched the answer's length to its request.
    const uint8_t function = data[1];
    int count = 0;
    if (function == FnWriteRegister) {
        values[count++] = FrameWord(data + 4);
    } else if (function == FnWriteRegisters) {
        // The echo carries the start register and the quantity; both are
        // logged, numbered from the tag.
        values[count++] = FrameWord(data + 2);
        values[count++] = FrameWord(data + 4);
    } else {
        count = std::min((size - 3) / 2, kMaxValues);
        for (int i = 0; i < count; ++i)
            values[i] = FrameWord(data + 3 + 2 * i);
    }
    std::string lines;
    for (int i = 0; i < count; ++i)
        lines += LogLine(data[0], function, tag + i, values[i]);
    if (!lines.empty())
        Log.Add(lines);
    return count;
}

void TFormMain::TakeLate(const BusRequest& request, const uint8_t* data, uint16_t size)
{
    // A probe answered after the next probe went out still found its
    // detector, under the address it was asked at; a detector that answers
    // the overview slowly is still heard. Nothing else takes a late answer.
    const bool probe = request.asker == Asker::Probe && search_.Finding();
    if ((!probe && request.asker != Asker::Overview) || data[1] & FnException) {
        DropFrame(FrameVerdict::Late, data, size);
        return;
    }
    uint16_t values[kMaxValues];
    const int count = LogValues(data, size, request.First(), values);
    if (probe)
        AddFoundDevice(request.address, SerialNumber(values[0], values[1]));
    else
        overview_.LateAnswer(request, values, count);
}

void TFormMain::DropFrame(FrameVerdict verdict, const uint8_t* data, uint16_t size)
{
    if (verdict == FrameVerdict::Echo) {
        // Each copy is dropped; the adapter is named once on its port.
        if (line_.Exchange().TakeEchoFound()) {
            const std::string text = "Адаптер возвращает переданные кадры (эхо); эхо отбрасывается";
            Log.Add(text);
            SetStatus(text);
        }
        return;
    }
    if (!toldDrops_.insert({ data[0], verdict }).second)
        return;
    char head[64];
    std::snprintf(head, sizeof head, "  Функция:0x%02X  ответ не на запрос: ", data[1]);
    std::string why;
    const std::optional<BusRequest>& asked = line_.Exchange().Outstanding();
    switch (verdict) {
    case FrameVerdict::OtherAddress:
        why = "ожидался ответ прибора " + std::to_string(asked->address);
        break;
    case FrameVerdict::Mismatch: {
        char expected[128];
        std::snprintf(expected, sizeof expected, "ожидался ответ на функцию 0x%02X, регистр 0x%04X, число ",
            asked->function, asked->First());
        why = "кадр " + std::to_string(size + 2) + " байт, " + expected + std::to_string(asked->Count());
        break;
    }
    case FrameVerdict::Late:
        why = asked ? "опоздал, ожидается ответ на другой запрос" : "опоздал, запрос уже снят";
        break;
    default:
        why = "запроса не было";
        break;
    }
    Log.Add("Прибор:" + std::to_string(data[0]) + head + why);
}

void TFormMain::DispatchRead(uint8_t address, uint8_t function, const uint16_t* values, int count)
{
    const int32_t tag = VSModbus.Tag();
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
    // The tag may have changed while the LoRa window was open: the rest runs
    // with the tag of the last request issued meanwhile.
    reading_.Chain(IsInputTag(VSModbus.Tag()));
    // The read cycle is through: the overview may have its turn now.
    overview_.Turn();
}

void TFormMain::ModbusTimeout()
{
    if (line_.Answered() || search_.Finding())
        return;
    line_.Freed();
    Log.Add("Timeout!");
    line_.Exchange().GiveUp();
    reading_.Idle();
    JournalLoraRead_ = false;
    journal_.TimedOut();
    if (WriteOp_ == woLoraRestart) {
        formLora_->Writer().RestartTimedOut();
        WriteOp_ = woNone;
    } else if (WriteOp_ != woNone) {
        // It ends the operation, or sends the closing its failure needs
        // first and ends with that.
        settingsWrite_.TimedOut();
    }
    if (WriteOp_ == woNone) {
        JournalRead(false);
        // The failure's box ran the line's notice while the write was on.
        line_.Freed();
    }
}

} // namespace zor
