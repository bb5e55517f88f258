#include "journal/JournalStore.h"
#include "journal/WriteProblem.h"

#include "FaultyDisk.h"
#include "TempFolder.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace zor::journal {
namespace {

namespace fs = std::filesystem;

class JournalStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = test::MakeTempFolder("zor-journal");
        path_ = dir_ + "/journal.sqlite";
    }
    void TearDown() override { fs::remove_all(dir_); }

    static JournalRecord Sample(int32_t serial, const std::string& operation, int kind = 1, bool ok = true)
    {
        JournalRecord r;
        r.unixTime = 1'765'450'000;
        r.when = "2025-12-11 11:46:40 +01:00";
        r.technician = "Иванов И.И.";
        r.model = "ZOR-12";
        r.serial = serial;
        r.firmware = "15.52";
        r.address = 5;
        r.gas = "CH4";
        r.unit = "%НКПР";
        r.range = "100";
        r.operation = operation;
        r.kind = kind;
        r.success = ok;
        r.result = ok ? "Параметры изменены!" : "Ошибка записи параметров!";
        r.stoppedAt = ok ? "" : "Запись порога №2...";
        r.details = { { "ПГС, %НКПР", "50" } };
        r.readings = { { "Порог 1", "10", "12" }, { "Порог 2", "20", "20" }, { "Концентрация", "", "0" } };
        return r;
    }

    std::string dir_;
    std::string path_;
    FixedClock clock_ { { 1'765'450'000, 60 } };
};

TEST_F(JournalStoreTest, RecordComesBackWholeAndListsNewestFirst)
{
    auto opened = JournalStore::Open(path_, clock_);
    ASSERT_TRUE(opened.store);
    EXPECT_TRUE(opened.message.empty());
    JournalStore& j = *opened.store;
    const int64_t first = j.Append(Sample(120001, "Запись параметров"));
    const int64_t second = j.Append(Sample(130002, "Установка нуля (Уст. 0)", 3, false));
    ASSERT_GT(first, 0);
    ASSERT_GT(second, first);

    const auto back = j.Get(second);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->serial, 130002);
    EXPECT_EQ(back->when, "2025-12-11 11:46:40 +01:00");
    EXPECT_EQ(back->technician, "Иванов И.И.");
    EXPECT_FALSE(back->success);
    EXPECT_EQ(back->stoppedAt, "Запись порога №2...");
    ASSERT_EQ(back->details.size(), 1u);
    EXPECT_EQ(back->details[0].label, "ПГС, %НКПР");
    ASSERT_EQ(back->readings.size(), 3u);
    EXPECT_TRUE(MarkedChanged(*back, back->readings[0]));
    EXPECT_FALSE(MarkedChanged(*back, back->readings[1]));
    EXPECT_FALSE(MarkedChanged(*back, back->readings[2])); // nothing known before: not marked
    EXPECT_EQ(back->readings[2].left, "0");

    EXPECT_EQ(j.Find({}), (std::vector<int64_t> { second, first }));
    EXPECT_EQ(j.Count(), 2);
}

TEST_F(JournalStoreTest, FiltersBySerialAndByTextInAnyCase)
{
    auto opened = JournalStore::Open(path_, clock_);
    JournalStore& j = *opened.store;
    const int64_t a = j.Append(Sample(120001, "Запись параметров"));
    const int64_t b = j.Append(Sample(130002, "Установка нуля (Уст. 0)", 3, false));
    const int64_t c = j.Append(Sample(120001, "Сброс градуировки", 5));
    struct Case {
        Filter filter;
        std::vector<int64_t> ids;
    };
    const Case cases[] {
        { { 120001, "" }, { c, a } },
        { { 130002, "" }, { b } },
        { { std::nullopt, "УСТАНОВКА" }, { b } },
        { { std::nullopt, "градуировки" }, { c } },
        { { std::nullopt, "ошибка" }, { b } },
        { { std::nullopt, "иванов" }, { c, b, a } },
        { { 120001, "нуля" }, {} },
        { { std::nullopt, "нет такого" }, {} },
    };
    for (const Case& k : cases)
        EXPECT_EQ(j.Find(k.filter), k.ids) << k.filter.text;
}

