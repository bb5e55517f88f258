// zor-cli's commands on the window's logic in virtual time, against
// simulated detectors on an in-memory wire: what they print, their exit
// status, and that they put on the wire what the window does.

#include "cli/Program.h"
#include "cli/ExitCode.h"
#include "journal/Correction.h"
#include "journal/JournalStore.h"
#include "journal/Operation.h"
#include "unit/app/AppFixture.h"

#include "FaultyDisk.h"
#include "TempFolder.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace zor::cli {
namespace {

using test::Frame;

class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override { dir_ = test::MakeTempFolder("zor-cli-test"); }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    // Runs zor-cli with args (the port is the wire's), in virtual time.
    int Cli(std::vector<std::string> args)
    {
        args.insert(args.begin() + 1, { "--port", "COM1" });
        return CliAsIs(args);
    }
    int CliAsIs(const std::vector<std::string>& args)
    {
        out.str("");
        err.str("");
        Platform platform { loop, [this] { return wire.masterPort(); },
            [] { return std::make_unique<test::FixedPorts>(ports::PlatformPorts {}); }, clock, dir_ + "/zor-tool.conf",
            dir_ + "/journal.sqlite" };
        return cli::Run(ParseOptions(args), platform, out, err);
    }

    // The window on the wire: a search of that one address, a press on the
    // detector found and a double click, until its panel block is in (where
    // zor-cli goes on from).
    void WindowReadAt(uint8_t address)
    {
        form = test::MakeWindow(loop, wire, dialogs, windows, ports::PlatformPorts {});
        form->UsePort("COM1", "");
        work::SearchPlan plan;
        plan.first = plan.last = address;
        form->Search().SetFindPlan(plan);
        form->ActFindExecute();
        loop.advanceUntil([&] { return !form->Search().Finding(); }, 5000);
        for (forms::TreeNode* node : form->DevTree.allNodes())
            if (node->level() == 1)
                form->DevTreeMouseDown(MouseButton::Left, node);
        bool read = false;
        const size_t told = form->PanelBlocks().Subscribe([&](uint8_t) {
            if (!form->Panel.OtherDevice.on())
                read = true;
        });
        form->DevTreeDblClick();
        ASSERT_TRUE(loop.advanceUntil([&] { return read; }, 3000));
        form->PanelBlocks().Unsubscribe(told);
    }

