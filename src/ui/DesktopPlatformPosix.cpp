/*
 * The Linux side of the platform interface. A port named by the tool is opened through PortByName,
 * which holds a POSIX serial port and a TCP port. The port catalogue and the hotplug watch come
 * from udev. The simulated bus sits on a new pseudo-terminal, and the tool opens its slave path
 * like any other port. Both the udev watch and the pseudo-terminal hand their file descriptor to a
 * QSocketNotifier, so Qt's event loop calls the monitor or the transport when data is waiting.
 * Each such call is wrapped in Guarded.
 */
#include "ui/DesktopPlatform.h"

#include "link/PortByName.h"
#include "link/PosixSerialPort.h"
#include "link/TcpPort.h"
#include "ports/UdevPortMonitor.h"
#include "ports/UdevPortProvider.h"
#include "sim/PtyTransport.h"
#include "ui/ErrorReport.h"

#include <QSocketNotifier>

namespace zor::ui {

namespace {

// udev's event socket, read when Qt sees it readable.
class UdevWatch final : public PortWatch {
public:
    explicit UdevWatch(std::function<void(const ports::PortEvent&)> onChange)
        : monitor_(std::move(onChange))
    {
        // A monitor without a valid descriptor gets no notifier, so this watch then reports
        // nothing; WatchPorts still returns it, not null.
        if (monitor_.fd() < 0)
            return;
        notifier_ = std::make_unique<QSocketNotifier>(monitor_.fd(), QSocketNotifier::Read);
        QObject::connect(
            notifier_.get(), &QSocketNotifier::activated, [this] { Guarded([this] { monitor_.HandlePending(); }); });
    }

private:
    // Declared before notifier_, so it is destroyed after it: the notifier, whose lambda uses this
    // monitor, goes first.
    ports::UdevPortMonitor monitor_;
    std::unique_ptr<QSocketNotifier> notifier_;
};

// The bus on a new pseudo-terminal; the tool opens its slave side.
class PtyLine final : public SimLine {
public:
    explicit PtyLine(SimBus& bus)
        : pty_(bus)
    {
    }

    bool Open(std::string& error)
    {
        if (!pty_.open(error))
            return false;
        notifier_ = std::make_unique<QSocketNotifier>(pty_.fd(), QSocketNotifier::Read);
        QObject::connect(
            notifier_.get(), &QSocketNotifier::activated, [this] { Guarded([this] { pty_.onReadable(); }); });
        return true;
    }

    const std::string& PortName() const override { return pty_.slavePath(); }

private:
    PtyTransport pty_;
    std::unique_ptr<QSocketNotifier> notifier_;
};

} // namespace

// The loop is not used here, because the simulated bus is reached through the pseudo-terminal's
// slave like a real port.
std::unique_ptr<SerialPort> MakeSerialPort(EventLoop&)
{
    return std::make_unique<PortByName>(std::make_unique<PosixSerialPort>(), std::make_unique<TcpPort>());
}

std::unique_ptr<ports::PortProvider> MakePortProvider()
{
    return std::make_unique<ports::UdevPortProvider>();
}

std::unique_ptr<PortWatch> WatchPorts(std::function<void(const ports::PortEvent&)> onChange)
{
    return std::make_unique<UdevWatch>(std::move(onChange));
}

const char* const kSimLineWords = "на псевдотерминале";
const char* const kUnlistedPortWords = "псевдотерминал моста или симулятора";

void AttachTerminal() { }

std::unique_ptr<SimLine> OpenSimLine(SimBus& bus, std::string& error)
{
    auto line = std::make_unique<PtyLine>(bus);
    // On failure the error is the one PtyTransport::open filled in, and no line is returned.
    if (!line->Open(error))
        return nullptr;
    return line;
}

} // namespace zor::ui