TEST_F(JournalStoreTest, SiteIsRememberedPerSerialAcrossOpenings)
{
    {
        auto opened = JournalStore::Open(path_, clock_);
        opened.store->SetSite(120001, "Котельная, поз. 3");
        opened.store->SetSite(130002, "Насосная");
        opened.store->SetSite(130002, "");
    }
    auto opened = JournalStore::Open(path_, clock_);
    EXPECT_EQ(opened.store->Site(120001), "Котельная, поз. 3");
    EXPECT_EQ(opened.store->Site(130002), "");
}

TEST_F(JournalStoreTest, DamagedFileIsMovedAsideAndANewJournalStarts)
{
    // A file of another kind, and a journal whose pages were overwritten.
    const auto garbage
        = [](const std::string& path) { std::ofstream(path, std::ios::binary) << std::string(8192, '\xA5'); };
    const auto trampled = [this](const std::string& path) {
        {
            auto opened = JournalStore::Open(path, clock_);
            for (int i = 0; i < 200; ++i)
                opened.store->Append(Sample(120000 + i, "Запись параметров"));
        }
        std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(4096 * 2);
        f << std::string(4096 * 3, '\x5A');
    };
    for (const auto& damage :
        { std::function<void(const std::string&)>(garbage), std::function<void(const std::string&)>(trampled) }) {
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        damage(path_);
        const auto size = fs::file_size(path_);
        auto opened = JournalStore::Open(path_, clock_);
        ASSERT_TRUE(opened.store);
        EXPECT_NE(opened.message.find("повреждён"), std::string::npos) << opened.message;
        EXPECT_EQ(opened.store->Count(), 0);
        EXPECT_GT(opened.store->Append(Sample(1, "Запись параметров")), 0);
        // The old file is kept whole beside the new one, under the name the
        // message gives.
        const std::string aside = path_ + ".damaged-20251211-114640";
        EXPECT_NE(opened.message.find(aside), std::string::npos);
        ASSERT_TRUE(fs::exists(aside));
        EXPECT_EQ(fs::file_size(aside), size);
    }
}

TEST_F(JournalStoreTest, NoJournalWhereNoFileCanBeMadeYetNoFailure)
{
    // A folder that cannot be: a plain file stands where it would be.
    std::ofstream(dir_ + "/plain") << "x";
    auto opened = JournalStore::Open(dir_ + "/plain/journal.sqlite", clock_);
    EXPECT_FALSE(opened.store);
    EXPECT_NE(opened.problem.text.find("Журнал недоступен"), std::string::npos);
    EXPECT_EQ(opened.problem.brief, "файл журнала не открывается");
    EXPECT_EQ(std::ifstream(dir_ + "/plain").get(), 'x');
}

TEST_F(JournalStoreTest, FileIsInWriteAheadLogMode)
{
    auto opened = JournalStore::Open(path_, clock_);
    opened.store->Append(Sample(1, "Запись параметров"));
    std::ifstream f(path_, std::ios::binary);
    char header[20] {};
    f.read(header, sizeof header);
    // Bytes 18 and 19 of the header are 2 in a WAL database.
    EXPECT_EQ(header[18], 2);
    EXPECT_EQ(header[19], 2);
}

