// Losing the port and getting it back on the line's owner alone, without
// the window: the adapter pulled out of the in-memory wire and plugged in
// again, a window that records what the loss asks of it and reads again
// when the port is back.

#include "ScriptedDialogs.h"
#include "SimulatedLine.h"
#include "logs/ExchangeLog.h"
#include "work/LinkLoss.h"

#include <gtest/gtest.h>

#include <string>

namespace zor::test {
namespace {

class LossSide final : public work::LossWindow, public bus::Answerer {
public:
    explicit LossSide(bus::BusMaster& line)
        : line_(line)
    {
    }
    bool StopForLoss() override
    {
        said += "stop;";
        return reading;
    }
    bool EndWriteForLoss() override { return false; }
    void PortBack(bool readAgain) override
    {
        said += readAgain ? "back, reading;" : "back;";
        if (readAgain)
            line_.ReadGas(1, bus::Asker::Read, *this);
    }
    bool ReadingShown() const override { return reading; }
    void SetStatus(const std::string& text) override { status = text; }
    void Answer(const bus::BusRequest& r, const uint16_t*, int) override
    {
        said += "answer " + std::to_string(r.address) + ";";
    }
    void Refused(const bus::BusRequest&, uint8_t) override { }

    bool reading = true;
    std::string said;
    std::string status;

private:
    bus::BusMaster& line_;
};

class LinkLossAloneTest : public SimulatedLine {
protected:
    LinkLossAloneTest()
    {
        sim.add(SimModel::Zor11, 1);
        line.Link().SetOnPortLost([this](TVSCOM&) { loss.PortLost(); });
        line.OnHeard = [this] { loss.Heard(); };
        EXPECT_TRUE(loss.LinkReady());
    }
    LossSide side { line };
    logs::ExchangeLog log;
    ScriptedDialogs dialogs;
    work::LinkLoss loss { loop, line.Link(), side, log, dialogs, "/nonexistent" };
};

TEST_F(LinkLossAloneTest, APulledAdapterIsToldOnceTriedAgainAndRestoredWhenADetectorAnswers)
{
    line.ReadGas(1, bus::Asker::Read, side);
    loop.advance(1000);
    ASSERT_EQ(side.said, "answer 1;");
    side.said.clear();

    wire.unplug();
    line.ReadGas(1, bus::Asker::Read, side);
    loop.advance(100);
    EXPECT_FALSE(line.Connected());
    EXPECT_EQ(loss.Lost(), "COM1");
    EXPECT_EQ(side.said, "stop;");
    EXPECT_EQ(side.status, "Порт COM1 потерян");
    EXPECT_NE(log.Text().find("Порт COM1 потерян: адаптер отключён или не отвечает."), std::string::npos);
    // Tried again every second, quietly, while it is away.
    loop.advance(5 * work::LinkLoss::kRegainCheckMs);
    EXPECT_EQ(side.said, "stop;");
    EXPECT_TRUE(dialogs.shown.empty());

    wire.plugIn();
    loop.advance(work::LinkLoss::kRegainCheckMs);
    EXPECT_TRUE(line.Connected());
    EXPECT_TRUE(loss.Lost().empty());
    EXPECT_NE(log.Text().find("Порт COM1 снова открыт."), std::string::npos);
    // Reading goes on, and the first answer restores the link.
    loop.advance(1000);
    EXPECT_EQ(side.said, "stop;back, reading;answer 1;");
    EXPECT_NE(log.Text().find("Порт COM1: прибор отвечает, связь восстановлена."), std::string::npos);
    EXPECT_EQ(side.status, "Порт COM1 снова открыт"); // reading keeps its own status
}

TEST_F(LinkLossAloneTest, APortThatFailsAgainRightAfterReopeningIsTriedLessOften)
{
    wire.setFailing(true);
    line.ReadGas(1, bus::Asker::Read, side);
    loop.advance(100);
    ASSERT_EQ(loss.Lost(), "COM1");
    // It opens, fails at once, opens again: the relapse is told once, and
    // the tries come at twice the interval each time.
    side.reading = false;
    loop.advance(20 * work::LinkLoss::kRegainCheckMs);
    const std::string text = log.Text();
    const std::string told = "Порт COM1 открывается, но обмен через него не идёт";
    ASSERT_NE(text.find(told), std::string::npos);
    EXPECT_EQ(text.find(told), text.rfind(told));
    const uint32_t opens = wire.masterOpens();
    loop.advance(20 * work::LinkLoss::kRegainCheckMs);
    EXPECT_LE(wire.masterOpens() - opens, 2u);
    // Healed: the next answer says so, and the tries are back at a second.
    wire.setFailing(false);
    loop.advance(work::LinkLoss::kRegainLongestMs + 1000);
    ASSERT_TRUE(line.Connected());
    line.ReadGas(1, bus::Asker::Read, side);
    loop.advance(1000);
    EXPECT_NE(log.Text().find("прибор отвечает, связь восстановлена"), std::string::npos);
}

} // namespace
} // namespace zor::test
