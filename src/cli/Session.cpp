/*
 * Runs TFormMain without a window and drives it the way a technician would. The constructor builds
 * the form's platform, attaches a log observer and a panel-block subscriber, then runs FormCreate.
 * Open recalls the line settings, and Search runs the form's search while pumping the event loop
 * for a bounded time. ReadOnce selects a tree node and double-clicks it, then waits for that
 * address's panel block. LogAdded turns new log lines into the latest refusal and the log tap's
 * feed. The destructor detaches both callbacks, which capture this.
 */
#include "cli/Session.h"

#include "app/HolderLine.h"
#include "link/NetworkName.h"

#include <utility>

namespace zor::cli {

Session::Session(EventLoop& loop, CliDialogs& dialogs, std::unique_ptr<SerialPort> port,
    std::unique_ptr<ports::PortProvider> ports, std::string proc, std::string sys)
    : loop_(loop)
    , dialogs_(dialogs)
{
    // Numbers are written with a point, whatever the locale: scripts read them.
    TFormMain::Platform platform { loop, dialogs, windows_, std::move(port), std::move(ports), '.' };
    platform.proc = std::move(proc);
    platform.sys = std::move(sys);
    form_ = std::make_unique<TFormMain>(std::move(platform));
    // Both this callback and the panel subscriber capture this, so the destructor removes them.
    form_->Log.SetObserver([this](size_t lines) { LogAdded(lines); });
    // Only the values the panel shows as the selected detector's.
    panelSubscription_ = form_->PanelBlocks().Subscribe([this](uint8_t address) {
        // While the panel's OtherDevice box is on, decoded blocks are not recorded or passed on.
        if (form_->Panel.OtherDevice.on())
            return;
        decoded_ = address;
        if (onPanel)
            onPanel(address);
    });
    // Runs after the hooks are attached, so log entries and panel blocks from start-up are seen.
    form_->FormCreate();
}

Session::~Session()
{
    form_->Log.SetObserver({});
    form_->PanelBlocks().Unsubscribe(panelSubscription_);
}

void Session::LogAdded(size_t lines)
{
    // logLines_ counts entries already handled; going from 3 to 5 lines handles entries 3 and 4
    // only.
    for (; logLines_ < lines; ++logLines_) {
        const std::string entry = form_->Log.Lines().Line(logLines_);
        // The log names a detector's exception as it takes it.
        if (entry.rfind("Ошибка #", 0) == 0)
            refused_ = entry;
        if (logTap_)
            logTap_(entry);
    }
}

std::optional<std::string> Session::TakeRefusal()
{
    // Clears while returning, so each refusal is reported once.
    return std::exchange(refused_, std::nullopt);
}

bool Session::Open(const LineMemory& line)
{
    form_->RecallLine(line);
    // A path the platform does not list (a pseudo-terminal, a device not
    // plugged in) is listed and chosen as --port does in the window.
    if (!IsNetworkName(line.port) && form_->ComPort.LinkName().empty())
        form_->UsePort(line.port, "");
    return form_->Loss().LinkReady();
}

std::vector<FoundDetector> Session::Search(
    work::SearchOptionsDialog& plan, const std::function<void(uint8_t, size_t)>& progress)
{
    form_->Search().FindOptionsClick(plan);
    form_->ActFindExecute();
    std::vector<work::FoundAt> swept;
    uint8_t told = 0;
    // The bound is the plan's time estimate plus 5 s; the loop also ends as soon as the search
    // finishes.
    const uint64_t bound = work::PlanMs(form_->Search().FindPlan(), form_->Line().Link().Line()) + 5000;
    const uint32_t start = loop_.tickCount();
    while (form_->Search().Finding() && loop_.tickCount() - start < bound) {
        loop_.processEvents();
        if (stopped && stopped() && form_->Search().Finding())
            form_->Search().ActStopExecute();
        // Copied on each pass so the sweep's results outlive the search.
        if (const std::vector<work::FoundAt>* found = form_->Search().SweepFound())
            swept = *found;
        const uint8_t at = form_->Search().FindAddr();
        // Progress fires only when the probed address changes within the plan's range; the count
        // is the sweep's finds, or else the device list's size.
        if (progress && form_->Search().Finding() && at != told && at >= form_->Search().FindPlan().first
            && at <= form_->Search().FindPlan().last) {
            told = at;
            progress(told, static_cast<size_t>(swept.empty() ? form_->DevList().count() : swept.size()));
        }
    }
    if (form_->Search().Finding())
        form_->Search().ActStopExecute();
    std::vector<FoundDetector> found;
    // A sweep reports each detector with the line it answered at; otherwise the device table is
    // read with the current bus settings.
    if (!form_->Search().FindPlan().lines.empty()) {
        for (const work::FoundAt& f : swept)
            found.push_back({ f.address, f.serial, f.line });
        return found;
    }
    const ports::TPortHolder& holder = form_->ComPort;
    const work::LineChoice bus { holder.BaudRate(), LinkParity(holder.Parity()), LinkStopBits(holder.StopBits()) };
    for (int address = 1; address < DeviceTable::Size; ++address)
        if (const TDevice* dev = form_->DevList().at(address))
            found.push_back({ static_cast<uint8_t>(address), dev->Serial, bus });
    return found;
}

forms::TreeNode* Session::Node(uint8_t address) const
{
    // Only level-1 nodes are matched, on their overlay index.
    for (forms::TreeNode* node : form_->DevTree.allNodes())
        if (node->level() == 1 && node->overlayIndex() == address)
            return node;
    return nullptr;
}

bool Session::ReadOnce(uint8_t address)
{
    forms::TreeNode* node = Node(address);
    if (!node)
        return false;
    form_->DevTreeMouseDown(MouseButton::Left, node);
    // Cleared between press and double-click, so an earlier block for this address does not count
    // as the answer.
    decoded_.reset();
    form_->DevTreeDblClick();
    // The wait also ends on port loss; true only when this address's block arrived.
    return Wait([&] { return decoded_ == address || PortDown(); }, kReadBoundMs) && decoded_ == address;
}

} // namespace zor::cli
