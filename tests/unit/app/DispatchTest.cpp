#include "AppFixture.h"

#include "logs/LogFile.h"
#include "sim/SimDetector.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace zor::test {
namespace {

class DispatchTest : public AppFixture {
protected:
    void SetUp() override
    {
        bus.add(SimModel::Zor11, 1).serial(9400123);
        MakeForm();
        SearchUpTo(1);
    }
    // The current output's measured current, 4.05 mA at 4 mA: a single
    // write of 405 to register 11, as its "Записать" sends it; true when it
    // went out.
    bool WriteCurrent()
    {
        form->Panel.RBt04mA.setChecked(true);
        form->Panel.EditCurr.setValue(4.05);
        // Whether the write went out, whatever else the line sent meanwhile.
        const int32_t tx = form->Line().Exchange().TxCount();
        form->ActWriteCurrExecute();
        return form->Line().Exchange().TxCount() != tx && form->Line().Issued().asker == bus::Asker::Write;
    }
    void Deliver(std::vector<uint8_t> frame)
    {
        form->Line().VSModbusModbusPacketEvent(form->Line().Link(), frame.data(), static_cast<uint16_t>(frame.size()));
    }
};

TEST_F(DispatchTest, WriteOfASingleRegisterWithoutAnswerLogsTimeoutAfterItsTimeOut)
{
    Select(1);
    ReadPanel();
    dialogs.shown.clear(); // the newer tool's hint
    bus.detector(1).silent();
    ASSERT_TRUE(WriteCurrent());
    EXPECT_EQ(form->StatBar.text(3), "Коррекция 4 мА");
    loop.advance(1499);
    EXPECT_FALSE(form->Log.Text().ends_with("Timeout!\r\n"));
    loop.advance(2);
    EXPECT_TRUE(form->Log.Text().ends_with("Timeout!\r\n"));
    EXPECT_TRUE(dialogs.shown.empty()); // no write operation: no message box
}

TEST_F(DispatchTest, ExceptionAnswerIsCountedAndLoggedAndTheTimeOutStillFollows)
{
    Select(1);
    ReadPanel();
    bus.detector(1).exceptionOn(11, 2);
    const int32_t rx = form->Line().Exchange().RxCount();
    ASSERT_TRUE(WriteCurrent());
    loop.advance(1000);
    EXPECT_EQ(form->Line().Exchange().RxCount(), rx + 1);
    EXPECT_TRUE(form->Log.Text().ends_with("Ошибка #2\r\n"));
    // A refusal leaves the time-out running: the current output's command
    // ends with it.
    EXPECT_TRUE(form->Line().WriteAwaited());
    loop.advance(600);
    EXPECT_TRUE(form->Log.Text().ends_with("Ошибка #2\r\nTimeout!\r\n"));
}

TEST_F(DispatchTest, WritesAreRefusedDuringASearchOrWithoutADevice)
{
    EXPECT_FALSE(WriteCurrent()); // nothing selected
    Select(1);
    ReadPanel();
    form->ActFindExecute();
    EXPECT_FALSE(WriteCurrent());
    EXPECT_FALSE(form->Updating());
    // Nor is it sent later, once the search has its answers.
    loop.advance(3000);
    EXPECT_TRUE(std::none_of(sent.begin(), sent.end(), [](const Frame& f) { return f[1] == 6; }));
}

TEST_F(DispatchTest, WriteWaitsForTheOutstandingReadChainThenSendsAndReadingGoesOn)
{
    Select(1);
    ReadPanel();
    form->ReadCycle().ActRenewExecute();
    sent.clear();
    ASSERT_TRUE(WriteCurrent());
    // Both reads of the cycle went out and were answered before the write.
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_FALSE(form->ReadCycle().ReadBusy());
    loop.advance(200);
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[2][1], 6);
    EXPECT_TRUE(form->ReadCycle().TimerRead().enabled());
}

// Frames that do not answer the request outstanding are counted, named in
// the log once for each detector and kind, and never decoded; the answer
// that does come is still taken.
TEST_F(DispatchTest, FramesThatAnswerNoRequestAreDroppedAndNamedOnce)
{
    Select(1);
    bus.detector(1).delayAnswer(300);
    form->ReadHolding(1, 0, 19);
    const std::string before = form->Log.Text();
    const std::vector<std::vector<uint8_t>> strays {
        { 0x01, 0x83 }, // exception without its code
        { 0x01, 0x03, 0x03, 0x12, 0x34, 0x56 }, // odd byte count
        { 0x01, 0x03, 0x04, 0x00, 0x01, 0x00, 0x02 }, // two registers of nineteen
        { 0x01, 0x04, 0x02, 0x00, 0x18 }, // another function: the gas register
        { 0x02, 0x03, 0x04, 0x00, 0x01, 0x00, 0x02 }, // another address
        { 0x01, 0x03, 0x02, 0x00, 0x01 }, // wrong count again: told already
    };
    for (const auto& f : strays)
        Deliver(f);
    EXPECT_EQ(form->Log.Text().substr(before.size()),
        "Прибор:1  Функция:0x83  ответ не на запрос: кадр 4 байт, ожидался ответ на функцию 0x03, регистр 0x0000, "
        "число 19\r\n"
        "Прибор:2  Функция:0x03  ответ не на запрос: ожидался ответ прибора 1\r\n");
    EXPECT_EQ(form->Line().Exchange().RxCount(), 1 + 6);
    EXPECT_FALSE(form->Panel.DevPanel.enabled());
    const bus::LinkFigures& f = form->Line().Exchange().Figures(1);
    EXPECT_EQ(f.mismatched, 5u);
    EXPECT_EQ(f.otherAddress, 1u);

    loop.advance(1000); // the detector's own answer
    EXPECT_TRUE(form->Panel.DevPanel.enabled());
    EXPECT_EQ(form->Line().Exchange().Figures(1).answers, 2u); // the probe's and this one
}

