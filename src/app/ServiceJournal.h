#pragma once
// The service journal's side of the window: each operation that changes a
// detector becomes one record, written when the operation starts (the
// values as found and those it is to write, "не завершено"), brought up to
// date at each step the detector confirms and at the end, and given the
// values after the operation once they are known (from the read that
// follows it, or from the one read asked for here). A record never
// finished was interrupted. While the journal cannot record, every
// operation asks before it starts. Nothing is kept without a store.

#include "app/LeftOpenOffer.h"
#include "commands/CommandHost.h"
#include "commands/TLoraSettings.h"
#include "config/Compare.h"
#include "config/Configuration.h"
#include "device/DevicePanel.h"
#include "device/DeviceTable.h"
#include "device/FunctionTestVerdict.h"
#include "journal/CalibrationDue.h"
#include "journal/Correction.h"
#include "journal/JournalStore.h"
#include "journal/KeptConfig.h"
#include "journal/WallClock.h"
#include "runtime/EventLoop.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zor {

// What the technician sets once and the tool remembers.
struct JournalSettings {
    std::string technician;
    int intervalMonths = journal::kDefaultIntervalMonths;
    // The test-gas cylinder of the span calibrations: lot, certified
    // concentration, and the day it expires; no lot, no cylinder.
    std::string cylinderLot;
    std::string cylinderConc;
    std::optional<journal::Date> cylinderExpiry;
    // The function test with test gas: how often, and judged by what.
    int testIntervalMonths = journal::kDefaultTestIntervalMonths;
    TestCriteria testCriteria;
};

class ServiceJournal final : public OperationRecorder {
public:
    struct Sources {
        const DeviceTable& devices;
        const DevicePanel& panel;
        const TLoraSettings& lora;
        // The span value of the running calibration, register units.
        std::function<uint16_t()> spanValue;
        // Where the questions are asked and the closing write of a detector
        // left open goes.
        forms::Dialogs& dialogs;
        CommandBus& bus;
        CommandWindow& window;
    };
    ServiceJournal(EventLoop& loop, Sources sources);
    ServiceJournal(const ServiceJournal&) = delete;
    ServiceJournal& operator=(const ServiceJournal&) = delete;

    // The store to write to and the clock to stamp with; null: none.
    void Attach(journal::JournalStore* store, const journal::WallClock* clock);
    // A journal was to be kept but could not be opened, for this reason.
    void Unavailable(journal::WriteProblem why);
    journal::JournalStore* Store() const { return store_; }
    const journal::WallClock* Clock() const { return clock_; }
    JournalSettings Settings;

    bool Proceed(forms::DialogOwner owner) override;
    // Before the first operation recorded while no technician is set (a
    // write, a function test): who does the work, asked once a run, at the
    // owner's position; left empty on purpose, not asked again.
    void AskTechnicianOnce(forms::DialogOwner owner);
    bool Began(journal::Operation op, uint8_t address, const std::vector<RegisterWrite>& plan) override;
    void Stepped(std::string_view step) override;
    void Confirmed() override;
    void Ended(bool ok, std::string_view text) override;
    void ClosedAfterFailure(std::string_view how) override;
    std::string SpanQuestion() const override;
    std::string CylinderConc() const override { return Settings.cylinderLot.empty() ? "" : Settings.cylinderConc; }

    // Why operations are not recorded now; empty while they are, and
    // without a journal to keep.
    journal::WriteProblem NotRecording() const;
    // Told whenever NotRecording changes.
    std::function<void()> OnRecordingChanged;
    // Told when Settings changed here (the technician's name asked for).
    std::function<void()> OnSettingsChanged;
    // Opens the journal's file again, attaching it when it can now be
    // written: tried before an operation while the file is open for
    // reading only or did not open (the disk may take writes again).
    std::function<void()> Reopen;
    // The id of the record of the operation running now; 0 when none.
    int64_t OpenRecord() const;

