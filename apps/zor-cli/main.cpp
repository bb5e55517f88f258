// zor-cli: the service tool's work from a terminal and from scripts, on the
// window's own logic run without a window.

#include "Usage.h"
#include "cli/ExitCode.h"
#include "cli/Program.h"
#include "cli/Remembered.h"
#include "link/PortByName.h"
#include "link/PosixSerialPort.h"
#include "link/TcpPort.h"
#include "ports/UdevPortProvider.h"
#include "sim/PollLoop.h"

#include <csignal>
#include <cstdio>
#include <iostream>
#include <optional>
#include <string>
#include <termios.h>
#include <unistd.h>

namespace {

volatile std::sig_atomic_t stopRequested = 0;

void Stop(int sig)
{
    stopRequested = 1;
    std::signal(sig, SIG_DFL);
}

// The password of a role, asked on the terminal without echo; none when
// there is no terminal. Used for one connection and never kept.
std::optional<std::string> AskPassword(const std::string& role)
{
    FILE* tty = std::fopen("/dev/tty", "r+");
    if (!tty)
        return std::nullopt;
    std::fprintf(tty, "Пароль роли %s: ", role.c_str());
    std::fflush(tty);
    termios was {};
    const bool quiet = tcgetattr(fileno(tty), &was) == 0;
    if (quiet) {
        termios silent = was;
        silent.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        tcsetattr(fileno(tty), TCSAFLUSH, &silent);
    }
    char line[512];
    const bool got = std::fgets(line, sizeof line, tty) != nullptr;
    if (quiet)
        tcsetattr(fileno(tty), TCSAFLUSH, &was);
    std::fputc('\n', tty);
    std::fclose(tty);
    if (!got)
        return std::nullopt;
    std::string password = line;
    while (!password.empty() && (password.back() == '\n' || password.back() == '\r'))
        password.pop_back();
    return password;
}

} // namespace

int main(int argc, char** argv)
{
    zor::cli::Options options;
    try {
        options = zor::cli::ParseOptions(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const zor::cli::UsageError& e) {
        std::cerr << "zor-cli: " << e.what() << "\nСправка: zor-cli --help\n";
        return zor::cli::kUsage;
    }
    if (options.command == "help") {
        std::cout << zor::cli::kHelp;
        return zor::cli::kDone;
    }
    if (options.command == "version") {
        std::cout << "zor-cli " ZOR_VERSION "\n";
        return zor::cli::kDone;
    }
    // Ctrl+C and a terminating signal end a running command as its end
    // would (automatic reading stopped); a second one ends the program.
    std::signal(SIGINT, Stop);
    std::signal(SIGTERM, Stop);
    zor::PollLoop loop;
    zor::journal::SystemClock clock;
    zor::cli::Platform platform {
        loop,
        [] {
            return std::make_unique<zor::PortByName>(
                std::make_unique<zor::PosixSerialPort>(), std::make_unique<zor::TcpPort>());
        },
        [] { return std::make_unique<zor::ports::UdevPortProvider>(); },
        clock,
        zor::cli::SettingsPath(),
        zor::cli::JournalPath(),
    };
    platform.stopped = [] { return stopRequested != 0; };
    platform.errTerminal = ::isatty(2) == 1;
    platform.askPassword = AskPassword;
    return zor::cli::Run(options, platform, std::cout, std::cerr);
}
