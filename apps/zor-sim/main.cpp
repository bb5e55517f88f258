// zor-sim: a bus of simulated ZOR-10..ZOR-13 detectors on a new
// pseudo-terminal or behind a TCP port, for trying and learning the tool
// without a detector.

#include "Host.h"
#include "sim/PollLoop.h"
#include "sim/SimBus.h"
#include "sim/SimBusFile.h"
#include "sim/SimConsole.h"
#include "sim/TcpTransport.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

// Printed by --help; the raw string keeps it verbatim, quotation marks and Cyrillic included.
constexpr const char* kUsage = R"(Usage: zor-sim [OPTION]...
Simulates an RS-485 bus of ZOR-10..ZOR-13 gas detectors (Modbus RTU slaves)
on a new pseudo-terminal or behind a TCP port, for trying the service tool
without a detector.

  --bus FILE      the detectors that FILE describes, one per line
  --device LINE   adds a detector written like a line of a bus file, e.g.
                  --device "ZOR-11 address=5 gas=24 baud=9600"; may be repeated
  --link PATH     makes PATH a symbolic link to the pseudo-terminal and
                  removes it at exit (an old link there is replaced, a file
                  is not)
  --tcp PORT      serves the bus on TCP port PORT instead, as a serial device
                  server does: the RTU frames unchanged (0: a free port)
  --modbus-tcp PORT
                  serves the bus on TCP port PORT instead, as a Modbus TCP
                  gateway does (MBAP; unit id = detector address, 0 is a
                  broadcast and is not answered; 0: a free port)
  --listen HOST   the address --tcp and --modbus-tcp listen on (default
                  127.0.0.1, this machine only; 0.0.0.0 for every network)
  --echo          the line returns each request to the master before the
                  answer, as a two-wire adapter without echo suppression
                  does; a bus file says so by the line "line echo" (with
                  --modbus-tcp only the answer goes back, as from a gateway)
  --verbose       logs every request served and answer sent on standard error
  --print-demo    prints the description of the demo bus, which documents
                  every key of a bus file, and exits
  --help          prints this text and exits
  --version       prints the version and exits

Without --bus and --device it runs the demo bus: ZOR-10 (ethane, %НКПР),
ZOR-11 (oxygen), ZOR-12 (carbon monoxide, млн-1) and ZOR-13 (carbon dioxide,
%об.) at addresses 1 to 4, 19200 baud 8E1, with test gas coming and going.