// A record written when its operation starts and brought up to date as it
// goes on comes back as last written, an unfinished one as such.
TEST_F(JournalStoreTest, ARecordIsBroughtUpToDateInPlace)
{
    auto opened = JournalStore::Open(path_, clock_);
    JournalStore& j = *opened.store;
    JournalRecord r = Sample(120001, "Запись параметров");
    r.finished = false;
    r.success = false;
    r.result = "не завершено";
    r.readings = { { "Порог 1", "10", "", "12" } };
    r.id = j.Append(r);
    ASSERT_GT(r.id, 0);
    EXPECT_FALSE(j.Get(r.id)->finished);
    EXPECT_EQ(j.Get(r.id)->readings[0].target, "12");
    EXPECT_EQ(j.Find({ std::nullopt, "прервано" }), std::vector<int64_t> { r.id });

    r.confirmed = "Запись порога №1...";
    ASSERT_TRUE(j.Update(r));
    EXPECT_EQ(j.Get(r.id)->confirmed, "Запись порога №1...");
    r.finished = true;
    r.success = true;
    r.result = "Параметры изменены!";
    r.readings[0].left = "12";
    ASSERT_TRUE(j.Update(r));
    const auto back = j.Get(r.id);
    EXPECT_TRUE(back->finished);
    EXPECT_TRUE(back->success);
    EXPECT_EQ(back->result, "Параметры изменены!");
    EXPECT_EQ(back->readings[0].left, "12");
    EXPECT_EQ(j.Count(), 1);
    EXPECT_TRUE(j.Find({ std::nullopt, "прервано" }).empty());
    EXPECT_EQ(j.Newest(120001)->id, r.id);
    EXPECT_FALSE(j.Newest(999));
}

// A journal of the program before records were written as they go: opened,
// it takes the new columns; read-only, it is read as it is. Its records are
// finished either way. One whose upgrade stopped half-way (one column added)
// is upgraded whole.
TEST_F(JournalStoreTest, AnOlderJournalIsReadAndUpgraded)
{
    for (const char* extra : { "", ", finished INTEGER NOT NULL DEFAULT 1" }) {
        SCOPED_TRACE(*extra ? "half-way" : "version 1");
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        {
            sqlite3* db = nullptr;
            ASSERT_EQ(sqlite3_open(path_.c_str(), &db), SQLITE_OK);
            const std::string sql = std::string("CREATE TABLE records (id INTEGER PRIMARY KEY, unix_time INTEGER NOT "
                                                "NULL, local_text TEXT NOT "
                                                "NULL, technician TEXT, site TEXT, model TEXT, serial INTEGER NOT "
                                                "NULL, firmware TEXT, address "
                                                "INTEGER, gas TEXT, unit TEXT, range_text TEXT, operation TEXT NOT "
                                                "NULL, kind INTEGER NOT NULL, "
                                                "success INTEGER NOT NULL, result TEXT, stopped_at TEXT, details "
                                                "TEXT, readings TEXT, search TEXT")
                + extra
                + "); CREATE INDEX records_serial ON records(serial, kind, success); CREATE TABLE sites "
                  "(serial INTEGER PRIMARY KEY, site TEXT NOT NULL); "
                  "INSERT INTO records (unix_time, local_text, serial, operation, kind, success, readings) "
                  "VALUES (1, 'x', 120001, 'Запись параметров', 1, 1, "
                  "'Порог 1' || char(31) || '10' || char(31) || '12' || char(30));";
            ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
            sqlite3_close(db);
        }
        for (const auto fault : { test::FaultyDisk::Fault::ReadOnly, test::FaultyDisk::Fault::None }) {
            test::FaultyDisk disk;
            disk.fault = fault;
            auto opened = JournalStore::Open(path_, clock_);
            ASSERT_TRUE(opened.store);
            EXPECT_EQ(opened.problem.empty(), fault == test::FaultyDisk::Fault::None);
            const std::vector<int64_t> ids = opened.store->Find({});
            ASSERT_EQ(ids.size(), 1u);
            const auto r = opened.store->Get(ids[0]);
            ASSERT_TRUE(r);
            EXPECT_TRUE(r->finished);
            ASSERT_EQ(r->readings.size(), 1u);
            EXPECT_EQ(r->readings[0].left, "12");
            EXPECT_EQ(r->readings[0].target, "");
            JournalRecord running = Sample(2, "Запись параметров");
            running.finished = false;
            running.confirmed = "Запись порога №1...";
            const int64_t id = opened.store->Append(running);
            EXPECT_EQ(id > 0, fault == test::FaultyDisk::Fault::None);
            if (id > 0) {
                EXPECT_EQ(opened.store->Get(id)->confirmed, "Запись порога №1...");
                EXPECT_FALSE(opened.store->Get(id)->finished);
            }
        }
    }
}

