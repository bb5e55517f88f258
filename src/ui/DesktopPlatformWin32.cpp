#include "ui/DesktopPlatform.h"

#include "link/MemoryWire.h"
#include "link/PortByName.h"
#include "link/TcpPort.h"
#include "link/Win32SerialPort.h"
#include "ports/PortMapChanges.h"
#include "ports/Win32PortProvider.h"
#include "runtime/Win32Text.h"
#include "sim/SimWireTransport.h"
#include "ui/ErrorReport.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QTimer>

#include <windows.h>

#include <dbt.h>

#include <cstdio>

namespace zor::ui {

namespace {

// Windows has no pseudo-terminal: the simulated bus is on an in-memory
// wire with a serial line's timing, in the window's own event loop, opened
// by this name. It lives as long as the program, or until a window of
// another loop makes its own (the tests make one window after another).
const char kSimPortName[] = "DEMO";
std::unique_ptr<MemoryWire> simWire;
const EventLoop* simWireLoop = nullptr;

// The port map read again every second and on every device notification:
// Windows tells top-level windows of COM ports that come and go
// (WM_DEVICECHANGE), but not every driver does, nor does Wine.
class PortMapWatch final : public PortWatch, public QAbstractNativeEventFilter {
public:
    explicit PortMapWatch(std::function<void(const ports::PortEvent&)> onChange)
        : onChange_(std::move(onChange))
        , known_(ports::ReadPortMap())
    {
        QObject::connect(&timer_, &QTimer::timeout, [this] { Guarded([this] { Check(); }); });
        timer_.start(1000);
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    ~PortMapWatch() override { QCoreApplication::instance()->removeNativeEventFilter(this); }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        if (type != "windows_generic_MSG")
            return false;
        const MSG* msg = static_cast<const MSG*>(message);
        if (msg->message == WM_DEVICECHANGE
            && (msg->wParam == DBT_DEVICEARRIVAL || msg->wParam == DBT_DEVICEREMOVECOMPLETE))
            QTimer::singleShot(0, &timer_, [this] { Guarded([this] { Check(); }); });
        return false;
    }

private:
    void Check()
    {
        ports::PortMap now = ports::ReadPortMap();
        const std::vector<ports::PortEvent> events = ports::PortMapChanges(known_, now);
        known_ = std::move(now);
        for (const ports::PortEvent& event : events)
            onChange_(event);
    }

    std::function<void(const ports::PortEvent&)> onChange_;
    ports::PortMap known_;
    QTimer timer_;
};

class WireLine final : public SimLine {
public:
    WireLine(SimBus& bus, MemoryWire& wire)
        : transport_(bus, wire)
        , name_(wire.name())
    {
    }
    const std::string& PortName() const override { return name_; }

private:
    SimWireTransport transport_;
    std::string name_;
};

} // namespace

std::unique_ptr<SerialPort> MakeSerialPort(EventLoop& loop)
{
    if (!simWire || simWireLoop != &loop) {
        simWire = std::make_unique<MemoryWire>(loop, kSimPortName);
        simWireLoop = &loop;
    }
    return std::make_unique<PortByName>(
        std::make_unique<Win32SerialPort>(), std::make_unique<TcpPort>(), simWire->masterPort(), kSimPortName);
}

std::unique_ptr<ports::PortProvider> MakePortProvider()
{
    return std::make_unique<ports::Win32PortProvider>();
}

std::unique_ptr<PortWatch> WatchPorts(std::function<void(const ports::PortEvent&)> onChange)
{
    return std::make_unique<PortMapWatch>(std::move(onChange));
}

const char* const kSimLineWords = "в памяти программы";
const char* const kUnlistedPortWords = "COM-порт программы-моста, не записанный в реестре";

// Started from a console window, the program writes to it, in UTF-8 as the
// console is told; started with its output taken elsewhere (a pipe, a
// file), there.
void AttachTerminal()
{
    const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    if ((out == nullptr || out == INVALID_HANDLE_VALUE) && AttachConsole(ATTACH_PARENT_PROCESS)) {
        std::freopen("CONOUT$", "w", stdout);
        std::freopen("CONOUT$", "w", stderr);
    }
    win32::UseUtf8Console();
}

std::unique_ptr<SimLine> OpenSimLine(SimBus& bus, std::string& error)
{
    if (!simWire) {
        error = "Демонстрационная шина недоступна: порт программы ещё не создан.";
        return nullptr;
    }
    return std::make_unique<WireLine>(bus, *simWire);
}

} // namespace zor::ui
