// The wire of the window's every kind of exchange, frame by frame: what
// each scenario sends, at which virtual moment and with which line settings,
// against the recording in WireRecords.h. A change inside the window that is
// meant to leave the bus alone (who owns a timer, which object issues a
// request) must leave these recordings as they are. The bus overview's own
// turns may come at other moments, within what it allows; every other frame
// must not move by a millisecond.
//
// After a change that is meant to alter the wire, run the test with
// ZOR_WIRE_RECORD=tests/unit/app/WireRecords.h to write the recordings
// anew, and read the difference before committing it.

#include "AppFixture.h"
#include "WireRecords.h"

#include "TempFolder.h"
#include "journal/JournalStore.h"
#include "journal/WallClock.h"
#include "sim/SimDetector.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace zor::test {
namespace {

namespace fs = std::filesystem;

// One scenario on a bus of its own, recording as it goes.
struct WireRun final : AppFixture {
    // An empty body lets a WireRun be built by hand inside the single test below, a fresh one for
    // each scenario.
    void TestBody() override { }
    using AppFixture::bus;
    using AppFixture::dialogs;
    using AppFixture::form;
    using AppFixture::loop;
    using AppFixture::MakeForm;
    using AppFixture::SearchUpTo;
    using AppFixture::Select;

    WireRun()
    {
        // Recording reads overview[i] beside sent[i], so each frame heard pushes one flag: whether
        // the overview asker had a request outstanding when that frame arrived. A frame heard
        // before the form exists counts as not the overview's.
        tap.heard = [this](const Frame&) {
            overview.push_back(form && form->Line().Exchange().OutstandingOf(bus::Asker::Overview));
        };
    }

    // Gives every scenario the same 30 s bound unless it names another.
    void Finish(uint32_t boundMs = 30000) { AppFixture::Finish(boundMs); }
    // Found, selected and read; what that sent is not recorded.
    void OpenRead(int address)
    {
        AppFixture::OpenRead(address);
        // All four vectors are cleared together so their indices stay aligned for Recording.
        sent.clear();
        sentAt.clear();
        sentLines.clear();
        overview.clear();
    }
    void SearchToEnd()
    {
        form->ActFindExecute();
        // Runs virtual time until the search stops, with a bound of 400 s.
        loop.advanceUntil([this] { return !form->Search().Finding(); }, 400000);
    }

    // The frames sent, one a line: the moment the last byte arrived, the
    // line settings, 'o' for an overview turn, the bytes.
    std::string Recording() const
    {
        // Both tables are indexed by the enum's value, so their order must follow TParity and
        // TStopBits.
        static constexpr char kParity[] = "NOEMS";
        static constexpr const char* kStop[] = { "1", "1.5", "2" };
        std::string text;
        for (size_t i = 0; i < sent.size(); ++i) {
            const LineSettings& l = sentLines[i];
            char head[64];
            // For example, a frame whose last byte came at 1500 ms on 9600 baud, 8 data bits,
            // parity value 0 and stop value 0, outside an overview turn, heads its line "1500
            // 9600-8N1 -". The bytes then follow as " 05 06 ...".
            std::snprintf(head, sizeof head, "%u %u-%u%c%s %c", sentAt[i], l.baud, l.dataBits,
                kParity[static_cast<int>(l.parity)], kStop[static_cast<int>(l.stopBits)], overview[i] ? 'o' : '-');
            text += head;
            for (uint8_t b : sent[i]) {
                char hex[4];
                std::snprintf(hex, sizeof hex, " %02X", b);
                text += hex;
            }
            text += '\n';
        }
        return text;
    }

