// The fast search of the whole bus on a machine whose both cores are kept
// busy, in real time: zor-cli searches over a pseudo-terminal whose far end
// is a simulated bus in this process, which also notes every request that
// reaches the line. Every address must be probed once, in order, and every
// detector found, however late the steps come. zor-cli's loop runs what is
// due in time order, so here a step seldom overtakes the polling tick; the
// tick held back past the steps is pinned down in virtual time
// (tests/unit/app/LateLoopTest.cpp). ZOR_LOAD_RUNS sets how many
// searches run (3 by default) and ZOR_LOAD_CLI another zor-cli to run; each
// run prints what the line heard, for scripts/measure-search-under-load.sh.

#include "ZorSimProcess.h"

#include "sim/PollLoop.h"
#include "sim/PtyTransport.h"
#include "sim/RequestFramer.h"
#include "sim/SimBus.h"
#include "sim/SimBusFile.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

namespace zor::test {
namespace {

constexpr int kAddresses[] = { 1, 5, 200, 247 };
// Holding registers 6 and 7, the identification number a probe reads.
const std::vector<uint8_t> kProbeData { 0x03, 0x00, 0x06, 0x00, 0x02 };

// A simulated bus on a pseudo-terminal, served by a loop of its own on its
// own thread, that keeps the address of every probe it hears.
class HeardBus {
public:
    HeardBus()
        : bus_(loop_)
        , pty_(bus_)
    {
        for (int a : kAddresses)
            addDetectorLine(bus_, "ZOR-10 address=" + std::to_string(a) + " serial=" + std::to_string(6000000 + a),
                "address " + std::to_string(a));
        std::string error;
        if (!pty_.open(error))
            throw std::runtime_error(error);
        loop_.watch(pty_.fd(), [this] { Hear(); });
        stopCheck_ = loop_.createTimer();
        stopCheck_->setInterval(20);
        stopCheck_->setHandler([this] {
            if (stop_)
                loop_.quit();
        });
        stopCheck_->setEnabled(true);
        thread_ = std::thread([this] { loop_.run(); });
    }
    ~HeardBus()
    {
        stop_ = true;
        thread_.join();
    }
    HeardBus(const HeardBus&) = delete;
    HeardBus& operator=(const HeardBus&) = delete;

    const std::string& path() const { return pty_.slavePath(); }
    std::vector<int> Probed()
    {
        std::lock_guard<std::mutex> hold(mutex_);
        return probed_;
    }

private:
    // What the pseudo-terminal's own reading does, with every request noted
    // on the way.
    void Hear()
    {
        uint8_t buf[512];
        ssize_t n;
        while ((n = ::read(pty_.fd(), buf, sizeof buf)) > 0) {
            for (ssize_t i = 0; i < n; ++i)
                if (framer_.push(buf[i], loop_.tickCount(), 100) && IsProbe(framer_.frame())) {
                    std::lock_guard<std::mutex> hold(mutex_);
                    probed_.push_back(framer_.frame()[0]);
                }
            HeardLine heard;
            heard.settings.baud = pty_.rate();
            heard.rateOnly = true;
            bus_.receive(buf, static_cast<size_t>(n), heard);
        }
    }
    static bool IsProbe(const std::vector<uint8_t>& frame)
    {
        return frame.size() == 8 && std::equal(kProbeData.begin(), kProbeData.end(), frame.begin() + 1);
    }

    PollLoop loop_;
    SimBus bus_;
    PtyTransport pty_;
    RequestFramer framer_;
    std::unique_ptr<Timer> stopCheck_;
    std::atomic<bool> stop_ { false };
    std::mutex mutex_;
    std::vector<int> probed_;
    std::thread thread_;
};

// A busy thread per core for as long as it lives, and never longer than a
// minute.
class CoreLoad {
public:
    CoreLoad()
    {
        const unsigned cores = std::max(2u, std::thread::hardware_concurrency());
        const auto until = Clock::now() + std::chrono::minutes(1);
        for (unsigned i = 0; i < cores; ++i)
            threads_.emplace_back([this, until] {
                volatile uint64_t spin = 0;
                while (!stop_ && Clock::now() < until)
                    for (int k = 0; k < 100000; ++k)
                        spin = spin + 1;
            });
    }
    ~CoreLoad()
    {
        stop_ = true;
        for (std::thread& t : threads_)
            t.join();
    }
    CoreLoad(const CoreLoad&) = delete;
    CoreLoad& operator=(const CoreLoad&) = delete;

private:
    std::atomic<bool> stop_ { false };
    std::vector<std::thread> threads_;
};

TEST(SearchUnderLoad, EveryAddressIsProbedOnceInOrderAndEveryDetectorFound)
{
    const char* runsText = std::getenv("ZOR_LOAD_RUNS");
    const int runs = runsText ? std::atoi(runsText) : 3;
    const char* cliText = std::getenv("ZOR_LOAD_CLI");
    const std::string cli = cliText ? cliText : ZOR_CLI_BINARY;
    char tmpl[] = "/tmp/zor-load-home-XXXXXX";
    const std::string home = mkdtemp(tmpl);
    std::vector<int> everyAddress;
    for (int a = 1; a <= 247; ++a)
        everyAddress.push_back(a);
    for (int run = 1; run <= runs; ++run) {
        SCOPED_TRACE(run);
        HeardBus bus;
        ProgramOutcome scan;
        {
            const CoreLoad load;
            scan = zor::test::run({ "/usr/bin/env", "HOME=" + home, "XDG_CONFIG_HOME=" + home, cli, "scan", "-p",
                                      bus.path(), "--fast", "--csv" },
                60000);
        }
        const std::vector<int> probed = bus.Probed();
        int found = 0;
        for (int a : kAddresses)
            found += scan.out.find(std::to_string(6000000 + a)) != std::string::npos;
        std::vector<int> sorted = probed;
        std::sort(sorted.begin(), sorted.end());
        sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
        std::printf("run %d: %zu probes heard, %zu addresses, %d of %zu detectors found\n", run, probed.size(),
            sorted.size(), found, std::size(kAddresses));
        EXPECT_EQ(scan.status, 0) << scan.err;
        EXPECT_EQ(probed, everyAddress);
        EXPECT_EQ(found, static_cast<int>(std::size(kAddresses))) << scan.out;
    }
    std::filesystem::remove_all(home);
}

} // namespace
} // namespace zor::test
