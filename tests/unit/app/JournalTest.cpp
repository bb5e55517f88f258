// The service journal against simulated detectors, in virtual time: each
// operation that changes a detector leaves one record, with the values found
// before it and left after it as the detector holds them.

#include "FaultyDisk.h"
#include "JournalFixture.h"

#include "journal/JournalStore.h"
#include "journal/Operation.h"
#include "sim/SimDetector.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>

namespace zor::test {
namespace {

using journal::JournalRecord;

// Name, as found, as left.
using Values = std::map<std::string, std::pair<std::string, std::string>>;

// The radio write of a new report period from the LoRa window.
void WriteLoraPeriod(TFormLora& w)
{
    w.EditPeriod.setValue(120);
    w.BitBtnRFWriteClick();
}

class JournalTest : public JournalFixture {
protected:
    // A "ZOR-10" at address 5 measuring %об. (two decimals), range 5,00,
    // thresholds 1,00 and 2,00, its gas reaching the sensor at once.
    SimDetector& Open()
    {
        SimDetector& d = bus.add(SimModel::Zor10, 5).gas(2).range(500).limits(100, 200).responseTime(0);
        d.serial(7000123);
        return d;
    }
    void Read()
    {
        MakeForm();
        form->Journal().Attach(store.get(), &clock);
        form->Journal().Settings.technician = "Петров П.П.";
        SearchUpTo(5);
        Select(5);
        ReadPanel();
        sent.clear();
        dialogs.shown.clear();
    }
    static Values ValuesOf(const JournalRecord& r)
    {
        Values v;
        for (const journal::Reading& x : r.readings)
            v[x.name] = { x.found, x.left };
        return v;
    }
    // Selects a "ZOR-10" at address 5 with the journal attached and opens
    // its LoRa window, where whileOpen works as the technician does.
    void InLoraWindow(std::function<void(TFormLora&)> whileOpen)
    {
        bus.add(SimModel::Zor10, 5);
        MakeForm();
        SearchUpTo(5);
        Select(5);
        form->Journal().Attach(store.get(), &clock);
        windows.whileLoraOpen = [this, whileOpen] {
            // The hook is cleared with this closure: what it runs is kept first.
            const auto act = whileOpen;
            TFormLora& window = form->FormLora();
            windows.whileLoraOpen = nullptr;
            act(window);
        };
        form->N11Click();
    }
};

struct OperationCase {
    const char* name;
    uint16_t testGas; // at the sensor, register units; 0: clean air
    std::function<void(TFormMain&)> act;
    std::string operation;
    std::string result;
    Values values; // a few of the values, found and left
    std::vector<journal::Detail> details;
};

class EachOperation : public JournalTest, public ::testing::WithParamInterface<OperationCase> { };

TEST_P(EachOperation, LeavesOneRecordWithItsValuesBeforeAndAfter)
{
    const OperationCase& c = GetParam();
    SimDetector& d = Open();
    if (c.testGas)
        d.applyTestGas(c.testGas);
    Read();
    c.act(*form);
    Finish();

    const JournalRecord r = OnlyRecord();
    EXPECT_EQ(r.operation, c.operation);
    EXPECT_TRUE(r.success);
    EXPECT_EQ(r.result, c.result);
    EXPECT_EQ(r.stoppedAt, "");
    EXPECT_EQ(r.when, "2026-12-11 12:00:00 +01:00");
    EXPECT_EQ(r.technician, "Петров П.П.");
    EXPECT_EQ(r.model, "ZOR-10");
    EXPECT_EQ(r.serial, 7000123);
    EXPECT_EQ(r.address, 5);
    EXPECT_EQ(r.unit, "%об.");
    EXPECT_EQ(r.range, "5,00");
    const Values got = ValuesOf(r);
    for (const auto& [name, expected] : c.values) {
        ASSERT_TRUE(got.count(name)) << name;
        EXPECT_EQ(got.at(name), expected) << name;
    }
    ASSERT_EQ(r.details.size(), c.details.size());
    for (size_t i = 0; i < c.details.size(); ++i) {
        EXPECT_EQ(r.details[i].label, c.details[i].label);
        EXPECT_EQ(r.details[i].text, c.details[i].text);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, EachOperation,
    ::testing::Values(OperationCase { "ParameterWrite", 0,
                          [](TFormMain& f) {
                              f.Panel.EditLimit1.setValue(1.5);
                              f.ActWriteOptExecute();
                          },
                          "Запись параметров", "Параметры изменены!",
                          { { "Порог 1", { "1,00", "1,50" } }, { "Порог 2", { "2,00", "2,00" } } }, {} },
        OperationCase { "InterfaceWriteMovesTheDevice", 0,
            [](TFormMain& f) {
                f.Panel.SEditAddr.setValue(9);
                f.ActWriteAddrExecute();
            },
            "Запись настроек интерфейса", "Параметры изменены!", {}, {} },
        OperationCase { "Zero", 30, [](TFormMain& f) { f.ActZeroExecute(); }, "Установка нуля (Уст. 0)",
            "Установка 0 произведена", { { "Концентрация", { "0,30", "0,00" } } }, {} },
        OperationCase { "Span", 250, [](TFormMain& f) { f.ApplySpan(300); }, "Градуировка по ПГС (Град.)",
            "Градуировка произведена", { { "Концентрация", { "2,50", "3,00" } } },
            { { "Концентрация ПГС, %об.", "3,00" } } },
        OperationCase { "Reset", 40, [](TFormMain& f) { f.ActInitExecute(); }, "Сброс градуировки",
            "Сброс градуировки произведён", { { "Концентрация", { "0,40", "0,40" } } }, {} }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(JournalTest, InterfaceWriteReadsTheDeviceAtItsNewAddress)
{
    Open();
    Read();
    form->Panel.SEditAddr.setValue(9);
    form->ActWriteAddrExecute();
    Finish();
    Settle();
    const auto records = Records();
    ASSERT_EQ(records.size(), 1u);
    const Values v = ValuesOf(records[0]);
    // High byte: the address.
    EXPECT_TRUE(v.at("Адрес и настройки линии").first.starts_with("адрес 5, 19200 бит/с (0x05"))
        << v.at("Адрес и настройки линии").first;
    EXPECT_TRUE(v.at("Адрес и настройки линии").second.starts_with("адрес 9, 19200 бит/с (0x09"))
        << v.at("Адрес и настройки линии").second;
}

struct FailureCase {
    const char* name;
    std::function<void(TFormMain&)> act;
    size_t framesHeard; // the device answers this many, then falls silent
    std::string stoppedAt;
};

class FailedChain : public JournalTest, public ::testing::WithParamInterface<FailureCase> { };

TEST_P(FailedChain, LeavesAFailureRecordNamingTheStep)
{
    const FailureCase& c = GetParam();
    SimDetector& d = Open();
    d.applyTestGas(100);
    Read();
    if (c.framesHeard == 0)
        d.silent();
    c.act(*form);
    loop.advanceUntil([&] { return sent.size() == c.framesHeard; }, 10000);
    d.silent();
    Finish();
    Settle();

    const auto records = Records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_FALSE(records[0].success);
    EXPECT_EQ(records[0].result, "Ошибка записи параметров! — режим записи не закрыт: прибор не ответил");
    EXPECT_EQ(records[0].stoppedAt, c.stoppedAt);
    // The permission closed as best it could be, then the journal's one
    // read; the silent device left the values after unknown.
    ASSERT_GE(sent.size(), 2u);
    EXPECT_EQ(sent[sent.size() - 2], Write6(5, 1, 0));
    EXPECT_EQ(sent.back(), Read3(5, 0, 19));
    EXPECT_NE(form->Log.Text().find("Прибор:5  чтение для журнала"), std::string::npos);
    for (const journal::Reading& x : records[0].readings)
        EXPECT_EQ(x.left, "") << x.name;
}

INSTANTIATE_TEST_SUITE_P(Cases, FailedChain,
    ::testing::Values(
        FailureCase { "FirstStep", [](TFormMain& f) { f.ActWriteOptExecute(); }, 0, "Установка разрешений..." },
        FailureCase { "Magnet", [](TFormMain& f) { f.ActWriteOptExecute(); }, 1, "Запись для магнитной калибровки..." },
        FailureCase { "ZeroCommand", [](TFormMain& f) { f.ActZeroExecute(); }, 1, "Установка 0..." },
        FailureCase { "Closing", [](TFormMain& f) { f.ActZeroExecute(); }, 2, "Закрытие разрешений..." }),
    [](const auto& info) { return std::string(info.param.name); });

// A chain that fails once the permission may be open closes it at once, as
// best it can, and the record says whether it is closed. A refused opening
// left nothing open and sends nothing more.
struct CloseCase {
    const char* name;
    std::function<void(SimDetector&, WireTap&)> fault;
    std::vector<Frame> writes;
    std::string result;
    bool leftOpen;
    std::string logged; // empty: nothing about the permission
    std::string box;
};

class CloseAfterFailure : public JournalTest, public ::testing::WithParamInterface<CloseCase> { };

TEST_P(CloseAfterFailure, EndsTheChainAndIsRecorded)
{
    const CloseCase& c = GetParam();
    SimDetector& d = Open();
    Read();
    c.fault(d, tap);
    form->Panel.EditLimit1.setValue(1.5);
    form->ActWriteOptExecute();
    Finish();
    EXPECT_EQ(dialogs.texts(), std::vector<std::string> { c.box });
    const JournalRecord r = OnlyRecord();
    EXPECT_EQ(WritesSent(), c.writes);
    EXPECT_EQ(d.writePermission(), c.leftOpen);
    EXPECT_FALSE(r.success);
    EXPECT_EQ(r.result, c.result);
    if (c.logged.empty())
        EXPECT_EQ(form->Log.Text().find("режим записи"), std::string::npos);
    else
        EXPECT_NE(form->Log.Text().find(c.logged), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Cases, CloseAfterFailure,
    ::testing::Values(
        // The threshold written, its echo lost on the line: the detector
        // was left at 0x0381 before.
        CloseCase { "LostEchoOfAThreshold",
            [](SimDetector& d, WireTap& tap) {
                tap.heard = [&d](const Frame& f) {
                    if (f == Write6(5, 9, 150))
                        d.badCrc(true);
                    if (f == Write6(5, 1, 0))
                        d.badCrc(false);
                };
            },
            { Write6(5, 1, 0x0080), Write6(5, 8, 85), Write6(5, 9, 150), Write6(5, 1, 0) },
            "Ошибка записи параметров! — режим записи закрыт", false,
            "Прибор:5  режим записи закрыт после ошибки записи", "Ошибка записи параметров!" },
        CloseCase { "RefusedThreshold", [](SimDetector& d, WireTap&) { d.exceptionOn(9, 3); },
            { Write6(5, 1, 0x0080), Write6(5, 8, 85), Write6(5, 9, 150), Write6(5, 1, 0) },
            "Ошибка #3 — режим записи закрыт", false, "Прибор:5  режим записи закрыт после ошибки записи",
            "Прибор отказал: Ошибка #3 (недопустимое значение) на шаге «Запись порога №1...»." },
        CloseCase { "RefusedOpening", [](SimDetector& d, WireTap&) { d.exceptionOn(1, 4); }, { Write6(5, 1, 0x0080) },
            "Ошибка #4", false, "", "Прибор отказал: Ошибка #4 (сбой прибора) на шаге «Установка разрешений...»." }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(JournalTest, AWriteWithoutReadBackGetsOneReadOfTheJournalsOwn)
{
    SimDetector& d = Open();
    d.writeHolding(1, 0x0400); // current-output adjust mode
    Read();
    form->Panel.RBt20mA.setChecked(true);
    form->Panel.EditCurr.setValue(19.87);
    form->ActWriteCurrExecute();
    loop.advance(1000);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0], Write6(5, 11, 1987));
    // The read follows the echo, alone on the bus.
    EXPECT_EQ(sent[1], Read3(5, 0, 19));
    EXPECT_NE(form->Log.Text().find("Прибор:5  чтение для журнала"), std::string::npos);
    Settle();
    EXPECT_EQ(sent.size(), 2u);

    const auto records = Records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].operation, "Коррекция токового выхода");
    EXPECT_TRUE(records[0].success);
    ASSERT_EQ(records[0].details.size(), 2u);
    EXPECT_EQ(records[0].details[0].text, "20 мА");
    EXPECT_EQ(records[0].details[1].text, "19,87");
    EXPECT_FALSE(ValuesOf(records[0]).at("Ток, мА").second.empty());
}

// A cylinder past its day is asked about, "Нет" by default: nothing goes
// out on "Нет"; a span done anyway says so in its record.
TEST_F(JournalTest, ASpanWithAnExpiredCylinderIsAskedAboutAndMarkedWhenDone)
{
    SimDetector& d = Open();
    d.applyTestGas(250);
    Read();
    JournalSettings& s = form->Journal().Settings;
    s.cylinderLot = "П-117";
    s.cylinderConc = "3,00 %об.";
    s.cylinderExpiry = journal::Date { 2026, 12, 10 };
    const std::string question = "Срок годности баллона ПГС истёк (10.12.2026). Выполнить градуировку?";

    dialogs.answers = { forms::Answer::No };
    EXPECT_FALSE(form->ApplySpan(300));
    ASSERT_EQ(dialogs.texts(), std::vector<std::string> { question });
    EXPECT_EQ(dialogs.shown[0].buttons, forms::MessageButtons::YesNoDefaultNo);
    loop.advance(3000);
    EXPECT_TRUE(WritesSent().empty());
    EXPECT_EQ(store->Count(), 0);

    dialogs.answers = { forms::Answer::Yes };
    ASSERT_TRUE(form->ApplySpan(300));
    Finish();
    Settle();
    EXPECT_NE(std::find(sent.begin(), sent.end(), Write6(5, 3, 300)), sent.end());
    const auto records = Records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].result, "Градуировка произведена (баллоном ПГС с истёкшим сроком годности)");
    ASSERT_EQ(records[0].details.size(), 4u);
    EXPECT_EQ(records[0].details[1].text, "П-117");
    EXPECT_EQ(records[0].details[2].text, "3,00 %об.");
    EXPECT_EQ(records[0].details[3].text, "10.12.2026 (срок истёк)");
}

TEST_F(JournalTest, WhileReadingAutomaticallyTheNextCycleGivesTheValuesAfter)
{
    SimDetector& d = Open();
    d.writeHolding(1, 0x0400);
    Read();
    form->ReadCycle().ActRenewExecute();
    loop.advance(2500); // a whole cycle: nothing is outstanding
    form->Panel.EditCurr.setValue(19.87);
    form->ActWriteCurrExecute();
    const JournalRecord r = OnlyRecord();
    EXPECT_TRUE(r.success);
    EXPECT_FALSE(ValuesOf(r).at("Ток, мА").second.empty());
    // The journal asked for nothing of its own.
    EXPECT_EQ(form->Log.Text().find("чтение для журнала"), std::string::npos);
}

// "Читать" pressed right after the trim, before its echo was taken in: the
// read goes out over the echo, which is still the trim's answer. The trim is
// recorded as taken, with no time-out where none happened.
TEST_F(JournalTest, ReadingStartedRightAfterTheTrimLeavesItTaken)
{
    SimDetector& d = Open();
    d.writeHolding(1, 0x0400);
    Read();
    form->Panel.EditCurr.setValue(19.87);
    form->ActWriteCurrExecute();
    loop.advance(100);
    form->ReadCycle().ActRenewExecute();
    loop.advance(5000);
    form->ReadCycle().ActReadStopExecute();
    EXPECT_EQ(d.holding(11), 1987);
    const JournalRecord r = OnlyRecord();
    EXPECT_TRUE(r.success) << r.result;
    EXPECT_EQ(form->Log.Text().find("Timeout!"), std::string::npos) << form->Log.Text();
    EXPECT_EQ(form->Log.Text().find("опоздал"), std::string::npos) << form->Log.Text();
}

TEST_F(JournalTest, WithoutAJournalTheTrimIsOneWriteAlone)
{
    SimDetector& d = Open();
    d.writeHolding(1, 0x0400);
    OpenRead(5);
    form->Panel.EditCurr.setValue(4.02);
    form->ActWriteCurrExecute();
    Settle();
    EXPECT_EQ(sent, std::vector<Frame> { Write6(5, 11, 402) });
    EXPECT_EQ(store->Count(), 0);
}

struct DueCase {
    const char* name;
    std::optional<int64_t> spanDaysAgo; // none: no span recorded
    bool spanSucceeded;
    int intervalMonths;
    std::string hint; // empty: the node is not marked
};

class DueAtSearch : public JournalTest, public ::testing::WithParamInterface<DueCase> { };

TEST_P(DueAtSearch, MarksTheNodeAndLogsOneLine)
{
    const DueCase& c = GetParam();
    Open();
    if (c.spanDaysAgo) {
        JournalRecord r;
        r.serial = 7000123;
        r.model = "ZOR-10";
        r.kind = static_cast<int>(journal::Operation::Span);
        r.operation = "Градуировка по ПГС (Град.)";
        r.success = c.spanSucceeded;
        r.unixTime = clock.now().unixTime - *c.spanDaysAgo * 86400;
        ASSERT_GT(store->Append(r), 0);
    }
    MakeForm();
    form->Journal().Attach(store.get(), &clock);
    form->Journal().Settings.intervalMonths = c.intervalMonths;
    SearchUpTo(5);
    forms::TreeNode* node = DeviceNode(5);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->hint(), c.hint);
    const std::string log = form->Log.Text();
    const std::string line = "Прибор " + node->text() + ": " + c.hint;
    if (c.hint.empty()) {
        EXPECT_EQ(log.find("Калибровка"), std::string::npos);
    } else {
        ASSERT_NE(log.find(line), std::string::npos) << log;
        EXPECT_EQ(log.find(line, log.find(line) + 1), std::string::npos); // once
    }
}

// Now: 11.12.2026.
INSTANTIATE_TEST_SUITE_P(Cases, DueAtSearch,
    ::testing::Values(DueCase { "NoneRecorded", std::nullopt, true, 6, "Калибровка не записана в журнале" },
        DueCase { "OnlyAFailedSpan", 10, false, 6, "Калибровка не записана в журнале" },
        DueCase { "Recent", 10, true, 6, "" }, DueCase { "DueToday", 183, true, 6, "" },
        DueCase { "OverdueByADay", 184, true, 6, "Калибровка просрочена с 10.12.2026" },
        DueCase { "LongerInterval", 184, true, 12, "" }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(JournalTest, ASuccessfulSpanTakesTheMarkOffTheNode)
{
    SimDetector& d = Open();
    d.applyTestGas(250);
    Read();
    ASSERT_EQ(DeviceNode(5)->hint(), "Калибровка не записана в журнале");
    ASSERT_TRUE(form->ApplySpan(300));
    Finish();
    Settle();
    EXPECT_EQ(DeviceNode(5)->hint(), "");
}

std::string FileBytes(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

struct LoraCase {
    const char* name;
    std::function<void(TFormLora&)> act;
    std::string operation;
    std::string keysChanged; // empty: not a key write
    Values values;
};

class LoraRecord : public JournalTest, public ::testing::WithParamInterface<LoraCase> { };

TEST_P(LoraRecord, KeepsWhetherKeysChangedButNeverTheKeys)
{
    const LoraCase& c = GetParam();
    InLoraWindow([&](TFormLora& w) {
        c.act(w);
        loop.advance(9000);
    });
    loop.advance(1000);

    const JournalRecord r = OnlyRecord();
    EXPECT_EQ(r.operation, c.operation);
    EXPECT_TRUE(r.success);
    EXPECT_EQ(r.result, "Успешно!");
    const Values got = ValuesOf(r);
    for (const auto& [name, expected] : c.values)
        EXPECT_EQ(got.at(name), expected) << name;
    if (c.keysChanged.empty()) {
        EXPECT_TRUE(r.details.empty());
    } else {
        ASSERT_EQ(r.details.size(), 1u);
        EXPECT_EQ(r.details[0].label, "Ключи LoRaWAN изменены");
        EXPECT_EQ(r.details[0].text, c.keysChanged);
    }
    // Neither the keys written nor the keys found are anywhere in the
    // journal's files, as text in either case or as bytes.
    store.reset();
    const std::string bytes = FileBytes(dir_ + "/journal.sqlite") + FileBytes(dir_ + "/journal.sqlite-wal");
    ASSERT_FALSE(bytes.empty());
    for (const std::string key : { "00112233445566778899AABBCCDDEEFF", "5C0E93A1D74F28B6E0A3C9175D2B84F6" }) {
        std::string lower = key;
        for (char& ch : lower)
            ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        std::string raw;
        for (size_t i = 0; i < key.size(); i += 2)
            raw += static_cast<char>(std::stoi(key.substr(i, 2), nullptr, 16));
        EXPECT_EQ(bytes.find(key), std::string::npos) << key;
        EXPECT_EQ(bytes.find(lower), std::string::npos) << key;
        EXPECT_EQ(bytes.find(raw.substr(0, 8)), std::string::npos) << key;
        EXPECT_EQ(bytes.find(raw.substr(8)), std::string::npos) << key;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, LoraRecord,
    ::testing::Values(LoraCase { "NewKeys",
                          [](TFormLora& w) {
                              w.EditAppSKey.setText("00112233445566778899aabbccddeeff");
                              w.EditNwkSKey.setText("5C0E93A1D74F28B6E0A3C9175D2B84F6");
                              w.BitBtnABPWriteClick();
                          },
                          "Запись ключей LoRaWAN", "да", {} },
        LoraCase { "SameKeys", [](TFormLora& w) { w.BitBtnABPWriteClick(); }, "Запись ключей LoRaWAN", "нет", {} },
        LoraCase { "Radio", [](TFormLora& w) { WriteLoraPeriod(w); }, "Запись настроек LoRa", "",
            { { "LoRa: период, с", { "60", "120" } } } }),
    [](const auto& info) { return std::string(info.param.name); });

// The record writes a value in the same text the panel shows it in, whatever
// the unit or the register's scale.
struct PanelTextCase {
    const char* name;
    std::function<void(SimDetector&)> setUp;
    std::string reading;
    std::function<std::string(const TFormMain&)> panelText;
    std::string expected;
};

class RecordedAsShown : public JournalTest, public ::testing::WithParamInterface<PanelTextCase> { };

TEST_P(RecordedAsShown, ByThePanel)
{
    const PanelTextCase& c = GetParam();
    c.setUp(bus.add(SimModel::Zor10, 5).responseTime(0));
    Read();
    ASSERT_EQ(c.panelText(*form), c.expected);
    form->ActZeroExecute();
    Finish();

    const JournalRecord r = OnlyRecord();
    EXPECT_EQ(ValuesOf(r).at(c.reading).first, c.expected);
    if (c.reading == "Диапазон") {
        EXPECT_EQ(r.range, c.expected);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, RecordedAsShown,
    ::testing::Values(
        // Ethane: the range comes in 0,01 %об and is shown in %НКПР of its
        // lower explosive limit 2,50 %об.
        PanelTextCase { "RangeInLel", [](SimDetector& d) { d.gas(5).range(125).limits(50, 100); }, "Диапазон",
            [](const TFormMain& f) { return f.Panel.EditURV.text(); }, "50,0" },
        PanelTextCase { "RangeInVolume", [](SimDetector& d) { d.gas(2).range(500).limits(100, 200); }, "Диапазон",
            [](const TFormMain& f) { return f.Panel.EditURV.text(); }, "5,00" },
        // Carbon monoxide past the version gate gives hundredths of a degree.
        PanelTextCase { "TemperatureInHundredths", [](SimDetector& d) { d.gas(24).version(204).temperature(253); },
            "Температура, °C", [](const TFormMain& f) { return f.Panel.EditTemp.text(); }, "25,3" },
        PanelTextCase { "TemperatureInTenths", [](SimDetector& d) { d.gas(2).range(500).temperature(-57); },
            "Температура, °C", [](const TFormMain& f) { return f.Panel.EditTemp.text(); }, "-5,7" }),
    [](const auto& info) { return std::string(info.param.name); });

// After a radio write the LoRa window says "Успешно!" and, closed then, stays
// closed: the journal's own read of the block for the values after neither
// changes its caption nor opens it again.
TEST_F(JournalTest, ItsLoraReadLeavesTheLoraWindowAsItIs)
{
    std::string caption;
    InLoraWindow([&](TFormLora& w) {
        WriteLoraPeriod(w);
        loop.advance(9000);
        caption = w.Caption.text();
    });
    loop.advance(1000);
    EXPECT_EQ(caption, "Успешно!");
    EXPECT_EQ(windows.loraShown, 1);
    const JournalRecord r = OnlyRecord();
    EXPECT_EQ(ValuesOf(r).at("LoRa: период, с"), std::make_pair(std::string("60"), std::string("120")));
}

TEST_F(JournalTest, AClosedLoraWindowStaysClosedWhenItsReadIsAnsweredLate)
{
    // The technician closes the window as soon as it says "Успешно!", before
    // the journal's read is answered.
    InLoraWindow([&](TFormLora& w) {
        WriteLoraPeriod(w);
        loop.advanceUntil([&] { return w.Caption.text() == "Успешно!"; }, 9000);
    });
    loop.advanceUntil([&] { return windows.loraShown >= 1 && !windows.loraOpen; }, 15000);
    ASSERT_EQ(windows.loraShown, 1);
    Settle();
    EXPECT_EQ(windows.loraShown, 1);
}

// A trim the device refuses is recorded with its refusal, not as a device
// that did not answer.
TEST_F(JournalTest, ARefusedTrimIsRecordedWithTheRefusal)
{
    SimDetector& d = Open();
    d.writeHolding(1, 0x0400); // current-output adjust mode
    Read();
    d.exceptionOn(11, 3);
    form->Panel.EditCurr.setValue(19.87);
    form->ActWriteCurrExecute();

    const JournalRecord r = OnlyRecord();
    EXPECT_NE(form->Log.Text().find("Ошибка #3"), std::string::npos);
    EXPECT_FALSE(r.success);
    EXPECT_EQ(r.result, "Ошибка #3");
}

// A parameter write is in the journal from its start: a program killed at
// any moment leaves the record of what it was doing, as far as the detector
// confirmed it. Read here through a connection of its own, as the next run
// would read it.
TEST_F(JournalTest, AParameterWriteIsRecordedAsItGoes)
{
    Open();
    Read();
    form->Panel.EditLimit1.setValue(1.5);
    form->Panel.EditLimit2.setValue(2.5);
    const auto onDisk = [this] {
        auto reader = journal::JournalStore::Open(dir_ + "/journal.sqlite", clock);
        const auto ids = reader.store->Find({});
        return ids.size() == 1 ? *reader.store->Get(ids[0]) : JournalRecord {};
    };
    struct Point {
        size_t framesSent; // the last of them not yet answered
        std::string confirmed;
        std::string stoppedAt;
    };
    const Point points[] {
        { 1, "", "Установка разрешений..." },
        { 2, "Установка разрешений...", "Запись для магнитной калибровки..." },
        { 3, "Запись для магнитной калибровки...", "Запись порога №1..." },
        { 4, "Запись порога №1...", "Запись порога №2..." },
    };
    form->ActWriteOptExecute();
    for (const Point& p : points) {
        SCOPED_TRACE(p.stoppedAt);
        ASSERT_TRUE(loop.advanceUntil([&] { return sent.size() == p.framesSent; }, 5000));
        const JournalRecord r = onDisk();
        EXPECT_EQ(r.operation, "Запись параметров");
        EXPECT_FALSE(r.finished);
        EXPECT_EQ(journal::OutcomeText(r), "прервано");
        EXPECT_EQ(r.result, "не завершено");
        EXPECT_EQ(r.confirmed, p.confirmed);
        EXPECT_EQ(r.stoppedAt, p.stoppedAt);
        EXPECT_EQ(r.serial, 7000123);
        const auto by = [&r](const std::string& name) {
            for (const journal::Reading& x : r.readings)
                if (x.name == name)
                    return x;
            return journal::Reading {};
        };
        EXPECT_EQ(by("Порог 1").found, "1,00");
        EXPECT_EQ(by("Порог 1").target, "1,50");
        EXPECT_EQ(by("Порог 2").target, "2,50");
        EXPECT_EQ(by("Порог 2").left, "");
        EXPECT_EQ(by("Концентрация").target, ""); // not written
    }
    // The record is complete when "Параметры изменены!" shows, before the
    // values after are read.
    JournalRecord atTheBox;
    dialogs.whileOpen = [&] { atTheBox = onDisk(); };
    Finish();
    dialogs.whileOpen = nullptr;
    ASSERT_EQ(dialogs.texts(), std::vector<std::string> { "Параметры изменены!" });
    EXPECT_TRUE(atTheBox.finished);
    EXPECT_TRUE(atTheBox.success);
    EXPECT_EQ(atTheBox.result, "Параметры изменены!");
    EXPECT_EQ(atTheBox.confirmed, "Закрытие разрешений...");
    EXPECT_EQ(ValuesOf(atTheBox).at("Порог 1").second, "");
    Settle();
    EXPECT_EQ(ValuesOf(onDisk()).at("Порог 1"), std::make_pair(std::string("1,00"), std::string("1,50")));
    EXPECT_EQ(store->Count(), 1);
}

// Each step a calibration sends is confirmed in the record by its echo,
// the command word too (a reset's is the number the chain starts from).
struct ConfirmedCase {
    const char* name;
    std::function<void(TFormMain&)> act;
    std::string command;
};

class CalibrationSteps : public JournalTest, public ::testing::WithParamInterface<ConfirmedCase> { };

TEST_P(CalibrationSteps, AreConfirmedInTurn)
{
    const ConfirmedCase& c = GetParam();
    SimDetector& d = Open();
    d.applyTestGas(40);
    Read();
    c.act(*form);
    // The permission opened, the command sent and echoed, the closing sent.
    ASSERT_TRUE(loop.advanceUntil([&] { return sent.size() == 3; }, 5000));
    const auto records = Records();
    ASSERT_EQ(records.size(), 1u) << dialogs.texts().size();
    const JournalRecord& r = records[0];
    EXPECT_FALSE(r.finished);
    EXPECT_EQ(r.confirmed, c.command);
    EXPECT_EQ(r.stoppedAt, "Закрытие разрешений...");
}

INSTANTIATE_TEST_SUITE_P(Cases, CalibrationSteps,
    ::testing::Values(ConfirmedCase { "Zero", [](TFormMain& f) { f.ActZeroExecute(); }, "Установка 0..." },
        ConfirmedCase { "Reset", [](TFormMain& f) { f.ActInitExecute(); }, "Сброс градуировки..." }),
    [](const auto& info) { return std::string(info.param.name); });

// No technician set: the first operation recorded asks who does the work,
// once; the name goes into its record and the next; left empty on purpose
// (or cancelled), it is not asked again.
struct TechnicianCase {
    const char* name;
    std::optional<std::string> typed;
};

class TechnicianAsked : public JournalTest, public ::testing::WithParamInterface<TechnicianCase> { };

TEST_P(TechnicianAsked, OnceBeforeTheFirstRecordedOperation)
{
    const TechnicianCase& c = GetParam();
    Open();
    Read();
    form->Journal().Settings.technician.clear();
    int remembered = 0;
    form->Journal().OnSettingsChanged = [&remembered] { ++remembered; };
    dialogs.typed = { c.typed };
    for (const double limit : { 1.5, 1.6 }) {
        form->Panel.EditLimit1.setValue(limit);
        form->ActWriteOptExecute();
        Finish();
        Settle();
    }
    ASSERT_EQ(dialogs.prompts,
        std::vector<std::string> {
            "Кто выполняет работы? Фамилия И.О. попадёт в журнал и в протокол (можно оставить пустым):" });
    const auto records = Records();
    ASSERT_EQ(records.size(), 2u);
    const std::string name = c.typed.value_or("");
    EXPECT_EQ(records[0].technician, name);
    EXPECT_EQ(records[1].technician, name);
    EXPECT_EQ(form->Journal().Settings.technician, name);
    EXPECT_EQ(remembered, name.empty() ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, TechnicianAsked,
    ::testing::Values(TechnicianCase { "Named", "Сидоров С.С." }, TechnicianCase { "LeftEmpty", "" },
        TechnicianCase { "Cancelled", std::nullopt }),
    [](const auto& info) { return std::string(info.param.name); });

// The next read of a detector left with its write permission open offers to
// close it, once, whatever the journal says of it (another tool, or this
// one killed before its record); the closing write is recorded.
struct LeftOpenCase {
    const char* name;
    bool lastRecordFinished;
    bool permissionOpen;
    std::optional<forms::Answer> answer; // none: not asked
};

class LeftOpen : public JournalTest, public ::testing::WithParamInterface<LeftOpenCase> { };

TEST_P(LeftOpen, IsOfferedTheClosingWriteOnce)
{
    const LeftOpenCase& c = GetParam();
    SimDetector& d = Open();
    JournalRecord earlier;
    earlier.serial = 7000123;
    earlier.model = "ZOR-10";
    earlier.operation = "Запись параметров";
    earlier.kind = static_cast<int>(journal::Operation::Options);
    earlier.finished = c.lastRecordFinished;
    earlier.success = c.lastRecordFinished;
    earlier.confirmed = "Запись порога №1...";
    ASSERT_GT(store->Append(earlier), 0);
    if (c.permissionOpen)
        d.writeHolding(1, 0x0080);
    MakeForm();
    form->Journal().Attach(store.get(), &clock);
    SearchUpTo(5);
    Select(5);
    if (c.answer)
        dialogs.answers = { *c.answer };
    form->ReadCycle().ActRenewExecute(); // reading automatically: the offer is made once
    loop.advance(8000);
    form->ReadCycle().ActReadStopExecute();
    Settle();

    const std::string question = "Прибор № 07000123 оставлен в режиме записи. Закрыть режим записи?";
    const auto texts = dialogs.texts();
    EXPECT_EQ(std::count(texts.begin(), texts.end(), question), c.answer ? 1 : 0);
    if (c.answer) {
        EXPECT_EQ(dialogs.shown[0].buttons, forms::MessageButtons::YesNo);
    }
    const bool closed = c.answer == forms::Answer::Yes;
    EXPECT_EQ(WritesSent(), closed ? std::vector<Frame> { Write6(5, 1, 0) } : std::vector<Frame> {});
    EXPECT_EQ(d.writePermission(), c.permissionOpen && !closed);
    const auto records = Records();
    ASSERT_EQ(records.size(), closed ? 2u : 1u);
    if (closed) {
        const JournalRecord& r = records[0];
        EXPECT_EQ(r.operation, "Закрытие режима записи");
        EXPECT_TRUE(r.finished);
        EXPECT_TRUE(r.success);
        EXPECT_EQ(r.result, "Режим записи закрыт");
        const Values v = ValuesOf(r);
        // States in words, with their code.
        EXPECT_EQ(v.at("Состояние").first, "Специальный режим (0x0081)");
        EXPECT_EQ(v.at("Состояние").second, "Рабочий режим (0x0001)");
        for (const journal::Reading& x : r.readings) {
            if (x.name == "Состояние") {
                EXPECT_EQ(x.target, "0x0000");
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, LeftOpen,
    ::testing::Values(LeftOpenCase { "ClosedOnYes", false, true, forms::Answer::Yes },
        LeftOpenCase { "LeftOnNo", false, true, forms::Answer::No },
        LeftOpenCase { "AskedAfterAFinishedRecord", true, true, forms::Answer::Yes },
        LeftOpenCase { "NotAskedWhenClosed", false, false, std::nullopt }),
    [](const auto& info) { return std::string(info.param.name); });

// Without a journal too, a detector read open is asked about once per
// selection: selected again, it is asked again.
TEST_F(JournalTest, ADetectorLeftOpenIsAskedAboutOncePerSelectionWithoutAJournal)
{
    Open().writeHolding(1, 0x0080);
    bus.add(SimModel::Zor10, 6);
    MakeForm();
    SearchUpTo(6);
    const std::string question = "Прибор № 07000123 оставлен в режиме записи. Закрыть режим записи?";
    const auto asked = [&] {
        const auto texts = dialogs.texts();
        return std::count(texts.begin(), texts.end(), question);
    };
    Select(5);
    dialogs.answers = { forms::Answer::No };
    form->ReadCycle().ActRenewExecute();
    loop.advance(8000);
    EXPECT_EQ(asked(), 1);
    form->ReadCycle().ActReadStopExecute();
    ReadPanel();
    EXPECT_EQ(asked(), 1);
    Select(6);
    ReadPanel();
    Select(5);
    dialogs.answers = { forms::Answer::Yes };
    ReadPanel();
    loop.advance(3000);
    EXPECT_EQ(asked(), 2);
    EXPECT_EQ(WritesSent(), std::vector<Frame> { Write6(5, 1, 0) });
    EXPECT_FALSE(bus.detector(5).writePermission());
}

// While the journal cannot record, each operation that changes a detector
// asks first, "Нет" by default, and the window is told; a technician who
// says "Да" writes without a record.
struct UnrecordedCase {
    const char* name;
    test::FaultyDisk::Fault fault;
    std::string brief;
    std::function<void(JournalTest&, TFormMain&)> act;
    forms::DialogOwner owner;
    Frame firstWrite;
};

class Unrecorded : public JournalTest, public ::testing::WithParamInterface<UnrecordedCase> {
protected:
    // Made the default before the fixture's store opens its file.
    test::FaultyDisk disk;
};

TEST_P(Unrecorded, AnOperationAsksFirstAndNothingGoesOutOnNo)
{
    const UnrecordedCase& c = GetParam();
    SimDetector& d = Open();
    d.writeHolding(1, 0x0400); // current-output adjust mode, for the trim
    int told = 0;
    for (const forms::Answer answer : { forms::Answer::No, forms::Answer::Yes }) {
        SCOPED_TRACE(answer == forms::Answer::Yes ? "Да" : "Нет");
        disk.fault = test::FaultyDisk::Fault::None;
        store->Probe();
        Read();
        form->Journal().OnRecordingChanged = [&told] { ++told; };
        ASSERT_TRUE(form->Journal().NotRecording().empty());
        disk.fault = c.fault;
        if (answer == forms::Answer::Yes)
            dialogs.answers = { forms::Answer::Yes, forms::Answer::Yes };
        told = 0;
        c.act(*this, *form);
        Finish();
        Settle();
        const std::string question = "Журнал не ведётся (" + c.brief + "). Записать в прибор без записи в журнал?";
        const auto texts = dialogs.texts();
        ASSERT_EQ(std::count(texts.begin(), texts.end(), question), 1);
        for (const auto& shown : dialogs.shown) {
            if (shown.text == question) {
                EXPECT_EQ(shown.buttons, forms::MessageButtons::YesNoDefaultNo);
                EXPECT_EQ(shown.owner, c.owner);
            }
        }
        EXPECT_EQ(form->Journal().NotRecording().brief, c.brief);
        EXPECT_GE(told, 1);
        const auto writes = WritesSent();
        if (answer == forms::Answer::No) {
            EXPECT_TRUE(writes.empty());
        } else {
            ASSERT_FALSE(writes.empty());
            EXPECT_EQ(writes[0], c.firstWrite);
        }
        disk.fault = test::FaultyDisk::Fault::None;
        EXPECT_EQ(store->Count(), 0);
        form.reset();
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, Unrecorded,
    ::testing::Values(UnrecordedCase { "ParameterWriteOnAFullDisk", test::FaultyDisk::Fault::Full, "нет места на диске",
                          [](JournalTest&, TFormMain& f) { f.ActWriteOptExecute(); }, forms::DialogOwner::Main,
                          Write6(5, 1, 0x0080) },
        UnrecordedCase { "ZeroOnAReadOnlyJournal", test::FaultyDisk::Fault::ReadOnly, "нет прав на запись в журнал",
            [](JournalTest&, TFormMain& f) { f.ActZeroExecute(); }, forms::DialogOwner::Main, Write6(5, 1, 0x0080) },
        UnrecordedCase { "TrimOnAFullDisk", test::FaultyDisk::Fault::Full, "нет места на диске",
            [](JournalTest&, TFormMain& f) {
                f.Panel.EditCurr.setValue(19.87);
                f.ActWriteCurrExecute();
            },
            forms::DialogOwner::Main, Write6(5, 11, 1987) }),
    [](const auto& info) { return std::string(info.param.name); });

// The disk fills between the journal's look at it and the operation's
// record: the record is what decides, and the question comes then, before
// anything goes out; asked once per operation.
class FillingDisk : public JournalTest {
protected:
    test::FaultyDisk disk;
};

TEST_F(FillingDisk, ARecordThatCannotBeWrittenIsAskedAboutBeforeAnythingGoesOut)
{
    Open();
    Read();
    ServiceJournal& journal = form->Journal();
    const std::string question = "Журнал не ведётся (нет места на диске). Записать в прибор без записи в журнал?";
    for (const forms::Answer answer : { forms::Answer::No, forms::Answer::Yes }) {
        SCOPED_TRACE(answer == forms::Answer::Yes ? "Да" : "Нет");
        disk.fault = test::FaultyDisk::Fault::None;
        dialogs.shown.clear();
        ASSERT_TRUE(journal.Proceed(forms::DialogOwner::Main));
        EXPECT_TRUE(dialogs.shown.empty());
        disk.fault = test::FaultyDisk::Fault::Full;
        dialogs.answers = { answer };
        EXPECT_EQ(journal.Began(journal::Operation::Options, 5, {}), answer == forms::Answer::Yes);
        EXPECT_EQ(dialogs.texts(), std::vector<std::string> { question });
        EXPECT_EQ(dialogs.shown.back().buttons, forms::MessageButtons::YesNoDefaultNo);
        EXPECT_EQ(journal.OpenRecord(), 0);
    }
    // Asked before the operation, not again at its record.
    dialogs.shown.clear();
    dialogs.answers = { forms::Answer::Yes };
    ASSERT_TRUE(journal.Proceed(forms::DialogOwner::Main));
    EXPECT_TRUE(journal.Began(journal::Operation::Options, 5, {}));
    EXPECT_EQ(dialogs.texts(), std::vector<std::string> { question });
    EXPECT_EQ(store->Count(), 0);
}

// The LoRa window's writes ask too, over the LoRa window; "Нет" sends no
// block.
TEST_F(FillingDisk, ALoraWriteAsksOverItsWindowAndSendsNothingOnNo)
{
    std::string caption;
    InLoraWindow([&](TFormLora& w) {
        sent.clear();
        disk.fault = test::FaultyDisk::Fault::Full;
        dialogs.answers = { forms::Answer::No };
        WriteLoraPeriod(w);
        loop.advance(3000);
    });
    // The window opens once the LoRa block is read.
    loop.advance(5000);
    const std::string question = "Журнал не ведётся (нет места на диске). Записать в прибор без записи в журнал?";
    ASSERT_EQ(dialogs.texts(), std::vector<std::string> { question });
    EXPECT_EQ(dialogs.shown[0].owner, forms::DialogOwner::Lora);
    EXPECT_EQ(dialogs.shown[0].buttons, forms::MessageButtons::YesNoDefaultNo);
    for (const Frame& f : sent)
        EXPECT_NE(f[1], 16) << "a block write went out";
}

// No journal at all where one was to be kept: the same question, with the
// reason the open gave.
TEST_F(JournalTest, AJournalThatDidNotOpenAsksToo)
{
    Open();
    Read();
    form->Journal().Attach(nullptr, &clock);
    form->Journal().Unavailable({ "файл журнала не открывается", "Журнал недоступен: не удалось открыть файл x." });
    form->Panel.EditLimit1.setValue(1.5);
    form->ActWriteOptExecute();
    Finish();
    EXPECT_EQ(dialogs.texts(),
        std::vector<std::string> {
            "Журнал не ведётся (файл журнала не открывается). Записать в прибор без записи в журнал?" });
    EXPECT_TRUE(WritesSent().empty());
}

// Space given back: the next operation asks nothing and is recorded.
TEST_F(JournalTest, AJournalThatCanWriteAgainRecordsWithoutAsking)
{
    test::FaultyDisk disk;
    store.reset();
    store = journal::JournalStore::Open(dir_ + "/journal.sqlite", clock).store;
    Open();
    disk.fault = test::FaultyDisk::Fault::Full;
    Read();
    ASSERT_TRUE(form->Journal().Proceed(forms::DialogOwner::Main) == false);
    ASSERT_EQ(form->Journal().NotRecording().brief, "нет места на диске");
    disk.fault = test::FaultyDisk::Fault::None;
    dialogs.shown.clear();
    form->Panel.EditLimit1.setValue(1.5);
    form->ActWriteOptExecute();
    Finish();
    EXPECT_EQ(dialogs.texts(), std::vector<std::string> { "Параметры изменены!" });
    EXPECT_TRUE(form->Journal().NotRecording().empty());
    EXPECT_EQ(OnlyRecord().operation, "Запись параметров");
    form.reset();
    store.reset();
}

} // namespace
} // namespace zor::test
