#pragma once
// zor-cli's commands on the platform they are given: the program's own
// (the poll loop, the system's serial and network ports and its port
// catalogue, the system clock: apps/zor-cli/Native.h)
// or a test's (virtual time, an in-memory wire).

#include "cli/Options.h"
#include "journal/WallClock.h"
#include "link/SerialPort.h"
#include "ports/PortProvider.h"
#include "runtime/EventLoop.h"

#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

namespace zor::cli {

struct Platform {
    EventLoop& loop;
    std::function<std::unique_ptr<SerialPort>()> port;
    std::function<std::unique_ptr<ports::PortProvider>()> ports;
    const journal::WallClock& clock;
    // The window's settings file and journal.
    std::string settingsPath;
    std::string journalPath;
    // Asked while a command runs on (read --watch): true ends it.
    std::function<bool()> stopped = [] { return false; };
    // The password of a role the company's server asks for, read from the
    // terminal and used once; none: not asked (no terminal).
    std::function<std::optional<std::string>(const std::string& role)> askPassword {};
    // Standard error is a terminal: progress is rewritten in place.
    bool errTerminal = false;
    std::string proc = "/proc";
    std::string sys = "/sys";
};

// Runs the command; returns the exit status (ExitCode).
int Run(const Options& options, Platform& platform, std::ostream& out, std::ostream& err);

} // namespace zor::cli
