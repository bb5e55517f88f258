// zor-sim as a program: a third-party Modbus master (Debian's mbpoll) reads
// and writes the demo bus over the pseudo-terminal and as a Modbus TCP
// gateway, the tool's own master reads it over both network modes, and the
// command line behaves. Real time, every wait bounded.

#include "ZorSimProcess.h"

#include "link/NetworkName.h"
#include "link/TVSModbusRTU.h"
#include "link/TcpPort.h"
#include "runtime/VirtualLoop.h"
#include "sim/PollLoop.h"
#include "sim/SimBusFile.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace zor::test;
namespace fs = std::filesystem;

// The same bound as every process wait, reused for the tool's own loop in the network-mode test.
constexpr int kWaitMs = kProgramWaitMs;

// mbpoll, once, 0-based references: how it reaches the bus (mode options),
// then the options of the test, the port or host, and the values to write.
// It waits 1.5 s for an answer: the simulator answers in milliseconds, but
// on a loaded machine (the test command builds beside these tests) half a
// second has been missed.
ProgramOutcome mbpollVia(std::vector<std::string> args, int address, const std::vector<std::string>& options,
    const std::string& at, const std::vector<std::string>& values)
{
    // Prepended as argv[0], the program posix_spawn runs: spawned without a path search, so the
    // path is given in full.
    args.insert(args.begin(), "/usr/bin/mbpoll");
    // Fixed after the mode options: the slave address, 0-based references, a single poll, and the
    // 1.5 s answer time-out.
    for (const std::string& a : { std::string("-a"), std::to_string(address), std::string("-0"), std::string("-1"),
             std::string("-o"), std::string("1.5") })
        args.push_back(a);
    // mbpoll takes the device or host after its options and treats any words after it as values to
    // write; with no values it reads.
    args.insert(args.end(), options.begin(), options.end());
    args.push_back(at);
    args.insert(args.end(), values.begin(), values.end());
    return run(args);
}

ProgramOutcome mbpoll(const std::string& port, int address, const std::vector<std::string>& options,
    const std::vector<std::string>& values = {}, const std::string& baud = "19200")
{
    // RTU framing with even parity; 19200 baud unless a test says otherwise, so a detector set to
    // 9600 is not heard at the default.
    return mbpollVia({ "-m", "rtu", "-b", baud, "-P", "even" }, address, options, port, values);
}

// Over Modbus TCP to a "tcp://HOST:PORT" that zor-sim printed.
ProgramOutcome mbpollTcp(const std::string& name, int address, const std::vector<std::string>& options,
    const std::vector<std::string>& values = {})
{
    const std::string hostPort = name.substr(std::string("tcp://").size());
    const size_t colon = hostPort.rfind(':');
    return mbpollVia(
        { "-m", "tcp", "-p", hostPort.substr(colon + 1) }, address, options, hostPort.substr(0, colon), values);
}

// The "[reference]: value" lines of mbpoll's output.
std::map<int, long> valuesOf(const std::string& out)
{
    std::map<int, long> v;
    // Captures the reference and a possibly negative value from lines such as "[261]: 24"; static,
    // so it is compiled once for all calls.
    static const std::regex line(R"(\[(\d+)\]:\s+(-?\d+))");
    // A reference printed twice keeps its last value.
    for (auto it = std::sregex_iterator(out.begin(), out.end(), line); it != std::sregex_iterator(); ++it)
        v[std::stoi((*it)[1])] = std::stol((*it)[2]);
    return v;
}

// Type 4 reads holding registers from first for count references; a failed run is reported, and
// the map then holds whatever value lines were printed, often none.
std::map<int, long> readHolding(
    const std::string& port, int address, int first, int count, const std::string& baud = "19200")
{
    const ProgramOutcome r
        = mbpoll(port, address, { "-t", "4", "-r", std::to_string(first), "-c", std::to_string(count) }, {}, baud);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    return valuesOf(r.out);
}

TEST(ZorSimProgram, MbpollReadsTheDemoBus)
{
    Simulator sim;
    // Without options it serves on a pseudo-terminal, so the first printed line is under
    // /dev/pts/.
    ASSERT_EQ(sim.path().rfind("/dev/pts/", 0), 0u) << sim.path();
    struct Detector {
        int address;
        long firstSerial, lastSerial;
        long gas;
    };
    const Detector detectors[] = {
        { 1, 6000000, 9399999, 5 },
        { 2, 9400000, 9499999, 23 },
        { 3, 9500000, 9599999, 24 },
        { 4, 9600000, 9699999, 4 },
    };
    for (const Detector& d : detectors) {
        SCOPED_TRACE(d.address);
        const std::map<int, long> id = readHolding(sim.path(), d.address, 6, 2);
        ASSERT_EQ(id.size(), 2u);
        // Register 6 is the low word and 7 the high word; the mask turns a low word printed
        // negative, such as -1000, into 64536. Example: 28363 and 143 give 28363 + 143 * 65536 =
        // 9400011.
        const long serial = (id.at(6) & 0xFFFF) + 65536 * id.at(7);
        EXPECT_GE(serial, d.firstSerial);
        EXPECT_LE(serial, d.lastSerial);
        // Type 3 is an input register; the whole map is compared, so exactly one value line must
        // come back.
        const ProgramOutcome gas = mbpoll(sim.path(), d.address, { "-t", "3", "-r", "261" });
        EXPECT_EQ(valuesOf(gas.out), (std::map<int, long> { { 261, d.gas } })) << gas.out << gas.err;
    }
    EXPECT_EQ(sim.stop(), 0);
}

