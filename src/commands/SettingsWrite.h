#pragma once
// The settings write sequence and the calibrations that run through it: the
// write permission is opened, the new values go out one register at a time,
// each only when the device has echoed the one before, and the permission is
// closed again. The chain answers for its own steps: the line hands it each
// echo, refusal and time-out, and it moves itself on or ends. It owns the
// state of the operation that runs; the code of the operation (TWriteOp) is
// the window's, lent to it, since reading, the search and the LoRa write look
// at it too.
#include "bus/BusMaster.h"
#include "commands/CommandHost.h"
#include "device/DevicePanel.h"
#include "device/DeviceTable.h"
#include "device/WriteOp.h"
#include "forms/Controls.h"
#include "forms/Dialogs.h"
#include "forms/TreeView.h"

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zor {

// What an echo did to the chain.
enum class WriteAdvance : int {
    Taken = 1,
    // The operation ended on the selected device, whose gas list is live:
    // its panel is read once more.
    ReadBack = 2,
};

class SettingsWrite : public bus::Answerer {
public:
    struct Models {
        DevicePanel& panel;
        DeviceTable& devices;
        const forms::TreeView& tree;
        forms::Dialogs& dialogs;
        char separator; // of the numbers the boxes name
    };
    SettingsWrite(CommandBus& bus, CommandWindow& window, Models models, TWriteOp& op);
    SettingsWrite(const SettingsWrite&) = delete;
    SettingsWrite& operator=(const SettingsWrite&) = delete;

    // How an operation that ran to its end is told: by its box ("Параметры
    // изменены!"), or not at all, where a flow of its own says it in its
    // window (commissioning). A failure is told by its box either way.
    enum class Completion { Box, Quiet };
    // "Записать" of the address and line settings, and of the options.
    void WriteInterface(Completion completion = Completion::Box);
    // recorded: what the journal calls the operation (a restore of a saved
    // configuration writes through the same chain).
    void WriteOptions(
        journal::Operation recorded = journal::Operation::Options, Completion completion = Completion::Box);
    // Every step goes out as a single-register write answered here: its
    // echo moves the chain on.
    void Answer(const bus::BusRequest& request, const uint16_t* values, int count) override;
    // The device refused a step of the chain, or its closing: the operation
    // ends at once, said as a refusal with the step it stopped at, after the
    // closing the permission may need (a refused opening left nothing open).
    void Refused(const bus::BusRequest& request, uint8_t code) override;
    // The time-out of a write operation (a LoRa block write's too): it
    // ends (WriteOp back to none), and the link goes back to the bus
    // settings if it had followed the device's new ones. A chain that may
    // have opened the permission sends its closing first and ends with it.
    void TimedOut(const bus::BusRequest& request) override;
    // The lost port is back: a closing write a failed operation could not
    // send goes out now, or once the operation's box is closed.
    void LinkBack();
    // A node that leaves the tree is no longer written to; a new search
    // forgets them all.
    void Forget(const forms::TreeNode* node);
    void ForgetAll()
    {
        WriteNode_ = nullptr;
        owed_.reset();
    }
    // Another port or line: a closing owed on the old one is not sent.
    void ForgetOwedClose() { owed_.reset(); }

    // ---- Calibration (Calibration.cpp) ----
    void Zero();
    void Reset();
    // The checks of "Град." on the selected device, with their messages, and
    // the concentration dialog's tag for it; nothing when refused.
    std::optional<int32_t> CalibrationTag();
    // Starts the span calibration with x in register units; false when
    // refused.
    bool ApplySpan(float x);

    // The last operation asked for ran to its end, every step echoed; false
    // when it was refused or failed.
    bool Written() const { return written_; }
    uint16_t SpanValue() const { return SpanValue_; }

private:
    static constexpr uint16_t kStepTimeoutMs = 1500;
    static constexpr std::string_view kWriteFailed = "Ошибка записи параметров!";

    struct Step {
        uint16_t reg;
        uint16_t value;
        std::string_view status;
    };
    void Start(TWriteOp op, std::optional<journal::Operation> recorded = std::nullopt,
        Completion completion = Completion::Box);
    // The echo of reg with value (the start: kStartEcho at RegState) moves
    // the chain on.
    WriteAdvance Advance(uint8_t address, uint16_t value, uint16_t reg);
    // The refusal of the step that wrote value to reg: true when it ended
    // the operation; a refusal of anything else is left to its time-out.
    bool StepRefused(uint16_t reg, uint16_t value, uint8_t code);
    // The operation in flight ends on its time-out.
    void StepTimedOut();
    // The write that follows the confirmation of reg with value; nothing
    // when the chain does not go on from there.
    std::optional<Step> Next(uint8_t address, uint16_t reg, uint16_t value);
    // The registers the operation is to write, and their values as they
    // stand now: the chain walked through without sending; the command
    // words of the calibrations are no values.
    std::vector<RegisterWrite> Plan(uint8_t address);
    void FollowLine(uint8_t& address, uint16_t lineWord);
    void ReopenAt(uint16_t lineWord);
    WriteAdvance End(uint8_t address);
    uint16_t Scaled(uint8_t address, double value) const;
    // What an edit writes to reg: the device's own value while the edit shows
    // it untouched (no bound or display cap alters it), else the value
    // entered, scaled.
    uint16_t Entered(uint8_t address, forms::SpinEdit& edit, uint16_t reg);
    // Values entered that the running operation has sent: each is taken as
    // the device's when the operation ends, if not changed since.
    template <class... E> void Sending(E&... entries)
    {
        if (planning_)
            return;
        (
            [this](auto& entry) {
                if (entry.modified())
                    sent_.push_back([&entry, v = entry.entered()] { entry.acceptIf(v); });
            }(entries),
            ...);
    }
    // A number typed beyond its bounds still stands in one of the fields
    // the write sends: the write does not start, the technician is told
    // which field, and the field goes back to its value from before.
    struct TypedField {
        forms::SpinEdit& edit;
        const forms::Label& label;
    };
    bool RefuseTyped(std::initializer_list<TypedField> fields);
    // Zero and reset: the same checks and question, different command.
    void RunCalibration(TWriteOp op, const std::string& question);
    // ---- The closing after a failure (FailureClosing.cpp) ----
    // A failed operation that may have opened the permission closes it as
    // best it can: the closing goes out now as the operation's last step
    // (true), or is owed to the lost port's return.
    bool SendClosing(uint8_t address, std::optional<uint16_t> lineWord);
    // The line word the device speaks when the chain moved it off the bus
    // settings; nothing otherwise.
    std::optional<uint16_t> MovedLine() const;
    WriteAdvance ClosingEcho();
    // The closing ended (how: what the journal adds to the failure); the
    // operation with it.
    void ClosingEnded(const std::string& how, const std::string& logged);
    // The closing went unanswered, was refused, or the port went with it.
    void ClosingFailed();
    // The chain stopped short (failure_ says why): the closing goes out if
    // the permission may be open, else the operation ends.
    void Stopped();
    // The failed operation's end: its box, the bus line back, no operation.
    void Failed();
    // A refusal of the value (code) at the step that writes back the magnet
    // concentration the detector holds, which the panel does not let the
    // technician change:
    // what the box adds, and how to go on without the tool choosing a
    // value in its place. Empty for any other refusal.
    std::string HeldMagnetRefused(uint16_t reg, uint8_t code) const;

    CommandBus& bus_;
    CommandWindow& window_;
    Models m_;
    TWriteOp& op_;
    forms::TreeNode* WriteNode_ = nullptr; // the device the operation writes to
    bool Limit1First_ = false;
    uint16_t SpanValue_ = 0;
    bool LineChanged_ = false;
    std::vector<std::function<void()>> sent_;
    bool planning_ = false;
    bool written_ = false;
    // How the running operation's end is told.
    Completion completion_ = Completion::Box;
    // The status of the step that went out last, and what the failed
    // operation's box says.
    std::string_view step_;
    std::string failure_;
    // The device the chain's last step went to (its address follows the
    // device's), and whether the permission may be open on it.
    uint8_t address_ = 0;
    bool mayBeOpen_ = false;
    // The closing after a failure is out (the failed operation's last step;
    // owed: its box was shown before), and refused with this code.
    bool closing_ = false;
    bool closingOwed_ = false;
    std::optional<uint8_t> closingRefused_;
    // A closing owed since the port was lost: the device, the line word it
    // speaks when the chain had moved it off the bus settings, and the
    // operation that failed.
    struct Owed {
        uint8_t address;
        std::optional<uint16_t> lineWord;
        TWriteOp op;
    };
    std::optional<Owed> owed_;
};

} // namespace zor