// Every record, configuration and curve has an id of its own from the
// start, those of a file written before ids given theirs at the upgrade,
// and none is sent before it is finished or left open.
TEST_F(JournalStoreTest, EachRowHasItsOwnIdAndAnOlderFileGetsThemAtTheUpgrade)
{
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(path_.c_str(), &db), SQLITE_OK);
        // Version 3 as it was written: the tables without ids.
        const std::string sql
            = "CREATE TABLE records (id INTEGER PRIMARY KEY, unix_time INTEGER NOT NULL, local_text TEXT NOT NULL, "
              "technician TEXT, site TEXT, model TEXT, serial INTEGER NOT NULL, firmware TEXT, address INTEGER, gas "
              "TEXT, unit TEXT, range_text TEXT, operation TEXT NOT NULL, kind INTEGER NOT NULL, success INTEGER NOT "
              "NULL, result TEXT, stopped_at TEXT, details TEXT, readings TEXT, search TEXT, finished INTEGER NOT "
              "NULL DEFAULT 1, confirmed TEXT); CREATE TABLE test_curves (record INTEGER PRIMARY KEY, points TEXT NOT "
              "NULL); CREATE TABLE configurations (id INTEGER PRIMARY KEY, serial INTEGER NOT NULL, unix_time INTEGER "
              "NOT NULL, local_text TEXT NOT NULL, state INTEGER NOT NULL, record INTEGER, text TEXT NOT NULL, file "
              "TEXT); PRAGMA user_version = 3;";
        ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
        for (int i = 0; i < 3; ++i) {
            ASSERT_EQ(sqlite3_exec(db,
                          "INSERT INTO records (unix_time, local_text, serial, operation, kind, success) VALUES (1, "
                          "'x', 120001, 'Запись параметров', 1, 1); INSERT INTO configurations (serial, unix_time, "
                          "local_text, state, text) VALUES (120001, 1, 'x', 2, 'c'); INSERT INTO test_curves "
                          "(record, points) VALUES (last_insert_rowid(), 'p')",
                          nullptr, nullptr, nullptr),
                SQLITE_OK);
        }
        sqlite3_close(db);
    }
    auto store = JournalStore::Open(path_, clock_).store;
    ASSERT_TRUE(store);
    const int64_t added = store->Append(Sample(2, "Запись параметров"));
    JournalRecord running = Sample(3, "Запись параметров");
    running.finished = false;
    const int64_t open = store->Append(running);
    std::set<std::string> uids;
    for (int64_t id : store->Find({})) {
        const std::string uid = store->Get(id)->uid;
        EXPECT_TRUE(
            std::regex_match(uid, std::regex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")))
            << uid;
        uids.insert(uid);
    }
    EXPECT_EQ(uids.size(), 5u);
    EXPECT_EQ(store->UnsentConfigs(10).size(), 3u);
    EXPECT_TRUE(store->UnsentCurves(10).empty()); // their records not sent yet
    std::vector<int64_t> ready;
    for (const JournalRecord& r : store->Unsent(10, added))
        ready.push_back(r.id);
    EXPECT_EQ(ready, (std::vector<int64_t> { 1, 2, 3 }));
    // Its run over, the next start marks the unfinished record left open.
    store.reset();
    store = JournalStore::Open(path_, clock_).store;
    ASSERT_TRUE(store->MarkLeftOpen());
    EXPECT_EQ(store->Unsent(10).size(), 5u);
    EXPECT_EQ(store->Unsent(10).back().id, open);
}

// Two programs on one journal (two windows): a start marks left open only
// the unfinished records whose run is over, never one another program is
// still writing. flock's locks belong to the open file, so two stores of
// one process are two runs, as two programs are.
TEST_F(JournalStoreTest, AStartLeavesTheRecordOfAnotherRunningProgramAlone)
{
    auto first = JournalStore::Open(path_, clock_).store;
    JournalRecord running = Sample(120001, "Запись параметров");
    running.finished = false;
    running.id = first->Append(running);
    ASSERT_GT(running.id, 0);
    const std::string firstRun = first->Get(running.id)->writer;
    EXPECT_EQ(firstRun.size(), 32u);

    // The second program starts while the first is at work.
    auto second = JournalStore::Open(path_, clock_).store;
    ASSERT_TRUE(second->MarkLeftOpen());
    EXPECT_TRUE(second->Unsent(10).empty()) << "not sent as interrupted";
    EXPECT_TRUE(second->BeingWritten(*second->Get(running.id)));
    JournalRecord ownRunning = Sample(120002, "Запись параметров");
    ownRunning.finished = false;
    const int64_t own = second->Append(ownRunning);
    EXPECT_NE(second->Get(own)->writer, firstRun) << "each run its own name";
    EXPECT_TRUE(first->BeingWritten(*first->Get(own)));

    // The first finishes its operation: a record like any other.
    running.finished = true;
    ASSERT_TRUE(first->Update(running));
    EXPECT_EQ(second->Get(running.id)->writer, "");
    EXPECT_FALSE(second->BeingWritten(*second->Get(running.id)));
    ASSERT_EQ(second->Unsent(10).size(), 1u);
    EXPECT_EQ(second->Unsent(10).front().id, running.id);

    // The second ends in the middle of its operation: the next start finds
    // its record interrupted, and its lock gone.
    second.reset();
    EXPECT_FALSE(first->BeingWritten(*first->Get(own)));
    auto third = JournalStore::Open(path_, clock_).store;
    ASSERT_TRUE(third->MarkLeftOpen());
    ASSERT_EQ(third->Unsent(10).size(), 2u);
    EXPECT_EQ(third->Unsent(10).back().id, own);
    EXPECT_EQ(third->Get(own)->writer, "");
    first.reset();
    EXPECT_TRUE(fs::is_empty(RunFolder(path_))) << "every lock made was taken away";
}

#ifndef _WIN32
// The same across two processes: the other program killed outright (no
// destructor runs) leaves its lock file behind, but not its lock. (A
// child made by fork: POSIX only.)
TEST_F(JournalStoreTest, AProgramKilledInTheMiddleOfAnOperationIsFoundOver)
{
    int ready[2];
    int hold[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(hold), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        auto store = JournalStore::Open(path_, clock_).store;
        JournalRecord running = Sample(120001, "Запись параметров");
        running.finished = false;
        const char told = store && store->Append(running) > 0 ? 'y' : 'n';
        if (write(ready[1], &told, 1) != 1)
            _exit(1);
        char never;
        // Held at work until killed.
        while (read(hold[0], &never, 1) != 0) { }
        _exit(0);
    }
    char told = 0;
    ASSERT_EQ(read(ready[0], &told, 1), 1);
    ASSERT_EQ(told, 'y');

    auto store = JournalStore::Open(path_, clock_).store;
    ASSERT_TRUE(store->MarkLeftOpen());
    EXPECT_TRUE(store->Unsent(10).empty());
    const int64_t id = store->Find({}).front();
    EXPECT_TRUE(store->BeingWritten(*store->Get(id)));

    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_FALSE(fs::is_empty(RunFolder(path_))) << "a killed run leaves its file";
    EXPECT_FALSE(store->BeingWritten(*store->Get(id)));
    ASSERT_TRUE(store->MarkLeftOpen());
    ASSERT_EQ(store->Unsent(10).size(), 1u);
    EXPECT_FALSE(store->Unsent(10).front().finished);
    EXPECT_TRUE(fs::is_empty(RunFolder(path_))) << "the file of a run found over is taken away";
    close(hold[1]);
}
#endif

// Finding why a file could not be made, the folder is tried with a file of
// its own: one already there under that name (a link to another user's
// file, in a shared folder) is neither followed nor emptied.
TEST_F(JournalStoreTest, TheFolderIsTriedWithoutTouchingAFileAlreadyThere)
{
    const std::string other = dir_ + "/other.txt";
    const std::string probe = dir_ + "/.zor-journal-probe";
    std::ofstream(other) << "kept";
    // Where no link can be made (Windows without the right to), a file of
    // that name stands for it.
    std::error_code noLinks;
    fs::create_symlink(other, probe, noLinks);
    if (noLinks)
        std::ofstream(probe) << "kept";
    const WriteProblem why = ProblemOf(SQLITE_CANTOPEN, 0, path_, "unable to open database file", true);
    EXPECT_EQ(why.brief, "файл журнала не открывается");
    for (const std::string& file : { other, probe }) {
        std::ifstream in(file);
        std::string text;
        in >> text;
        EXPECT_EQ(text, "kept") << file;
    }
    EXPECT_EQ(fs::is_symlink(probe), !noLinks);
}

// A healthy journal on a disk that is full or may not be written stays where
// it is, whole: its records are read, none is written, and the technician is
// told what is wrong and what to do. Once the disk takes writes again, so
// does the journal.
TEST_F(JournalStoreTest, AJournalThatCannotBeWrittenIsKeptReadAndToldWhy)
{
    struct Case {
        test::FaultyDisk::Fault fault;
        std::string brief;
        std::string text;
    };
    const Case cases[] {
        { test::FaultyDisk::Fault::Full, "нет места на диске", "Нет места на диске для журнала " },
        { test::FaultyDisk::Fault::ReadOnly, "нет прав на запись в журнал", "Нет прав на запись в журнал " },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.brief);
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        test::FaultyDisk disk;
        {
            auto opened = JournalStore::Open(path_, clock_);
            for (int i = 0; i < 3; ++i)
                ASSERT_GT(opened.store->Append(Sample(120000 + i, "Запись параметров")), 0);
        }
        disk.fault = c.fault;
        auto opened = JournalStore::Open(path_, clock_);
        ASSERT_TRUE(opened.store);
        EXPECT_EQ(opened.message, "");
        EXPECT_EQ(opened.problem.brief, c.brief);
        EXPECT_TRUE(opened.problem.text.starts_with(c.text + path_)) << opened.problem.text;
        EXPECT_EQ(opened.store->Problem().text, opened.problem.text);
        EXPECT_EQ(opened.store->Count(), 3);
        EXPECT_EQ(opened.store->Get(opened.store->Find({}).back())->serial, 120000);
        for (const auto& entry : fs::directory_iterator(dir_))
            EXPECT_EQ(entry.path().string().find("damaged"), std::string::npos) << entry.path();
        EXPECT_EQ(opened.store->Append(Sample(7, "Запись параметров")), 0);
        EXPECT_EQ(opened.store->Problem().brief, c.brief);
        EXPECT_FALSE(opened.store->Probe());

        disk.fault = test::FaultyDisk::Fault::None;
        if (c.fault == test::FaultyDisk::Fault::Full) {
            // The file was open for writing all along: freed space is used.
            EXPECT_TRUE(opened.store->Probe());
            EXPECT_TRUE(opened.store->Problem().empty());
            EXPECT_GT(opened.store->Append(Sample(7, "Запись параметров")), 0);
        }
        opened.store.reset();
        auto again = JournalStore::Open(path_, clock_);
        EXPECT_TRUE(again.problem.empty()) << again.problem.text;
        EXPECT_GE(again.store->Count(), 3);
    }
}