The first line of standard output is the path of the pseudo-terminal to open
in the tool (e.g. zor-tool --port PATH). A pty carries the rate but no parity:
a detector answers when the rate set on the port is its own. With --tcp or
--modbus-tcp it is the name the tool opens the bus by instead
(rtu-tcp://HOST:PORT or tcp://HOST:PORT, e.g. zor-tool --port tcp://127.0.0.1:1502);
the bus's serial side then runs at 19200 baud 8E1, and only detectors set so
answer. zor-sim runs until SIGINT or SIGTERM and then exits with status 0.
On Windows it serves over TCP only (--tcp or --modbus-tcp) and runs until
Ctrl+C.

While it runs, zor-sim takes commands on its standard input, one a line:
  gas ADDRESS VALUE   test gas of VALUE (register units) at the detector's
                      sensor: its reading rises toward it, 90 % of the way
                      after its response time (a function test)
  air ADDRESS         clean air again
  plug MODEL address=N [KEY=VALUE]...
                      connects a detector written like a line of a bus file,
                      e.g. plug ZOR-12 address=1 gas=24 serial=9400011; an
                      address already taken is allowed (two detectors at one
                      address garble each other's answers); without serial=
                      it gets a number no other detector of the bus has
  unplug ADDRESS      disconnects the detector connected last at ADDRESS

Exit status: 0 after a signal, 1 when the pseudo-terminal, the TCP port or
the link cannot be made, 2 for a bad option or bus description.
)";

// Filled by main's option loop. tcpMode left empty means the bus is served on a pseudo-terminal,
// and tcpPort 0 asks for a free port.
struct Options {
    std::string busFile;
    std::vector<std::string> devices;
    std::string link;
    std::optional<zor::NetworkMode> tcpMode;
    uint16_t tcpPort = 0;
    std::string listenHost = "127.0.0.1";
    bool verbose = false;
    bool echo = false;
};

// Accepts only a whole decimal number from 0 to 65535. "1502" passes. "15o2" stops at 'o' and is
// refused. "70000" is over 65535. "" is refused although strtoul would give 0. "-1" wraps to a
// huge value and is refused. errno is cleared first so that only this call's ERANGE counts.
bool parsePort(const std::string& text, uint16_t& port)
{
    char* end = nullptr;
    errno = 0;
    const unsigned long value = std::strtoul(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || errno != 0 || value > 65535)
        return false;
    port = static_cast<uint16_t>(value);
    return true;
}

// The bus's serial side behind a TCP port: the demo bus's line.
zor::LineSettings deviceServerLine()
{
    // Only the rate and parity are set; the other fields keep LineSettings' defaults.
    zor::LineSettings line;
    line.baud = 19200;
    line.parity = zor::ParityKind::Even;
    return line;
}

int usageError(const std::string& message)
{
    // Status 2 is the one the usage text gives for a bad option.
    std::cerr << "zor-sim: " << message << "\nTry 'zor-sim --help'.\n";
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    Options opt;
    // Unlike zor-cli's arguments these are not converted, and argv[0] is skipped.
    const std::vector<std::string> args(argv + 1, argv + argc);
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // value takes the next argument by advancing i, so the loop resumes after it. On the last
        // argument it returns false and i stays put.
        const auto value = [&](std::string& into) {
            if (i + 1 >= args.size())
                return false;
            into = args[++i];
            return true;
        };
        // --help, --version and --print-demo act when they are met. "--help --bogus" prints help,
        // while "--bogus --help" fails on the unknown option.
        if (a == "--help") {
            std::cout << kUsage;
            return 0;
        }
        if (a == "--version") {
            std::cout << "zor-sim " ZOR_VERSION "\n";
            return 0;
        }
        if (a == "--print-demo") {
            std::cout << zor::demoBusText();
            return 0;
        }
        if (a == "--verbose") {
            opt.verbose = true;
        } else if (a == "--echo") {
            opt.echo = true;
        } else if (a == "--bus" || a == "--link" || a == "--listen") {
            // The target string is chosen by the option's name; a repeated option keeps its last
            // value.
            if (!value(a == "--bus" ? opt.busFile : a == "--link" ? opt.link : opt.listenHost))
                return usageError(a + " needs a value");
        } else if (a == "--tcp" || a == "--modbus-tcp") {
            std::string port;
            // Checked before the value is read, so a second --tcp or --modbus-tcp is refused even
            // when it repeats the first.
            if (opt.tcpMode)
                return usageError("--tcp and --modbus-tcp: one of them, once");
            if (!value(port) || !parsePort(port, opt.tcpPort))
                return usageError(a + " needs a port number 0..65535");
            opt.tcpMode = a == "--tcp" ? zor::NetworkMode::RtuOverTcp : zor::NetworkMode::ModbusTcp;
        } else if (a == "--device") {
            std::string line;
            if (!value(line))
                return usageError(a + " needs a value");
            opt.devices.push_back(line);
        } else {
            return usageError("unknown option " + a);
        }
    }

    // Checked after every option is read, so the order of --link and --tcp does not matter.
    if (opt.tcpMode && !opt.link.empty())
        return usageError("--link names a pseudo-terminal, which --tcp and --modbus-tcp do not make");

    zor::PollLoop loop;
    std::string error;
    // Set up before the bus and transports. On POSIX a Ctrl+C during the rest of the setup then
    // waits in the signalfd and ends the loop as soon as it runs.
    if (!zor::simhost::QuitOnSignal(loop, error)) {
        std::cerr << "zor-sim: " << error << "\n";
        return 1;
    }
    zor::SimBus bus(loop);
    // The bus file loads first, then each --device line in order, labelled "--device 1", "--device
    // 2" and so on for error messages. The demo bus loads only when neither was given. Any
    // exception here gives status 2.
    try {
        if (!opt.busFile.empty())
            zor::loadBusFile(bus, opt.busFile);
        for (size_t i = 0; i < opt.devices.size(); ++i)
            zor::addDetectorLine(bus, opt.devices[i], "--device " + std::to_string(i + 1));
        if (opt.busFile.empty() && opt.devices.empty())
            zor::loadBusText(bus, zor::demoBusText(), "demo bus");
    } catch (const std::exception& e) {
        std::cerr << "zor-sim: " << e.what() << "\n";
        return 2;
    }

    if (opt.echo)
        bus.setEcho(true);
    // Two detectors plugged in at one address answer at once.
    bus.setCollisions(true);
    if (opt.verbose)
        bus.setTrace([&loop](const std::string& line) {
            // The tick count is in milliseconds and is printed as seconds and thousandths, so
            // 12345 shows as "[    12.345]".
            const uint32_t t = loop.tickCount();
            std::fprintf(stderr, "[%6u.%03u] %s\n", t / 1000, t % 1000, line.c_str());
        });

    // Declared outside the branches so that the transport lives until main returns, after
    // loop.run.
    std::unique_ptr<zor::TcpTransport> tcp;
    std::shared_ptr<void> pty;
    if (opt.tcpMode) {
        tcp = std::make_unique<zor::TcpTransport>(bus, loop, *opt.tcpMode, deviceServerLine());
        if (!tcp->listen(opt.listenHost, opt.tcpPort, error)) {
            std::cerr << "zor-sim: " << error << "\n";
            return 1;
        }
        // tcp->port() is the port actually bound, so with 0 it is the free port chosen. The first
        // line of output names the bus, and endl flushes it at once for a script reading the pipe.
        std::cout << zor::NetworkName({ *opt.tcpMode, opt.listenHost, tcp->port() }) << std::endl;
    } else {
        std::string path;
        // path is filled only on success.
        pty = zor::simhost::ServeOnPty(bus, loop, opt.link, path, error);
        if (!pty) {
            std::cerr << "zor-sim: " << error << "\n";
            return 1;
        }
        std::cout << path << std::endl;
    }
    // Test gas and detectors plugged in on demand, typed or piped in;
    // standard input at its end is no longer watched.
    std::string typed;
    zor::simhost::WatchInput(loop, [&bus, &typed](std::string_view chunk) {
        typed.append(chunk);
        // Each complete line is run and then erased. A partial line waits in typed for its
        // newline, so the chunks "gas 1 " and "50\n" run "gas 1 50" once. Text after the last
        // newline at the end of input is never run.
        for (size_t end; (end = typed.find('\n')) != std::string::npos; typed.erase(0, end + 1)) {
            std::string line = typed.substr(0, end);
            if (!line.empty() && line.back() == '\r') // a Windows console's line end
                line.pop_back();
            // Only a non-empty answer is printed, flushed so a piped reader gets it at once.
            const std::string answer = zor::RunConsoleLine(bus, line);
            if (!answer.empty())
                std::cout << answer << std::endl;
        }
    });
    // run returns once a signal quits the loop. Then pty, tcp and bus are destroyed in reverse
    // order, and the pseudo-terminal's owner removes the link.
    loop.run();
    return 0;
}