    std::vector<bool> overview;
};

// A "ZOR-11" at 3 and a "ZOR-10" at 5 measuring H2S, thresholds 10,0 and
// 50,0; both with their gas reaching the sensor at once.
void DetectorsAt3And5(WireRun& r)
{
    r.bus.add(SimModel::Zor11, 3).gas(1).limits(1000, 2000).responseTime(0);
    r.bus.add(SimModel::Zor10, 5).gas(25).limits(100, 500).responseTime(0);
}

struct WireScenario {
    const char* name;
    std::function<void(WireRun&)> run;
};

// Each name is also the key of its recording in kWireRecords. A renamed scenario finds no
// recording, and Compare's first assertion fails until the recordings are written anew.
const WireScenario kScenarios[] = {
    { "Search",
        [](WireRun& r) {
            DetectorsAt3And5(r);
            r.MakeForm();
            r.SearchToEnd();
        } },
    { "FastSearch",
        [](WireRun& r) {
            DetectorsAt3And5(r);
            r.MakeForm();
            r.form->Search().SetFindPlan({ 1, 247, work::kFastProbeMs, {} });
            r.SearchToEnd();
        } },
    { "SearchAcrossLineSettings",
        [](WireRun& r) {
            DetectorsAt3And5(r);
            // Detector 5 answers only at 9600, so the search must also try the plan's other line
            // settings to reach it.
            r.bus.detector(5).line(9600);
            r.MakeForm();
            work::SearchPlan plan { 1, 8, work::kFastProbeMs, {} };
            plan.lines = work::LineChoices({ 9600, 19200 }, { TParity::pEven, TParity::pNone }, { TStopBits::sb1 });
            r.form->Search().SetFindPlan(plan);
            // The one answer queued for any question the search raises is No.
            r.dialogs.answers = { forms::Answer::No };
            r.SearchToEnd();
        } },
    { "ReadCycle",
        [](WireRun& r) {
            DetectorsAt3And5(r);
            r.OpenRead(5);
            // Every advance here sets the moments recorded. Changing a delay moves every later
            // frame and breaks the comparison, just as a change to the wire would.
            r.loop.advance(333);
            r.form->ReadCycle().ActRenewExecute();
            r.loop.advance(7100);
            r.form->ReadCycle().ActReadStopExecute();
            r.loop.advance(3000);
        } },
    { "SettingsWrite",
        [](WireRun& r) {
            DetectorsAt3And5(r);
            r.OpenRead(5);
            r.form->Panel.EditLimit1.setValue(15.0);
            r.form->ActWriteOptExecute();
            r.Finish();
            r.loop.advance(2000);
        } },
    { "AddressAndBaudWrite",
        [](WireRun& r) {
            DetectorsAt3And5(r);
            r.OpenRead(5);
            r.form->Panel.SEditAddr.setValue(9);
            r.form->Panel.CBoxBaud.setItemIndex(3);
            r.form->ActWriteAddrExecute();
            r.Finish();
            r.loop.advance(2000);
        } },
    { "Zero",
        [](WireRun& r) {
            DetectorsAt3And5(r);
            r.OpenRead(5);
            r.form->ActZeroExecute();
            r.Finish();
            r.loop.advance(2000);
        } },
    { "Span",
        [](WireRun& r) {
            DetectorsAt3And5(r);
            r.bus.detector(5).applyTestGas(250);
            r.OpenRead(5);
            r.form->ActCalbExecute();
            r.form->ApplySpan(25.0f);
            r.Finish();
            r.loop.advance(2000);
        } },
    { "Reset",
        [](WireRun& r) {
            DetectorsAt3And5(r);
            r.OpenRead(5);
            r.form->ActInitExecute();
            r.Finish();
            r.loop.advance(2000);
        } },
    { "CurrentOutputTrim",
        [](WireRun& r) {
            DetectorsAt3And5(r);
            r.bus.detector(5).writeHolding(1, 0x0400);
            r.OpenRead(5);
            r.form->Panel.RBt20mA.setChecked(true);
            r.form->RBt20mAClick();
            r.loop.advance(1500);
            r.form->Panel.EditCurr.setValue(19.87);
            r.form->ActWriteCurrExecute();
            r.loop.advance(2000);
        } },
    { "LoraRadioWriteAndRestart",
        [](WireRun& r) {
            DetectorsAt3And5(r);
            r.OpenRead(5);
            r.form->N11Click();
            r.loop.advance(1000);
            r.form->FormLora().EditPeriod.setValue(120);
            r.form->FormLora().BitBtnRFWriteClick();
            r.Finish();
            r.loop.advance(2000);
        } },
    { "LoraKeyWriteAndRestart",
        [](WireRun& r) {
            DetectorsAt3And5(r);
            r.OpenRead(5);
            r.form->N11Click();
            r.loop.advance(1000);
            r.form->FormLora().EditAppSKey.setText("00112233445566778899aabbccddeeff");
            r.form->FormLora().EditNwkSKey.setText("FFEEDDCCBBAA99887766554433221100");
            r.form->FormLora().BitBtnABPWriteClick();
            r.Finish();
            r.loop.advance(2000);
        } },
    { "OverviewBesideReadingAndAWrite",
        [](WireRun& r) {
            DetectorsAt3And5(r);
            // A third detector, at 7, gives the overview more than one device to turn to.
            // SearchUpTo(7) covers all three addresses.
            r.bus.add(SimModel::Zor10, 7).gas(1).version(230);
            r.MakeForm();
            r.SearchUpTo(7);
            r.form->Turns().ActOverviewExecute();
            r.loop.advance(1110);
            r.Select(5);
            r.form->ReadCycle().ActRenewExecute();
            r.loop.advance(6000);
            r.form->ReadCycle().ActReadStopExecute();
            r.loop.advance(300);
            r.form->Panel.EditLimit1.setValue(15.0);
            r.form->ActWriteOptExecute();
            r.Finish();
            r.loop.advance(1730);
            r.form->ReadCycle().ActRenewExecute();
            r.loop.advance(8000);
            r.form->ReadCycle().ActReadStopExecute();
            r.loop.advance(5000);
        } },
    { "JournalReadBackAfterAWrite",
        [](WireRun& r) {
            const fs::path dir = test::MakeTempFolder("zor-wire-journal");
            // A fixed clock keeps what the journal stores the same on every run.
            journal::FixedClock clock { { 1'796'986'800, 60 } };
            {
                std::unique_ptr<journal::JournalStore> store
                    = journal::JournalStore::Open((dir / "journal.sqlite").string(), clock).store;
                DetectorsAt3And5(r);
                r.bus.detector(5).writeHolding(1, 0x0400);
                r.MakeForm();
                // The form is given only the raw pointer, so it is reset below while the store
                // still exists.
                r.form->Journal().Attach(store.get(), &clock);
                r.SearchUpTo(5);
                r.Select(5);
                r.form->DevTreeDblClick();
                r.loop.advance(2000);
                r.form->Panel.RBt20mA.setChecked(true);
                r.form->Panel.EditCurr.setValue(19.87);
                r.form->ActWriteCurrExecute();
                r.loop.advance(3000);
                r.form->Panel.EditLimit1.setValue(15.0);
                r.form->ActWriteOptExecute();
                r.Finish();
                r.loop.advance(3000);
                // The form goes first, then the store at the end of this scope, and only then is
                // the folder removed under it.
                r.form.reset();
            }
            fs::remove_all(dir);
        } },
};

std::vector<std::string> Lines(std::string_view text)
{
    std::vector<std::string> lines;
    std::istringstream in { std::string(text) };
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

bool OverviewLine(const std::string& line)
{
    // Bytes are printed as uppercase hex and the line settings have no spaces around them. So " o
    // " can only be the overview flag field.
    return line.find(" o ") != std::string::npos;
}

// Every frame but the overview's as recorded, in order and to the
// millisecond; the overview no fewer turns than recorded.
void Compare(std::string_view recorded, const std::string& now)
{
    // Splits a recording into the lines that must match exactly and a count of the overview lines,
    // which may move.
    const auto split = [](std::string_view text, std::vector<std::string>& others, size_t& overview) {
        for (const std::string& line : Lines(text)) {
            if (OverviewLine(line))
                ++overview;
            else
                others.push_back(line);
        }
    };
    std::vector<std::string> was, is;
    size_t overviewWas = 0, overviewIs = 0;
    split(recorded, was, overviewWas);
    split(now, is, overviewIs);
    // An empty recording means the scenario has no entry in kWireRecords. The comparison stops
    // here rather than passing with nothing compared.
    ASSERT_FALSE(was.empty());
    // Runs to the longer of the two lists. The side that ran out shows "(nothing)", so a missing
    // or extra frame fails at the first index where the two differ.
    for (size_t i = 0; i < std::max(was.size(), is.size()); ++i) {
        const std::string a = i < was.size() ? was[i] : "(nothing)";
        const std::string b = i < is.size() ? is[i] : "(nothing)";
        // Each failure reports the frame's index and the recorded count, and stops this scenario's
        // comparison there.
        ASSERT_EQ(b, a) << "frame " << i << " of " << was.size();
    }
    // The overview may take more turns than recorded, but never fewer.
    EXPECT_GE(overviewIs, overviewWas);
}

std::string_view Recorded(std::string_view name)
{
    for (const auto& [n, text] : kWireRecords)
        if (n == name)
            return text;
    // An absent name yields an empty view, which Compare rejects.
    return {};
}

TEST(WireRecord, EveryScenarioSendsTheRecordedFramesAtTheRecordedMoments)
{
    // When this is set, the scenarios are still compared with the old recordings. A failed
    // assertion in Compare returns only from Compare, so the loop still runs every scenario and
    // the file below is written in full.
    const char* record = std::getenv("ZOR_WIRE_RECORD");
    std::string header;
    for (const WireScenario& s : kScenarios) {
        SCOPED_TRACE(s.name);
        WireRun run;
        s.run(run);
        const std::string now = run.Recording();
        if (record)
            header += std::string("    { \"") + s.name + "\",\n        R\"(" + now + ")\" },\n";
        Compare(Recorded(s.name), now);
    }
    if (!record)
        return;
    // The file at the named path is overwritten with a complete header, in the same shape that
    // Recorded reads.
    std::ofstream out(record);
    out << "#pragma once\n"
           "// The recordings WireRecordTest compares the wire with; written by the test\n"
           "// itself when ZOR_WIRE_RECORD names this file.\n\n"
           "#include <string_view>\n#include <utility>\n\n"
           "namespace zor::test {\n\n"
           "inline constexpr std::pair<std::string_view, std::string_view> kWireRecords[] = {\n"
        << header << "};\n\n} // namespace zor::test\n";
    // A failed write is reported with the path that was given.
    ASSERT_TRUE(out.good()) << record;
}

} // namespace
} // namespace zor::test
