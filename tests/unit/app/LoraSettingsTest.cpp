/*
 * Tests the LoRa settings window against a simulated detector at address 5: the menu's read of 28
 * registers from 64, how the window shows them, the writes it sends and the radio restart that
 * ends each write. Every frame the form sends is collected in `sent` and compared with frames
 * built by `Read3`, `Write6` and `WriteBlock`. Several tests set `windows.whileLoraOpen`, which
 * runs while the modal window is shown, so its clicks and its waits on the virtual loop happen
 * inside that call. The write, key and restart cases are parameterised tables.
 */
#include "AppFixture.h"

#include "sim/SimDetector.h"

#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>

namespace zor::test {
namespace {

using Words = std::array<uint16_t, 5>;

// Builds the request a block write must match: function 16, a zero byte and the start register, a
// zero byte and the word count, the byte count, then each word high byte first. For start 0x54 and
// eight words the data begins 0x00 0x54 0x00 0x08 0x10 and is followed by 16 bytes.
Frame WriteBlock(uint8_t address, uint8_t start, const std::vector<uint16_t>& words)
{
    std::vector<uint8_t> data { 0x00, start, 0x00, static_cast<uint8_t>(words.size()),
        static_cast<uint8_t>(2 * words.size()) };
    for (uint16_t w : words) {
        data.push_back(static_cast<uint8_t>(w >> 8));
        data.push_back(static_cast<uint8_t>(w));
    }
    return Request(address, 16, data);
}

// Both keys as the factory detector holds them and as the defaults button shows them; the window's
// text is compared with it exactly.
const std::string kDefaultKey = "5C0E93A1D74F28B6E0A3C9175D2B84F6";
// Caption shown while the restart request is out; the tests look for it between the last write and
// the result.
const std::string kRestarting = "Параметры изменены! Перезапуск LoRa...";

// A "ZOR-10" with a radio at address 5, as it leaves the factory: address
// 0x26010005, SF9, 60 s, the default keys.
class LoraTest : public AppFixture {
protected:
    // The detector is added before the form so the search up to address 5 finds it, and the
    // search's frames are dropped so each test sees only what it causes.
    SimDetector& Open()
    {
        SimDetector& d = bus.add(SimModel::Zor10, 5);
        MakeForm();
        SearchUpTo(5);
        Select(5);
        sent.clear();
        return d;
    }
    TFormLora& Lora() { return form->FormLora(); }
    // The window opened on the device's block and closed again: its writes
    // send what was read.
    void ReadLora()
    {
        // The second of virtual time lets the block read be answered before the window is shown.
        form->N11Click();
        loop.advance(1000);
        ASSERT_EQ(windows.loraShown, 1);
        sent.clear();
    }
};

TEST_F(LoraTest, MenuReadsTheBlockStopsReadingAndShowsTheWindowModally)
{
    bus.add(SimModel::Zor10, 5);
    MakeForm();
    SearchUpTo(5);
    sent.clear();
    form->N11Click(); // nothing selected
    loop.advance(1000);
    // With no selection a second passes and no frame goes out.
    EXPECT_TRUE(sent.empty());

    Select(5);
    form->ReadCycle().ActRenewExecute();
    form->N11Click();
    // The menu stops the read cycle's timer at once, before the block read is sent.
    EXPECT_FALSE(form->ReadCycle().TimerRead().enabled());
    loop.advance(1000);
    ASSERT_EQ(sent.size(), 3u); // the read cycle ran out first
    // 0x40 and 0x1C are the block: 28 registers from 64.
    EXPECT_EQ(sent[2], Read3(5, 0x40, 0x1C));
    EXPECT_EQ(windows.loraShown, 1);
    EXPECT_EQ(Lora().Caption.text(), "Настройки LoRa: Исходные значения");
    EXPECT_FALSE(Lora().EditChan1.enabled());
    EXPECT_EQ(Lora().EditAppSKey.text(), kDefaultKey);
    // Ten more seconds bring no frame, so the read cycle is not restarted after the window closes.
    loop.advance(10000);
    EXPECT_EQ(sent.size(), 3u);
}

// Opening the window reads the keys; the log, on the screen and in the file
// it is saved to, names their registers and never their words. The other
// registers of the block are logged as they are.
TEST_F(LoraTest, TheLogNamesTheKeyRegistersAndMasksTheirWords)
{
    Open();
    ReadLora();
    const std::string log = form->Log.Text();
    // Each register of the block must have its own log line, and the four characters after 0x are
    // asterisks exactly for the key registers.
    for (int reg = RegLoraCtrl; reg < RegLoraCtrl + LoraBlock.count; ++reg) {
        char line[64];
        std::snprintf(line, sizeof line, "Прибор:5  Функция:0x03  Регистр:0x%04X = 0x", reg);
        const size_t at = log.find(line);
        ASSERT_NE(at, std::string::npos) << "register " << reg;
        const std::string value = log.substr(at + std::strlen(line), 4);
        EXPECT_EQ(value == "****", IsLoraKeyRegister(reg)) << "register " << reg << ": " << value;
    }
    // The process id keeps this file apart from other test runs sharing the temporary directory.
    const auto path = std::filesystem::temp_directory_path() / ("zor-lora-" + std::to_string(::getpid()) + ".log");
    dialogs.savePath = path.string();
    form->ActSaveToFileExecute();
    std::ifstream in(path, std::ios::binary);
    const std::string saved { std::istreambuf_iterator<char>(in), {} };
    in.close(); // Windows removes no file that is open
    std::filesystem::remove(path);
    ASSERT_FALSE(saved.empty());
    // The keys as the window shows them, word by word: none of their words
    // is in the log or the file.
    for (const std::string& key : { Lora().EditAppSKey.text(), Lora().EditNwkSKey.text() }) {
        ASSERT_EQ(key.size(), 32u);
        // Steps of four characters cut a 32-character key into its eight register words, each
        // searched for in the 0x form the log uses.
        for (size_t word = 0; word < key.size(); word += 4) {
            const std::string hex = "0x" + key.substr(word, 4);
            EXPECT_EQ(log.find(hex), std::string::npos) << hex;
            EXPECT_EQ(saved.find(hex), std::string::npos) << hex;
        }
    }
    // The keys are still the window's, for whoever asks to see them there.
    EXPECT_EQ(Lora().EditAppSKey.text(), kDefaultKey);
}

struct RadioCase {
    const char* name;
    std::map<uint16_t, uint16_t> device; // registers changed at the device
    std::array<int64_t, 3> channels;
    const char* bandWidth;
    const char* power;
    const char* sFactor;
    int64_t period;
    std::function<void(TFormLora&)> typed;
    // Expected in register order from 65: address high word, address low word, register 67,
    // register 68, period.
    Words written;
};

class RadioWrite : public LoraTest, public ::testing::WithParamInterface<RadioCase> { };

TEST_P(RadioWrite, ShowsWhatTheWindowCanShowAndWritesFiveRegistersThenRestarts)
{
    const RadioCase& c = GetParam();
    SimDetector& d = Open();
    for (const auto& [reg, value] : c.device)
        d.setHolding(reg, value);
    // Kept to check at the end that the five-word write from 65 leaves the channel registers
    // alone.
    const uint16_t chan1 = d.holding(71);
    const int32_t tx = form->Line().Exchange().TxCount();
    std::string between;
    windows.whileLoraOpen = [&] {
        TFormLora& w = Lora();
        EXPECT_EQ(
            (std::array<int64_t, 3> { w.EditChan1.value(), w.EditChan2.value(), w.EditChan3.value() }), c.channels);
        EXPECT_EQ(w.CBoxBandWidth.text(), c.bandWidth);
        EXPECT_EQ(w.CBoxPower.text(), c.power);
        EXPECT_EQ(w.CBoxSFactor.text(), c.sFactor);
        EXPECT_EQ(w.EditPeriod.value(), c.period);
        EXPECT_EQ(w.EditAddr.value(), 0x26010005);
        if (c.typed)
            c.typed(w);
        w.BitBtnRFWriteClick();
        // Three frames mean the block write was answered and the restart request is out; the
        // caption at that moment must be the restart one.
        loop.advanceUntil([&] { return sent.size() == 3; }, 5000);
        between = w.Caption.text();
        // Waiting for the restart to end lets the window close on its final caption.
        loop.advanceUntil([&] { return form->WriteOp() == woNone; }, 8000);
    };
    form->N11Click();
    loop.advance(1000);

    ASSERT_EQ(windows.loraShown, 1);
    const std::vector<uint16_t> data(c.written.begin(), c.written.end());
    // The block read, five words written from register 65, then 1 written to register 64, which
    // starts the restart.
    EXPECT_EQ(sent, (std::vector<Frame> { Read3(5, 64, 28), WriteBlock(5, 65, data), Write6(5, 64, 1) }));
    // Exactly three transmissions, so nothing was retried.
    EXPECT_EQ(form->Line().Exchange().TxCount() - tx, 3);
    EXPECT_EQ(between, kRestarting);
    EXPECT_EQ(Lora().Caption.text(), "Успешно!");
    EXPECT_EQ(Status(), "Успешно!");
    for (size_t i = 0; i < data.size(); ++i)
        EXPECT_EQ(d.holding(static_cast<uint16_t>(65 + i)), data[i]) << "register " << 65 + i;
    EXPECT_EQ(d.holding(71), chan1); // the channels are not written
}

// In ChannelsOutsideTheBand, registers 70 and 71 hold 0 and registers 74 and 75 hold 0x33DB2581,
// which is 870000001; the window shows both as 864000000, while 0x33C134E0 is 868300000 and is
// shown as it is. In IndexesBeyondTheLists the device's period 3 is shown and written as 5.
INSTANTIATE_TEST_SUITE_P(Cases, RadioWrite,
    ::testing::Values(RadioCase { "AsRead", {}, { 868100000, 868300000, 868500000 }, "125", "Max", "SF9 - 1760 bit/s",
                          60, nullptr, { 0x2601, 0x0005, 0x0000, 0x0003, 60 } },
        // Indexes no list has are replaced; the coding rate the list cannot
        // show is kept as the device has it.
        RadioCase { "IndexesBeyondTheLists", { { 67, 0x0301 }, { 68, 0x0906 }, { 69, 3 } },
            { 868100000, 868300000, 868500000 }, "125", "14", "SF7 - 5470 bit/s", 5, nullptr,
            { 0x2601, 0x0005, 0x0001, 0x0705, 5 } },
        RadioCase { "ChannelsOutsideTheBand",
            { { 70, 0 }, { 71, 0 }, { 72, 0x33C1 }, { 73, 0x34E0 }, { 74, 0x33DB }, { 75, 0x2581 } },
            { 864000000, 868300000, 864000000 }, "125", "Max", "SF9 - 1760 bit/s", 60, nullptr,
            { 0x2601, 0x0005, 0x0000, 0x0003, 60 } },
        // Nothing typed wraps on its way: the period stops at 65535, the
        // address takes all 32 bits.
        RadioCase { "TypedValuesAtTheRegistersLimits", {}, { 868100000, 868300000, 868500000 }, "125", "Max",
            "SF9 - 1760 bit/s", 60,
            [](TFormLora& w) {
                // 70000 does not fit a register and is written as 0xFFFF.
                w.EditPeriod.setValue(70000);
                w.EditAddr.setValue(4294967295LL);
                // Power index 2 and spreading factor index 5 are written together in register 68
                // as 0x0205.
                w.CBoxPower.setItemIndex(2);
                w.CBoxSFactor.setItemIndex(5);
            },
            { 0xFFFF, 0xFFFF, 0x0000, 0x0205, 0xFFFF } }),
    [](const auto& info) { return std::string(info.param.name); });

struct KeyCase {
    const char* name;
    std::string app, nwk;
    std::string message;
};

class KeyCheck : public LoraTest, public ::testing::WithParamInterface<KeyCase> { };

TEST_P(KeyCheck, RefusesTheFirstBadKeyAndSendsNothing)
{
    const KeyCase& c = GetParam();
    Open();
    ReadLora();
    Lora().EditAppSKey.setText(c.app);
    Lora().EditNwkSKey.setText(c.nwk);
    // The keys are checked before any frame goes out, so a bad key leaves the line quiet and no
    // write operation running.
    Lora().BitBtnABPWriteClick();
    loop.advance(2000);
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].text, c.message);
    EXPECT_EQ(dialogs.shown[0].owner, forms::DialogOwner::Lora);
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(form->WriteOp(), woNone);
}

