// The company's journal against a real PostgreSQL server, started for the
// tests by scripts/company-server.sh (the ctest fixture company_server):
// two technicians' laptops, offline work then sync, the server stopped
// and cut off in the middle, resends, and what the server refuses.

#include "company/Schema.h"
#include "company/ServerRecords.h"
#include "company/Sync.h"
#include "journal/Correction.h"
#include "journal/JournalStore.h"

#include "CutProxy.h"
#include "TestServer.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>

namespace zor::company {
namespace {

namespace fs = std::filesystem;

// Runs the company server script with a verb such as "pause" or "resume" and the state directory;
// the test stops unless the script exits with 0.
void ServerScript(const char* what)
{
    const std::string cmd = std::string(ZOR_COMPANY_SERVER) + " " + what + " " + ZOR_COMPANY_STATE;
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
}

// A clock that stands still at the moment Sample's records carry, so every journal opened and
// every sync made in a test sees one and the same time.
class FixedClock : public journal::WallClock {
public:
    journal::WallTime now() const override { return { 1'765'450'000, 60 }; }
};

class CompanySyncTest : public ::testing::Test {
protected:
    // Each test gets its own folder (mkdtemp fills in the X's) and a fresh server schema, so no
    // record left by an earlier test is counted.
    void SetUp() override
    {
        port_ = test::ServerPort();
        char tmpl[] = "/tmp/zor-company-test-XXXXXX";
        dir_ = mkdtemp(tmpl);
        test::FreshSchema();
    }
    // Removes every laptop journal the test made, with its -wal and -shm files.
    void TearDown() override { fs::remove_all(dir_); }

    static std::string Conninfo(const std::string& role, const std::string& password, int port = 0)
    {
        return test::Conninfo(role, password, port);
    }
    // The port is there for tests that reach the server through a proxy on a port of its own.
    std::string Ivanov(int port = 0) const { return Conninfo("ivanov", "ivanov-pw", port); }
    std::string Petrov() const { return Conninfo("petrov", "petrov-pw"); }

    // One SQLite journal per name in the test's folder; opening a name again reopens the same
    // file, as the restarts below rely on.
    std::unique_ptr<journal::JournalStore> Home(const std::string& name)
    {
        return journal::JournalStore::Open(dir_ + "/" + name + ".sqlite", clock_).store;
    }

    // A successful calibration-like record at the fixed time with one detail and one reading; kind
    // 4 is the kind the due-list checks ask for, and tests change single fields of it.
    static journal::JournalRecord Sample(int32_t serial, const std::string& technician, int kind = 4)
    {
        journal::JournalRecord r;
        r.unixTime = 1'765'450'000;
        r.when = "2025-12-11 11:46:40 +01:00";
        r.technician = technician;
        r.site = "Котельная 2";
        r.model = "ZOR-12";
        r.serial = serial;
        r.address = 5;
        r.gas = "CH4";
        r.operation = "Градуировка по ПГС (Град.)";
        r.kind = kind;
        r.success = true;
        r.result = "Выполнено";
        r.details = { { "Концентрация ПГС, %НКПР", "50" } };
        r.readings = { { "Порог 1", "10", "12", "12" } };
        return r;
    }

    // Counted as the administrator role, which may read every row; the condition is pasted in as
    // SQL text, and a failed query gives -1 so that no expected count can pass by accident.
    int64_t ServerCount(const std::string& where = "true")
    {
        Server admin(Conninfo("zor_admin", "admin-pw"));
        Result r = admin.Query("SELECT COUNT(*) FROM zor.records WHERE " + where);
        return r ? std::stoll(Text(r, 0, 0)) : -1;
    }

    FixedClock clock_;
    std::string dir_;
    int port_ = 0;
};

TEST_F(CompanySyncTest, TwoTechniciansWorkOfflineThenEachSeesTheOthersRecords)
{
    auto ivanov = Home("ivanov");
    auto petrov = Home("petrov");
    // One bus, two laptops: both service detector 9400123; each its own too.
    for (int32_t serial : { 9400123, 9400124, 9400125 })
        ASSERT_NE(ivanov->Append(Sample(serial, "Иванов")), 0);
    // A record that claims a colleague's name is still the sender's.
    ASSERT_NE(petrov->Append(Sample(9400123, "Иванов")), 0);
    ASSERT_NE(petrov->Append(Sample(9500001, "Петров")), 0);
    // Only this laptop's three records are counted here, not the two on the other laptop.
    EXPECT_EQ(ivanov->Counts().unsent, 3);

    // Ivanov goes first, so his first sync cannot receive anything yet; the second sync at the end
    // is what brings Petrov's records over.
    const SyncReport a = Sync(Ivanov(), ivanov->Path(), clock_, {});
    ASSERT_TRUE(a.ok) << a.reason;
    EXPECT_EQ(a.sent, 3);
    const SyncReport b = Sync(Petrov(), petrov->Path(), clock_, {});
    ASSERT_TRUE(b.ok) << b.reason;
    EXPECT_EQ(b.sent, 2);
    ASSERT_TRUE(Sync(Ivanov(), ivanov->Path(), clock_, {}).ok);

    // Five rows, 3 + 2: the record Petrov sent that names Иванов is counted under sender petrov,
    // because the sender is the role that sent it.
    EXPECT_EQ(ServerCount(), 5);
    EXPECT_EQ(ServerCount("sender = 'petrov'"), 2);
    EXPECT_EQ(ServerCount("sender = 'ivanov'"), 3);
    EXPECT_EQ(ivanov->Counts().unsent, 0);
    EXPECT_EQ(ivanov->Counts().sent, 3);

    // Each laptop shows the colleague's records, named as the colleague's,
    // and its own once.
    const auto seenByIvanov = ivanov->Colleagues({});
    // Both colleague records are Petrov's, the one naming Иванов included, and each carries the
    // time the server received it.
    ASSERT_EQ(seenByIvanov.size(), 2u);
    for (const journal::JournalRecord& r : seenByIvanov) {
        EXPECT_EQ(r.sender, "petrov");
        EXPECT_FALSE(r.received.empty());
    }
    // Asked for one detector: only Petrov's record of 9400123 comes back, with its detail intact.
    const auto ofOne = ivanov->Colleagues({ 9400123, {} });
    ASSERT_EQ(ofOne.size(), 1u);
    ASSERT_EQ(ofOne[0].details.size(), 1u);
    EXPECT_EQ(ofOne[0].details[0].text, "50");
    // Petrov synced after Ivanov's first sync, so he already has all three of Ivanov's records.
    EXPECT_EQ(petrov->Colleagues({}).size(), 3u);
    // The colleague's calibration counts here: the due list knows the
    // colleague's detector, and its span.
    EXPECT_EQ(ivanov->LastSuccess(9500001, 4), Sample(0, "").unixTime);
    // The colleague's detector 9500001 must appear in the local due list with the sample's time.
    bool listed = false;
    for (const journal::LastSpan& s : ivanov->LastOfKind(4))
        listed = listed || (s.serial == 9500001 && s.unixTime == Sample(0, "").unixTime);
    EXPECT_TRUE(listed);

    // A second sync sends nothing and takes nothing twice.
    const SyncReport again = Sync(Ivanov(), ivanov->Path(), clock_, {});
    ASSERT_TRUE(again.ok);
    EXPECT_EQ(again.sent, 0);
    EXPECT_EQ(again.received, 0);
    EXPECT_EQ(ServerCount(), 5);
    EXPECT_EQ(ivanov->Colleagues({}).size(), 2u);
}

// With serials given, the pull is limited to those detectors; the record of 9500001 at another
// site stays on the server.
TEST_F(CompanySyncTest, ColleaguesRecordsComeBackOnlyForTheDetectorsAsked)
{
    auto ivanov = Home("ivanov");
    auto petrov = Home("petrov");
    ASSERT_NE(petrov->Append(Sample(9400123, "Петров")), 0);
    journal::JournalRecord elsewhere = Sample(9500001, "Петров");
    elsewhere.site = "Склад";
    ASSERT_NE(petrov->Append(elsewhere), 0);
    ASSERT_TRUE(Sync(Petrov(), petrov->Path(), clock_, {}).ok);
    SyncOptions mine;
    mine.serials = { 9400123 };
    ASSERT_TRUE(Sync(Ivanov(), ivanov->Path(), clock_, mine).ok);
    const auto seen = ivanov->Colleagues({});
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].serial, 9400123);
}

// The scope set with the journal: the colleagues' records of this
// laptop's own detectors and sites, or all; a detector new here brings its
// older records too, however far back the server's order they are.
TEST_F(CompanySyncTest, TheScopeSetWithTheJournalChoosesWhatComesBack)
{
    auto ivanov = Home("ivanov");
    auto petrov = Home("petrov");
    // Appends a record of Petrov's at the given site and tells whether it was stored.
    const auto at = [&](int32_t serial, const char* site) {
        journal::JournalRecord r = Sample(serial, "Петров");
        r.site = site;
        return petrov->Append(r) != 0;
    };
    ASSERT_TRUE(at(7000222, "Цех 5"));
    ASSERT_TRUE(at(7000111, "Котельная"));
    ASSERT_TRUE(at(7000333, "Котельная"));
    // 7000222's record was sent first, so these 1001 later records place it far back in the
    // server's order; it must still come once Ivanov has that detector.
    for (int i = 0; i < 1001; ++i)
        ASSERT_TRUE(at(7000111, "Котельная"));
    ASSERT_TRUE(Sync(Petrov(), petrov->Path(), clock_, {}).ok);

    // The scope comes from what Ivanov's journal holds at the time of each exchange, made over one
    // fresh connection.
    const auto exchange = [&] {
        SyncOptions options;
        SetScope(*ivanov, options);
        Server server(Ivanov());
        return Exchange(server, *ivanov, options).ok;
    };
    const auto seen = [&] {
        std::set<int32_t> serials;
        for (const journal::JournalRecord& r : ivanov->Colleagues({}))
            serials.insert(r.serial);
        return serials;
    };
    ASSERT_TRUE(exchange());
    // An empty journal has neither detectors nor sites, so its scope brings nothing.
    EXPECT_TRUE(seen().empty()) << "nothing of its own: nothing of the colleagues'";
    journal::JournalRecord mine = Sample(7000111, "Иванов");
    mine.site = "Котельная";
    ASSERT_NE(ivanov->Append(mine), 0);
    ASSERT_TRUE(exchange());
    // 7000111 comes as Ivanov's own detector, and 7000333 because it shares the site "Котельная";
    // 7000222 at "Цех 5" does not come yet.
    EXPECT_EQ(seen(), (std::set<int32_t> { 7000111, 7000333 })) << "its detector, and another of its site";
    // Sample's site is "Котельная 2", so 7000222 now comes by its serial alone, older records
    // included.
    ASSERT_NE(ivanov->Append(Sample(7000222, "Иванов")), 0);
    ASSERT_TRUE(exchange());
    EXPECT_EQ(seen(), (std::set<int32_t> { 7000111, 7000222, 7000333 }));

    auto sidorov = Home("sidorov");
    // The setting "all" leaves both filters empty, and an empty filter pulls everything, as a
    // default sync does.
    ASSERT_TRUE(sidorov->SetCompanyValue("pull", "all"));
    SyncOptions all;
    SetScope(*sidorov, all);
    EXPECT_TRUE(all.serials.empty() && all.sites.empty());
}

// Nothing a colleague sent is passed over: a configuration sent after many
// records, a row sent with a place of its own far ahead in the order, and
// the rows of a transaction that commits after later ones were pulled.
TEST_F(CompanySyncTest, NothingIsPulledPastWhateverOrderRowsCommitIn)
{
    auto ivanov = Home("ivanov");
    auto petrov = Home("petrov");
    // 1100 records, more than the pull looks back over, come before the configuration sent below.
    for (int i = 0; i < 1100; ++i)
        ASSERT_NE(petrov->Append(Sample(9400123, "Петров")), 0);
    ASSERT_TRUE(Sync(Petrov(), petrov->Path(), clock_, {}).ok);
    ASSERT_TRUE(Sync(Ivanov(), ivanov->Path(), clock_, {}).ok);
    ASSERT_EQ(ivanov->Colleagues({}).size(), 1100u);

    // A transaction takes its place in the order and commits late.
    Server late(Petrov());
    ASSERT_TRUE(late.Script("BEGIN")) << late.Reason();
    ASSERT_TRUE(late.Script("INSERT INTO zor.records (uid, content_hash, unix_time, local_text, serial, operation, "
                            "kind, success, finished, sender, received) VALUES "
                            "('6a1e0000-0000-4000-8000-000000000001', 'h', 1, 'x', 9400777, 'Опрос', 1, true, true, "
                            "'', now())"))
        << late.Reason();
    // Meanwhile: a configuration, a row claiming a place far ahead, and more
    // records than the pull looks back over, all committed.
    ASSERT_NE(petrov->Keep({ 0, 9400123, 1'765'460'000, "2025-12-11 14:33:20 +01:00", journal::KeptState::Left, 0,
                  "[petrov]", "", "" }),
        0);
    // A row inserted with its own seq far beyond any the server has given yet.
    Server rogue(Petrov());
    ASSERT_TRUE(rogue.Script("INSERT INTO zor.records (seq, uid, content_hash, unix_time, local_text, serial, "
                             "operation, kind, success, finished, sender, received) VALUES (900000000000, "
                             "'6a1e0000-0000-4000-8000-000000000002', 'h', 1, 'x', 9400778, 'Опрос', 1, true, true, "
                             "'', now())"))
        << rogue.Reason();
    for (int i = 0; i < 1100; ++i)
        ASSERT_NE(petrov->Append(Sample(9400124, "Петров")), 0);
    // Ivanov's first pull here sees the rogue row and the new records but not the uncommitted one;
    // after COMMIT the next pull must still find 9400777 although it was pulled past already.
    ASSERT_TRUE(Sync(Petrov(), petrov->Path(), clock_, {}).ok);
    ASSERT_TRUE(Sync(Ivanov(), ivanov->Path(), clock_, {}).ok);
    ASSERT_TRUE(late.Script("COMMIT")) << late.Reason();
    ASSERT_TRUE(Sync(Ivanov(), ivanov->Path(), clock_, {}).ok);

    std::map<int32_t, size_t> bySerial;
    for (const journal::JournalRecord& r : ivanov->Colleagues({}))
        ++bySerial[r.serial];
    // Each record arrives exactly once, the late and the far-ahead rows included.
    EXPECT_EQ(
        bySerial, (std::map<int32_t, size_t> { { 9400123, 1100 }, { 9400124, 1100 }, { 9400777, 1 }, { 9400778, 1 } }));
    // The configuration Petrov kept for 9400123 has come over, attributed to its sender.
    const auto left = ivanov->LastKept(9400123, { journal::KeptState::Left });
    ASSERT_TRUE(left) << "the colleague's configuration came";
    EXPECT_EQ(left->by, "petrov");
}

TEST_F(CompanySyncTest, RecordsWaitWhileTheServerIsDownAndGoOnceItIsBack)
{
    auto ivanov = Home("ivanov");
    ASSERT_NE(ivanov->Append(Sample(9400123, "Иванов")), 0);
    // A connection opened before the server is paused, used below to show how a dead connection is
    // reported.
    Server before(Ivanov());
    ASSERT_TRUE(before.Connected());

    ServerScript("pause");
    const SyncReport down = Sync(Ivanov(), ivanov->Path(), clock_, {});
    EXPECT_FALSE(down.ok);
    EXPECT_NE(down.reason.find("сервер не отвечает"), std::string::npos) << down.reason;
    // rfind at position 0 checks that the status text begins with the phrase, whatever follows it.
    EXPECT_EQ(StatusWord(down, 1, 0).rfind("Журнал предприятия недоступен: сервер не отвечает", 0), 0u);
    EXPECT_EQ(ivanov->Counts().unsent, 1);
    // A record made while the server is down simply waits beside the first.
    ASSERT_NE(ivanov->Append(Sample(9400124, "Иванов")), 0);
    ServerScript("resume");

    // The connection made before the restart is gone: said, nothing lost.
    const SyncReport stale = Push(before, *ivanov, {});
    EXPECT_FALSE(stale.ok);
    EXPECT_EQ(stale.reason, "связь с сервером прервана");
    EXPECT_EQ(ivanov->Counts().unsent, 2);

    // A new connection sends both waiting records, and the status then reads as synchronised.
    const SyncReport up = Sync(Ivanov(), ivanov->Path(), clock_, {});
    ASSERT_TRUE(up.ok) << up.reason;
    EXPECT_EQ(up.sent, 2);
    EXPECT_EQ(ServerCount(), 2);
    EXPECT_EQ(StatusWord(up, ivanov->Counts().unsent, 0), "Журнал предприятия синхронизирован");
}

// The status bar's count reads as Russian counts read.
TEST(CompanyStatusWord, TheUnsentCountTakesTheFormOfItsNumber)
{
    // Russian plural forms: 1 and 21 take the singular, 3 and 122 the form for two to four, and 5,
    // 11, 14 and 112 the genitive plural, since 11 to 14 take it whatever their last digit.
    const std::pair<int64_t, const char*> cases[] {
        { 1, "1 запись не отправлена" },
        { 3, "3 записи не отправлены" },
        { 5, "5 записей не отправлено" },
        { 11, "11 записей не отправлено" },
        { 14, "14 записей не отправлено" },
        { 21, "21 запись не отправлена" },
        { 112, "112 записей не отправлено" },
        { 122, "122 записи не отправлены" },
    };
    SyncReport ok;
    ok.ok = true;
    for (const auto& [n, text] : cases)
        EXPECT_EQ(StatusWord(ok, n, 0), std::string("Журнал предприятия: ") + text) << n;
}

TEST_F(CompanySyncTest, ABatchCutInTheMiddleIsRolledBackAndSentAgainWhole)
{
    auto ivanov = Home("ivanov");
    // Forty records with a 1000-character note each, so one batch of all forty is far longer than
    // the point at which the proxy cuts the line.
    for (int i = 0; i < 40; ++i) {
        journal::JournalRecord r = Sample(9400000 + i, "Иванов");
        r.details.push_back({ "Примечание", std::string(1000, 'x') });
        ASSERT_NE(ivanov->Append(r), 0);
    }
    {
        // Past the start-up and the BEGIN, well inside the batch's insert.
        CutProxy proxy(static_cast<uint16_t>(port_), 20'000);
        SyncOptions whole;
        whole.batch = 40;
        const SyncReport cut = Sync(Ivanov(proxy.Port()), ivanov->Path(), clock_, whole);
        // Cut() tells that the proxy did cut the connection, so the failure seen comes from the
        // cut.
        EXPECT_TRUE(proxy.Cut());
        EXPECT_FALSE(cut.ok);
        EXPECT_EQ(cut.reason, "связь с сервером прервана");
    }
    // The server rolled the batch back whole, and the laptop marked none of the records as sent.
    EXPECT_EQ(ServerCount(), 0);
    EXPECT_EQ(ivanov->Counts().unsent, 40);
    const SyncReport again = Sync(Ivanov(), ivanov->Path(), clock_, {});
    ASSERT_TRUE(again.ok) << again.reason;
    EXPECT_EQ(again.sent, 40);
    EXPECT_EQ(ServerCount(), 40);
}

TEST_F(CompanySyncTest, AToolKilledInTheMiddleOfABatchLeavesNothingHalfDone)
{
    auto ivanov = Home("ivanov");
    for (int i = 0; i < 40; ++i) {
        journal::JournalRecord r = Sample(9400000 + i, "Иванов");
        r.details.push_back({ "Примечание", std::string(1000, 'x') });
        ASSERT_NE(ivanov->Append(r), 0);
    }
    {
        // The sync runs in a child process so that it can be killed with its batch still on the
        // line.
        CutProxy proxy(static_cast<uint16_t>(port_), 20'000, true);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            SyncOptions whole;
            whole.batch = 40;
            Sync(Ivanov(proxy.Port()), ivanov->Path(), clock_, whole);
            // _exit ends the child without returning into the test, so the child runs neither the
            // fixture's teardown nor any other cleanup.
            _exit(0);
        }
        // Killed while its batch is half on the way.
        for (int i = 0; i < 200 && !proxy.Cut(); ++i)
            usleep(20'000);
        EXPECT_TRUE(proxy.Cut());
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_TRUE(WIFSIGNALED(status));
    }
    // The killed client's transaction is rolled back by the server, and every record is sent whole
    // by the next sync.
    EXPECT_EQ(ServerCount(), 0);
    EXPECT_EQ(ivanov->Counts().unsent, 40);
    const SyncReport after = Sync(Ivanov(), ivanov->Path(), clock_, {});
    ASSERT_TRUE(after.ok) << after.reason;
    EXPECT_EQ(after.sent, 40);
    EXPECT_EQ(ServerCount(), 40);
}

TEST_F(CompanySyncTest, ABatchTheServerTookButTheLaptopNeverMarkedIsNotInsertedTwice)
{
    // The tool killed between the server's commit and the mark here: the
    // file as it was before the sync.
    auto ivanov = Home("ivanov");
    for (int i = 0; i < 5; ++i)
        ASSERT_NE(ivanov->Append(Sample(9400000 + i, "Иванов")), 0);
    // The store is closed first so that the copy taken is the whole journal as it was before the
    // sync.
    ivanov.reset();
    const std::string path = dir_ + "/ivanov.sqlite";
    fs::copy_file(path, dir_ + "/before.sqlite");
    ASSERT_TRUE(Sync(Ivanov(), path, clock_, {}).ok);
    // The synced file's -wal and -shm are removed so that they are not applied to the restored
    // copy.
    fs::remove(path + "-wal");
    fs::remove(path + "-shm");
    fs::copy_file(dir_ + "/before.sqlite", path, fs::copy_options::overwrite_existing);

    // The resent batch is recognised as already on the server: no row differs, the count stays 5,
    // and all five records are marked sent here.
    const SyncReport resent = Sync(Ivanov(), path, clock_, {});
    ASSERT_TRUE(resent.ok) << resent.reason;
    EXPECT_EQ(resent.differing, 0);
    EXPECT_EQ(ServerCount(), 5);
    EXPECT_EQ(Home("ivanov")->Counts().unsent, 0);
}

TEST_F(CompanySyncTest, ARecordChangedHereAfterItWasSentIsFoundAndNotSentOver)
{
    auto ivanov = Home("ivanov");
    const int64_t id = ivanov->Append(Sample(9400123, "Иванов"));
    ASSERT_TRUE(Sync(Ivanov(), ivanov->Path(), clock_, {}).ok);
    journal::JournalRecord r = *ivanov->Get(id);
    r.result = "Переписано";
    ASSERT_TRUE(ivanov->Update(r));
    // Updating a sent record lists it as changed.
    EXPECT_EQ(ivanov->Counts().changed, std::vector<int64_t> { id });
    ASSERT_TRUE(Sync(Ivanov(), ivanov->Path(), clock_, {}).ok);
    // The server keeps the record as first sent, and the record stays listed as changed.
    EXPECT_EQ(ServerCount("result = 'Выполнено'"), 1);
    EXPECT_EQ(ServerCount(), 1);
    EXPECT_EQ(ivanov->Counts().changed.size(), 1u);
}

TEST_F(CompanySyncTest, AnUnfinishedRecordGoesOnlyOnceALaterStartMarksItLeftOpen)
{
    auto ivanov = Home("ivanov");
    journal::JournalRecord running = Sample(9400123, "Иванов");
    running.finished = false;
    // A record still running is held back: the sync sends nothing.
    ASSERT_NE(ivanov->Append(running), 0);
    ASSERT_TRUE(Sync(Ivanov(), ivanov->Path(), clock_, {}).ok);
    EXPECT_EQ(ServerCount(), 0);
    // The program ends in the middle of the operation, and starts again.
    ivanov.reset();
    ivanov = Home("ivanov");
    // Opening the journal again and marking open records as left open is what lets the record go,
    // still not finished.
    ASSERT_TRUE(ivanov->MarkLeftOpen());
    ASSERT_TRUE(Sync(Ivanov(), ivanov->Path(), clock_, {}).ok);
    EXPECT_EQ(ServerCount("NOT finished"), 1);
}

// A correction is sent like any record, after the record it names (the
// server's reference must find it), and reaches the colleagues, where the
// original reads as corrected; a colleague's later correction is the
// newest everywhere.
TEST_F(CompanySyncTest, ACorrectionGoesAfterItsOriginalAndReachesTheColleagues)
{
    auto ivanov = Home("ivanov");
    auto petrov = Home("petrov");
    // The record is read back after Append so that it carries the uid the correction must name.
    const journal::JournalRecord original = *ivanov->Get(ivanov->Append(Sample(9400123, "Иванов И.И.")));
    // Made before the original was ever sent: both go in one sync.
    ASSERT_NE(ivanov->Append(journal::Correction(original, { "Иванов И.И.", "Котельная 3", "" }, "не тот объект",
                  "2025-12-12 10:00:00 +01:00, Иванов И.И.")),
        0);
    const SyncReport sent = Sync(Ivanov(), ivanov->Path(), clock_, {});
    ASSERT_TRUE(sent.ok) << sent.reason;
    // Both go in the one sync, the original before its correction.
    EXPECT_EQ(sent.sent, 2);
    EXPECT_EQ(ServerCount("corrects = '" + original.uid + "' AND site = 'Котельная 3'"), 1);
    EXPECT_EQ(ivanov->Counts().unsent, 0);
    EXPECT_TRUE(ivanov->Counts().changed.empty());

    ASSERT_TRUE(Sync(Petrov(), petrov->Path(), clock_, {}).ok);
    const auto seen = petrov->NewestCorrection(original.uid);
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->site, "Котельная 3");
    EXPECT_EQ(seen->sender, "ivanov");
    EXPECT_EQ(seen->corrects, original.uid);

    // A correction made from the colleague's correction still names the original, which is why the
    // server counts two corrections of that uid below.
    ASSERT_NE(petrov->Append(journal::Correction(
                  *seen, { "Иванов И.И.", "Котельная 4", "" }, "и не этот", "2025-12-12 11:00:00 +01:00, Петров П.П.")),
        0);
    ASSERT_TRUE(Sync(Petrov(), petrov->Path(), clock_, {}).ok);
    ASSERT_TRUE(Sync(Ivanov(), ivanov->Path(), clock_, {}).ok);
    const auto newest = ivanov->NewestCorrection(original.uid);
    ASSERT_TRUE(newest);
    EXPECT_EQ(newest->site, "Котельная 4");
    EXPECT_EQ(newest->sender, "petrov");
    EXPECT_EQ(ServerCount("corrects = '" + original.uid + "'"), 2);
}

TEST_F(CompanySyncTest, ConfigurationsAndCurvesFollowTheirRecords)
{
    auto ivanov = Home("ivanov");
    // Kind 10 with a test curve and an as-left configuration tied to the record: three rows in all
    // for the sync.
    const int64_t id = ivanov->Append(Sample(9400123, "Иванов", 10));
    ASSERT_TRUE(ivanov->SetCurve(id, "50 20 10 20 - 0 %НКПР|0:0 1000:49"));
    ASSERT_NE(ivanov->Keep({ 0, 9400123, 1'765'450'000, "2025-12-11 11:46:40 +01:00", journal::KeptState::Left, id,
                  "[config]", "", "" }),
        0);
    const SyncReport r = Sync(Ivanov(), ivanov->Path(), clock_, {});
    ASSERT_TRUE(r.ok) << r.reason;
    EXPECT_EQ(r.sent, 3);
    Server admin(Conninfo("zor_admin", "admin-pw"));
    // One curve whose record and configuration both reached the server, all sent by ivanov.
    Result joined = admin.Query("SELECT COUNT(*) FROM zor.test_curves c JOIN zor.configurations k ON k.record = "
                                "c.record JOIN zor.records r ON r.uid = c.record WHERE c.sender = 'ivanov'");
    ASSERT_TRUE(joined);
    EXPECT_EQ(Text(joined, 0, 0), "1");
    EXPECT_EQ(ivanov->Counts().unsent, 0);

    // A colleague's newer as-left is what a detector is compared with here:
    // the colleague's change is not one made outside the tool.
    auto petrov = Home("petrov");
    ASSERT_NE(petrov->Keep({ 0, 9400123, 1'765'460'000, "2025-12-11 14:33:20 +01:00", journal::KeptState::Left, 0,
                  "[petrov]", "", "" }),
        0);
    ASSERT_TRUE(Sync(Petrov(), petrov->Path(), clock_, {}).ok);
    ASSERT_TRUE(Sync(Ivanov(), ivanov->Path(), clock_, {}).ok);
    // Petrov's as-left is newer than Ivanov's, so it is the one given back.
    const auto left = ivanov->LastKept(9400123, { journal::KeptState::Left, journal::KeptState::Outside });
    ASSERT_TRUE(left);
    EXPECT_EQ(left->text, "[petrov]");
    EXPECT_EQ(left->by, "petrov");
}

// A label for SCOPED_TRACE and the statement a technician tries.
struct Refusal {
    const char* what;
    const char* sql;
};

TEST_F(CompanySyncTest, ATechnicianCanNeitherRewriteNorRemoveRecords)
{
    auto ivanov = Home("ivanov");
    ASSERT_NE(ivanov->Append(Sample(9400123, "Иванов")), 0);
    ASSERT_TRUE(Sync(Ivanov(), ivanov->Path(), clock_, {}).ok);
    const Refusal cases[] {
        { "update", "UPDATE zor.records SET result = 'x'" },
        { "delete", "DELETE FROM zor.records" },
        { "truncate", "TRUNCATE zor.records" },
        { "the summary", "UPDATE zor.last_success SET unix_time = 0" },
        { "a configuration", "DELETE FROM zor.configurations" },
    };
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.what);
        // Each statement runs on a connection of its own.
        Server technician(Ivanov());
        EXPECT_FALSE(technician.Run(c.sql));
        // The refusal names the role that lacks the rights.
        EXPECT_NE(technician.Reason().find("у роли ivanov нет прав"), std::string::npos) << technician.Reason();
    }
    // The sent record is still there and unchanged.
    EXPECT_EQ(ServerCount("result = 'Выполнено'"), 1);
}

// A label for SCOPED_TRACE and the change made to an otherwise valid correction.
struct Tampered {
    const char* what;
    void (*change)(journal::JournalRecord&);
};

// A correction changes who, where and the note; a row that names a record
// and changes anything measured or done (an older program's, a hand-made
// one) is refused by the server whatever sends it, and the laptop keeps it.
TEST_F(CompanySyncTest, TheServerRefusesACorrectionThatChangesWhatWasMeasured)
{
    auto ivanov = Home("ivanov");
    // A failed original, so that a correction marking it passed is one of the cases.
    journal::JournalRecord failed = Sample(9400123, "Иванов И.И.");
    failed.success = false;
    failed.result = "Не выполнено";
    const journal::JournalRecord original = *ivanov->Get(ivanov->Append(failed));
    ASSERT_TRUE(Sync(Ivanov(), ivanov->Path(), clock_, {}).ok);
    // A valid correction: it changes only the technician, the site and the note.
    const auto correct = [&] {
        return journal::Correction(
            original, { "Петров П.П.", "Котельная 3", "газ подан дважды" }, "не тот техник", "2025-12-12, Иванов И.И.");
    };
    const Tampered cases[] {
        { "passed", [](journal::JournalRecord& r) { r.success = true; } },
        { "another result", [](journal::JournalRecord& r) { r.result = "Выполнено"; } },
        { "another day", [](journal::JournalRecord& r) { r.unixTime += 86'400; } },
        { "another detector", [](journal::JournalRecord& r) { r.serial = 9400124; } },
        { "another reading", [](journal::JournalRecord& r) { r.readings[0].left = "10"; } },
        { "another gas given", [](journal::JournalRecord& r) { r.details[0].text = "40"; } },
        { "a detail removed", [](journal::JournalRecord& r) { r.details.erase(r.details.begin()); } },
        { "a confirmation added", [](journal::JournalRecord& r) { r.confirmed = "подтверждено"; } },
    };
    int n = 0;
    for (const Tampered& c : cases) {
        SCOPED_TRACE(c.what);
        // A laptop that has the original from the server.
        auto home = Home("tampered-" + std::to_string(n++));
        ASSERT_TRUE(Sync(Petrov(), home->Path(), clock_, {}).ok);
        ASSERT_TRUE(home->ByUid(original.uid));
        journal::JournalRecord bad = correct();
        c.change(bad);
        const int64_t badId = home->Append(bad);
        ASSERT_NE(badId, 0);
        // A record made after it in the same batch goes all the same.
        ASSERT_NE(home->Append(Sample(9400125, "Петров П.П.")), 0);
        const SyncReport r = Sync(Petrov(), home->Path(), clock_, {});
        // The sync still succeeds: one refused row does not stop the batch, and the record after
        // it is sent.
        EXPECT_TRUE(r.ok) << r.reason;
        EXPECT_EQ(r.refused, 1);
        EXPECT_NE(r.refusal.find("меняет то, что измерено или сделано"), std::string::npos) << r.refusal;
        // The server's refusal is kept on the laptop's record itself.
        EXPECT_EQ(home->Get(badId)->refused, r.refusal);
        const journal::JournalStore::SyncCounts counts = home->Counts();
        EXPECT_EQ(counts.unsent, 0);
        EXPECT_EQ(counts.refused, 1);
        EXPECT_EQ(StatusWord(r, counts.unsent, counts.refused), "Журнал предприятия: 1 запись отклонена сервером");
        // Set aside: not sent again.
        EXPECT_EQ(Sync(Petrov(), home->Path(), clock_, {}).refused, 0);
    }
    EXPECT_EQ(ServerCount("corrects IS NOT NULL"), 0);
    // One record of 9400125 per case reached the server, eight in all.
    EXPECT_EQ(ServerCount("serial = 9400125"), static_cast<int64_t>(std::size(cases)));
    Server admin(Conninfo("zor_admin", "admin-pw"));
    // No refused correction marked 9400123 as a success; its only stored record is the failed
    // original.
    Result marked = admin.Query("SELECT COUNT(*) FROM zor.last_success WHERE serial = 9400123");
    ASSERT_TRUE(marked);
    EXPECT_EQ(Text(marked, 0, 0), "0");

    // By hand: a correction ahead of its original in one statement, and one
    // that names itself.
    const std::string insert = "INSERT INTO zor.records (uid, content_hash, unix_time, local_text, serial, "
                               "operation, kind, success, finished, corrects, sender, received) VALUES ";
    const std::string passed = "('66666666-6666-4666-8666-666666666666', 'h', 2, 'x', 557, 'Проверка', 10, true, "
                               "true, '55555555-5555-4555-8555-555555555555', '', now())";
    const std::string failedRow = "('55555555-5555-4555-8555-555555555555', 'h', 1, 'x', 557, 'Проверка', 10, "
                                  "false, true, NULL, '', now())";
    const std::string itself = "('77777777-7777-4777-8777-777777777777', 'h', 2, 'x', 558, 'Проверка', 10, true, "
                               "true, '77777777-7777-4777-8777-777777777777', '', now())";
    // A correction listed ahead of its original in one multi-row insert, and one naming its own
    // uid, are both refused as naming a record the server does not have.
    for (const std::string& rows : { passed + ", " + failedRow, itself }) {
        Server technician(Ivanov());
        EXPECT_FALSE(technician.Run(insert + rows)) << rows;
        EXPECT_NE(technician.Reason().find("которой нет на сервере"), std::string::npos) << technician.Reason();
    }
    EXPECT_EQ(ServerCount("serial IN (557, 558)"), 0);

    // What a correction may change goes; a correction of it names the
    // original, never the correction.
    ASSERT_NE(ivanov->Append(correct()), 0);
    const SyncReport good = Sync(Ivanov(), ivanov->Path(), clock_, {});
    ASSERT_TRUE(good.ok) << good.reason;
    EXPECT_EQ(ServerCount("corrects = '" + original.uid + "' AND technician = 'Петров П.П.' AND NOT success"), 1);
    auto again = Home("again");
    ASSERT_TRUE(Sync(Petrov(), again->Path(), clock_, {}).ok);
    journal::JournalRecord chained = journal::Correction(
        *ivanov->NewestCorrection(original.uid), { "Петров П.П.", "Котельная 4", "" }, "и не там", "2025-12-13");
    // Made to name the correction rather than the original, which the server refuses.
    chained.corrects = ivanov->NewestCorrection(original.uid)->uid;
    ASSERT_NE(again->Append(chained), 0);
    const SyncReport refused = Sync(Petrov(), again->Path(), clock_, {});
    EXPECT_EQ(refused.refused, 1);
    EXPECT_NE(refused.refusal.find("а не исходную запись"), std::string::npos) << refused.refusal;
}

// A label, a connection string that cannot work, and the words the reason must contain.
struct BadConnection {
    const char* what;
    std::string conninfo;
    const char* reason;
};

TEST_F(CompanySyncTest, WhatStopsASyncIsSaidAndNothingIsMarked)
{
    auto ivanov = Home("ivanov");
    ASSERT_NE(ivanov->Append(Sample(9400123, "Иванов")), 0);
    // Port 1 has nobody listening; verify-full is asked of a server without TLS; a missing
    // passfile and no password leaves nothing to log in with.
    const BadConnection cases[] {
        { "wrong password", Conninfo("ivanov", "not-it"), "неверный пароль роли ivanov" },
        { "role without rights", Conninfo("visitor", "visitor-pw"), "у роли visitor нет прав на журнал предприятия" },
        { "no such database",
            "host=127.0.0.1 port=" + std::to_string(port_) + " dbname=nothing user=ivanov password=ivanov-pw",
            "на сервере нет базы nothing" },
        { "nobody listening", Conninfo("ivanov", "ivanov-pw", 1), "сервер не отвечает" },
        { "a certificate demanded of a server without one", Conninfo("ivanov", "ivanov-pw") + " sslmode=verify-full",
            "защищённое соединение (TLS) не установлено" },
        { "no password at all",
            "host=127.0.0.1 port=" + std::to_string(port_) + " dbname=company user=ivanov passfile=/nonexistent",
            "нужен пароль роли ivanov" },
    };
    for (const BadConnection& c : cases) {
        SCOPED_TRACE(c.what);
        const SyncReport r = Sync(c.conninfo, ivanov->Path(), clock_, {});
        EXPECT_FALSE(r.ok);
        EXPECT_NE(r.reason.find(c.reason), std::string::npos) << r.reason;
        // After every failure the record is still unsent.
        EXPECT_EQ(ivanov->Counts().unsent, 1);
    }
    EXPECT_EQ(ServerCount(), 0);
}

// The test server with TLS on for a while: a certificate for serverName
// signed by a CA of the test's own (ca.crt in dir), made with openssl.
class ServerTls {
public:
    ServerTls(const std::string& dir, const std::string& serverName)
    {
        // Makes in dir a CA and a server certificate for serverName signed by it, valid for two
        // days, with serverName as the subject alternative name.
        const std::string make = "cd " + dir + " && printf 'subjectAltName=DNS:" + serverName
            + "\\n' > san.ext"
              " && openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2"
              " -subj '/CN=ZOR test CA' -keyout ca.key -out ca.crt 2>/dev/null"
              " && openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -subj '/CN="
            + serverName
            + "' -keyout server.key -out server.csr 2>/dev/null"
              " && openssl x509 -req -in server.csr -CA ca.crt -CAkey ca.key -CAcreateserial -days 2"
              " -extfile san.ext -out server.crt 2>/dev/null && chmod 600 server.key && chmod 755 .";
        // made_ becomes false if any openssl step fails.
        made_ = std::system(make.c_str()) == 0;
        // The server's own user reads its key (it runs as nobody when the
        // tests run as root).
        std::ifstream dataFile(std::string(ZOR_COMPANY_STATE) + "/data");
        std::string data;
        dataFile >> data;
        struct stat owner { };
        made_ = made_ && stat(data.c_str(), &owner) == 0
            && chown((dir + "/server.key").c_str(), owner.st_uid, owner.st_gid) == 0
            && chown((dir + "/server.crt").c_str(), owner.st_uid, owner.st_gid) == 0;
        // TLS is only switched on once the files are in place and owned by the server's user.
        made_ = made_
            && Set({ "ALTER SYSTEM SET ssl_cert_file = '" + dir + "/server.crt'",
                "ALTER SYSTEM SET ssl_key_file = '" + dir + "/server.key'", "ALTER SYSTEM SET ssl = on" });
    }
    ~ServerTls()
    {
        // Puts the TLS settings back to the server's defaults for the tests that follow.
        Set({ "ALTER SYSTEM RESET ssl", "ALTER SYSTEM RESET ssl_cert_file", "ALTER SYSTEM RESET ssl_key_file" });
    }
    bool Made() const { return made_; }

private:
    // Each statement on its own (none runs in a transaction), then the
    // configuration read again; true once a TLS connection is as set.
    static bool Set(const std::vector<std::string>& statements)
    {
        Server admin(test::Admin());
        for (const std::string& sql : statements)
            if (!admin.Script(sql))
                return false;
        // The last statement tells whether TLS is expected to come on or to go off.
        const bool on = statements.back().find("= on") != std::string::npos;
        if (!admin.Script("SELECT pg_reload_conf()"))
            return false;
        // The server reads its configuration when it gets to it: asked
        // until it answers as set (a real server; a few tries).
        for (int i = 0; i < 100; ++i) {
            Server tls(test::Admin() + " sslmode=require");
            if (tls.Connected() == on)
                return true;
            usleep(50'000);
        }
        return false;
    }

    bool made_ = false;
};

// A server whose certificate names another host is refused with
// verify-full, and why is said in words the administrator acts on; the
// same certificate reached by its own name is taken.
TEST_F(CompanySyncTest, ACertificateForAnotherHostIsRefusedAndSaid)
{
    ServerTls tls(dir_, "zor-company.example");
    ASSERT_TRUE(tls.Made());
    // verify-full checks the certificate against the test's CA and against the host name that was
    // given.
    const std::string verify = " sslmode=verify-full sslrootcert=" + dir_ + "/ca.crt";
    Server wrong(Conninfo("ivanov", "ivanov-pw") + verify);
    EXPECT_FALSE(wrong.Connected());
    EXPECT_EQ(wrong.Reason(),
        "защищённое соединение (TLS) не установлено: сертификат сервера выдан на имя zor-company.example, а "
        "сервер задан как 127.0.0.1 (администратору: задать сервер по имени из сертификата или выдать сертификат "
        "на это имя)");
    auto ivanov = Home("ivanov");
    ASSERT_NE(ivanov->Append(Sample(9400123, "Иванов")), 0);
    const SyncReport refused = Sync(Conninfo("ivanov", "ivanov-pw") + verify, ivanov->Path(), clock_, {});
    EXPECT_FALSE(refused.ok);
    // A sync reports the same reason as the plain connection and leaves the record unsent.
    EXPECT_EQ(refused.reason, wrong.Reason());
    EXPECT_EQ(ivanov->Counts().unsent, 1);

    // By the certificate's name (the address given beside it).
    const SyncReport taken = Sync("host=zor-company.example hostaddr=127.0.0.1 port=" + std::to_string(port_)
            + " dbname=company user=ivanov password=ivanov-pw" + verify,
        ivanov->Path(), clock_, {});
    EXPECT_TRUE(taken.ok) << taken.reason;
    EXPECT_EQ(ivanov->Counts().unsent, 0);
}

TEST_F(CompanySyncTest, APasswordAskedIsUsedForThatConnectionOnly)
{
    const std::string conninfo
        = "host=127.0.0.1 port=" + std::to_string(port_) + " dbname=company user=ivanov passfile=/nonexistent";
    std::set<std::string> asked;
    // With no passfile, the callback is asked for the role's password; it must be asked exactly
    // once, for ivanov.
    Server server(conninfo, [&asked](const std::string& role) -> std::optional<std::string> {
        asked.insert(role);
        return std::string("ivanov-pw");
    });
    EXPECT_TRUE(server.Connected()) << server.Reason();
    EXPECT_EQ(asked, std::set<std::string> { "ivanov" });
}

TEST_F(CompanySyncTest, TheDueListOfTheCompanyIsTheNewestSuccessPerDetector)
{
    auto ivanov = Home("ivanov");
    auto petrov = Home("petrov");
    // Thirty days older than Petrov's success.
    journal::JournalRecord older = Sample(9400123, "Иванов");
    older.unixTime -= 86400 * 30;
    ASSERT_NE(ivanov->Append(older), 0);
    ASSERT_NE(petrov->Append(Sample(9400123, "Петров")), 0);
    // A failed record one day later must not count as the newest success.
    journal::JournalRecord failed = Sample(9400123, "Петров");
    failed.unixTime += 86400;
    failed.success = false;
    ASSERT_NE(petrov->Append(failed), 0);
    ASSERT_NE(petrov->Append(Sample(9400124, "Петров", 10)), 0);
    ASSERT_TRUE(Sync(Ivanov(), ivanov->Path(), clock_, {}).ok);
    ASSERT_TRUE(Sync(Petrov(), petrov->Path(), clock_, {}).ok);
    Server server(Ivanov());
    const auto spans = CompanyLastOfKind(server, 4);
    ASSERT_TRUE(spans);
    ASSERT_EQ(spans->size(), 2u);
    // 9400123 has Petrov's success time, neither Ivanov's older one nor the later failure.
    EXPECT_EQ((*spans)[0].serial, 9400123);
    EXPECT_EQ((*spans)[0].unixTime, Sample(0, "").unixTime);
    EXPECT_EQ((*spans)[1].serial, 9400124);
    // 9400124 is listed but without a time, since its only record is of kind 10.
    EXPECT_FALSE((*spans)[1].unixTime);
}

TEST_F(CompanySyncTest, InitIsRepeatableAndTellsTheVersion)
{
    Server admin(Conninfo("zor_admin", "admin-pw"));
    std::string told;
    // On a schema already at the current version, init succeeds and says so.
    ASSERT_TRUE(InitSchema(admin, told)) << told;
    EXPECT_EQ(told, "схема журнала предприятия уже версии " + std::to_string(KnownVersion()));
    EXPECT_EQ(ServerVersion(admin), KnownVersion());

    // A server of the first version (no check of corrections) is brought up
    // to date, its records kept.
    auto ivanov = Home("ivanov");
    ASSERT_NE(ivanov->Append(Sample(9400123, "Иванов")), 0);
    ASSERT_TRUE(Sync(Ivanov(), ivanov->Path(), clock_, {}).ok);
    // Dropping the correction check and every version row above 1 leaves a server of the first
    // version.
    ASSERT_TRUE(
        admin.Script("DROP TRIGGER records_validate ON zor.records; DROP FUNCTION zor.check_correction(); "
                     "DROP FUNCTION zor.measured_details(text); DELETE FROM zor.schema_version WHERE version > 1"))
        << admin.Reason();
    ASSERT_EQ(ServerVersion(admin), 1);
    // Records wait for a server with the rules this laptop counts on.
    ASSERT_NE(ivanov->Append(Sample(9400124, "Иванов")), 0);
    // A laptop will not sync with an outdated schema; the new record waits.
    const SyncReport old = Sync(Ivanov(), ivanov->Path(), clock_, {});
    EXPECT_FALSE(old.ok);
    EXPECT_NE(old.reason.find("схема журнала предприятия на сервере устарела (версия 1"), std::string::npos)
        << old.reason;
    EXPECT_EQ(ivanov->Counts().unsent, 1);
    // The upgrade reports both versions and keeps the record already there.
    ASSERT_TRUE(InitSchema(admin, told)) << told;
    EXPECT_EQ(told, "схема журнала предприятия обновлена с версии 1 до " + std::to_string(KnownVersion()));
    EXPECT_EQ(ServerCount(), 1);
    ASSERT_TRUE(Sync(Ivanov(), ivanov->Path(), clock_, {}).ok);
    EXPECT_EQ(ServerCount(), 2);
    // The upgrade puts the correction-checking trigger back.
    Result trigger = admin.Query("SELECT COUNT(*) FROM pg_trigger WHERE tgname = 'records_validate'");
    ASSERT_TRUE(trigger);
    EXPECT_EQ(Text(trigger, 0, 0), "1");
    Server technician(Ivanov());
    // A technician's role cannot run the schema's init.
    EXPECT_FALSE(InitSchema(technician, told));
}

} // namespace
} // namespace zor::company
