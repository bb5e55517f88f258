#pragma once
// What zor-sim takes from the system it runs on, one file per platform
// (HostPosix.cpp, HostWin32.cpp): the end of the run on a signal (Ctrl+C),
// the commands typed or piped on standard input, and the pseudo-terminal
// the bus is served on, which only POSIX systems have.

#include "sim/PollLoop.h"
#include "sim/SimBus.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace zor::simhost {

// Quits the loop on Ctrl+C or a terminating signal; false with the reason.
bool QuitOnSignal(PollLoop& loop, std::string& error);

// Hands what arrives on standard input, as it arrives, to take on the
// loop's thread, until its end.
void WatchInput(PollLoop& loop, std::function<void(std::string_view)> take);

// The bus served on a new pseudo-terminal, and link made a symbolic link
// to it when not empty; path is the pseudo-terminal's. What it returns
// keeps the pseudo-terminal (and removes the link when it goes); null with
// the reason in error.
std::shared_ptr<void> ServeOnPty(
    SimBus& bus, PollLoop& loop, const std::string& link, std::string& path, std::string& error);

} // namespace zor::simhost