// In ShortApplicationKeyFirst both keys are bad and the application key's message is the one
// shown; in EarlierBadPositionWins the application key is bad only at position 20 and the network
// key at position 3, so the network key's message is shown.
INSTANTIATE_TEST_SUITE_P(Cases, KeyCheck,
    ::testing::Values(KeyCase { "ShortApplicationKeyFirst", kDefaultKey.substr(0, 31), kDefaultKey.substr(0, 31) + "G",
                          "Ошибка в AppsKey!" },
        KeyCase { "LetterGInTheNetworkKey", kDefaultKey, kDefaultKey.substr(0, 31) + "G", "Ошибка в MwksKey!" },
        KeyCase { "ShortNetworkKey", kDefaultKey, kDefaultKey.substr(0, 30), "Ошибка в MwksKey!" },
        // Letters are counted, not bytes: 30 digits and a Cyrillic letter are
        // 31 letters in 32 bytes.
        KeyCase { "CyrillicLetterCountsOnce", kDefaultKey.substr(0, 30) + "Ж", kDefaultKey.substr(0, 31),
            "Ошибка в AppsKey!" },
        // Position by position, the application key first at each.
        KeyCase { "EarlierBadPositionWins", kDefaultKey.substr(0, 20) + "X" + kDefaultKey.substr(21),
            "5C0X" + kDefaultKey.substr(4), "Ошибка в MwksKey!" }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LoraTest, KeyWriteSendsBothKeysThenTheRestart)
{
    SimDetector& d = Open();
    ReadLora();
    const int32_t tx = form->Line().Exchange().TxCount();
    // Lowercase hex is accepted, and each four characters become one word, high byte first.
    Lora().EditAppSKey.setText("00112233445566778899aabbccddeeff");
    Lora().EditNwkSKey.setText("FFEEDDCCBBAA99887766554433221100");
    Lora().BitBtnABPWriteClick();
    // The status changes on the click itself, before any frame is sent.
    EXPECT_EQ(Status(), "Запись настроек LoRa...");
    loop.advanceUntil([&] { return sent.size() == 3; }, 5000);
    EXPECT_EQ(Lora().Caption.text(), kRestarting);
    EXPECT_EQ(Status(), "Перезапуск LoRa...");
    Finish();

    // Application key to registers 0x4C to 0x53, network key to 0x54 to 0x5B, then the restart.
    EXPECT_EQ(sent,
        (std::vector<Frame> { WriteBlock(5, 0x4C, { 0x0011, 0x2233, 0x4455, 0x6677, 0x8899, 0xAABB, 0xCCDD, 0xEEFF }),
            WriteBlock(5, 0x54, { 0xFFEE, 0xDDCC, 0xBBAA, 0x9988, 0x7766, 0x5544, 0x3322, 0x1100 }),
            Write6(5, 64, 1) }));
    EXPECT_EQ(form->Line().Exchange().TxCount() - tx, 3);
    EXPECT_EQ(Lora().Caption.text(), "Успешно!");
    // 83 is the last word of the application key and 84 the first word of the network key, so the
    // two blocks meet without overlap.
    EXPECT_EQ(d.holding(83), 0xEEFF);
    EXPECT_EQ(d.holding(84), 0xFFEE);
}

struct RestartCase {
    const char* name;
    bool answered;
    std::string captionBefore, captionAfter, status;
};

class Restart : public LoraTest, public ::testing::WithParamInterface<RestartCase> { };

TEST_P(Restart, EndsWithItsAnswerOrAfterSixSeconds)
{
    const RestartCase& c = GetParam();
    SimDetector& d = Open();
    ReadLora();
    // The write sends what ReadLora read, so only the restart's timing is under test.
    Lora().BitBtnRFWriteClick();
    loop.advanceUntil([&] { return Lora().Caption.text() == kRestarting; }, 5000);
    // The restart request is on its way: a detector that stops listening
    // now never answers it.
    if (!c.answered)
        d.silent();
    // 5800 ms and then 400 more bracket the six-second limit: an unanswered restart keeps its
    // caption until the limit and shows the activation error just after it.
    loop.advance(5800);
    EXPECT_EQ(Lora().Caption.text(), c.captionBefore);
    loop.advance(400);
    EXPECT_EQ(Lora().Caption.text(), c.captionAfter);
    EXPECT_EQ(Status(), c.status);
    EXPECT_EQ(form->WriteOp(), woNone);
    EXPECT_TRUE(dialogs.shown.empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, Restart,
    ::testing::Values(RestartCase { "Answered", true, "Успешно!", "Успешно!", "Успешно!" },
        RestartCase {
            "NoAnswer", false, kRestarting, "Настройки LoRa: Ошибка активации!", "Перезапуск LoRa... Ошибка!" }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LoraTest, DefaultsKeepTheAddressAndSendNothing)
{
    SimDetector& d = Open();
    // Register 64 set to 1 makes the window open with its active caption; the period and key word
    // are changed so the defaults differ from what was read.
    d.setHolding(64, 1);
    d.setHolding(68, 0x0705);
    d.setHolding(69, 300);
    d.setHolding(76, 0x1234);
    windows.whileLoraOpen = [&] {
        TFormLora& w = Lora();
        EXPECT_EQ(w.Caption.text(), "Настройки LoRa: Активен");
        w.BitBtnDefsClick();
        EXPECT_EQ(w.Caption.text(), "Настройки LoRa: Исходные значения");
        EXPECT_EQ(w.EditAddr.value(), 0x26010005);
        EXPECT_EQ(w.CBoxSFactor.itemIndex(), 3);
        EXPECT_EQ(w.CBoxPower.itemIndex(), 0);
        EXPECT_EQ(w.EditPeriod.value(), 60);
        EXPECT_EQ(w.EditAppSKey.text(), kDefaultKey);
        EXPECT_EQ(w.EditNwkSKey.text(), kDefaultKey);
        // The window stays open three seconds after the defaults, and no frame goes out in that
        // time.
        loop.advance(3000);
    };
    form->N11Click();
    loop.advance(1000);
    ASSERT_EQ(windows.loraShown, 1);
    EXPECT_EQ(sent, std::vector<Frame> { Read3(5, 64, 28) });
}

TEST_F(LoraTest, ReadWhileOpenRefreshesTheWindow)
{
    SimDetector& d = Open();
    windows.whileLoraOpen = [&] {
        d.setHolding(69, 120);
        Lora().BitBtnReadClick();
        loop.advance(1000);
        EXPECT_EQ(Lora().EditPeriod.value(), 120);
    };
    form->N11Click();
    loop.advance(1000);
    EXPECT_EQ(windows.loraShown, 1);
    EXPECT_EQ(sent, (std::vector<Frame> { Read3(5, 64, 28), Read3(5, 64, 28) }));
}

// A partial LoRa block is no answer to the read of the whole: it is never
// shown, and the window opens on the whole block, whose write goes out.
TEST_F(LoraTest, APartialBlockIsDroppedAndTheWholeBlockIsWritten)
{
    Open();
    // Delaying the real answer by 300 ms leaves room to give the line a partial one at 100 ms.
    bus.detector(5).delayAnswer(300);
    std::vector<bool> refused;
    windows.whileLoraOpen = [&] {
        const size_t boxes = dialogs.shown.size();
        Lora().BitBtnRFWriteClick();
        refused.push_back(dialogs.shown.size() > boxes);
        loop.advanceUntil([&] { return form->WriteOp() == woNone; }, 10000);
    };
    form->N11Click();
    loop.advance(100);
    // The first five registers only.
    const uint8_t partial[] { 5, 3, 10, 0, 1, 0x26, 0x01, 0, 5, 0, 0, 0x07, 0x03 };
    // Delivered straight to the packet handler, as if it had arrived on the link, while the block
    // read still waits: address 5, function 3, 10 data bytes.
    form->Line().VSModbusModbusPacketEvent(form->Line().Link(), partial, sizeof partial);
    EXPECT_EQ(windows.loraShown, 0);
    loop.advance(1000);

    EXPECT_EQ(windows.loraShown, 1);
    // The one write click was not refused, so the window held the whole block.
    EXPECT_EQ(refused, (std::vector<bool> { false }));
    EXPECT_NE(form->Log.Text().find("Прибор:5  Функция:0x03  ответ не на запрос: кадр 15 байт"), std::string::npos);
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0], Read3(5, 64, 28));
    // The second frame is the block write, function 16.
    EXPECT_EQ(sent[1][1], 16);
    EXPECT_EQ(sent[2], Write6(5, 64, 1));
}

} // namespace
} // namespace zor::test
