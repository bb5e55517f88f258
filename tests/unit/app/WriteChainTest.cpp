// A write chain on the line's owner alone, without the window: the zero
// calibration's settings chain (the permission opened, the command word, the
// permission closed) on the simulated bus, with a small stand-in for the
// window that keeps what the chain tells it. The chain answers for its own
// steps: an echo moves it on, a refusal ends it at once, a time-out ends it,
// each failure after the closing the open permission needs.

#include "ScriptedDialogs.h"
#include "commands/SettingsWrite.h"
#include "device/ExceptionText.h"
#include "device/Registers.h"
#include "device/Tables.h"
#include "unit/work/SimulatedLine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace zor::test {
namespace {

// The window as a command sees it, over the line: single writes and steps go
// out with their answerer and their time-out (the line itself says
// "Timeout!" and gives the write up); the window counts the time-outs it is
// told of.
class WindowSide final : public CommandBus, public CommandWindow, public OperationRecorder {
public:
    explicit WindowSide(bus::BusMaster& line)
        : line_(line)
    {
        line_.OnLog = [this](const std::string& text) { Log(text); };
    }

    // ---- CommandBus ----
    bool LinkReady() override { return line_.Connected(); }
    bool WriteRegister(bus::Answerer& answerer, uint8_t address, uint16_t reg, const std::optional<std::string>& status,
        uint16_t timeoutMs, uint16_t value, const std::function<bool()>& beforeSend) override
    {
        if (beforeSend && !beforeSend())
            return false;
        if (status)
            SetStatus(*status);
        SendStep(answerer, address, reg, value, timeoutMs);
        return true;
    }
    bool LinkOpen() const override { return line_.Connected(); }
    void SendStep(bus::Answerer& answerer, uint8_t address, uint16_t reg, uint16_t value, uint16_t timeoutMs) override
    {
        line_.Write(address, reg, value, answerer, timeoutMs);
    }
    void SendBlock(bus::Answerer& answerer, uint8_t address, uint8_t start, const uint16_t* data, uint8_t count,
        uint16_t timeoutMs) override
    {
        line_.WriteBlock(address, start, data, count, answerer, timeoutMs);
    }
    void StopTimeOut() override { line_.StopTimeOut(); }
    void WaitWriteEnded() override { }
    void KeepWaiting() override { line_.KeepWaiting(); }
    void ReopenLink(uint32_t, TParity, TStopBits) override { }
    void ReopenBusLine() override { }
    void AddLog(const std::string& text) override { Log(text); }

    // ---- CommandWindow ----
    forms::TreeNode* SelNode() const override { return node; }
    uint8_t SelAddr() const override { return 1; }
    bool PanelRead() const override { return true; }
    bool LoraRead() const override { return true; }
    bool RefuseUnread(bool, forms::DialogOwner) override { return false; }
    bool RefuseWhileWriting(forms::DialogOwner) override { return false; }
    bool Finding() const override { return false; }
    bool ReadBusy() const override { return false; }
    bool Updating() const override { return false; }
    void SetUpdating(bool) override { }
    bool Reading() const override { return false; }
    void HoldReading() override { }
    void ResumeReading(bool) override { }
    void WaitReadIdle() override { }
    void ReadLoraBlock() override { }
    void SetStatus(const std::string& text) override { status = text; }
    void Message(const std::string& text) override { messages.push_back(text); }
    bool Ask(const std::string&, forms::MessageButtons) override { return true; }
    void RenameNode(forms::TreeNode*, uint8_t, int32_t) override { }
    void RemoveDevice(uint8_t, forms::TreeNode*) override { }
    void ShowConcentrationDialog() override { }
    void CloseConcentrationDialog() override { }
    OperationRecorder& Recorder() override { return *this; }
    void RecordRefusal(uint8_t code) override { refusals.push_back(code); }
    void WriteTimedOut() override { ++timedOut; }
    void WriteHandled(bool readBack) override { handled.push_back(readBack); }

    // ---- OperationRecorder ----
    bool Proceed(forms::DialogOwner) override { return true; }
    bool Began(journal::Operation, uint8_t, const std::vector<RegisterWrite>&) override { return true; }
    void Stepped(std::string_view step) override { steps.emplace_back(step); }
    void Confirmed() override { ++confirmed; }
    void Ended(bool ok, std::string_view text) override { ended = (ok ? "ok: " : "failed: ") + std::string(text); }
    void ClosedAfterFailure(std::string_view how) override { closed = how; }
    std::string SpanQuestion() const override { return {}; }
    std::string CylinderConc() const override { return {}; }

    forms::TreeNode* node = nullptr;
    std::string status;
    std::vector<std::string> messages;
    std::vector<std::string> log;
    std::vector<uint8_t> refusals;
    std::vector<bool> handled;
    std::vector<std::string> steps;
    int confirmed = 0;
    int timedOut = 0;
    std::string ended;
    std::string closed;

private:
    void Log(std::string text)
    {
        while (text.ends_with("\r\n"))
            text.resize(text.size() - 2);
        log.push_back(text);
    }

