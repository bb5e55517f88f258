// The facts the explanations of a port that did not open are made of, read
// from a /proc and /sys laid out by the test (POSIX systems).

#include "link/PortFacts.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <grp.h>
#include <unistd.h>

using namespace zor;

namespace {

namespace fs = std::filesystem;

// A /proc of three processes: minicom holding the device through fd 3,
// ModemManager, and one whose fd directory is closed to us.
class FakeProc : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = fs::temp_directory_path() / ("zor-proc-" + std::to_string(::getpid()));
        fs::remove_all(root);
        fs::create_directories(root);
        device = root / "ttyUSB0";
        std::ofstream(device).put('x');
        link = root / "usb-FTDI_FT232R-if00-port0";
        fs::create_symlink(device, link);
        process("100", "minicom", { { "0", "/dev/null" }, { "3", device.string() } });
        process("200", "ModemManager", { { "1", "/dev/null" } });
        process("300", "bash", {});
        fs::create_directories(root / "self");
    }
    void TearDown() override { fs::remove_all(root); }
    void process(
        const std::string& pid, const std::string& comm, const std::vector<std::pair<std::string, std::string>>& fds)
    {
        fs::create_directories(root / pid / "fd");
        std::ofstream(root / pid / "comm") << comm << "\n";
        for (const auto& [fd, target] : fds)
            fs::create_symlink(target, root / pid / "fd" / fd);
    }
    fs::path root, device, link;
};

TEST_F(FakeProc, FindsTheHolderThroughAnyNameOfTheDevice)
{
    EXPECT_EQ(ProgramHolding(device.string(), root.string()), "minicom (PID 100)");
    EXPECT_EQ(ProgramHolding(link.string(), root.string()), "minicom (PID 100)");
    EXPECT_EQ(ProgramHolding((root / "other").string(), root.string()), "");
    EXPECT_EQ(ProgramHolding(device.string(), (root / "missing").string()), "");
}

// A simulator keeps both sides of its pseudo-terminal open; a tool that took
// the port side holds it too. The tool is named whichever process comes
// first, the simulator only when nothing else holds the port.
TEST_F(FakeProc, APseudoTerminalsHolderIsNotTheProgramServingItsFarEnd)
{
    const fs::path pts = root / "pts" / "5";
    fs::create_directories(pts.parent_path());
    std::ofstream(pts).put('x');
    const auto simulator = [&](const std::string& pid, int index) {
        process(pid, "zor-sim", { { "3", "/dev/ptmx" }, { "4", pts.string() } });
        fs::create_directories(root / pid / "fdinfo");
        std::ofstream(root / pid / "fdinfo" / "3") << "pos:\t0\nflags:\t02104002\ntty-index:\t" << index << "\n";
        std::ofstream(root / pid / "fdinfo" / "4") << "pos:\t0\nflags:\t02104002\n";
    };
    // The far end of another pseudo-terminal is no reason to pass one over.
    simulator("40", 6);
    EXPECT_EQ(ProgramHolding(pts.string(), root.string()), "zor-sim (PID 40)");
    fs::remove_all(root / "40");

    simulator("50", 5);
    EXPECT_EQ(ProgramHolding(pts.string(), root.string()), "zor-sim (PID 50)");
    fs::remove_all(root / "50");

    // Laid out in both orders, so that the order /proc lists them in does
    // not decide.
    for (const bool toolFirst : { true, false }) {
        if (!toolFirst)
            simulator("50", 5);
        process("70", "zor-tool", { { "9", pts.string() } });
        if (toolFirst)
            simulator("50", 5);
        EXPECT_EQ(ProgramHolding(pts.string(), root.string()), "zor-tool (PID 70)") << toolFirst;
        fs::remove_all(root / "50");
        fs::remove_all(root / "70");
    }
}

// An FTDI adapter's latency timer, through any name of its node; none for
// a port without one.
TEST_F(FakeProc, TheLatencyTimerOfAnAdapter)
{
    const fs::path dir = root / "sys/bus/usb-serial/devices/ttyUSB0";
    fs::create_directories(dir);
    const std::string sys = (root / "sys").string();
    for (const auto& [text, ms] : { std::pair { "16\n", std::optional<int>(16) },
             std::pair { "1", std::optional<int>(1) }, std::pair { "x\n", std::optional<int>() } }) {
        std::ofstream(dir / "latency_timer") << text;
        EXPECT_EQ(LatencyTimerMs(link.string(), sys), ms) << text;
        EXPECT_EQ(LatencyTimerMs(device.string(), sys), ms) << text;
    }
    EXPECT_EQ(LatencyTimerMs((root / "other").string(), sys), std::nullopt);
}

TEST_F(FakeProc, TellsWhichProgramsRun)
{
    EXPECT_TRUE(ProgramRunning("ModemManager", root.string()));
    EXPECT_TRUE(ProgramRunning("minicom", root.string()));
    EXPECT_FALSE(ProgramRunning("brltty", root.string()));
    EXPECT_FALSE(ProgramRunning("Modem", root.string()));
}

TEST_F(FakeProc, TheNodeBehindANameAndItsGroup)
{
    EXPECT_EQ(DeviceNode(link.string()), fs::canonical(device).string());
    EXPECT_EQ(DeviceNode("/dev/zor-no-such-port"), "/dev/zor-no-such-port");
    const group* g = getgrgid(getegid());
    ASSERT_NE(g, nullptr);
    fs::permissions(
        device, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::group_write);
    EXPECT_EQ(NodeGroup(link.string()), g->gr_name);
    // Joining a group the node does not let read and write is no advice.
    fs::permissions(device, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(NodeGroup(link.string()), "");
    EXPECT_EQ(NodeGroup("/dev/zor-no-such-port"), "");
    EXPECT_FALSE(UserName().empty());
}

} // namespace