TEST(ZorSimProgram, MbpollWritesTheStateWordAndTheLoraBlock)
{
    Simulator sim;
    // Setting bit 0x80 of holding register 1 through value 128; the next read checks only that
    // bit, and writing 0 then clears it.
    const ProgramOutcome open = mbpoll(sim.path(), 2, { "-t", "4", "-r", "1" }, { "128" });
    EXPECT_EQ(open.status, 0) << open.err;
    EXPECT_NE(open.out.find("Written 1 references."), std::string::npos) << open.out;
    EXPECT_EQ(readHolding(sim.path(), 2, 1, 1).at(1) & 0x80, 0x80);
    EXPECT_EQ(mbpoll(sim.path(), 2, { "-t", "4", "-r", "1" }, { "0" }).status, 0);
    EXPECT_EQ(readHolding(sim.path(), 2, 1, 1).at(1) & 0x80, 0);

    // The 28 holding registers from 64 are all read at once, and register 64 is expected to hold
    // 4.
    const std::map<int, long> lora = readHolding(sim.path(), 3, 64, 28);
    ASSERT_EQ(lora.size(), 28u);
    EXPECT_EQ(lora.at(64), 4);
    // Five values written to 65 to 69 in one request, then read back as written.
    const ProgramOutcome write
        = mbpoll(sim.path(), 3, { "-t", "4", "-r", "65" }, { "4660", "22136", "256", "1797", "120" });
    EXPECT_EQ(write.status, 0) << write.err;
    EXPECT_EQ(readHolding(sim.path(), 3, 65, 5),
        (std::map<int, long> { { 65, 4660 }, { 66, 22136 }, { 67, 256 }, { 68, 1797 }, { 69, 120 } }));
    EXPECT_EQ(sim.stop(), 0);
}

TEST(ZorSimProgram, DetectorsAnswerOnlyAtTheirRateAndWithExceptions)
{
    Simulator sim({ "--device", "ZOR-13 address=7 baud=9600" });
    // At its own 9600 baud register 14 answers 1704, which is 0x06A8.
    EXPECT_EQ(readHolding(sim.path(), 7, 14, 1, "9600").at(14), 1704);
    // The same request at the default 19200 baud gets no answer, only mbpoll's time-out.
    const ProgramOutcome wrongRate = mbpoll(sim.path(), 7, { "-t", "4", "-r", "14" });
    EXPECT_NE(wrongRate.status, 0);
    EXPECT_NE(wrongRate.err.find("timed out"), std::string::npos) << wrongRate.err;
    // Register 20 is outside the detector's map, so it answers with a Modbus exception rather than
    // silence.
    const ProgramOutcome noSuchRegister = mbpoll(sim.path(), 7, { "-t", "4", "-r", "20" }, {}, "9600");
    EXPECT_NE(noSuchRegister.err.find("Illegal data address"), std::string::npos) << noSuchRegister.err;
    EXPECT_EQ(sim.stop(), 0);
}

TEST(ZorSimProgram, MbpollReadsAndWritesItAsAModbusTcpGateway)
{
    // Port 0 is asked for, so the port actually served is learnt only from the printed name, which
    // mbpollTcp parses.
    Simulator sim({ "--modbus-tcp", "0" });
    ASSERT_EQ(sim.path().rfind("tcp://127.0.0.1:", 0), 0u) << sim.path();
    const ProgramOutcome gas = mbpollTcp(sim.path(), 3, { "-t", "3", "-r", "261" });
    EXPECT_EQ(valuesOf(gas.out), (std::map<int, long> { { 261, 24 } })) << gas.out << gas.err;
    const ProgramOutcome write = mbpollTcp(sim.path(), 3, { "-t", "4", "-r", "65" }, { "4660", "22136" });
    EXPECT_EQ(write.status, 0) << write.err;
    const ProgramOutcome read = mbpollTcp(sim.path(), 3, { "-t", "4", "-r", "65", "-c", "2" });
    EXPECT_EQ(valuesOf(read.out), (std::map<int, long> { { 65, 4660 }, { 66, 22136 } })) << read.out << read.err;
    // An exception comes back as Modbus TCP carries it; an absent detector
    // is not answered for.
    const ProgramOutcome noSuchRegister = mbpollTcp(sim.path(), 3, { "-t", "4", "-r", "20" });
    EXPECT_NE(noSuchRegister.err.find("Illegal data address"), std::string::npos) << noSuchRegister.err;
    // No detector at address 9: nothing answers for it, and mbpoll times out.
    const ProgramOutcome absent = mbpollTcp(sim.path(), 9, { "-t", "4", "-r", "0" });
    EXPECT_NE(absent.err.find("timed out"), std::string::npos) << absent.err;
    EXPECT_EQ(sim.stop(), 0);
}

