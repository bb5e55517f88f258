// The bus overview's turns on the line's owner alone, without the window:
// the simulated bus on the in-memory wire, the overview answering for its
// own requests, and a reader that stands for the window's other requests.

#include "work/OverviewTurns.h"
#include "ScriptedDialogs.h"
#include "SimulatedLine.h"
#include "logs/ExchangeLog.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace zor::test {
namespace {

// What the overview asks of the window: nothing runs but the overview.
class IdleWindow final : public work::OverviewWindow, public work::ReadingWindow {
public:
    bool Finding() const override { return false; }
    bool Updating() const override { return false; }
    bool LinkReady() override { return true; }
    forms::TreeNode* SelNode() const override { return nullptr; }
    uint8_t SelAddr() const override { return 0; }
    bool PanelRead() const override { return false; }
    void CaptionSelected() override { }
    void SetStatus(const std::string&) override { }
    void ShowRead(const bus::BusRequest&, const uint16_t*, int) override { }
    void ReadHandled() override { }
};

// Another part of the tool that reads now and then.
class Reader final : public bus::Answerer {
public:
    void Answer(const bus::BusRequest& r, const uint16_t*, int count) override
    {
        said += "answer " + std::to_string(r.address) + " x" + std::to_string(count) + ";";
    }
    void Refused(const bus::BusRequest&, uint8_t) override { said += "refused;"; }
    std::string said;
};

class OverviewTurnsTest : public SimulatedLine {
protected:
    OverviewTurnsTest()
    {
        EXPECT_TRUE(line.Link().Open());
        line.LineFree = [this] { turns.Look(); };
    }
    void Detectors()
    {
        sim.add(SimModel::Zor11, 3).gas(1).serial(9400003);
        sim.add(SimModel::Zor10, 5).gas(25).serial(9400005);
        sim.add(SimModel::Zor11, 7).gas(1).serial(9400007);
        for (const uint8_t a : { 3, 5, 7 })
            devices.create(a, 11, 9400000 + a);
    }
    const work::OverviewRow& Row(uint8_t address) const
    {
        for (const work::OverviewRow& row : turns.Overview.Rows())
            if (row.address == address)
                return row;
        throw std::out_of_range("no row");
    }

    IdleWindow window;
    Reader reader;
    ScriptedDialogs dialogs;
    DeviceTable devices;
    TWriteOp op = woNone;
    DevicePanel panel;
    logs::ExchangeLog log;
    logs::TrendRecorder trend;
    work::PeriodicReading reading { loop, line, window, reader, { panel, log, trend, dialogs, devices }, op };
    work::OverviewTurns turns { loop, line, window, reading, { devices, dialogs }, op };
};

TEST_F(OverviewTurnsTest, ReadsEveryDetectorInTurnAndMarksTheSilentOne)
{
    Detectors();
    sim.detector(5).silent();
    // The button starts and stops it.
    turns.BtOverviewClick();
    EXPECT_EQ(turns.BtOverview.action(), &turns.ActOverviewStop);
    loop.advance(20000);
    // The gas first, the panel block on every later turn.
    EXPECT_EQ(Row(3).gas, 1);
    EXPECT_TRUE(Row(3).regs);
    EXPECT_FALSE(Row(3).stranger);
    EXPECT_EQ(Row(7).gas, 1);
    EXPECT_TRUE(Row(7).regs);
    EXPECT_FALSE(Row(5).gas);
    EXPECT_GE(Row(5).missed, work::BusOverview::kSilentAfter);
    EXPECT_EQ(Row(3).missed, 0);
    turns.BtOverviewClick();
    EXPECT_EQ(turns.BtOverview.action(), &turns.ActOverview);
    const int32_t tx = line.Exchange().TxCount();
    loop.advance(5000);
    EXPECT_EQ(line.Exchange().TxCount(), tx);
}

TEST_F(OverviewTurnsTest, ASlowDetectorsLateAnswerStillReachesItsRow)
{
    Detectors();
    // Later than the turn is waited for, earlier than the next turn at it.
    sim.detector(5).delayAnswer(700);
    turns.ActOverviewExecute();
    loop.advance(20000);
    EXPECT_EQ(Row(5).gas, 25);
    EXPECT_GT(line.Exchange().Figures(5).late, 0u);
    EXPECT_EQ(Row(3).gas, 1);
}

TEST_F(OverviewTurnsTest, AnotherRequestGetsItsOwnAnswerAndTheTurnsGoOnAfterIt)
{
    Detectors();
    turns.ActOverviewExecute();
    loop.advance(3000);
    // Asked while a turn may be on the line: it gives way, and its answer is
    // its own, never the turn's.
    line.ReadBlock(7, PanelBlock, bus::Asker::Read, reader);
    ASSERT_TRUE(line.Exchange().OutstandingOf(bus::Asker::Read));
    EXPECT_EQ(line.Exchange().OutstandingOf(bus::Asker::Read)->address, 7);
    loop.advance(1000);
    EXPECT_EQ(reader.said, "answer 7 x" + std::to_string(PanelBlock.count) + ";");
    EXPECT_FALSE(line.Exchange().OutstandingOf(bus::Asker::Read));
    const int32_t tx = line.Exchange().TxCount();
    loop.advance(3000);
    EXPECT_GT(line.Exchange().TxCount(), tx);
    EXPECT_EQ(reader.said, "answer 7 x" + std::to_string(PanelBlock.count) + ";");
}

} // namespace
} // namespace zor::test