// The disk fills while the journal is open: the write that fails says so,
// the record is not half there, and the first write after space is freed
// goes in.
TEST_F(JournalStoreTest, AWriteOnADiskThatFilledUpIsToldAndLaterOnesGoIn)
{
    test::FaultyDisk disk;
    auto opened = JournalStore::Open(path_, clock_);
    JournalStore& j = *opened.store;
    JournalRecord r = Sample(120001, "Запись параметров");
    r.id = j.Append(r);
    ASSERT_GT(r.id, 0);
    disk.fault = test::FaultyDisk::Fault::Full;
    EXPECT_EQ(j.Append(Sample(120002, "Запись параметров")), 0);
    EXPECT_EQ(j.Problem().brief, "нет места на диске");
    EXPECT_EQ(j.LastError(), "database or disk is full");
    r.result = "изменено";
    EXPECT_FALSE(j.Update(r));
    EXPECT_EQ(j.Get(r.id)->result, "Параметры изменены!");
    EXPECT_EQ(j.Count(), 1);
    disk.fault = test::FaultyDisk::Fault::None;
    EXPECT_TRUE(j.Update(r));
    EXPECT_TRUE(j.Problem().empty());
    EXPECT_EQ(j.Get(r.id)->result, "изменено");
}

TEST(FoldCaseTest, LatinAndCyrillicLetters)
{
    EXPECT_EQ(FoldCase("ПОРОГ Порог ЁЖ ZOR-12 ябв"), "порог порог ёж zor-12 ябв");
}

