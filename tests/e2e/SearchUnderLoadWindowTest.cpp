// The fast search of the whole bus started from the window, with both cores
// kept busy, in real time: the real Qt host runs the search against a
// simulated bus on a pseudo-terminal served on a thread of its own, which
// notes every probe that reaches the line. In the window the link's polling
// tick and the search step are timers of the Qt loop, and on a busy machine
// a step can come before a tick that was due first: every address must
// still be probed once, in order, and every detector found. ZOR_LOAD_RUNS
// sets how many searches run (1 by default); each run prints what the line
// heard.

#include "ToolFixture.h"

#include "integration/LoadedBus.h"
#include "work/SearchPlan.h"

#include <cstdio>
#include <cstdlib>

namespace zor::ui::e2e {
namespace {

class SearchUnderLoadWindowTest : public ToolFixture {
protected:
    void SetUp() override
    {
        app.UsePort(bus.path(), "Тестовая шина");
        app.Show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&app.Main()));
    }

    test::HeardBus bus;
};

TEST_F(SearchUnderLoadWindowTest, EveryAddressIsProbedOnceInOrderAndEveryDetectorFound)
{
    const char* runsText = std::getenv("ZOR_LOAD_RUNS");
    const int runs = runsText ? std::atoi(runsText) : 1;
    std::vector<int> everyAddress;
    for (int a = 1; a <= 247; ++a)
        everyAddress.push_back(a);
    form().Search().SetFindPlan({ 1, 247, work::kFastProbeMs, {} });
    for (int run = 1; run <= runs; ++run) {
        SCOPED_TRACE(run);
        const size_t before = bus.Probed().size();
        {
            const test::CoreLoad load;
            click("BtFind");
            ASSERT_TRUE(WaitFor([&] { return !form().Search().Finding(); }, 60000));
        }
        const std::vector<int> heard = bus.Probed();
        const std::vector<int> probed(heard.begin() + static_cast<std::ptrdiff_t>(before), heard.end());
        int found = 0;
        for (int a : test::kLoadedAddresses)
            found += deviceNode(static_cast<uint8_t>(a)) != nullptr;
        std::vector<int> sorted = probed;
        std::sort(sorted.begin(), sorted.end());
        sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
        std::printf("window run %d: %zu probes heard, %zu addresses, %d of %zu detectors found, Tx %d Rx %d\n", run,
            probed.size(), sorted.size(), found, std::size(test::kLoadedAddresses), form().Line().Exchange().TxCount(),
            form().Line().Exchange().RxCount());
        EXPECT_EQ(probed, everyAddress);
        EXPECT_EQ(found, static_cast<int>(std::size(test::kLoadedAddresses))) << form().Log.Text();
    }
}

} // namespace
} // namespace zor::ui::e2e
