// The journal survives a process killed in the middle of its writes: every
// record the writer had committed is there whole, the file passes its check,
// and the journal takes new records. And the tool killed at points of a
// parameter write against zor-sim leaves the record of every write that
// reached the detector, finished or interrupted; the next read of a detector
// left with its write permission open offers to close it.

#include "ZorSimProcess.h"

#include "app/JournalReadings.h"
#include "app/TFormMain.h"
#include "device/Registers.h"
#include "journal/JournalStore.h"
#include "link/PosixSerialPort.h"
#include "sim/PollLoop.h"
#include "unit/app/AppFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zor::journal {
namespace {

JournalRecord Numbered(int n)
{
    JournalRecord r;
    r.unixTime = 1'765'450'000 + n;
    r.when = "2025-12-11 11:46:40 +01:00";
    r.model = "ZOR-11";
    r.serial = 100000 + n;
    r.operation = "Запись параметров";
    r.kind = 1;
    r.success = true;
    r.result = "Параметры изменены!";
    // Long enough that a record spans pages and a kill can land inside one.
    r.readings.assign(40, Reading { "Регистр", std::string(60, 'a' + n % 26), std::to_string(n) });
    return r;
}

TEST(JournalKillTest, CommittedRecordsSurviveAKillMidWrite)
{
    char tmpl[] = "/tmp/zor-journal-kill-XXXXXX";
    const std::string dir = mkdtemp(tmpl);
    const std::string path = dir + "/journal.sqlite";
    FixedClock clock({ 1'765'450'000, 0 });

    int pipeFd[2];
    ASSERT_EQ(pipe(pipeFd), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The writer: appends without end and tells the parent each record
        // it has committed.
        close(pipeFd[0]);
        auto opened = JournalStore::Open(path, clock);
        for (int n = 1;; ++n) {
            if (opened.store->Append(Numbered(n)) <= 0)
                _exit(2);
            if (write(pipeFd[1], &n, sizeof n) != sizeof n)
                _exit(3);
        }
    }
    close(pipeFd[1]);
    int committed = 0;
    int n = 0;
    while (committed < 150 && read(pipeFd[0], &n, sizeof n) == sizeof n)
        committed = n;
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    // The writer goes on while the kill is on its way (on a busy machine for
    // many records); what it reported before it died is still in the pipe.
    while (read(pipeFd[0], &n, sizeof n) == sizeof n)
        committed = n;
    close(pipeFd[0]);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped by itself: " << status;

    auto opened = JournalStore::Open(path, clock);
    ASSERT_TRUE(opened.store);
    EXPECT_TRUE(opened.message.empty()) << opened.message; // not taken for damaged
    const std::vector<int64_t> ids = opened.store->Find({});
    ASSERT_GE(static_cast<int>(ids.size()), committed);
    // At most the record in flight beyond the last one reported.
    EXPECT_LE(static_cast<int>(ids.size()), committed + 1);
    for (int64_t id : ids) {
        const auto r = opened.store->Get(id);
        ASSERT_TRUE(r);
        const auto expected = Numbered(r->serial - 100000);
        ASSERT_EQ(r->readings.size(), expected.readings.size());
        EXPECT_EQ(r->readings.back().found, expected.readings.back().found);
        EXPECT_EQ(r->readings.back().left, expected.readings.back().left);
    }
    EXPECT_GT(opened.store->Append(Numbered(999)), 0);
    std::filesystem::remove_all(dir);
}

// Where the tool is killed in a parameter write that moves threshold 1
// first: with the write permission just open; with the new threshold 1 in
// the detector and the permission open (about 1.6 s in); while
// "Параметры изменены!" shows; after it, before the values after are read.
enum class KillPoint { PermissionOpen, ThresholdWritten, AtTheBox, AfterTheBox };

constexpr uint32_t kToolWaitMs = 15000;
constexpr uint16_t kLimit1 = 100;
constexpr uint16_t kLimit2 = 400;

// The window's logic on the bus at port with a journal, that finds and
// reads detector 1, the only one.
struct Tool {
    Tool(const std::string& port, JournalStore* journal, const WallClock& clock)
    {
        TFormMain::Platform platform { loop, dialogs, windows, std::make_unique<PosixSerialPort>(),
            std::make_unique<test::FixedPorts>(ports::PlatformPorts {}), ',' };
        platform.journal = journal;
        platform.clock = &clock;
        form = std::make_unique<TFormMain>(std::move(platform));
        windows.form = form.get();
        form->FormCreate();
        form->UsePort(port, "");
    }
    // Finds detector 1 (false when it did not), then reads it automatically
    // until its panel is read (false when it was not).
    bool Find()
    {
        work::SearchPlan plan;
        plan.last = 1;
        form->Search().SetFindPlan(plan);
        form->ActFindExecute();
        return loop.waitUntil([&] { return !form->Search().Finding(); }, kToolWaitMs) && form->DevList().at(1);
    }
    bool Read()
    {
        form->DevTreeMouseDown(MouseButton::Left, form->DevTree.roots().front()->children().front().get());
        form->ReadCycle().ActRenewExecute();
        return loop.waitUntil(
            [&] { return form->Panel.DevPanel.enabled() && !form->Panel.OtherDevice.on(); }, kToolWaitMs);
    }

    PollLoop loop;
    test::ScriptedDialogs dialogs;
    test::FakeWindows windows;
    std::unique_ptr<TFormMain> form;
};

// The tool in a child process: reads detector 1 of the bus at port, sets
// both thresholds between the two it holds and writes them; at the point it
// stands still and says so on fd, and the parent kills it.
[[noreturn]] void RunTool(const std::string& port, const std::string& journalPath, KillPoint point, int fd)
{
    SystemClock clock;
    auto opened = JournalStore::Open(journalPath, clock);
    Tool tool(port, opened.store.get(), clock);
    if (!tool.Find())
        _exit(3);
    if (!tool.Read())
        _exit(4);
    TFormMain& form = *tool.form;
    PollLoop& loop = tool.loop;
    form.ReadCycle().ActReadStopExecute();
    loop.waitUntil([&] { return !form.ReadCycle().ReadBusy(); }, kToolWaitMs);
    const double l1 = form.Panel.EditLimit1.value(), l2 = form.Panel.EditLimit2.value();
    form.Panel.EditLimit1.setValue(l1 + (l2 - l1) / 3);
    form.Panel.EditLimit2.setValue(l2 + (l2 - l1) / 3);

    const auto standStill = [fd] {
        const char c = 1;
        if (write(fd, &c, 1) != 1)
            _exit(5);
        for (;;)
            pause();
    };
    bool boxShown = false;
    // The technician's name asked before the write is no box of the write.
    size_t prompts = 0;
    tool.dialogs.whileOpen = [&] {
        if (tool.dialogs.prompts.size() != prompts) {
            prompts = tool.dialogs.prompts.size();
            return;
        }
        boxShown = true;
        if (point == KillPoint::AtTheBox)
            standStill();
    };
    form.ActWriteOptExecute();
    const std::string status = point == KillPoint::PermissionOpen ? "Запись для магнитной калибровки..."
        : point == KillPoint::ThresholdWritten                    ? "Запись порога №2..."
                                                                  : "";
    loop.waitUntil(
        [&] { return status.empty() ? boxShown && form.WriteOp() == woNone : form.StatBar.text(3) == status; },
        kToolWaitMs);
    if (point != KillPoint::AtTheBox)
        standStill();
    _exit(6);
}

struct Killed {
    KillPoint point;
    bool finished;
    std::string confirmed;
    bool thresholdWritten; // the detector holds the new threshold 1
    bool leftOpen; // and its write permission open
};

TEST(JournalKillTest, AToolKilledInAWriteLeavesTheRecordOfWhatReachedTheDetector)
{
    const Killed cases[] {
        { KillPoint::PermissionOpen, false, "Установка разрешений...", false, true },
        { KillPoint::ThresholdWritten, false, "Запись порога №1...", true, true },
        { KillPoint::AtTheBox, true, "Закрытие разрешений...", true, false },
        { KillPoint::AfterTheBox, true, "Закрытие разрешений...", true, false },
    };
    // The journals go with the test, however it ends.
    struct Scratch {
        std::string dir;
        ~Scratch() { std::filesystem::remove_all(dir); }
    };
    char tmpl[] = "/tmp/zor-journal-tool-kill-XXXXXX";
    const Scratch scratch { mkdtemp(tmpl) };
    const std::string& dir = scratch.dir;
    // Each point on a bus and in a journal of its own, all at once.
    struct Run {
        std::unique_ptr<test::Simulator> sim;
        std::string journal;
        pid_t tool = -1;
        int fd = -1;
    };
    std::vector<Run> runs;
    for (const Killed& c : cases) {
        Run run;
        run.sim = std::make_unique<test::Simulator>(std::vector<std::string> { "--device",
            "ZOR-10 address=1 serial=6100001 gas=1 version=204 warmup=0 limit1=" + std::to_string(kLimit1)
                + " limit2=" + std::to_string(kLimit2) });
        ASSERT_FALSE(run.sim->path().empty());
        run.journal = dir + "/journal-" + std::to_string(runs.size()) + ".sqlite";
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        run.tool = fork();
        ASSERT_GE(run.tool, 0);
        if (run.tool == 0) {
            close(fds[0]);
            RunTool(run.sim->path(), run.journal, c.point, fds[1]);
        }
        close(fds[1]);
        run.fd = fds[0];
        runs.push_back(std::move(run));
    }
    for (size_t i = 0; i < runs.size(); ++i) {
        Run& run = runs[i];
        pollfd p { run.fd, POLLIN, 0 };
        char c = 0;
        const bool reached = poll(&p, 1, 2 * kToolWaitMs) == 1 && read(run.fd, &c, 1) == 1;
        kill(run.tool, SIGKILL);
        int status = 0;
        waitpid(run.tool, &status, 0);
        close(run.fd);
        ASSERT_TRUE(reached) << "point " << i << " not reached; the tool's exit " << status;
    }

    for (size_t i = 0; i < runs.size(); ++i) {
        const Killed& c = cases[i];
        SCOPED_TRACE("point " + std::to_string(i));
        FixedClock clock({ 1'765'450'000, 0 });
        auto opened = JournalStore::Open(runs[i].journal, clock);
        ASSERT_TRUE(opened.store);
        EXPECT_TRUE(opened.message.empty()) << opened.message;
        EXPECT_TRUE(opened.problem.empty()) << opened.problem.text;
        auto ids = opened.store->Find({});
        ASSERT_EQ(ids.size(), 1u);
        const JournalRecord r = *opened.store->Get(ids[0]);
        EXPECT_EQ(r.operation, "Запись параметров");
        EXPECT_EQ(r.serial, 6100001);
        EXPECT_EQ(r.finished, c.finished);
        EXPECT_EQ(OutcomeText(r), c.finished ? "успешно" : "прервано");
        EXPECT_EQ(r.confirmed, c.confirmed);
        const auto limit1
            = std::find_if(r.readings.begin(), r.readings.end(), [](const Reading& x) { return x.name == "Порог 1"; });
        ASSERT_NE(limit1, r.readings.end());
        EXPECT_NE(limit1->target, "");
        EXPECT_NE(limit1->target, limit1->found);

        // The next run reads the detector: what it holds is what the record
        // says reached it, and a permission left open is offered its
        // closing ("Да" is the scripted answer).
        Tool tool(runs[i].sim->path(), opened.store.get(), clock);
        ASSERT_TRUE(tool.Find());
        ASSERT_TRUE(tool.Read());
        TFormMain& form = *tool.form;
        PollLoop& loop = tool.loop;
        const uint16_t held = form.DevList().at(1)->Regs[RegLimit1];
        EXPECT_EQ(held != kLimit1, c.thresholdWritten) << held;
        if (held != kLimit1) {
            EXPECT_EQ(Scaled(*form.DevList().at(1), held), limit1->target);
        }
        const std::string question = "Прибор № 06100001 оставлен в режиме записи. Закрыть режим записи?";
        if (c.leftOpen) {
            ASSERT_TRUE(loop.waitUntil(
                [&] {
                    const auto newest = opened.store->Newest(6100001);
                    return newest && newest->operation == "Закрытие режима записи" && newest->finished;
                },
                kToolWaitMs));
            EXPECT_TRUE(opened.store->Newest(6100001)->success);
            EXPECT_TRUE(loop.waitUntil(
                [&] { return !(form.DevList().at(1)->Regs[RegState] & WritePermissionOpen); }, kToolWaitMs));
        } else {
            loop.waitUntil([] { return false; }, 1200);
        }
        const auto texts = tool.dialogs.texts();
        EXPECT_EQ(std::count(texts.begin(), texts.end(), question), c.leftOpen ? 1 : 0);
        form.FormClose();
    }
}

} // namespace
} // namespace zor::journal