TEST(ZorSimProgram, TheToolsMasterReadsItOverBothNetworkModes)
{
    // Each mode starts its own simulator, stopped within the same iteration.
    for (const char* mode : { "--tcp", "--modbus-tcp" }) {
        SCOPED_TRACE(mode);
        Simulator sim({ mode, "0" });
        ASSERT_TRUE(zor::IsNetworkName(sim.path())) << sim.path();
        zor::PollLoop loop;
        zor::TVSModbusRTU rtu(loop, std::make_unique<zor::TcpPort>());
        rtu.SetPortName(sim.path());
        std::vector<uint8_t> answer;
        rtu.SetOnModbusPacketEvent(
            [&](zor::TVSModbusRTU&, const uint8_t* data, uint16_t size) { answer.assign(data, data + size); });
        ASSERT_TRUE(rtu.Open());
        // Start register 0x000E (14) and a count of 1, each big-endian.
        const uint8_t register14[] { 0x00, 0x0E, 0x00, 0x01 };
        // Address 4, function 3 (read holding registers).
        rtu.SendCmdModbusPacket(4, 3, register14, sizeof register14, false);
        ASSERT_TRUE(loop.waitUntil([&] { return !answer.empty(); }, kWaitMs));
        // ZOR-13's code in register 14, as a slave on a serial line sends it
        // (the event leaves out the checked CRC).
        EXPECT_EQ(answer, (std::vector<uint8_t> { 0x04, 0x03, 0x02, 0x06, 0xA8 }));
        rtu.Close();
        EXPECT_EQ(sim.stop(), 0);
    }
}

// Detectors plugged into and unplugged from the running program on its
// standard input: mbpoll finds each at its address, two at one address
// garble each other's answers, and the one plugged last leaves first.
TEST(ZorSimProgram, DetectorsArePluggedAndUnpluggedOnItsStandardInput)
{
    // Started typed-to so that command() can write plug and unplug lines.
    Simulator sim({}, true);
    ASSERT_FALSE(sim.path().empty());
    // Marks a step after which address 9 must give no value lines at all.
    const long none = -1;
    struct Step {
        std::string command;
        std::string answer;
        // The serial number read at address 9 after it; none: no answer.
        long serial;
    };
    const Step steps[] = {
        { "plug ZOR-12 address=9 gas=24 serial=9400011", "detector 9: plugged in, serial 9400011", 9400011 },
        { "plug ZOR-12 address=9 gas=24 serial=9400012",
            "detector 9: plugged in, serial 9400012 (2 detectors at this address)", none },
        { "unplug 9", "detector 9: unplugged", 9400011 },
        { "unplug 9", "detector 9: unplugged", none },
        { "unplug 9", "no detector at address 9", none },
        { "plug ZOR-99 address=9", "plug: unknown model \"ZOR-99\" (ZOR-10, ZOR-11, ZOR-12 or ZOR-13)", none },
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.command);
        EXPECT_EQ(sim.command(step.command), step.answer);
        // After every command, serial registers 6 and 7 at address 9 are read at the default rate.
        const ProgramOutcome r = mbpoll(sim.path(), 9, { "-t", "4", "-r", "6", "-c", "2" });
        const std::map<int, long> id = valuesOf(r.out);
        // Silence and garbled answers both leave mbpoll's output without value lines.
        if (step.serial == none) {
            EXPECT_TRUE(id.empty()) << r.out;
            continue;
        }
        ASSERT_EQ(id.size(), 2u) << r.out << r.err;
        EXPECT_EQ((id.at(6) & 0xFFFF) + 65536 * id.at(7), step.serial);
    }
    EXPECT_EQ(sim.stop(), 0);
}

