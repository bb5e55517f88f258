#include "AppFixture.h"

#include "sim/SimDetector.h"

#include <algorithm>

namespace zor::test {
namespace {

constexpr const char* kHint = "Используйте ZOR Tool 1.6.0";

// Two "ZOR-11", which ask for a newer tool, read automatically.
class NewerToolHintTest : public AppFixture {
protected:
    void SetUp() override
    {
        bus.add(SimModel::Zor11, 1);
        bus.add(SimModel::Zor11, 2);
        MakeForm();
        SearchUpTo(2);
        sent.clear();
    }
    long Hints() const
    {
        const auto texts = dialogs.texts();
        return std::count(texts.begin(), texts.end(), kHint);
    }
    size_t LogLines(const std::string& part) const
    {
        size_t n = 0;
        for (size_t at = form->Log.Text().find(part); at != std::string::npos; at = form->Log.Text().find(part, at + 1))
            ++n;
        return n;
    }
};

TEST_F(NewerToolHintTest, OpensAfterTheCycleAndLosesNoAnswerWhileOpenOrWhenClosed)
{
    struct Opened {
        bool updating, readBusy;
    };
    std::vector<Opened> opened;
    dialogs.whileOpen = [&] {
        opened.push_back({ form->Updating(), form->ReadCycle().ReadBusy() });
        // Reading goes on while the technician reads the box; it is closed
        // just after the first read of a later cycle has been answered.
        const size_t n = sent.size();
        loop.advanceUntil([&] { return sent.size() >= n + 3 && sent.back()[1] == 4; }, 10000);
        loop.advance(100);
    };
    Select(1);
    const int32_t rx = form->Line().Exchange().RxCount();
    form->ReadCycle().ActRenewExecute();
    loop.advance(20000);
    form->ReadCycle().ActReadStopExecute();
    loop.advance(1000);

    EXPECT_EQ(Hints(), 1);
    ASSERT_FALSE(opened.empty());
    EXPECT_FALSE(opened[0].updating) << "opened from inside the decoding of an answer";
    EXPECT_FALSE(opened[0].readBusy) << "opened before the read cycle had ended";
    // Every cycle is the gas register, then the panel block; every request
    // was answered, and every answer counted and logged.
    ASSERT_GE(sent.size(), 20u);
    for (size_t i = 0; i < sent.size(); ++i)
        EXPECT_EQ(sent[i][1], i % 2 == 0 ? 4 : 3) << "request " << i;
    EXPECT_EQ(form->Line().Exchange().RxCount() - rx, static_cast<int32_t>(sent.size()));
    EXPECT_EQ(LogLines("Функция:0x04  Регистр:0x0105"), sent.size() / 2);
}

// A detector that asks for a newer tool, read in write mode (as after a
// restart that cut a write short): the hint and the question about write
// mode open one after the other, never one on the other.
TEST_F(NewerToolHintTest, TheHintAndTheWriteModeQuestionOpenOneAtATime)
{
    bus.detector(1).setHolding(RegState, WritePermissionOpen | StateWorks);
    int open = 0;
    int most = 0;
    dialogs.whileOpen = [&] {
        most = std::max(most, ++open);
        loop.advance(3000);
        --open;
    };
    Select(1);
    ReadPanel();
    loop.advance(5000);

    EXPECT_EQ(Hints(), 1);
    const auto texts = dialogs.texts();
    EXPECT_EQ(std::count_if(texts.begin(), texts.end(),
                  [](const std::string& t) { return t.find("оставлен в режиме записи") != std::string::npos; }),
        1);
    EXPECT_EQ(most, 1) << "a box opened on top of another";
}

TEST_F(NewerToolHintTest, OncePerDevicePerSelection)
{
    const auto readAWhile = [&](int address) {
        Select(address);
        form->ReadCycle().ActRenewExecute();
        loop.advance(10000);
        form->ReadCycle().ActReadStopExecute();
    };
    readAWhile(1);
    EXPECT_EQ(Hints(), 1);
    readAWhile(1); // pressed again: still the same selection
    EXPECT_EQ(Hints(), 1);
    readAWhile(2);
    EXPECT_EQ(Hints(), 2);
    readAWhile(1);
    EXPECT_EQ(Hints(), 3);
    for (const auto& box : dialogs.shown) {
        EXPECT_EQ(box.owner, forms::DialogOwner::Main);
        EXPECT_EQ(box.kind, forms::MessageKind::Information);
        EXPECT_EQ(box.buttons, forms::MessageButtons::Ok);
    }
}

} // namespace
} // namespace zor::test