// The configurations kept per serial number: the newest of the states asked
// for, whatever came between; each kept whole with its record and file.
TEST_F(JournalStoreTest, ConfigurationsAreKeptPerSerial)
{
    auto opened = JournalStore::Open(path_, clock_);
    ASSERT_TRUE(opened.store);
    JournalStore& j = *opened.store;
    EXPECT_FALSE(j.LastKept(120001, { KeptState::Left }));
    const auto keep = [&](int32_t serial, KeptState state, const std::string& text, int64_t record = 0) {
        KeptConfig c { 0, serial, 1'765'450'000 + j.Count(), "2025-12-11 11:46:40 +01:00", state, record, text, "",
            "" };
        if (state == KeptState::Saved)
            c.file = "/home/ivanov/зор.json";
        const int64_t id = j.Keep(c);
        EXPECT_GT(id, 0) << j.LastError();
        return id;
    };
    keep(120001, KeptState::Found, "найден", 7);
    const int64_t left = keep(120001, KeptState::Left, "оставлен", 7);
    keep(120001, KeptState::Saved, "сохранён");
    keep(130002, KeptState::Left, "другой");

    const auto last = j.LastKept(120001, { KeptState::Left, KeptState::Outside });
    ASSERT_TRUE(last);
    EXPECT_EQ(last->id, left);
    EXPECT_EQ(last->text, "оставлен");
    EXPECT_EQ(last->record, 7);
    EXPECT_EQ(last->when, "2025-12-11 11:46:40 +01:00");
    const auto saved = j.LastKept(120001, { KeptState::Saved });
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->record, 0);
    EXPECT_EQ(saved->file, "/home/ivanov/зор.json");
    EXPECT_EQ(j.LastKept(120001, { KeptState::Found, KeptState::Left, KeptState::Saved })->text, "сохранён");

    keep(120001, KeptState::Outside, "изменён");
    EXPECT_EQ(j.LastKept(120001, { KeptState::Left, KeptState::Outside })->text, "изменён");
    std::vector<std::string> texts;
    for (const KeptConfig& c : j.Kept(120001))
        texts.push_back(c.text);
    EXPECT_EQ(texts, (std::vector<std::string> { "изменён", "сохранён", "оставлен", "найден" }));
    EXPECT_TRUE(j.Kept(999).empty());
}

