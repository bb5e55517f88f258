// zor-cli as a program against zor-sim, in real time: over a
// pseudo-terminal, a serial device server (rtu-tcp://) and a Modbus TCP
// gateway (tcp://), each command's output and exit status, a fast scan of
// the whole bus within the window's time for it, and no display needed.

#include "ZorSimProcess.h"

#include "cli/ExitCode.h"
#include "link/SerialPort.h"
#include "work/SearchPlan.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

namespace zor::test {
namespace {

constexpr const char* kWorking = "ZOR-12 address=2 serial=9500102 gas=24";
constexpr const char* kRefusing = "ZOR-11 address=5 serial=9400105 exception-fn=3:2";

// zor-sim's options for each way of reaching its bus, and the name zor-cli
// opens it by (the pty's path as zor-sim prints it, else with the scheme).
struct Way {
    const char* name;
    std::vector<std::string> options;
    const char* scheme;
};
const Way kWays[] = {
    { "pty", {}, "" },
    { "device server", { "--tcp", "0" }, "rtu-tcp://" },
    { "gateway", { "--modbus-tcp", "0" }, "tcp://" },
};

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The character (not byte) at which a row's second column starts: after
// the first run of two spaces or more.
size_t ValueColumn(const std::string& row)
{
    const size_t gap = row.find("  ");
    const size_t at = row.find_first_not_of(' ', gap);
    size_t characters = 0;
    for (size_t i = 0; i < at && i < row.size(); ++i)
        characters += (static_cast<unsigned char>(row[i]) & 0xC0) != 0x80;
    return characters;
}

class ZorCli : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Nothing the window remembers on this machine, and no display.
        char tmpl[] = "/tmp/zor-cli-home-XXXXXX";
        home_ = mkdtemp(tmpl);
        for (const char* name : { "HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "DISPLAY", "WAYLAND_DISPLAY" })
            if (const char* v = std::getenv(name))
                saved_.emplace_back(name, v);
        ::setenv("HOME", home_.c_str(), 1);
        for (const char* name : { "XDG_CONFIG_HOME", "XDG_DATA_HOME", "DISPLAY", "WAYLAND_DISPLAY" })
            ::unsetenv(name);
    }
    static void TearDownTestSuite()
    {
        std::filesystem::remove_all(home_);
        for (const auto& [name, value] : saved_)
            ::setenv(name.c_str(), value.c_str(), 1);
    }

    // zor-sim with the working and the refusing detector, reached one way.
    std::string StartBus(const Way& way)
    {
        std::vector<std::string> args = way.options;
        args.insert(args.end(), { "--device", kWorking, "--device", kRefusing });
        sim_ = std::make_unique<Simulator>(args);
        const std::string printed = sim_->path();
        // zor-sim prints a network bus by its name already.
        return printed.find("://") != std::string::npos ? printed : way.scheme + printed;
    }
    static ProgramOutcome Cli(std::vector<std::string> args, int waitMs = kProgramWaitMs)
    {
        args.insert(args.begin(), ZOR_CLI_BINARY);
        return run(args, waitMs);
    }

    static inline std::string home_;
    static inline std::vector<std::pair<std::string, std::string>> saved_;
    std::unique_ptr<Simulator> sim_;
};

TEST_F(ZorCli, EachWayToTheBusReadsScansAndSaysWhyNot)
{
    for (const Way& way : kWays) {
        SCOPED_TRACE(way.name);
        const std::string port = StartBus(way);
        ASSERT_FALSE(port.empty());

        const ProgramOutcome read = Cli({ "read", "-p", port, "-a", "2", "--json" });
        ASSERT_EQ(read.status, 0) << read.err;
        const auto r = nlohmann::json::parse(read.out);
        EXPECT_EQ(r["address"], 2);
        EXPECT_EQ(r["serial"], "09500102");
        EXPECT_EQ(r["model"], "ZOR-12");
        EXPECT_TRUE(r["state"].is_number());
        EXPECT_FALSE(r["state_text"].get<std::string>().empty());

        const ProgramOutcome scan = Cli({ "scan", "-p", port, "--fast", "--to", "6", "--csv" });
        EXPECT_EQ(scan.status, 0) << scan.err;
        const std::vector<std::string> rows = Lines(scan.out);
        ASSERT_EQ(rows.size(), 2u) << scan.out;
        EXPECT_EQ(rows[0], "address;model;serial;gas;unit;line");
        EXPECT_EQ(rows[1].rfind("2;ZOR-12;09500102;", 0), 0u) << rows[1];
        EXPECT_NE(scan.err.find("поиск: адрес 6, найдено 1"), std::string::npos) << scan.err;

        const struct {
            const char* address;
            int status;
        } silent[] = { { "9", 3 }, { "5", 4 } };
        for (const auto& s : silent) {
            const ProgramOutcome none = Cli({ "read", "-p", port, "-a", s.address });
            EXPECT_EQ(none.status, s.status) << none.err;
            EXPECT_EQ(none.out, "");
        }
        sim_.reset();
    }
}

TEST_F(ZorCli, PortErrorsAreExplainedAsTheWindowExplainsThem)
{
    const struct {
        const char* port;
        const char* says;
    } cases[] = {
        { "/dev/ttyUSB-none", "/dev/ttyUSB-none" },
        { "tcp://127.0.0.1:1", "127.0.0.1" },
    };
    for (const auto& c : cases) {
        const ProgramOutcome o = Cli({ "read", "-p", c.port, "-a", "1" });
        EXPECT_EQ(o.status, 5) << c.port;
        EXPECT_NE(o.err.find(c.says), std::string::npos) << o.err;
    }
    EXPECT_EQ(Cli({ "read", "-a", "1" }).status, 2) << "no port given and none remembered";
    EXPECT_EQ(Cli({ "scan", "--to", "0" }).status, 2);
    EXPECT_EQ(Cli({ "journal", "--journal", home_ + "/none.sqlite" }).status, 1);
}

TEST_F(ZorCli, CompareFindsADetectorChangedSinceItsBackup)
{
    const std::string port = StartBus(kWays[2]);
    const std::string file = home_ + "/d2.json";
    const ProgramOutcome backup = Cli({ "backup", "-p", port, "-a", "2", file });
    ASSERT_EQ(backup.status, 0) << backup.err;
    // Text for a person: the settings saved, a column each for name and value.
    const std::vector<std::string> rows = Lines(backup.out);
    ASSERT_GT(rows.size(), 2u);
    EXPECT_EQ(rows[0].rfind("name ", 0), 0u) << backup.out;
    for (const std::string& row : rows)
        EXPECT_EQ(ValueColumn(row), ValueColumn(rows[0])) << backup.out;
    nlohmann::json saved;
    std::ifstream(file) >> saved;
    saved["registers"]["zero_zone"] = saved["registers"]["zero_zone"].get<int>() + 1;
    std::ofstream(file) << saved.dump(2);
    const ProgramOutcome compare = Cli({ "compare", "-p", port, "-a", "2", file, "--json" });
    EXPECT_EQ(compare.status, 6) << compare.err;
    ASSERT_EQ(Lines(compare.out).size(), 1u) << compare.out;
    EXPECT_EQ(nlohmann::json::parse(compare.out)["name"], "Нулевая зона");
    const ProgramOutcome refused = Cli({ "restore", "-p", port, "-a", "2", file });
    EXPECT_EQ(refused.status, 2) << refused.err;
}

TEST_F(ZorCli, FastScanOfTheWholeBusWithinTheWindowsTime)
{
    const std::string port = StartBus(kWays[0]);
    const auto start = Clock::now();
    const ProgramOutcome scan = Cli({ "scan", "-p", port, "--fast" }, 30000);
    const double took = std::chrono::duration<double>(Clock::now() - start).count();
    ASSERT_EQ(scan.status, 0) << scan.err;
    const std::vector<std::string> rows = Lines(scan.out);
    ASSERT_EQ(rows.size(), 2u) << scan.out; // the header and detector 2
    // The search's own time, as zor-cli reports it: the window's plan for
    // it at 19200 baud (12.4 s), within the bound scripts/measure-fast-search.sh
    // holds the window's fast search to on a loaded machine.
    constexpr double kWindowsBoundS = 15.0;
    work::SearchPlan plan;
    plan.probeMs = work::kFastProbeMs;
    LineSettings bus;
    bus.baud = 19200;
    const double planned = work::PlanMs(plan, bus) / 1000.0;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(scan.err, m, std::regex("адреса 1\\.\\.247 за ([0-9.]+) с"))) << scan.err;
    EXPECT_GE(std::stod(m[1]), planned - 0.5) << scan.err;
    EXPECT_LE(std::stod(m[1]), kWindowsBoundS) << scan.err;
    // Besides the search: the port, and one read of the detector found.
    EXPECT_LE(took, kWindowsBoundS + 4.0);
}

TEST_F(ZorCli, NeedsNoDisplayAndNoQt)
{
    ASSERT_EQ(std::getenv("DISPLAY"), nullptr);
    const ProgramOutcome ports = Cli({ "ports", "--json" });
    EXPECT_EQ(ports.status, 0) << ports.err;
    const ProgramOutcome help = Cli({ "--help" });
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("Exit status:"), std::string::npos);
    // Every status the program ends with is explained.
    for (int code = cli::kDone; code <= cli::kCollision; ++code)
        EXPECT_NE(help.out.find("\n  " + std::to_string(code) + "  "), std::string::npos) << code;
    const ProgramOutcome linked = run({ "/usr/bin/ldd", ZOR_CLI_BINARY });
    EXPECT_EQ(linked.status, 0);
    EXPECT_EQ(linked.out.find("libQt"), std::string::npos) << linked.out;
}

} // namespace
} // namespace zor::test