    bus::BusMaster& line_;
};

// A single write's echo as the line logs it.
std::string Echo(uint16_t reg, uint16_t value)
{
    char buf[96];
    std::snprintf(buf, sizeof buf, "Прибор:1  Функция:0x06  Регистр:0x%04X = 0x%04X", reg, value);
    return buf;
}

struct Written {
    uint16_t reg;
    uint16_t value;
    bool operator==(const Written&) const = default;
};

struct ChainCase {
    const char* name;
    std::function<void(SimDetector&)> fault;
    std::vector<Written> wire;
    std::vector<std::string> log;
    std::string ended;
    std::string closed; // how the permission was closed after a failure
    std::string message;
    uint32_t lastsMs; // until nothing more is awaited
};

void PrintTo(const ChainCase& c, std::ostream* os)
{
    *os << c.name;
}

const std::string kZeroStep(WriteOpTexts[woZero]);

class WriteChain : public SimulatedLine, public ::testing::WithParamInterface<ChainCase> {
protected:
    WriteChain()
    {
        EXPECT_TRUE(line.Link().Open());
        TDevice* dev = devices.create(1, 11, 9400001);
        dev->Regs[RegState] = StateWorks;
        side.node = tree.add(tree.add(nullptr, "ZOR-11", 0), "#1 : 9400001", 0);
        tree.setOverlayIndex(side.node, 1);
        panel.CBoxGas.setEnabled(true);
        line.OnSent = [this] {
            const bus::BusRequest& r = line.Issued();
            wire.push_back({ r.First(), bus::FrameWord(&r.data[2]) });
        };
    }

    WindowSide side { line };
    forms::TreeView tree;
    ScriptedDialogs dialogs;
    DeviceTable devices;
    DevicePanel panel;
    TWriteOp op = woNone;
    SettingsWrite chain { side, side, { panel, devices, tree, dialogs, ',' }, op };
    std::vector<Written> wire;
};

TEST_P(WriteChain, MovesOnWithEachEchoAndEndsOnARefusalOrItsTimeOut)
{
    const ChainCase& c = GetParam();
    SimDetector& detector = sim.add(SimModel::Zor11, 1).serial(9400001);
    if (c.fault)
        c.fault(detector);
    chain.Zero();
    EXPECT_EQ(op, woZero);
    loop.advance(c.lastsMs - 1);
    EXPECT_NE(op, woNone) << "ended early";
    loop.advance(1);
    EXPECT_EQ(op, woNone);
    EXPECT_EQ(wire, c.wire);
    EXPECT_EQ(side.log, c.log);
    EXPECT_EQ(side.ended, c.ended);
    EXPECT_EQ(side.closed, c.closed);
    EXPECT_EQ(side.messages, std::vector<std::string> { c.message });
    EXPECT_EQ(side.status, "");
    // The window hears of each time-out the line logged, once.
    EXPECT_EQ(side.timedOut, std::count(c.log.begin(), c.log.end(), "Timeout!"));
    // Nothing is left outstanding, and nothing more goes out.
    EXPECT_FALSE(line.WriteAwaited());
    loop.advance(5000);
    EXPECT_EQ(wire, c.wire);
    // The window hears of the end once: the panel is read again after a
    // success, the journal's values after a failure.
    ASSERT_FALSE(side.handled.empty());
    EXPECT_EQ(side.handled.back(), c.ended.starts_with("ok"));
}

const Written kOpen { RegState, WritePermissionOpen };
const Written kZero { RegConc, CmdSetZero };
const Written kClose { RegState, WritePermissionClosed };

INSTANTIATE_TEST_SUITE_P(Zero, WriteChain,
    ::testing::Values(
        // The polling takes each echo in at its tick, 500 ms apart.
        ChainCase { "Echoed", nullptr, { kOpen, kZero, kClose },
            { Echo(RegState, WritePermissionOpen), Echo(RegConc, CmdSetZero), Echo(RegState, WritePermissionClosed) },
            "ok: " + std::string(WriteOpDoneTexts[woZero]), "", std::string(WriteOpDoneTexts[woZero]), 1500 },
        ChainCase { "CommandRefused", [](SimDetector& d) { d.exceptionOn(RegConc, 4); }, { kOpen, kZero, kClose },
            { Echo(RegState, WritePermissionOpen), "Ошибка #4", Echo(RegState, WritePermissionClosed),
                "Прибор:1  режим записи закрыт после ошибки записи" },
            "failed: Прибор отказал: " + ExceptionText(4) + " на шаге «" + kZeroStep + "».", "режим записи закрыт",
            "Прибор отказал: " + ExceptionText(4) + " на шаге «" + kZeroStep + "».", 1500 },
        // The opening unanswered may still have opened the permission: the
        // closing goes out and goes unanswered too, each after 1.5 s.
        ChainCase { "Silent", [](SimDetector& d) { d.silent(); }, { kOpen, kClose },
            { "Timeout!", "Timeout!", "Прибор:1  режим записи не закрыт: прибор не ответил" },
            "failed: Ошибка записи параметров!", "режим записи не закрыт: прибор не ответил",
            "Ошибка записи параметров!", 3000 }),
    [](const ::testing::TestParamInfo<ChainCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace zor::test
