// The loss of the port and its return.

#include "work/LinkLoss.h"

#include "link/NetworkName.h"
#include "link/PortFacts.h"
#include "link/PortOpenError.h"

#include <algorithm>

namespace zor::work {

namespace {

// An adapter that goes away this soon after it arrived was taken, not
// pulled out.
constexpr uint32_t kQuickVanishMs = 5000;

bool IsTtyAcm(const std::string& node)
{
    return node.rfind("/dev/ttyACM", 0) == 0;
}

} // namespace

LinkLoss::LinkLoss(EventLoop& loop, TVSModbusRTU& link, LossWindow& window, logs::ExchangeLog& log,
    forms::Dialogs& dialogs, std::string proc)
    : loop_(loop)
    , link_(link)
    , window_(window)
    , log_(log)
    , dialogs_(dialogs)
{
    w_.proc = std::move(proc);
    w_.regain = loop_.createTimer();
    w_.regain->setInterval(kRegainCheckMs);
    w_.regain->setHandler([this] { TryRegain(); });
}

void LinkLoss::PortLost()
{
    // Reopened meanwhile (a write's end may reopen the bus line).
    if (link_.Connected() || !w_.lost.empty())
        return;
    const std::string port = link_.PortName();
    // A bus over the network has a device server or gateway and a network
    // where a serial port has its adapter and cable.
    const bool network = IsNetworkName(port);
    const bool relapse = w_.onTrial && loop_.tickCount() - w_.reopenedAt <= kRelapseMs;
    w_.onTrial = false;
    w_.lost = port;
    w_.readingStopped = window_.StopForLoss();
    if (!relapse) {
        log_.Add("Порт " + port
            + (network ? " потерян: соединение разорвано или узел не отвечает."
                       : " потерян: адаптер отключён или не отвечает."));
    } else {
        if (!w_.quiet)
            log_.Add("Порт " + port + " открывается, но обмен через него не идёт: проверьте "
                + (network ? "преобразователь и сеть" : "адаптер и кабель")
                + ". Попытки открыть его будут всё реже, до первого ответа прибора.");
        w_.quiet = true;
        w_.regain->setInterval(std::min(2 * w_.regain->interval(), kRegainLongestMs));
    }
    w_.refusalTold = false;
    const std::string status = "Порт " + port + " потерян";
    window_.SetStatus(status);
    w_.regain->setEnabled(true);
    // A write in flight ends as its time-out would, without waiting for it;
    // its message box comes after the loss is in place, and the end of the
    // write does not take the loss off the status bar.
    if (window_.EndWriteForLoss() && w_.lost == port)
        window_.SetStatus(status);
}

void LinkLoss::PortChanged(const ports::PortEvent& event)
{
    const uint32_t now = loop_.tickCount();
    if (event.change.event == ports::TDeviceEvent::DeviceArrival) {
        w_.arrivals[event.node] = now;
        // Plugged in again: a new try, told as the first was.
        if (event.node == w_.held)
            Unquiet();
        TryRegain();
        return;
    }
    if (event.change.event != ports::TDeviceEvent::DeviceRemoveComplete)
        return;
    if (link_.Connected() && !event.node.empty() && event.node == w_.held) {
        // Pulled out is a loss of its own, whatever came before.
        w_.onTrial = false;
        link_.Close();
        PortLost();
    }
    const auto arrived = w_.arrivals.find(event.node);
    if (!event.adapter.empty() && arrived != w_.arrivals.end() && now - arrived->second <= kQuickVanishMs) {
        w_.vanishedChip = event.adapter;
        w_.vanishedNode = event.node;
        if (ProgramRunning("brltty", w_.proc))
            log_.Add(BrlttyText(event.adapter, event.node));
    }
    w_.arrivals.erase(event.node);
}

bool LinkLoss::OpenLink()
{
    if (!link_.Open())
        return false;
    w_.held = DeviceNode(link_.PortName());
    // The direction of a network bus's RS-485 side is its device server's.
    if (link_.RS485Mode() && !link_.RS485Active() && !w_.rs485Told && !IsNetworkName(link_.PortName())) {
        w_.rs485Told = true;
        log_.Add("Драйвер порта " + link_.PortName()
            + " не переключает направление RS-485 сам. Большинство адаптеров USB-RS485 делают это сами; "
              "иначе нужен адаптер с автоматическим переключением.");
    }
    const auto arrived = w_.arrivals.find(w_.held);
    if (IsTtyAcm(w_.held) && arrived != w_.arrivals.end() && loop_.tickCount() - arrived->second <= 2 * kQuickVanishMs
        && ProgramRunning("ModemManager", w_.proc))
        log_.Add(ModemManagerText(w_.held));
    return true;
}

void LinkLoss::TryRegain()
{
    if (w_.lost.empty())
        return;
    if (link_.Connected() || OpenLink()) {
        Regained(true);
        return;
    }
    // Back, but refused (no access, or taken by another program): told
    // once, in the log and the status bar, never in a box from a timer.
    if (w_.refusalTold || link_.LastError() == PortError::NotFound)
        return;
    w_.refusalTold = true;
    log_.Add(OpenFailureText());
    window_.SetStatus("Порт " + w_.lost + " не открывается");
}

void LinkLoss::ForgetLoss()
{
    w_.lost.clear();
    w_.onTrial = false;
    w_.readingStopped = false;
    w_.regain->setEnabled(false);
    Unquiet();
}

void LinkLoss::Unquiet()
{
    w_.quiet = false;
    w_.regain->setInterval(kRegainCheckMs);
}

void LinkLoss::Regained(bool resumeReading)
{
    const std::string port = w_.lost;
    w_.lost.clear();
    w_.regain->setEnabled(false);
    w_.onTrial = true;
    w_.reopenedAt = loop_.tickCount();
    // The link is back when something answers on it, not when it opens.
    if (!w_.quiet) {
        log_.Add("Порт " + port + " снова открыт.");
        window_.SetStatus("Порт " + port + " снова открыт");
    }
    const bool reading = w_.readingStopped;
    w_.readingStopped = false;
    window_.PortBack(resumeReading && reading);
}

void LinkLoss::LinkHeard()
{
    w_.onTrial = false;
    Unquiet();
    const std::string port = link_.PortName();
    log_.Add("Порт " + port + ": прибор отвечает, связь восстановлена.");
    // Reading keeps its own status.
    if (!window_.ReadingShown())
        window_.SetStatus("Порт " + port + ": связь восстановлена");
}

bool LinkLoss::LinkReady()
{
    if (link_.Connected())
        return true;
    if (link_.PortName().empty()) {
        Refuse(kNoPortText);
        return false;
    }
    // A command is the technician's own try: whatever it meets is told.
    Unquiet();
    if (!OpenLink()) {
        Refuse(OpenFailureText());
        return false;
    }
    // The command goes on on its own; reading the loss stopped is not taken
    // up behind it.
    if (!w_.lost.empty())
        Regained(false);
    return true;
}

void LinkLoss::Refuse(const std::string& text)
{
    log_.Add(text);
    dialogs_.message(forms::DialogOwner::Main, forms::MessageKind::Error, text, forms::MessageButtons::Ok);
}

std::string LinkLoss::OpenFailureText() const
{
    OpenFailure f;
    f.port = link_.PortName();
    f.error = link_.LastError();
    const std::string node = DeviceNode(f.port);
    switch (f.error) {
    case PortError::AccessDenied:
        f.group = NodeGroup(f.port);
        f.user = UserName();
        break;
    case PortError::Busy:
        f.holder = ProgramHolding(f.port, w_.proc);
        f.modemManager = node.rfind("/dev/ttyACM", 0) == 0 && ProgramRunning("ModemManager", w_.proc);
        break;
    case PortError::NotFound:
        if (!w_.vanishedChip.empty() && ProgramRunning("brltty", w_.proc))
            f.brlttyAdapter = w_.vanishedChip;
        break;
    default:
        break;
    }
    return zor::OpenFailureText(f);
}

} // namespace zor::work
