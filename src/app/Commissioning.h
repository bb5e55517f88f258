#pragma once
// Commissioning a bus: new detectors arrive at one factory address and are
// connected one at a time. For each, the tool probes the factory address
// (three times: exactly one detector must answer, the same serial number
// each time, with nothing garbled on the line), proposes the next free
// address (not in the tree and not answering) and a site tag, and, once the
// technician accepts, reads it, writes the template's settings through the
// parameters' "Записать" (recorded as "Ввод в эксплуатацию") and moves it
// with the interface's "Записать"; then it finds it again at its new
// address, reads it and checks the template's settings against what it
// holds. Each detector ends as a row of the bus list. Everything goes
// through the window's own operations and its line; the window ticks it.

#include "app/BusExchange.h"
#include "app/CommissionProbe.h"
#include "config/Configuration.h"
#include "device/DeviceTable.h"
#include "journal/JournalStore.h"
#include "runtime/EventLoop.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace zor {

// What commissioning needs of the main window.
class CommissionWindow {
public:
    virtual ~CommissionWindow() = default;
    // A probe of the serial number at address, whose answer comes back to
    // Commissioning::Heard.
    virtual void ProbeSerial(uint8_t address) = 0;
    virtual const LinkFigures& Figures(uint8_t address) const = 0;
    virtual const DeviceTable& Devices() const = 0;
    // No write operation, search or read of the cycle runs.
    virtual bool LineIdle() const = 0;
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
    // refused (the technician was told why).
    virtual bool WriteTemplate(const config::Configuration& templ) = 0;
    // "Записать" of the address and line settings with the new address.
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

class Commissioning {
public:
    enum class Phase {
        Idle,
        Probing,
        CheckingFree,
        Proposed,
        Reading,
        WritingParams,
        WritingAddress,
        Verifying,
        VerifyReading
    };

    struct Proposal {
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
    void Begin(uint8_t factory, config::Configuration templ);
    // "Найти": probes the factory address for the next new detector.
    void FindNew();
    // The proposal accepted with this address and tag.
    void Accept(uint8_t address, const std::string& tag);
    // The session ends; what runs on the line ends by itself.
    void End();

    Phase State() const { return phase_; }
    bool Probing() const { return probe_.has_value(); }
    // An answer to the probe: the serial number heard at address.
    void Heard(uint8_t address, int32_t serial);
    const std::optional<Proposal>& Proposed() const { return proposal_; }
    const std::vector<CommissionedRow>& Rows() const { return rows_; }
    const std::string& Status() const { return status_; }
    // After every change of phase, status or rows.
    std::function<void()> OnChanged;

    // The tag that follows tag: its last number one up ("Котельная 2" after
    // "Котельная 1"), or the tag itself without a number.
    static std::string NextTag(const std::string& tag);

private:
    struct Probe {
        uint8_t address = 0;
        uint32_t sentAt = 0;
        LinkFigures before;
        std::optional<int32_t> serial;
    };
    void Tick();
    void Send(uint8_t address);
    // The probe out has had its time: what it heard.
    std::optional<ProbeHeard> Collect();
    void Judge();
    void CheckFree(const ProbeHeard& heard);
    void Found(const ProbeHeard& heard);
    // The detector read at its new address: the template's settings
    // against what it holds.
    void Verify();
    void Finish(const std::string& result, const std::string& status);
    // The template or the address not written (refused, or failed on the
    // line): the detector, not moved, leaves the tree to be disconnected.
    void LeftAtFactory(const std::string& result, const std::string& what);
    void Set(Phase phase, const std::string& status);

    EventLoop& loop_;
    CommissionWindow& window_;
    std::unique_ptr<Timer> timer_;
    Phase phase_ = Phase::Idle;
    uint8_t factory_ = 1;
    std::optional<config::Configuration> template_;
    std::optional<Probe> probe_;
    std::vector<ProbeHeard> heard_;
    uint8_t candidate_ = 0;
    uint32_t readsBefore_ = 0;
    uint32_t phaseSince_ = 0;
    // A read waited for past kReadLimitMs ends the detector's turn.
    bool ReadOverdue();
    std::set<uint8_t> answering_;
    std::optional<Proposal> proposal_;
    std::string lastTag_;
    std::vector<CommissionedRow> rows_;
    std::string status_;
};

} // namespace zor
