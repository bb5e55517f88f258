// The search on the line's owner alone, without the window: the simulated
// bus on the in-memory wire, the search answering for its own probes, and a
// window that records what the search hands it.

#include "work/DeviceSearch.h"
#include "SimulatedLine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace zor::test {
namespace {

class SearchSide final : public work::SearchWindow, public bus::Answerer {
public:
    explicit SearchSide(TVSModbusRTU& link)
        : link_(link)
    {
    }
    bool ReadBusy() const override { return false; }
    bool LinkReady() override { return link_.Connected() || link_.Open(); }
    std::string OpenFailureText() const override { return "не открыт"; }
    void ReopenLink(uint32_t baud, TParity parity, TStopBits stopBits) override
    {
        link_.Close();
        link_.SetBaudRateValue(baud);
        link_.SetParity(parity);
        link_.SetStopBits(stopBits);
        if (reopens)
            link_.Open();
    }
    void SetStatus(const std::string& text) override { status = text; }
    void SearchStarts() override { ++starts; }
    void AddDevice(uint8_t address, int32_t serial) override { added.emplace_back(address, serial); }
    void EndSweep(const std::vector<work::FoundAt>& found, bool) override { swept = found.size(); }
    void SearchEnded() override { ++ended; }
    // What the search leaves to the window.
    void Answer(const bus::BusRequest& r, const uint16_t*, int) override { left.push_back(r.address); }
    void Refused(const bus::BusRequest& r, uint8_t) override { left.push_back(r.address); }

    std::vector<std::pair<uint8_t, int32_t>> added;
    std::vector<uint8_t> left;
    std::string status;
    int starts = 0;
    int ended = 0;
    size_t swept = 0;
    // The port opens again at other line settings (it may be gone).
    bool reopens = true;

private:
    TVSModbusRTU& link_;
};

class DeviceSearchTest : public SimulatedLine {
protected:
    DeviceSearchTest()
    {
        work::SearchPlan plan;
        plan.first = 1;
        plan.last = 10;
        search.SetFindPlan(plan);
    }
    SearchSide side { line.Link() };
    DeviceTable devices;
    logs::ExchangeLog log;
    TWriteOp op = woNone;
    work::DeviceSearch search { loop, line, side, side, { devices, log, "/nonexistent" }, op };
};

TEST_F(DeviceSearchTest, EveryAddressIsProbedOnceAndEachDetectorFoundWithItsSerial)
{
    sim.add(SimModel::Zor11, 2).serial(6100002);
    sim.add(SimModel::Zor10, 5).serial(6100005);
    sim.add(SimModel::Zor11, 9).serial(6100009).exceptionOn(6, 2);
    search.ActFindExecute();
    EXPECT_TRUE(search.Finding());
    EXPECT_EQ(side.starts, 1);
    EXPECT_EQ(search.BtFind.action(), &search.ActStop);
    // A step of the probe time-out and 100 ms for each address, and one
    // past the last.
    loop.advance(11 * (work::DeviceSearch::kProbeTimeoutMs + 100) + 100);
    EXPECT_FALSE(search.Finding());
    EXPECT_EQ(side.added, (std::vector<std::pair<uint8_t, int32_t>> { { 2, 6100002 }, { 5, 6100005 } }));
    // A refusal is not a find: it is the window's, as the journal hears it.
    EXPECT_EQ(side.left, std::vector<uint8_t> { 9 });
    EXPECT_EQ(line.Exchange().TxCount(), 10);
    EXPECT_EQ(side.status, "Поиск окончен");
    EXPECT_EQ(search.BtFind.action(), &search.ActFind);
    EXPECT_EQ(side.ended, 1);
}

// The port gone at the first line settings of a search across them: the
// search stops before it asks anything, and its button says "Найти" again.
TEST_F(DeviceSearchTest, ASearchAcrossLineSettingsWhosePortDoesNotOpenStopsWithItsButtonBack)
{
    work::SearchPlan plan { 1, 10, work::kFastProbeMs, {} };
    plan.lines = work::LineChoices({ 9600, 19200 }, { TParity::pEven }, { TStopBits::sb1 });
    search.SetFindPlan(plan);
    side.reopens = false;
    search.ActFindExecute();
    loop.advance(2000);
    EXPECT_FALSE(search.Finding());
    EXPECT_EQ(search.BtFind.action(), &search.ActFind);
    EXPECT_EQ(side.ended, 1);
    EXPECT_EQ(line.Exchange().TxCount(), 0);
    EXPECT_NE(log.Text().find("не открыт"), std::string::npos);
}

TEST_F(DeviceSearchTest, AProbeAnsweredAfterTheNextWentOutStillFindsItsDetector)
{
    // Past its step: the answer comes while the next address is asked.
    sim.add(SimModel::Zor11, 3).serial(6100003).delayAnswer(1300);
    sim.add(SimModel::Zor11, 4).serial(6100004);
    search.ActFindExecute();
    loop.advance(13000);
    std::sort(side.added.begin(), side.added.end());
    EXPECT_EQ(side.added, (std::vector<std::pair<uint8_t, int32_t>> { { 3, 6100003 }, { 4, 6100004 } }));
    EXPECT_GT(line.Exchange().Figures(3).late, 0u);
}

TEST_F(DeviceSearchTest, AnAnswerAfterTheSearchStoppedIsTheWindowsLikeAnyRead)
{
    sim.add(SimModel::Zor11, 1).serial(6100001).delayAnswer(300);
    search.ActFindExecute();
    loop.advance(1150); // the probe of address 1 is out
    search.ActStopExecute();
    loop.advance(1000);
    EXPECT_TRUE(side.added.empty());
    EXPECT_EQ(side.left, std::vector<uint8_t> { 1 });
}

} // namespace
} // namespace zor::test
