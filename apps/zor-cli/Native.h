#pragma once
// What zor-cli takes from the system it runs on, one file per platform
// (NativePosix.cpp, NativeWin32.cpp): its arguments as UTF-8, the serial
// ports and their catalogue, a password asked on the terminal, and whether
// standard error is a terminal.

#include "link/SerialPort.h"
#include "ports/PortProvider.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zor::cli {

// The command line after the program's name, in UTF-8; also readies the
// console for the program's UTF-8 output.
std::vector<std::string> Arguments(int argc, char** argv);

// A serial port or a network bus, chosen by the name opened.
std::unique_ptr<SerialPort> SystemPort();
std::unique_ptr<ports::PortProvider> SystemPorts();

// The password of a role, asked on the terminal without echo; none when
// there is no terminal. Used for one connection and never kept.
std::optional<std::string> AskPassword(const std::string& role);

bool ErrIsTerminal();

} // namespace zor::cli
