#pragma once
// The window's logic run without a window: the same TFormMain, line owner,
// search, reading and write chains, on an event loop without Qt, with its
// boxes answered as the command line says (CliDialogs). The commands of
// zor-cli press what the technician would press and wait, bounded, for
// what the window would show; so the frames, their order and timing are
// the window's own.

#include "app/LineMemory.h"
#include "app/TFormMain.h"
#include "cli/CliDialogs.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zor::cli {

// A detector a search found, and the line settings it answered at.
struct FoundDetector {
    uint8_t address = 0;
    int32_t serial = 0;
    work::LineChoice line;
};

class Session {
public:
    // The platform of the window; its dialogs are the session's own.
    Session(EventLoop& loop, CliDialogs& dialogs, std::unique_ptr<SerialPort> port,
        std::unique_ptr<ports::PortProvider> ports, std::string proc = "/proc", std::string sys = "/sys");
    ~Session();

    TFormMain& Form() { return *form_; }
    CliDialogs& Dialogs() { return dialogs_; }
    EventLoop& Loop() { return loop_; }

    // Chooses the port and line settings as the window takes them back at
    // start (a port the platform does not list is listed first) and opens
    // it; false, with the reason told as the window tells it, when it does
    // not open.
    bool Open(const LineMemory& line);
    // The port was lost, or did not open.
    bool PortDown() const { return !form_->Line().Connected(); }

    // Runs the search the plan describes to its end; progress is told the
    // address probed and the count found whenever the address moves.
    std::vector<FoundDetector> Search(
        work::SearchOptionsDialog& plan, const std::function<void(uint8_t address, size_t found)>& progress);

    // Selects the detector at address (found by the last search) and reads
    // it once as a double click does; false when its panel block did not
    // come.
    bool ReadOnce(uint8_t address);
    // The tree's node of the detector at address, null when there is none.
    forms::TreeNode* Node(uint8_t address) const;

    // The log's words for the last exception the detector answered with
    // since the last call ("Ошибка #3"); nothing when it answered none.
    std::optional<std::string> TakeRefusal();
    // Asked while a search runs: true stops it as "Стоп" does.
    std::function<bool()> stopped;
    // Told each time the selected detector's panel block has been decoded.
    std::function<void(uint8_t address)> onPanel;
    // Every entry of the exchange log from now on is handed to fn.
    void TapLog(std::function<void(const std::string&)> fn) { logTap_ = std::move(fn); }

    // Runs the loop until done() or ms have passed; returns done().
    bool Wait(const std::function<bool()>& done, uint32_t ms) { return loop_.waitUntil(done, ms); }

    // The longest a single read (gas register, then panel block) may take:
    // two answers' time-outs and the polling that takes them in.
    static constexpr uint32_t kReadBoundMs = 2 * (work::DeviceSearch::kProbeTimeoutMs + 500) + 500;

private:
    void LogAdded(size_t lines);

    EventLoop& loop_;
    CliDialogs& dialogs_;
    NoWindows windows_;
    std::unique_ptr<TFormMain> form_;
    std::function<void(const std::string&)> logTap_;
    size_t logLines_ = 0;
    std::optional<std::string> refused_;
    std::optional<uint8_t> decoded_;
    size_t panelSubscription_ = 0;
};

} // namespace zor::cli