    // After an operation's end has been handled: the read its values after
    // need, none when a read follows anyway (follows) or nothing waits.
    enum class Need { Nothing, Panel, Lora };
    Need AfterEnd(bool follows);
    // The device whose operation is being recorded, and its new address
    // when the operation moved it.
    uint8_t Address() const { return address_; }
    void Moved(uint8_t address);
    // Another device is selected: the values after an operation on the one
    // left will not be read, and a detector left open is asked about anew.
    void Selected();
    // A read has been decoded: values after, when they were awaited.
    void PanelDecoded(uint8_t address);
    void LoraDecoded(uint8_t address);
    // The device refused a request of the running operation (an exception
    // answer): the operation, when it ends failed, ends with this text.
    void Refused(std::string_view text);
    // A request went unanswered.
    void TimedOut();
    // Writes what waits, without the values after (another selection, the
    // window closing, no read possible).
    void Flush();
    // The cylinder set is past its day.
    bool CylinderExpired() const;
    // "Срок годности баллона ПГС истёк (11.06.2026). " and then action, the
    // question, "Нет" its default; empty while the cylinder is in date.
    std::string ExpiredCylinderQuestion(std::string_view action) const;
    // Records a function test of the detector at address (as read before
    // the test), which wrote nothing: its details and verdict, and its
    // readings over time (a TestCurve's text) beside it; a test cut off
    // before its verdict was in is recorded unfinished. The record's id, 0
    // when none was written.
    struct TestOutcome {
        bool passed = false;
        bool interrupted = false;
        std::string verdict;
    };
    int64_t RecordTest(uint8_t address, const TDevice& device, const TestOutcome& outcome,
        std::vector<journal::Detail> details, const std::string& curve);
    // Corrects a record (current: as it reads now, the original or its
    // newest correction) by a new record naming the original, made now by
    // the technician set (journal/Correction.h); its id, 0 when it was not
    // written (the store says why).
    int64_t Correct(const journal::JournalRecord& current, const journal::Corrected& fields, const std::string& reason);
    // What a detector found by a search is to be marked with: its
    // calibration overdue, or none recorded, and its function test overdue;
    // empty otherwise or without a journal.
    std::string CalibrationHint(int32_t serial) const;
    // The detectors in the tree, for the list of calibrations due.
    std::vector<journal::Present> Present() const;

    // ---- The configurations kept per detector (JournalConfigs.cpp) ----
    // Every operation keeps the detector's configuration as found when its
    // record goes in, and as left once read after it.
    // The restore that starts next: what its record names (the file).
    void Restoring(std::vector<journal::Detail> details) { restoreDetails_ = std::move(details); }
    // Keeps a configuration; false without a journal or when the write
    // failed.
    bool KeepConfig(
        journal::KeptState state, const config::Configuration& c, int64_t record = 0, const std::string& file = {});
    // The newest configuration of the serial kept in one of the states.
    std::optional<journal::KeptConfig> LastKept(int32_t serial, std::initializer_list<journal::KeptState> states) const;
    // The same among this laptop's own only (no colleague's).
    std::optional<journal::KeptConfig> LastKeptHere(
        int32_t serial, std::initializer_list<journal::KeptState> states) const;
    // Settings found changed since the tool left them: a finished record
    // (kind 13) with each difference as found before and as now, and the
    // configuration now kept as what the next read is compared with.
    void RecordOutside(uint8_t address, const config::Configuration& now, const std::vector<config::Difference>& d);
    // The time now as records write it (the system's without a clock).
    std::string NowText() const;
    journal::WallTime Now() const;
    // No operation is being recorded, nor waits for its values after.
    bool Idle() const { return phase_ == Phase::Idle; }

    // After a record was completed (its id; 0 when its last write failed).
    std::function<void(int64_t id, const journal::JournalRecord& record)> OnRecord;
    // The longest the values after are waited for.
    static constexpr uint32_t kLeftWaitMs = 5000;

private:
    enum class Phase { Idle, Running, Ended, AwaitingLeft };
    void Write(bool withLeft);
    void AddDetails();
    // The readings as found, to be written and, withLeft, as left.
    std::vector<journal::Reading> Readings(bool withLeft) const;
    // A record of an operation on the device at address, stamped now.
    journal::JournalRecord NewRecord(journal::Operation op, uint8_t address, const TDevice& dev) const;
    // Writes the record as it stands; false when the write failed.
    bool Save();
    // Tells OnRecordingChanged when NotRecording has changed.
    void Notify();
    // Whether to write to the detector although the journal cannot record
    // it (why); "Нет" by default.
    bool AskWithout(const journal::WriteProblem& why);

    Sources src_;
    // Bounds the wait for the values after; goes with the journal.
    std::unique_ptr<Timer> wait_;
    journal::JournalStore* store_ = nullptr;
    const journal::WallClock* clock_ = nullptr;
    journal::WriteProblem unavailable_;
    std::string toldProblem_;

    Phase phase_ = Phase::Idle;
    journal::Operation op_ = journal::Operation::Options;
    uint8_t address_ = 0;
    journal::JournalRecord record_;
    std::string refusal_;
    // A span with a cylinder past its day, done anyway.
    bool expiredCylinder_ = false;
    // The result as the operation ended, before what its closing after a
    // failure added.
    std::string endedResult_;
    // Where the question before an operation is asked, and whether it was.
    forms::DialogOwner owner_ = forms::DialogOwner::Main;
    bool asked_ = false;
    bool technicianAsked_ = false;
    TDevice found_;
    std::vector<RegisterWrite> plan_;
    std::optional<TLoraSettings> loraFound_;
    TLoraSettings loraTarget_;
    // The LoRa block as last decoded, and the device it came from.
    std::optional<TLoraSettings> loraRead_;
    uint8_t loraReadAddress_ = 0;
    LeftOpenOffer offer_;
    std::vector<journal::Detail> restoreDetails_;
    // The configuration of the detector as the record of its operation
    // goes in, and as read after it.
    void KeepFound();
    void KeepLeft();
};

} // namespace zor
