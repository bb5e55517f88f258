#pragma once
// What the commands that change a detector need of the main window, in two
// narrow interfaces the window implements: the bus (requests through the
// line, each with the command that answers for it) and the window itself
// (the selection, the status panel, message boxes, automatic reading, and
// what follows a write's answer). The commands own their state and answer
// for their own writes: the line hands each its echo, refusal and
// time-out. The window owns the line and the models, and lends the models
// by reference.

#include "bus/BusMaster.h"
#include "forms/Dialogs.h"
#include "forms/TreeView.h"
#include "journal/Operation.h"
#include "link/TVSCOM.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zor {

// The status of the write that closes the write permission.
inline constexpr std::string_view kClosingStatus = "Закрытие разрешений...";

// A register and the value an operation is to write to it.
struct RegisterWrite {
    uint16_t reg;
    uint16_t value;
};

// Where each operation that changes a detector tells its start, its steps
// and its end, for the service journal. Telling it sends nothing; only
// Proceed may ask something of the technician.
class OperationRecorder {
public:
    virtual ~OperationRecorder() = default;
    // Before an operation's first request: while the journal cannot record,
    // asks the technician, once, whether to write to the detector without
    // it; false: nothing is to be sent.
    virtual bool Proceed(forms::DialogOwner owner) = 0;
    // The operation's first request to the device at address goes out next;
    // plan: the registers it is to write and their values, where it knows
    // them beforehand. Its record is written first: when that write fails
    // and the technician has not been asked yet, asks now; false: nothing is
    // to be sent.
    virtual bool Began(journal::Operation op, uint8_t address, const std::vector<RegisterWrite>& plan) = 0;
    // The step that goes out now; a chain that fails stopped at it.
    virtual void Stepped(std::string_view step) = 0;
    // The device confirmed the step that went out last.
    virtual void Confirmed() = 0;
    // The completion text, or the error text.
    virtual void Ended(bool ok, std::string_view text) = 0;
    // An operation that failed after opening the write permission closes it
    // as best it can; how that went ("режим записи закрыт", "режим записи
    // не закрыт: …"), told again when it changes.
    virtual void ClosedAfterFailure(std::string_view how) = 0;
    // What the technician is asked before a span goes out (the test-gas
    // cylinder past its day), "Нет" the default; empty for nothing.
    virtual std::string SpanQuestion() const = 0;
    // The certified concentration of the test-gas cylinder set for the
    // span, as typed; empty without one.
    virtual std::string CylinderConc() const = 0;
};

class CommandBus {
public:
    virtual ~CommandBus() = default;
    // Reopens a closed link, or tells why it cannot (message box and log)
    // and returns false.
    virtual bool LinkReady() = 0;
    // A single write outside any write operation, answered to answerer;
    // false when refused. beforeSend runs just before the frame goes out
    // (reading held, the line free); false from it sends nothing.
    virtual bool WriteRegister(bus::Answerer& answerer, uint8_t address, uint16_t reg,
        const std::optional<std::string>& status, uint16_t timeoutMs, uint16_t value,
        const std::function<bool()>& beforeSend = {})
        = 0;
    // The link is open (a lost port is not).
    virtual bool LinkOpen() const = 0;
    // A step of a write operation: one register, with its own time-out,
    // answered to answerer.
    virtual void SendStep(bus::Answerer& answerer, uint8_t address, uint16_t reg, uint16_t value, uint16_t timeoutMs)
        = 0;
    // A block of registers, with its own time-out; the queues are not purged.
    virtual void SendBlock(bus::Answerer& answerer, uint8_t address, uint8_t start, const uint16_t* data, uint8_t count,
        uint16_t timeoutMs)
        = 0;
    virtual void StopTimeOut() = 0;
    // Waits, within bounds, until the single write just sent is answered or
    // its time-out has run out.
    virtual void WaitWriteEnded() = 0;
    // An echo that continues nothing: the write's time-out goes on running
    // and ends the operation if nothing better comes.
    virtual void KeepWaiting() = 0;
    virtual void ReopenLink(uint32_t baud, TParity parity, TStopBits stopBits) = 0;
    // The link back at the bus settings the technician chose.
    virtual void ReopenBusLine() = 0;
    virtual void AddLog(const std::string& text) = 0;
};

class CommandWindow {
public:
    virtual ~CommandWindow() = default;
    // The selected device's node, null without one, and its bus address, 0
    // without one.
    virtual forms::TreeNode* SelNode() const = 0;
    virtual uint8_t SelAddr() const = 0;
    // The panel, and the LoRa window, hold the selected device's values read
    // since it was selected.
    virtual bool PanelRead() const = 0;
    virtual bool LoraRead() const = 0;
    // With a device selected whose values were not read (read false), tells
    // the technician to read it first and returns true.
    virtual bool RefuseUnread(bool read, forms::DialogOwner owner = forms::DialogOwner::Main) = 0;
    // While a write operation runs, tells the technician to wait for it and
    // returns true.
    virtual bool RefuseWhileWriting(forms::DialogOwner owner = forms::DialogOwner::Main) = 0;
    virtual bool Finding() const = 0;
    virtual bool ReadBusy() const = 0;
    // The window is setting its controls itself (the decoder, a command
    // resetting the panel): a change handler sends nothing meanwhile.
    virtual bool Updating() const = 0;
    virtual void SetUpdating(bool on) = 0;
    // Automatic reading: on or off, held around a command and put back as
    // it was, unless the port was lost meanwhile.
    virtual bool Reading() const = 0;
    virtual void HoldReading() = 0;
    virtual void ResumeReading(bool wasOn) = 0;
    // Waits for an outstanding read, within bounds.
    virtual void WaitReadIdle() = 0;
    virtual void ReadLoraBlock() = 0;
    virtual void SetStatus(const std::string& text) = 0;
    // An information box over the main window.
    virtual void Message(const std::string& text) = 0;
    // A question over the main window; true for "Да".
    virtual bool Ask(const std::string& text, forms::MessageButtons buttons) = 0;
    // A device whose address changed keeps its node, renamed; one that no
    // longer speaks the bus settings leaves the tree.
    virtual void RenameNode(forms::TreeNode* node, uint8_t address, int32_t serial) = 0;
    virtual void RemoveDevice(uint8_t address, forms::TreeNode* node) = 0;
    virtual void ShowConcentrationDialog() = 0;
    virtual void CloseConcentrationDialog() = 0;
    virtual OperationRecorder& Recorder() = 0;

    // The window's side of a command's write, told by the command that
    // answers for it. The device refused a request (an exception answer,
    // code): a running operation that fails ends with it.
    virtual void RecordRefusal(uint8_t code) = 0;
    // The write's time-out ran out (or the port went), and the line has
    // logged it and given the request outstanding up: reading and the
    // journal are told.
    virtual void WriteTimedOut() = 0;
    // An echo, a refusal that ended the operation, or a time-out has been
    // handled: the journal's read of the values after (readBack: the
    // one-shot re-read follows instead, and goes out), and the line's notice
    // once no operation runs.
    virtual void WriteHandled(bool readBack) = 0;
};

} // namespace zor