    std::string dir_;
    VirtualLoop loop;
    MemoryWire wire { loop, "COM1" };
    SimBus bus { loop };
    std::vector<Frame> sent;
    std::vector<LineSettings> sentLines;
    std::vector<uint32_t> sentAt;
    test::WireTap tap { wire, bus, sent, sentLines, sentAt };
    journal::FixedClock clock { { 1'796'986'800, 60 } }; // 2026-12-11 12:00 +01:00
    std::ostringstream out, err;
    test::ScriptedDialogs dialogs;
    test::FakeWindows windows;
    std::unique_ptr<TFormMain> form;
};

TEST_F(ProgramTest, ScanListsEachDetectorWithItsGasUnitAndLine)
{
    bus.add(SimModel::Zor11, 2); // methane, as the simulator makes it
    bus.add(SimModel::Zor12, 4).gas(24);
    EXPECT_EQ(Cli({ "scan", "--fast", "--from", "1", "--to", "6", "--json" }), kDone);
    std::istringstream lines(out.str());
    std::string first, second, more;
    std::getline(lines, first);
    std::getline(lines, second);
    EXPECT_FALSE(std::getline(lines, more));
    const auto a = nlohmann::json::parse(first);
    const auto b = nlohmann::json::parse(second);
    EXPECT_EQ(a["address"], 2);
    EXPECT_EQ(a["model"], "ZOR-11");
    EXPECT_EQ(a["gas"], "CH4");
    EXPECT_EQ(a["line"], "19200 / 8-Even-1");
    EXPECT_EQ(b["address"], 4);
    EXPECT_EQ(b["model"], "ZOR-12");
    EXPECT_NE(b["gas"], a["gas"]);
    EXPECT_TRUE(b["unit"].is_string());
    // Progress names each address probed and the count found so far.
    EXPECT_NE(err.str().find("поиск: адрес 3, найдено 1\n"), std::string::npos) << err.str();
    EXPECT_NE(err.str().find("поиск: адреса 1..6 за "), std::string::npos) << err.str();
}

TEST_F(ProgramTest, SweepListsEachDetectorWithTheSettingsItAnsweredAt)
{
    bus.add(SimModel::Zor11, 1).serial(9400011);
    bus.add(SimModel::Zor12, 3).serial(9500033).line(9600, ParityKind::None);
    EXPECT_EQ(Cli({ "scan", "--sweep", "--fast", "--to", "3", "--csv" }), kDone) << err.str();
    std::istringstream lines(out.str());
    std::vector<std::string> rows;
    for (std::string line; std::getline(lines, line);)
        rows.push_back(line);
    ASSERT_EQ(rows.size(), 3u) << out.str();
    // Gas and unit are not read at settings the bus is not at.
    EXPECT_EQ(rows[1], "3;ZOR-12;09500033;;;9600 / 8-None-1");
    EXPECT_EQ(rows[2], "1;ZOR-11;09400011;;;19200 / 8-Even-1");
}

TEST_F(ProgramTest, ExitStatusSaysWhyNothingCameBack)
{
    bus.setCollisions(true);
    bus.add(SimModel::Zor11, 2);
    bus.add(SimModel::Zor11, 3).exceptionOnFunction(3, 2);
    // Two detectors left at one address: their answers garble each other.
    bus.add(SimModel::Zor11, 4).serial(9400041);
    bus.add(SimModel::Zor11, 4).serial(9400042);
    const struct {
        std::vector<std::string> args;
        int status;
        std::string says;
        bool lists; // the others found are listed
    } cases[] = {
        { { "read", "-a", "9" }, kNoAnswer, "zor-cli: прибор по адресу 9 не отвечает\n", false },
        { { "read", "-a", "3" }, kRefused, "zor-cli: прибор по адресу 3 отказал: Ошибка #2", false },
        { { "scan", "--fast", "--from", "5", "--to", "7" }, kNoAnswer, "zor-cli: ни один адрес не ответил\n", false },
        { { "read", "-a", "4" }, kCollision, "zor-cli: по адресу 4 отвечают два прибора или более", false },
        { { "scan", "--fast", "--from", "2", "--to", "5" }, kCollision,
            "zor-cli: по адресу 4 отвечают два прибора или более", true },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Cli(c.args), c.status) << c.says;
        EXPECT_NE(err.str().find(c.says), std::string::npos) << err.str();
        EXPECT_EQ(out.str().empty(), !c.lists) << c.says << out.str();
    }
    // A port that is not there is explained as the window explains it.
    wire.unplug();
    EXPECT_EQ(Cli({ "read", "-a", "2" }), kPortError);
    EXPECT_NE(err.str().find("COM1"), std::string::npos) << err.str();
    // No port given and none remembered.
    EXPECT_EQ(CliAsIs({ "read", "-a", "2" }), kUsage);
}

TEST_F(ProgramTest, ReadPrintsThePanelsValuesWithTheStateAsCodeAndText)
{
    bus.add(SimModel::Zor12, 7).gas(24).limits(20, 100);
    loop.advance(60000); // past the detector's warm-up
    EXPECT_EQ(Cli({ "read", "-a", "7", "--json" }), kDone) << err.str();
    const auto r = nlohmann::json::parse(out.str());
    EXPECT_EQ(r["time"], "2026-12-11 12:00:00 +01:00");
    EXPECT_EQ(r["address"], 7);
    EXPECT_EQ(r["model"], "ZOR-12");
    EXPECT_TRUE(r["concentration"].is_number());
    EXPECT_TRUE(r["temperature_c"].is_number());
    EXPECT_TRUE(r["current_ma"].is_number());
    EXPECT_EQ(r["state"], 1);
    EXPECT_EQ(r["state_text"], "Рабочий режим");
    EXPECT_GT(r["threshold2"].get<double>(), r["threshold1"].get<double>());
}

TEST_F(ProgramTest, WatchPrintsARecordEachCycleUntilItsTimeIsUp)
{
    bus.add(SimModel::Zor11, 5);
    const uint64_t start = loop.now();
    EXPECT_EQ(Cli({ "read", "-a", "5", "--watch", "10", "--csv" }), kDone) << err.str();
    std::istringstream lines(out.str());
    std::string line;
    int records = -1; // the header
    while (std::getline(lines, line))
        ++records;
    // The first read, then the automatic reading's cycles over 10 s.
    EXPECT_GE(records, 5) << out.str();
    EXPECT_LE(loop.now() - start, 10000u + 5000u);
}

TEST_F(ProgramTest, ReadSendsWhatTheWindowSendsForTheSameDetector)
{
    bus.add(SimModel::Zor13, 12);
    ASSERT_EQ(Cli({ "read", "-a", "12" }), kDone) << err.str();
    const std::vector<Frame> cli = sent;
    std::vector<uint32_t> cliAt = sentAt;

    // The window: a search of that one address, a press and a double click.
    sent.clear();
    sentAt.clear();
    WindowReadAt(12);

    EXPECT_EQ(cli, sent);
    ASSERT_EQ(cliAt.size(), sentAt.size());
    for (size_t i = 1; i < sentAt.size(); ++i)
        EXPECT_EQ(cliAt[i] - cliAt[0], sentAt[i] - sentAt[0]) << "frame " << i;
}

// The single-register writes among the frames, and when each went out
// after the first.
std::vector<std::pair<Frame, uint32_t>> Writes(const std::vector<Frame>& frames, const std::vector<uint32_t>& at)
{
    std::vector<std::pair<Frame, uint32_t>> writes;
    std::optional<uint32_t> first;
    for (size_t i = 0; i < frames.size(); ++i)
        if (frames[i][1] == 6) {
            first = first.value_or(at[i]);
            writes.push_back({ frames[i], at[i] - *first });
        }
    return writes;
}

TEST_F(ProgramTest, BackupCompareAndRestoreAsTheWindowWritesTheSameValues)
{
    SimDetector& detector = bus.add(SimModel::Zor12, 6).gas(24).limits(20, 100);
    loop.advance(60000);
    const std::string file = dir_ + "/d6.json";
    ASSERT_EQ(Cli({ "backup", "-a", "6", file }), kDone) << err.str();
    EXPECT_EQ(Cli({ "compare", "-a", "6", file }), kDone) << err.str();
    EXPECT_NE(err.str().find("совпадает"), std::string::npos) << err.str();

    // The file is given other thresholds.
    nlohmann::json saved;
    std::ifstream(file) >> saved;
    saved["registers"]["limit1"] = 30;
    saved["registers"]["limit2"] = 90;
    // And another address: a restore from the command line never moves the
    // detector.
    saved["registers"]["line"] = saved["registers"]["line"].get<int>() + 256;
    std::ofstream(file) << saved.dump(2);
    EXPECT_EQ(Cli({ "compare", "-a", "6", file, "--json" }), kDifferences);
    EXPECT_EQ(test::Count(out.str(), "\n"), 3u) << out.str();
    EXPECT_NE(out.str().find("\"name\":\"Порог №1\""), std::string::npos) << out.str();

    // Nothing is written without --yes.
    sent.clear();
    EXPECT_EQ(Cli({ "restore", "-a", "6", file }), kUsage);
    EXPECT_TRUE(sent.empty());

    sent.clear();
    sentAt.clear();
    ASSERT_EQ(Cli({ "restore", "-a", "6", file, "--yes", "--technician", "Сидоров С.С." }), kDone) << err.str();
    const auto cliWrites = Writes(sent, sentAt);
    // Still at address 6, with the file's thresholds: the settings match,
    // the address it keeps is named apart and is no difference.
    EXPECT_EQ(Cli({ "compare", "-a", "6", file, "--csv" }), kDone) << err.str();
    EXPECT_EQ(out.str(), "name;detector;file\nАдрес;6;7\n");
    EXPECT_NE(err.str().find("zor-cli: совпадает; адрес и настройки связи отличаются: Адрес\n"), std::string::npos)
        << err.str();
    {
        auto store = journal::JournalStore::Open(dir_ + "/journal.sqlite", clock).store;
        ASSERT_TRUE(store);
        ASSERT_EQ(store->Count(), 1);
        const journal::JournalRecord r = *store->Get(store->Find({}).front());
        EXPECT_EQ(r.technician, "Сидоров С.С.");
        EXPECT_TRUE(r.finished && r.success) << r.result;
        EXPECT_EQ(r.kind, static_cast<int>(journal::Operation::RestoreConfig));
        ASSERT_FALSE(r.details.empty());
        EXPECT_EQ(r.details.front().text, file);
    }

    // The window: the detector as it was, read, the same thresholds typed,
    // "Записать".
    detector.limits(20, 100);
    WindowReadAt(6);
    sent.clear();
    sentAt.clear();
    form->Panel.EditLimit1.setValue(30); // carbon monoxide: whole млн-1
    form->Panel.EditLimit2.setValue(90);
    form->ActWriteOptExecute();
    loop.advanceUntil([&] { return form->WriteOp() == woNone; }, 30000);
    EXPECT_EQ(cliWrites, Writes(sent, sentAt));
    EXPECT_GE(cliWrites.size(), 4u);
}

TEST_F(ProgramTest, RestoreThatCannotBeDoneAsAskedSaysWhyInItsStatus)
{
    SimDetector& detector = bus.add(SimModel::Zor12, 6).gas(24).limits(20, 100);
    loop.advance(60000);
    const std::string file = dir_ + "/d6.json";
    ASSERT_EQ(Cli({ "backup", "-a", "6", file }), kDone) << err.str();
    nlohmann::json saved;
    std::ifstream(file) >> saved;
    saved["registers"]["limit1"] = 30;
    std::ofstream(file) << saved.dump(2);
    const auto writes = [&] {
        return std::count_if(sent.begin(), sent.end(), [](const Frame& f) { return f[1] == 6 || f[1] == 16; });
    };

    // A journal that cannot be written (not a journal; on a full disk):
    // nothing goes to the detector unrecorded.
    sent.clear();
    EXPECT_EQ(Cli({ "restore", "-a", "6", file, "--yes", "--journal", dir_ }), kFailed) << err.str();
    EXPECT_EQ(writes(), 0) << err.str();
    {
        test::FaultyDisk disk;
        journal::JournalStore::Open(dir_ + "/journal.sqlite", clock);
        disk.fault = test::FaultyDisk::Fault::Full;
        EXPECT_EQ(Cli({ "restore", "-a", "6", file, "--yes" }), kFailed) << err.str();
        EXPECT_EQ(writes(), 0) << err.str();
    }

    // A detector someone left in write mode: the restore is all that is
    // written and recorded, and it closes the mode.
    detector.writeHolding(RegState, WritePermissionOpen);
    sent.clear();
    EXPECT_EQ(Cli({ "restore", "-a", "6", file, "--yes" }), kDone) << err.str();
    EXPECT_FALSE(detector.writePermission());
    {
        auto store = journal::JournalStore::Open(dir_ + "/journal.sqlite", clock).store;
        ASSERT_TRUE(store);
        ASSERT_EQ(store->Count(), 1) << err.str();
        EXPECT_EQ(store->Get(store->Find({}).front())->kind, static_cast<int>(journal::Operation::RestoreConfig));
    }

    // A file the restore refuses (another gas) and one it cannot read are
    // told apart by the status; nothing is written by either.
    const std::string otherGas = dir_ + "/other-gas.json";
    saved["gas"] = 25;
    std::ofstream(otherGas) << saved.dump(2);
    const std::string garbled = dir_ + "/garbled.json";
    std::ofstream(garbled) << "{ not a configuration";
    const struct {
        std::string file;
        int status;
    } files[] = {
        { otherGas, kFileRefused },
        { garbled, kFailed },
        { dir_ + "/none.json", kFailed },
    };
    for (const auto& f : files) {
        sent.clear();
        EXPECT_EQ(Cli({ "restore", "-a", "6", f.file, "--yes" }), f.status) << f.file << "\n" << err.str();
        EXPECT_EQ(writes(), 0) << f.file;
    }

    // The detector refuses the writes: its exception is named.
    detector.limits(20, 100);
    detector.exceptionOnFunction(6, 3);
    EXPECT_EQ(Cli({ "restore", "-a", "6", file, "--yes" }), kRefused) << err.str();
    EXPECT_NE(err.str().find("Ошибка #3"), std::string::npos) << err.str();
}

TEST_F(ProgramTest, JournalListsRecordsOldestFirstFilteredBySerialAndDay)
{
    {
        auto store = journal::JournalStore::Open(dir_ + "/journal.sqlite", clock).store;
        ASSERT_TRUE(store);
        const struct {
            int64_t time;
            int32_t serial;
            const char* when;
        } made[] = {
            { 1'796'000'000, 9400102, "2026-11-30 01:33:20 +01:00" },
            { 1'796'900'000, 9500103, "2026-12-10 12:13:20 +01:00" },
            { 1'796'986'800, 9400102, "2026-12-11 12:00:00 +01:00" },
        };
        for (const auto& m : made) {
            journal::JournalRecord r;
            r.unixTime = m.time;
            r.when = m.when;
            r.serial = m.serial;
            r.model = "ZOR-11";
            r.technician = "Иванов И.И.";
            r.operation = "Запись параметров";
            r.success = true;
            r.result = "Параметры изменены!";
            r.readings = { { "Порог №1", "18,0", "19,0", "19,0" } };
            ASSERT_GT(store->Append(r), 0);
        }
        // The first record corrected: a record of its own that names it.
        ASSERT_GT(store->Append(journal::Correction(
                      *store->Get(1), { "Петров П.П.", "", "" }, "не тот техник", "2026-12-12, Петров П.П.")),
            0);
    }
    EXPECT_EQ(CliAsIs({ "journal", "--json" }), kDone) << err.str();
    std::istringstream all(out.str());
    std::vector<nlohmann::json> records;
    for (std::string line; std::getline(all, line);)
        records.push_back(nlohmann::json::parse(line));
    ASSERT_EQ(records.size(), 4u);
    EXPECT_FALSE(records[0].contains("corrects"));
    EXPECT_EQ(records[3]["corrects"], records[0]["uid"]);
    EXPECT_EQ(records[3]["technician"], "Петров П.П.");
    records.pop_back();
    EXPECT_EQ(records[0]["time"], "2026-11-30 01:33:20 +01:00");
    EXPECT_EQ(records[2]["unix_time"], 1'796'986'800);
    EXPECT_EQ(records[2]["serial"], "09400102");
    EXPECT_EQ(records[2]["outcome"], "успешно");
    EXPECT_EQ(records[2]["values"][0]["changed"], true);

    // The text marks the correction, and only it, as the window does.
    EXPECT_EQ(CliAsIs({ "journal" }), kDone) << err.str();
    EXPECT_EQ(test::Count(out.str(), "Запись параметров (исправление записи)"), 1u) << out.str();
    EXPECT_EQ(test::Count(out.str(), "Запись параметров"), 4u) << out.str();

    EXPECT_EQ(CliAsIs({ "journal", "--serial", "9400102", "--since", "01.12.2026", "--csv" }), kDone);
    EXPECT_EQ(out.str().rfind("\xEF\xBB\xBF", 0), 0u) << "the window's export, with its BOM";
    EXPECT_EQ(test::Count(out.str(), "\r\n"), 2u) << out.str();
    EXPECT_NE(out.str().find("2026-12-11 12:00:00"), std::string::npos) << out.str();

    EXPECT_EQ(CliAsIs({ "journal", "--since", "yesterday" }), kUsage);
    EXPECT_EQ(CliAsIs({ "journal", "--journal", dir_ + "/none.sqlite" }), kFailed);
    EXPECT_FALSE(std::filesystem::exists(dir_ + "/none.sqlite"));
}

// --site and --technician find what the window's filters "Объект" and
// "Техник" find: a part of the text in any case, Cyrillic too, and a "%" or
// "_" typed is that character, not a pattern.
TEST_F(ProgramTest, JournalFiltersBySiteAndTechnicianAsTheWindowDoes)
{
    const struct {
        int32_t serial;
        const char* site;
        const char* technician;
    } made[] = {
        { 9400101, "Котельная №2", "Петров П.П." },
        { 9400102, "Цех 5_Б", "Иванов И.И." },
        { 9400101, "котельная 100%", "Иванов И.И." },
        { 9400103, "", "Сидоров С.С." },
    };
    {
        auto store = journal::JournalStore::Open(dir_ + "/journal.sqlite", clock).store;
        ASSERT_TRUE(store);
        for (const auto& m : made) {
            journal::JournalRecord r;
            r.unixTime = 1'796'986'800;
            r.when = "2026-12-11 12:00:00 +01:00";
            r.serial = m.serial;
            r.site = m.site;
            r.technician = m.technician;
            r.operation = "Запись параметров";
            r.success = true;
            ASSERT_GT(store->Append(r), 0);
        }
    }
    const struct {
        std::vector<std::string> filter;
        std::vector<int> ids;
    } cases[] = {
        { { "--site", "КОТЕЛЬНАЯ" }, { 1, 3 } },
        { { "--site", "5_б" }, { 2 } },
        { { "--site", "5%" }, {} },
        { { "--site", "_" }, { 2 } },
        { { "--site", "100%" }, { 3 } },
        { { "--technician", "иванов" }, { 2, 3 } },
        { { "--technician", "ИВАНОВ", "--site", "котел" }, { 3 } },
        { { "--technician", "иванов", "--serial", "9400102" }, { 2 } },
        { { "--technician", "Кузнецов" }, {} },
    };
    for (const auto& c : cases) {
        std::vector<std::string> args { "journal", "--json" };
        args.insert(args.end(), c.filter.begin(), c.filter.end());
        ASSERT_EQ(CliAsIs(args), kDone) << err.str();
        std::vector<int> ids;
        std::istringstream lines(out.str());
        for (std::string line; std::getline(lines, line);)
            ids.push_back(nlohmann::json::parse(line)["id"]);
        EXPECT_EQ(ids, c.ids) << ::testing::PrintToString(c.filter);
    }
}

} // namespace
} // namespace zor::cli
