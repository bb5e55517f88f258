#pragma once
// Commissioning a bus: new detectors arrive at one factory address and are
// connected one at a time. Once started, the tool probes the factory
// address until a new detector answers, and takes each as it comes: three
// probes (exactly one detector must answer, the same serial number each
// time, with nothing garbled on the line; the one that heard it first
// counts), the address set for it or the next free one past it (not in the
// tree and not answering), then it is read, written with the template's
// settings through the parameters' "Записать" (recorded as "Ввод в
// эксплуатацию"), moved with the interface's "Записать", found again at
// its new address, read, and the template's settings checked against what
// it holds. Neither write stops at its box: the window says how it went.
// Each detector ends as a row of the bus list; the next one is given the
// address after it and the tag that follows its tag ("Котельная 2" after
// "Котельная 1"), and the tool waits for it. A detector that fails stops
// the flow where it stands. Everything goes through the window's own
// operations and its line; the window ticks it.

#include "bus/BusMaster.h"
#include "config/Configuration.h"
#include "device/DeviceTable.h"
#include "journal/JournalStore.h"
#include "runtime/EventLoop.h"
#include "work/CommissionProbe.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace zor::work {

// What commissioning needs of the main window.
class CommissionWindow {
public:
    virtual ~CommissionWindow() = default;
    // Reopens a closed link, or tells why it cannot and returns false, as
    // every command that needs the port does.
    virtual bool LinkReady() = 0;
    // A probe of the serial number at address, answered to answerer.
    virtual void ProbeSerial(uint8_t address, bus::Answerer& answerer) = 0;
    virtual const bus::LinkFigures& Figures(uint8_t address) const = 0;
    virtual const DeviceTable& Devices() const = 0;
    // Nothing of the window's holds the line: no write operation, search,
    // read of the cycle or journal read runs (the line's own rule is
    // BusMaster::MayAsk).
    virtual bool MayAsk() const = 0;
    // The new detector gets its record and node at address, is selected and
    // read as a double click reads it.
    virtual void TakeNew(uint8_t address, int32_t serial) = 0;
    // The selected detector is at address and its panel holds its values
    // read since it was selected.
    virtual bool SelectedRead(uint8_t address) const = 0;
    // The new detector at address leaves the tree again (it stays at the
    // factory address, to be disconnected).
    virtual void DropNew(uint8_t address) = 0;
    // The selected detector read again; the count of panel blocks of the
    // selected detector decoded so far.
    virtual void ReadSelected() = 0;
    virtual uint32_t PanelReads() const = 0;
    // The template's settings into the panel and its "Записать"; false when
    // refused (the technician was told why). Its end is told by no box.
    virtual bool WriteTemplate(const config::Configuration& templ) = 0;
    // "Записать" of the address and line settings with the new address; its
    // end is told by no box.
    virtual void WriteAddress(uint8_t address) = 0;
    // The last of those writes ran to its end.
    virtual bool Written() const = 0;
    virtual journal::JournalStore* Store() const = 0;
    virtual void AddLog(const std::string& text) = 0;
};

// A detector commissioned, or given up, as the bus list shows it.
struct CommissionedRow {
    uint8_t address = 0;
    int32_t serial = 0;
    std::string model;
    std::string gas;
    std::string tag;
    std::string result;
};

class Commissioning final : private bus::Answerer {
public:
    enum class Phase {
        Idle,
        // Probing the factory address until a new detector answers.
        Waiting,
        Probing,
        CheckingFree,
        Reading,
        WritingParams,
        WritingAddress,
        VerifyReading
    };
    // How the last word of the status is to be shown.
    enum class Tone { Neutral, Waiting, Working, Done, Failed };

    // What the next detector taken is given: the address (or the next free
    // one past it; 0: the lowest free) and the site tag (none: the one the
    // journal holds for it, if any).
    struct Next {
        uint8_t address = 0;
        std::string tag;
    };

    // The detector whose turn it is.
    struct Current {
        int32_t serial = 0;
        std::string model;
        uint8_t address = 0;
        std::string tag;
    };

    Commissioning(EventLoop& loop, CommissionWindow& window);
    Commissioning(const Commissioning&) = delete;
    Commissioning& operator=(const Commissioning&) = delete;

    // How long a probe's answer is waited for; the number of probes of the
    // factory address.
    static constexpr uint32_t kProbeWaitMs = 1100;
    static constexpr int kFactoryProbes = 3;
    static constexpr uint32_t kTickMs = 100;
    // The longest a read of the new detector is waited for.
    static constexpr uint32_t kReadLimitMs = 10000;