TEST(ZorSimProgram, SignalsStopItAndRemoveItsLink)
{
    // A directory named by process id, so concurrent runs do not share the link.
    const fs::path dir = fs::temp_directory_path() / ("zor-sim-test-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    for (int sig : { SIGTERM, SIGINT }) {
        SCOPED_TRACE(sig);
        // The same link path serves both signals; it must be gone after the first for the second
        // run to create it again.
        const fs::path link = dir / "ttyZOR";
        Child child({ ZOR_SIM_BINARY, "--link", link.string() });
        const std::string path = child.nextLine();
        ASSERT_FALSE(path.empty());
        // The link points at the pseudo-terminal the program printed.
        EXPECT_EQ(fs::read_symlink(link), path);
        child.signal(sig);
        // A signal is a normal stop: exit status 0 and the link removed.
        EXPECT_EQ(child.finish(), 0) << child.err;
        EXPECT_FALSE(fs::is_symlink(link));
    }
    fs::remove_all(dir);
}

TEST(ZorSimProgram, PrintsTheDemoBusThatShipsWithIt)
{
    // The printed demo bus must equal the shipped file byte for byte; the file is opened in binary
    // so nothing is translated.
    const ProgramOutcome r = run({ ZOR_SIM_BINARY, "--print-demo" });
    EXPECT_EQ(r.status, 0);
    std::ifstream file(std::string(ZOR_SOURCE_DIR) + "/sim/demo.bus", std::ios::binary);
    std::stringstream shipped;
    shipped << file.rdbuf();
    EXPECT_EQ(r.out, shipped.str());
}

TEST(ZorSimProgram, EveryShippedBusFileLoads)
{
    size_t files = 0;
    // Every .bus file in the source tree's sim directory, each loaded into a fresh bus on a
    // virtual loop.
    for (const auto& entry : fs::directory_iterator(fs::path(ZOR_SOURCE_DIR) / "sim")) {
        if (entry.path().extension() != ".bus")
            continue;
        SCOPED_TRACE(entry.path().string());
        ++files;
        zor::VirtualLoop loop;
        zor::SimBus bus(loop);
        EXPECT_NO_THROW(zor::loadBusFile(bus, entry.path().string()));
        EXPECT_GT(bus.size(), 0u);
    }
    // At least one file, so an empty directory cannot pass.
    EXPECT_GE(files, 1u);
}

TEST(ZorSimProgram, BadInputGetsAMessageAndAStatus)
{
    const fs::path dir = fs::temp_directory_path() / ("zor-sim-bad-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path badBus = dir / "bad.bus";
    std::ofstream(badBus) << "# detectors\nZOR-10 address=1 colour=red\n";
    const fs::path plainFile = dir / "file";
    std::ofstream(plainFile) << "x";
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string message;
    };
    // Status 2 for bad arguments or bus files, 1 for a failure to create the link or resolve the
    // listen host; the empty message for --help is found in any error text.
    const Case cases[] = {
        { { "--help" }, 0, "" },
        { { "--bus", badBus.string() }, 2, badBus.string() + ":2: unknown key \"colour\"" },
        { { "--bus", (dir / "missing.bus").string() }, 2, "missing.bus: cannot be read" },
        { { "--device", "ZOR-10" }, 2, "--device 1: address=N missing" },
        { { "--bus" }, 2, "--bus needs a value" },
        { { "--colour" }, 2, "unknown option --colour" },
        { { "--link", (dir / "no/such/dir").string() }, 1, "No such file or directory" },
        { { "--link", plainFile.string() }, 1, "exists and is not a symbolic link" },
        { { "--tcp" }, 2, "--tcp needs a port number 0..65535" },
        { { "--modbus-tcp", "65536" }, 2, "--modbus-tcp needs a port number 0..65535" },
        { { "--tcp", "0", "--modbus-tcp", "0" }, 2, "one of them, once" },
        { { "--tcp", "0", "--link", plainFile.string() }, 2, "--link names a pseudo-terminal" },
        { { "--modbus-tcp", "0", "--listen", "no.such.host.invalid" }, 1, "no.such.host.invalid" },
    };
    for (const Case& c : cases) {
        // Traced by the first argument only, so cases sharing it are told apart by their messages.
        SCOPED_TRACE(c.args[0]);
        std::vector<std::string> args { ZOR_SIM_BINARY };
        args.insert(args.end(), c.args.begin(), c.args.end());
        const ProgramOutcome r = run(args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        // A failed start prints nothing on standard output, so its first line cannot be taken for
        // a path.
        if (c.status != 0) {
            EXPECT_TRUE(r.out.empty()) << r.out;
        }
    }
    // The help text must name every option and the stopping signal.
    const ProgramOutcome help = run({ ZOR_SIM_BINARY, "--help" });
    for (const char* option :
        { "--bus", "--device", "--link", "--tcp", "--modbus-tcp", "--listen", "--verbose", "--print-demo", "SIGTERM" })
        EXPECT_NE(help.out.find(option), std::string::npos) << option;
    fs::remove_all(dir);
}

} // namespace
