// The fast search of the whole bus on a machine whose both cores are kept
// busy, in real time: zor-cli searches over a pseudo-terminal whose far end
// is a simulated bus in this process, which also notes every request that
// reaches the line. Every address must be probed once, in order, and every
// detector found, however late the steps come. zor-cli's loop runs what is
// due in time order, so here a step seldom overtakes the polling tick; the
// window's run is tests/e2e/SearchUnderLoadWindowTest.cpp, and the tick held
// back past the steps is pinned down in virtual time
// (tests/unit/app/LateLoopTest.cpp). ZOR_LOAD_RUNS sets how many
// searches run (3 by default) and ZOR_LOAD_CLI another zor-cli to run; each
// run prints what the line heard, for scripts/measure-search-under-load.sh.

#include "LoadedBus.h"
#include "ZorSimProcess.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

namespace zor::test {
namespace {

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
        for (int a : kLoadedAddresses)
            found += scan.out.find(std::to_string(6000000 + a)) != std::string::npos;
        std::vector<int> sorted = probed;
        std::sort(sorted.begin(), sorted.end());
        sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
        std::printf("run %d: %zu probes heard, %zu addresses, %d of %zu detectors found\n", run, probed.size(),
            sorted.size(), found, std::size(kLoadedAddresses));
        EXPECT_EQ(scan.status, 0) << scan.err;
        EXPECT_EQ(probed, everyAddress);
        EXPECT_EQ(found, static_cast<int>(std::size(kLoadedAddresses))) << scan.out;
    }
    std::filesystem::remove_all(home);
}

} // namespace
} // namespace zor::test