TEST_F(DispatchTest, ReadAnswerBeyondThirtyValuesStoresThirty)
{
    Select(1);
    bus.detector(1).silent();
    form->ReadHolding(1, 0, 40);
    loop.advance(100);
    std::vector<uint8_t> frame { 0x01, 0x03, 80 };
    for (int i = 0; i < 40; ++i) {
        frame.push_back(0);
        frame.push_back(static_cast<uint8_t>(i));
    }
    const size_t before = form->Log.Text().size();
    Deliver(frame);
    const std::string added = form->Log.Text().substr(before);
    EXPECT_NE(added.find("Регистр:0x001D = 0x001D"), std::string::npos);
    EXPECT_EQ(added.find("= 0x001E"), std::string::npos);
}

TEST_F(DispatchTest, LateProbeAnswerAfterTheSearchIsOnlyCountedAndLogged)
{
    Deliver({ 0x01, 0x03, 0x04, 0x6F, 0x3B, 0x00, 0x8F });
    EXPECT_EQ(form->DevList().count(), 1);
    EXPECT_FALSE(form->ReadCycle().ReadBusy());
}

// A late answer is never read against the request sent after it: the gas
// code is not taken for the baud rate register.
TEST_F(DispatchTest, ALateAnswerIsNeverTakenForTheNewerRequest)
{
    Select(1);
    bus.detector(1).delayAnswer(700);
    form->ReadInput(1, 5, 1); // answered 700 ms later
    loop.advance(100);
    form->ReadHolding(9, 0, 19); // nobody there
    loop.advance(2000);
    EXPECT_EQ(form->Log.Text().find("Регистр:0x0000 = 0x0001"), std::string::npos);
    EXPECT_TRUE(form->Log.Text().ends_with(
        "Прибор:1  Функция:0x04  ответ не на запрос: опоздал, ожидается ответ на другой запрос\r\n"));
    EXPECT_EQ(form->Panel.CBoxBaud.itemIndex(), -1);
    EXPECT_EQ(form->Line().Exchange().Figures(1).late, 1u);
    EXPECT_EQ(form->Line().Exchange().Figures(9).unanswered, 0u); // still awaited
}

TEST_F(DispatchTest, LogFileIsWindows1251WithCrLfAndReplacesTheOldFile)
{
    const auto dir = std::filesystem::temp_directory_path() / ("zorlog-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const auto path = (dir / "report.log").string();
    {
        std::ofstream old(path);
        old << "old content that is longer than the new one";
    }
    dialogs.savePath = path;
    form->ActSaveToFileExecute();
    EXPECT_EQ(dialogs.saveFilter, "ZOR log files (*.zor)|*.ZOR|Any file (*.*)|*.*");
    EXPECT_EQ(dialogs.saveExt, "log");
    // The port and the minute: logs of a round of a site sort by time.
    EXPECT_TRUE(dialogs.saveProposed.starts_with("Лог_обмена_")) << dialogs.saveProposed;
    EXPECT_TRUE(dialogs.saveProposed.ends_with(".log")) << dialogs.saveProposed;
    std::ifstream in(path, std::ios::binary);
    const std::string bytes { std::istreambuf_iterator<char>(in), {} };
    EXPECT_EQ(bytes, logs::ToWindows1251(form->Log.Text()));
    EXPECT_TRUE(bytes.ends_with("\xCF\xEE\xE8\xF1\xEA \xEE\xEA\xEE\xED\xF7\xE5\xED\r\n")); // "Поиск окончен"
    in.close(); // Windows removes no file that is open
    std::filesystem::remove_all(dir);
}

TEST_F(DispatchTest, FailedSaveShowsTheErrorAndKeepsTheLog)
{
    dialogs.savePath = "/nonexistent-dir/x.log";
    const std::string log = form->Log.Text();
    form->ActSaveToFileExecute();
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].kind, forms::MessageKind::Error);
    EXPECT_FALSE(dialogs.shown[0].text.empty());
    EXPECT_EQ(form->Log.Text(), log);
}

TEST(LogFile, EmptyLogGivesAnEmptyFileAndTextsConvertToTheCodePage)
{
    EXPECT_EQ(logs::ToWindows1251("Timeout!\r\n"), "Timeout!\r\n");
    EXPECT_EQ(logs::ToWindows1251("Ошибка #2"), "\xCE\xF8\xE8\xE1\xEA\xE0 #2");
    EXPECT_EQ(logs::ToWindows1251("Ёё№"), "\xA8\xB8\xB9");
    EXPECT_EQ(logs::ToWindows1251("\xE2\x82"), "?"); // a cut sequence
    const auto path
        = (std::filesystem::temp_directory_path() / ("zor-empty-" + std::to_string(::getpid()) + ".log")).string();
    EXPECT_EQ(logs::SaveLogFile(path, logs::LogStore {}), "");
    EXPECT_EQ(std::filesystem::file_size(path), 0u);
    std::filesystem::remove(path);
}

} // namespace
} // namespace zor::test