    // A session at the factory address with the template; the bus list
    // starts empty.
    void Begin(uint8_t factory, config::Configuration templ, Next next);
    // "Найти": waits for new detectors at the factory address and takes
    // each as it answers; false when the port cannot be opened (the
    // technician was told why).
    bool FindNew();
    // "Стоп": no further detector is taken; the one being written is
    // finished first.
    void Stop();
    // The session ends; what runs on the line ends by itself.
    void End();

    // What the next detector is given, as the technician sets it.
    void SetNext(Next next);
    const Next& NextOne() const { return next_; }
    // The address the next detector is to get as things stand: the one set
    // or the next free past it; 0 when every one is taken.
    uint8_t Candidate() const;

    Phase State() const { return phase_; }
    // Waiting for detectors or taking one: "Стоп" is what the window offers.
    bool Running() const { return phase_ != Phase::Idle; }
    // A detector is being written or checked: it is not left halfway.
    bool Busy() const { return phase_ >= Phase::Reading; }
    bool Stopping() const { return stopping_; }
    bool Probing() const { return probe_.has_value(); }
    const std::optional<Current>& Taken() const { return current_; }
    const std::vector<CommissionedRow>& Rows() const { return rows_; }
    const std::string& Status() const { return status_; }
    Tone StatusTone() const { return tone_; }
    // After every change of phase, status, rows or the next detector's
    // address and tag.
    std::function<void()> OnChanged;

    // The tag that follows tag: its last number one up ("Котельная 2" after
    // "Котельная 1"), or the tag itself without a number.
    static std::string FollowingTag(const std::string& tag);

private:
    // The probe's answer: the serial number heard at address, while the
    // probe is awaited. A refusal says nothing of a serial number.
    void Answer(const bus::BusRequest& request, const uint16_t* values, int count) override;
    void Refused(const bus::BusRequest&, uint8_t) override { }
    struct Probe {
        uint8_t address = 0;
        uint32_t sentAt = 0;
        bus::LinkFigures before;
        std::optional<int32_t> serial;
    };
    void Tick();
    void Step();
    void Send(uint8_t address);
    // The probe out has had its time: what it heard.
    std::optional<ProbeHeard> Collect();
    void Wait(const ProbeHeard& heard);
    void Judge();
    // The candidate, once a probe found nothing answering there.
    std::optional<uint8_t> FreeAddress() const;
    void CheckFree(const ProbeHeard& heard);
    void Take(uint8_t address);
    void ReadDone();
    // Nothing but the detector taken answered at the factory address since
    // the probes; else its turn ends here, before anything more is written
    // there (it would reach every detector there).
    bool AloneAtFactory();
    // The detector read at its new address: the template's settings
    // against what it holds.
    void Verify();
    // The detector's turn ends; ok: the flow goes on with the next one.
    void Finish(const std::string& result, const std::string& status, bool ok);
    // The template or the address not written (refused, or failed on the
    // line): the detector, not moved, leaves the tree to be disconnected.
    void LeftAtFactory(const std::string& result, const std::string& what);
    // The flow stops with this word.
    void Halt(const std::string& status, Tone tone);
    void Set(Phase phase, const std::string& status, Tone tone);
    void WaitAgain(const std::string& before);

    EventLoop& loop_;
    CommissionWindow& window_;
    std::unique_ptr<Timer> timer_;
    Phase phase_ = Phase::Idle;
    uint8_t factory_ = 1;
    std::optional<config::Configuration> template_;
    std::optional<Probe> probe_;
    std::vector<ProbeHeard> heard_;
    // The address the last probe collected went to.
    uint8_t probeAddress_ = 0;
    std::optional<uint8_t> free_;
    // The link's figures at the new address before the detector was moved,
    // and at the factory address when the probes found it alone there.
    bus::LinkFigures atNew_;
    bus::LinkFigures atFactory_;
    uint32_t readsBefore_ = 0;
    uint32_t phaseSince_ = 0;
    // A read waited for past kReadLimitMs ends the detector's turn.
    bool ReadOverdue();
    // A tick that comes while the window's operation is still asking its
    // question (a nested loop) does nothing: nothing of the operation runs
    // twice.
    bool inTick_ = false;
    bool stopping_ = false;
    std::set<uint8_t> answering_;
    Next next_;
    std::optional<Current> current_;
    std::vector<CommissionedRow> rows_;
    std::string status_;
    Tone tone_ = Tone::Neutral;
};

} // namespace zor::work
