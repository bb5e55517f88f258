// Automatic reading on the line's owner alone, without the window: the
// simulated bus on the in-memory wire and a small stand-in for the window
// that decodes nothing; the reading answers for its own reads and chains
// the cycle itself.

#include "work/PeriodicReading.h"
#include "ScriptedDialogs.h"
#include "SimulatedLine.h"
#include "logs/ExchangeLog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zor::test {
namespace {

class ReadingSide final : public work::ReadingWindow, public bus::Answerer {
public:
    forms::TreeNode* SelNode() const override { return node; }
    uint8_t SelAddr() const override { return 1; }
    bool Finding() const override { return false; }
    bool PanelRead() const override { return true; }
    bool LinkReady() override { return true; }
    void CaptionSelected() override { }
    void SetStatus(const std::string& text) override { status = text; }
    // The window shows the panel block's readings as fresh.
    void ShowRead(const bus::BusRequest& r, const uint16_t*, int) override
    {
        asked.push_back(r.function);
        if (r.function == FnReadHolding)
            reading->AnswerCame(r.address);
    }
    void ReadHandled() override { ++handled; }
    // What the reading leaves to the window's answerer.
    void Answer(const bus::BusRequest& r, const uint16_t*, int) override { others.push_back(r.function); }
    void Refused(const bus::BusRequest& r, uint8_t) override { others.push_back(r.function); }

    forms::TreeNode* node = nullptr;
    work::PeriodicReading* reading = nullptr;
    std::vector<uint8_t> asked;
    int handled = 0;
    std::vector<uint8_t> others;
    std::string status;
};

class PeriodicReadingTest : public SimulatedLine {
protected:
    PeriodicReadingTest()
    {
        sim.add(SimModel::Zor11, 1).serial(9400001);
        devices.create(1, 11, 9400001);
        EXPECT_TRUE(line.Link().Open());
        forms::TreeNode* model = tree.add(nullptr, "ZOR-11", 0);
        side.node = tree.add(model, "#1 : 9400001", 0);
        side.reading = &reading;
    }
    forms::TreeView tree;
    ReadingSide side;
    ScriptedDialogs dialogs;
    DeviceTable devices;
    TWriteOp op = woNone;
    DevicePanel panel;
    logs::ExchangeLog log;
    logs::TrendRecorder trend;
    work::PeriodicReading reading { loop, line, side, side, { panel, log, trend, dialogs, devices }, op };
};

TEST_F(PeriodicReadingTest, EachCycleReadsTheGasThenThePanelBlockEveryTwoSeconds)
{
    // The button starts and stops it.
    reading.BtReadClick();
    EXPECT_EQ(reading.BtRead.action(), &reading.ActReadStop);
    EXPECT_EQ(side.status, "Автоматическое чтение");
    loop.advance(3 * 2000 + 1500);
    EXPECT_EQ(side.asked, (std::vector<uint8_t> { 4, 3, 4, 3, 4, 3, 4, 3 }));
    EXPECT_EQ(side.handled, 8);
    EXPECT_TRUE(side.others.empty());
    EXPECT_EQ(line.Exchange().TxCount(), 8);
    EXPECT_FALSE(reading.ReadBusy());
    EXPECT_FALSE(panel.NoAnswer.on());
    reading.BtReadClick();
    loop.advance(5000);
    EXPECT_EQ(line.Exchange().TxCount(), 8);
    EXPECT_EQ(reading.BtRead.action(), &reading.ActRenew);
}

TEST_F(PeriodicReadingTest, ASilentDetectorsReadingsAreMarkedOldOnceAndFreshAgainWithItsNextPanelBlock)
{
    reading.ActRenewExecute();
    loop.advance(1500);
    sim.detector(1).silent();
    loop.advance(3 * 2000);
    EXPECT_TRUE(panel.NoAnswer.on());
    EXPECT_EQ(panel.DevPanel.text(), "#1 : 9400001  -  Нет ответа, показания устарели");
    const std::string told = "Прибор:1 не отвечает, показания устарели";
    const std::string text = log.Text();
    ASSERT_NE(text.find(told), std::string::npos);
    EXPECT_EQ(text.find(told), text.rfind(told));
    EXPECT_NE(text.find("Связь с прибором 1: Запросов "), std::string::npos);
    sim.detector(1).silent(false);
    loop.advance(2 * 2000);
    EXPECT_FALSE(panel.NoAnswer.on());
}

TEST_F(PeriodicReadingTest, ARefusedPanelBlockIsTheWindowsAnswerersAndEndsNothingItself)
{
    sim.detector(1).exceptionOnFunction(FnReadHolding, 2);
    reading.ActRenewExecute();
    loop.advance(2000 + 1500);
    EXPECT_EQ(side.asked, (std::vector<uint8_t> { 4, 4 }));
    EXPECT_EQ(side.others, (std::vector<uint8_t> { 3, 3 }));
    EXPECT_EQ(side.handled, 2);
    // The refused block leaves the cycle outstanding: the next tick counts it
    // missed.
    EXPECT_TRUE(reading.ReadBusy());
}

} // namespace
} // namespace zor::test