// A journal from before configurations were kept gains their table when it
// is opened for writing; opened for reading only it has none to give, and
// keeps none.
TEST_F(JournalStoreTest, AJournalWithoutConfigurationsTakesThemWhenWritable)
{
    {
        auto opened = JournalStore::Open(path_, clock_);
        ASSERT_TRUE(opened.store);
        opened.store->Append(Sample(120001, "Запись параметров"));
    }
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(path_.c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, "DROP TABLE configurations; PRAGMA user_version = 2", nullptr, nullptr, nullptr),
            SQLITE_OK);
        sqlite3_close(db);
    }
    const KeptConfig c { 0, 120001, 1, "x", KeptState::Left, 0, "{}", "", "" };
    for (const auto fault : { test::FaultyDisk::Fault::ReadOnly, test::FaultyDisk::Fault::None }) {
        test::FaultyDisk disk;
        disk.fault = fault;
        auto opened = JournalStore::Open(path_, clock_);
        ASSERT_TRUE(opened.store);
        const bool writable = fault == test::FaultyDisk::Fault::None;
        EXPECT_EQ(opened.store->Keep(c) > 0, writable);
        EXPECT_EQ(opened.store->LastKept(120001, { KeptState::Left }).has_value(), writable);
        EXPECT_EQ(opened.store->Find({}).size(), 1u);
    }
}

} // namespace
} // namespace zor::journal
