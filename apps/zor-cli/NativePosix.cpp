/*
 * POSIX side of zor-cli's platform layer. The arguments are taken as the system passes them. Ports
 * are opened through PortByName over a POSIX serial port and a TCP port, and the catalogue comes
 * from udev. The password is read from the controlling terminal with echo off. The functions share
 * no state.
 */
#include "Native.h"

#include "link/PortByName.h"
#include "link/PosixSerialPort.h"
#include "link/TcpPort.h"
#include "ports/UdevPortProvider.h"

#include <cstdio>
#include <termios.h>
#include <unistd.h>

namespace zor::cli {

std::vector<std::string> Arguments(int argc, char** argv)
{
    // No conversion is done, so argv is taken as UTF-8 already. argv[0], the program's name, is
    // skipped, and with argc 1 the range is empty.
    return std::vector<std::string>(argv + 1, argv + argc);
}

std::unique_ptr<SerialPort> SystemPort()
{
    return std::make_unique<PortByName>(std::make_unique<PosixSerialPort>(), std::make_unique<TcpPort>());
}

std::unique_ptr<ports::PortProvider> SystemPorts()
{
    return std::make_unique<ports::UdevPortProvider>();
}

std::optional<std::string> AskPassword(const std::string& role)
{
    // /dev/tty is the controlling terminal even when standard input and output are redirected, so
    // a script's pipes never see the prompt. Without a terminal fopen fails and no password is
    // returned.
    FILE* tty = std::fopen("/dev/tty", "r+");
    if (!tty)
        return std::nullopt;
    std::fprintf(tty, "Пароль роли %s: ", role.c_str());
    std::fflush(tty);
    termios was {};
    // If the terminal's settings cannot be read, the password is still read but is echoed.
    const bool quiet = tcgetattr(fileno(tty), &was) == 0;
    if (quiet) {
        termios silent = was;
        silent.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        // TCSAFLUSH also discards anything typed before the prompt appeared.
        tcsetattr(fileno(tty), TCSAFLUSH, &silent);
    }
    char line[512];
    const bool got = std::fgets(line, sizeof line, tty) != nullptr;
    // Echo is restored before the result is checked, so a failed read never leaves the terminal
    // silent.
    if (quiet)
        tcsetattr(fileno(tty), TCSAFLUSH, &was);
    // The Enter key was not echoed, so this newline moves the cursor past the prompt.
    std::fputc('\n', tty);
    std::fclose(tty);
    if (!got)
        return std::nullopt;
    // fgets keeps the line end, and a line longer than 511 bytes is cut at 511 with the rest left
    // unread. Trailing CR and LF are then removed, so "abc\r\n" becomes "abc".
    std::string password = line;
    while (!password.empty() && (password.back() == '\n' || password.back() == '\r'))
        password.pop_back();
    return password;
}

bool ErrIsTerminal()
{
    return ::isatty(2) == 1;
}

} // namespace zor::cli
