// zor-cli: the service tool's work from a terminal and from scripts, on the
// window's own logic run without a window.

#include "Native.h"
#include "Usage.h"
#include "cli/ExitCode.h"
#include "cli/Program.h"
#include "runtime/UserFiles.h"
#include "sim/PollLoop.h"

#include <csignal>
#include <iostream>
#include <string>

namespace {

volatile std::sig_atomic_t stopRequested = 0;

void Stop(int sig)
{
    stopRequested = 1;
    std::signal(sig, SIG_DFL);
}

} // namespace

int main(int argc, char** argv)
{
    zor::cli::Options options;
    try {
        options = zor::cli::ParseOptions(zor::cli::Arguments(argc, argv));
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
    // (On Windows Ctrl+C raises SIGINT; SIGTERM never comes.)
    std::signal(SIGINT, Stop);
    std::signal(SIGTERM, Stop);
    zor::PollLoop loop;
    zor::journal::SystemClock clock;
    zor::cli::Platform platform {
        loop,
        zor::cli::SystemPort,
        zor::cli::SystemPorts,
        clock,
        zor::SettingsFilePath(),
        zor::JournalFilePath(),
    };
    platform.stopped = [] { return stopRequested != 0; };
    platform.errTerminal = zor::cli::ErrIsTerminal();
    platform.askPassword = zor::cli::AskPassword;
    return zor::cli::Run(options, platform, std::cout, std::cerr);
}
