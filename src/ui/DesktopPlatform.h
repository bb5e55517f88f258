#pragma once
// What the desktop program takes from the system it runs on: the serial
// port backend, the port catalogue, the watch on ports plugged in and out,
// and the line a simulated bus is reached by. One source file per platform
// provides these (DesktopPlatformPosix.cpp on Linux, DesktopPlatformWin32.cpp
// on Windows), picked by CMake, so
// that the rest of the view builds anywhere Qt does.

#include "link/SerialPort.h"
#include "ports/PortEvent.h"
#include "ports/PortProvider.h"
#include "runtime/EventLoop.h"

#include <functional>
#include <memory>
#include <string>

namespace zor {
class SimBus;
}

namespace zor::ui {

// Timed by loop where the platform's simulated bus needs it.
std::unique_ptr<SerialPort> MakeSerialPort(EventLoop& loop);
std::unique_ptr<ports::PortProvider> MakePortProvider();

// Reports ports that come and go for as long as it lives.
class PortWatch {
public:
    virtual ~PortWatch() = default;
};
// Null where the platform tells nothing of ports coming and going.
std::unique_ptr<PortWatch> WatchPorts(std::function<void(const ports::PortEvent&)> onChange);

// A simulated bus on a port that the tool opens like any other, for as long
// as it lives.
class SimLine {
public:
    virtual ~SimLine() = default;
    // The name the tool opens the port by.
    virtual const std::string& PortName() const = 0;
};
// Null with the reason in error where the line cannot be made.
std::unique_ptr<SimLine> OpenSimLine(SimBus& bus, std::string& error);
// Where that line is, in words for --help ("на псевдотерминале").
extern const char* const kSimLineWords;
// A port the system does not list, as --help gives an example of one.
extern const char* const kUnlistedPortWords;

// Lets --help and --version reach the terminal the program was started
// from, where the system starts a windowed program without one.
void AttachTerminal();

} // namespace zor::ui
