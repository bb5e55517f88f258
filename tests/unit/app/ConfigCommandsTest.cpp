// The configuration of the selected detector saved, compared, restored and
// cloned through the window, and settings found changed since the tool left
// them.

#include "JournalFixture.h"

#include "config/ConfigText.h"
#include "sim/SimDetector.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>

namespace zor::test {
namespace {

using nlohmann::ordered_json;

// Declared ahead so that the fixture's WriteNewValues can call it; it is defined after NewValues,
// next to the JSON form of the same values.
void TypeNewValues(DevicePanel& p);

// Each helper works on the window made by Read, so Read (or MakeForm) must come first; views and
// answer stand in for the differences window that restore and compare open.
class ConfigCommandsTest : public JournalFixture {
protected:
    // A "ZOR-11" at address 5 on propane (%об., two decimals), range 5,00.
    SimDetector& Add(uint8_t address = 5, uint32_t serial = 9400123)
    {
        // Range 500 with two decimals is 5,00 %об., and limits 100 and 200 read as 1,00 and 2,00
        // %об., the "found" values the tests below compare against.
        SimDetector& d = bus.add(SimModel::Zor11, address).gas(2).range(500).limits(100, 200);
        // Zero zone 10 is 0,10 %об. in the same two-decimal scale; the serial is passed in so a
        // second detector can be told apart in clone tests.
        d.serial(serial).hysteresis(5).zeroZone(10).magnet(250).relays(0).blocking(false);
        return d;
    }
    void Read(int address = 5)
    {
        // A fresh window each call, so a Read after form.reset() starts a new session, which is
        // what the once-per-session checks rely on.
        MakeForm();
        // The journal is attached before the search and read, so the first read can be set against
        // settings kept in the store.
        form->Journal().Attach(store.get(), &clock);
        form->Journal().Settings.technician = "Петров П.П.";
        // Every differences view is recorded, and the window's answer is the fixture's answer
        // field: true agrees to a restore, false refuses it.
        form->Config().ShowDifferences = [this](const DifferencesView& v) {
            views.push_back(v);
            return answer;
        };
        SearchUpTo(address);
        Select(address);
        ReadPanel();
        // Traffic, send times and boxes from the search and read are dropped, so later checks see
        // only the step under test.
        sent.clear();
        sentAt.clear();
        dialogs.shown.clear();
    }
    std::string Path(const std::string& name) const { return dir_ + "/" + name; }
    std::string FileText(const std::string& path) const
    {
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // The stream is a temporary, closed at the end of the statement, so the text is on disk before
    // any restore or compare opens it.
    void Write(const std::string& path, const std::string& text) const { std::ofstream(path) << text; }
    // The selected detector saved into a file, changed as asked.
    std::string Saved(const std::function<void(ordered_json&)>& change = {})
    {
        // Every call saves to the same name, so each save overwrites the last; the preset path
        // answers the save dialog.
        const std::string path = Path("saved.json");
        dialogs.savePath = path;
        form->Config().ActSaveConfigExecute();
        // Without a change the file stays byte for byte as the window wrote it; with one it is
        // parsed, edited and rewritten with indent 2, and ordered_json keeps the keys in their
        // order.
        if (change) {
            ordered_json j = ordered_json::parse(FileText(path));
            change(j);
            Write(path, j.dump(2));
        }
        return path;
    }
    // Frames sent and when, from the first.
    std::vector<std::pair<Frame, uint32_t>> Wire() const
    {
        // Times are taken from the first frame, so two writes started at different clock times
        // compare equal; with nothing sent the loop never touches sentAt[0].
        std::vector<std::pair<Frame, uint32_t>> out;
        for (size_t i = 0; i < sent.size(); ++i)
            out.push_back({ sent[i], sentAt[i] - sentAt[0] });
        return out;
    }
    // The detector read, given the new values by hand and read as left.
    void WriteNewValues()
    {
        // Finish and then Settle let the write and the read after it complete, so the journal
        // holds a "Left" copy of the new values.
        Read();
        TypeNewValues(form->Panel);
        form->ActWriteOptExecute();
        Finish();
        Settle();
    }
    void Restore(const std::string& path)
    {
        // The preset path answers the open dialog that restore shows.
        dialogs.openPath = path;
        form->Config().ActRestoreConfigExecute();
    }

    std::vector<DifferencesView> views;
    bool answer = true;
};

// New values of the parameters: thresholds 1,50 and 3,00, hysteresis 0,07,
// zero zone 0,20, relay 2 and the diagnostic relay closed, blocking on.
void NewValues(ordered_json& j)
{
    // Six registers but seven parameters: the relays word carries both relay 2 and the diagnostic
    // relay, which is why the views below say "7 параметров".
    auto& r = j["registers"];
    r["limit1"] = 150;
    r["limit2"] = 300;
    // The hysteresis low byte is the one saved from the panel (the saved file holds 5 there);
    // 0x0707 sets both bytes, matching what a hand-typed 0,07 writes.
    r["hysteresis"] = 0x0707;
    r["zero_zone"] = 20;
    // 6 is the relays word that the two combo box choices in TypeNewValues produce, as the
    // frame-for-frame restore test requires.
    r["relays"] = 6;
    r["options"] = 2;
}

void TypeNewValues(DevicePanel& p)
{
    // Values are typed in display units: 1.5 with two decimals becomes register value 150, the
    // same as limit1 in NewValues.
    p.EditLimit1.setValue(1.5);
    p.EditLimit2.setValue(3.0);
    p.EditHyster.setValue(0.07);
    p.EditZeroZone.setValue(0.2);
    p.CBoxRelay2.setItemIndex(1);
    p.CBoxRelayD.setItemIndex(1);
    p.CBoxBlock.setChecked(true);
}

TEST_F(ConfigCommandsTest, SavedAsReadWithNothingOnTheWireAndKeptInTheJournal)
{
    Add();
    Read();
    const std::string path = Saved();
    EXPECT_TRUE(sent.empty());
    // Only a LoRa read brings keys, and only then does saving ask whether to include them.
    EXPECT_TRUE(dialogs.shown.empty()) << "no LoRa read: no question about keys";
    EXPECT_EQ(dialogs.saveExt, "json");
    // The name proposed says whose and when.
    EXPECT_EQ(dialogs.saveProposed, "Настройки_ZOR-11_09400123_2026-12-11.json");
    const config::Parsed p = config::ParseText(FileText(path));
    ASSERT_TRUE(p.Config) << p.Problem;
    EXPECT_EQ(p.Config->Serial, 9400123);
    EXPECT_EQ(p.Config->Model, ModelZor11);
    EXPECT_EQ(p.Config->Gas, 2);
    EXPECT_EQ(p.Config->Limit1, 100);
    EXPECT_EQ(p.Config->Limit2, 200);
    // Only the low byte is compared, since the saved hysteresis word may carry more than the value
    // set in Add.
    EXPECT_EQ(p.Config->Hyster & 0xFF, 5);
    EXPECT_EQ(p.Config->Time, "2026-12-11 12:00:00 +01:00");
    // Saving also keeps the file's path and text in the journal under the "Saved" state.
    const auto kept = store->LastKept(9400123, { journal::KeptState::Saved });
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->file, path);
    EXPECT_EQ(config::ParseText(kept->text).Config, p.Config);
    EXPECT_NE(form->Log.Text().find("Настройки прибора № 09400123 сохранены: " + path), std::string::npos);
}

TEST_F(ConfigCommandsTest, NothingSavedOrComparedForADetectorNotRead)
{
    Add();
    MakeForm();
    SearchUpTo(5);
    Select(5);
    dialogs.savePath = Path("x.json");
    dialogs.openPath = Path("x.json");
    form->Config().ActSaveConfigExecute();
    form->Config().ActCompareFileExecute();
    form->Config().ActRestoreConfigExecute();
    EXPECT_FALSE(std::filesystem::exists(Path("x.json")));
    // Each of the three commands refuses with the same box and no file is written or read.
    EXPECT_EQ(dialogs.texts(), std::vector<std::string>(3, "Сначала прочитайте прибор!"));
}

// A restore writes exactly what the technician's own "Записать" of the same
// values writes: the same frames, in the same order, at the same times.
TEST_F(ConfigCommandsTest, RestoreSendsTheFramesOfAHandSetWriteOfTheSameValues)
{
    SimDetector& d = Add();
    Read();
    const std::string path = Saved(NewValues);
    Restore(path);
    ASSERT_EQ(views.size(), 1u);
    EXPECT_EQ(views[0].Question, "Записать значения из файла в прибор?");
    EXPECT_EQ(views[0].Outcome, "отличается: 7 параметров");
    EXPECT_TRUE(views[0].Identity.empty());
    // While the question is open the file's values already sit in the panel, so the write that
    // follows sends them.
    EXPECT_EQ(form->Panel.EditLimit1.value(), 1.5) << "the values are in the panel while asked";
    Finish();
    const auto restored = Wire();
    ASSERT_FALSE(restored.empty());
    EXPECT_EQ(restored.front().first, Write6(5, RegState, 0x0080));
    EXPECT_EQ(restored.back().first, Write6(5, RegState, 0));
    EXPECT_EQ(d.holding(RegLimit1), 150);
    EXPECT_EQ(d.holding(RegHyster), 0x0707);
    EXPECT_EQ(d.holding(RegRelays), 6);
    EXPECT_EQ(d.holding(RegOptions) & OptBlock, OptBlock);

    // The same detector as it was, and the same values typed by hand.
    d.limits(100, 200).hysteresis(5).zeroZone(10).relays(0).blocking(false);
    loop.advance(5000);
    ReadPanel();
    sent.clear();
    sentAt.clear();
    TypeNewValues(form->Panel);
    form->ActWriteOptExecute();
    Finish();
    // Wire compares times relative to the first frame, so the pause and read in between do not
    // matter.
    EXPECT_EQ(Wire(), restored);
}

TEST_F(ConfigCommandsTest, RestoreIsRecordedWithItsFileAndLeavesTheValuesKept)
{
    Add();
    Read();
    const std::string path = Saved(NewValues);
    Restore(path);
    Finish();
    Settle();
    const auto records = Records();
    ASSERT_EQ(records.size(), 1u);
    // Kind 11 is the restore's record; its first detail names the file, and the kept "Found" copy
    // points to that record.
    EXPECT_EQ(records[0].kind, 11);
    EXPECT_EQ(records[0].operation, "Восстановление настроек");
    EXPECT_TRUE(records[0].success);
    ASSERT_FALSE(records[0].details.empty());
    EXPECT_EQ(records[0].details[0].label, "Файл настроек");
    EXPECT_EQ(records[0].details[0].text, path);
    const auto found = store->LastKept(9400123, { journal::KeptState::Found });
    const auto left = store->LastKept(9400123, { journal::KeptState::Left });
    ASSERT_TRUE(found && left);
    EXPECT_EQ(found->record, records[0].id);
    // "Found" holds the detector before the restore (1,00) and "Left" after it (1,50).
    EXPECT_EQ(config::ParseText(found->text).Config->Limit1, 100);
    EXPECT_EQ(config::ParseText(left->text).Config->Limit1, 150);
    EXPECT_NE(form->Log.Text().find("Восстановление: прибор № 09400123 держит значения из файла"), std::string::npos);
}

TEST_F(ConfigCommandsTest, RestoreNotAgreedToWritesNothingAndDropsTheValuesShown)
{
    Add();
    Read();
    const std::string path = Saved(NewValues);
    answer = false;
    Restore(path);
    Finish();
    EXPECT_TRUE(sent.empty());
    // Refusing puts the read value back and clears the modified mark, so a later "Записать" does
    // not send the file's values.
    EXPECT_EQ(form->Panel.EditLimit1.value(), 1.0);
    EXPECT_FALSE(form->Panel.EditLimit1.modified());
}

TEST_F(ConfigCommandsTest, RestoreRefusedWithTheReason)
{
    struct Case {
        const char* what;
        std::function<void(ordered_json&)> change;
        std::string said;
    };
    const Case cases[] = {
        { "other model",
            [](ordered_json& j) {
                j["model"] = "ZOR-12";
                j["serial"] = 9500001;
            },
            "Настройки из файла не записываются. Другая модель: в файле ZOR-12, выбран прибор ZOR-11." },
        // Refused before anything is asked: no question of its line settings.
        { "other model, other address",
            [](ordered_json& j) {
                j["model"] = "ZOR-12";
                j["serial"] = 9500001;
                // A line word is set too, yet the model check comes first, so the address question
                // is never shown.
                j["registers"]["line"] = LineWord(9, 5, 2, 1);
            },
            "Настройки из файла не записываются. Другая модель: в файле ZOR-12, выбран прибор ZOR-11." },
        { "other gas", [](ordered_json& j) { j["gas"] = 1; },
            "Настройки из файла не записываются. Другой газ: в файле Метан (CH4), прибор измеряет Пропан (C3H8). "
            "Пороги были бы записаны в другой шкале." },
        { "beyond the range", [](ordered_json& j) { j["registers"]["limit2"] = 600; },
            "Настройки из файла не записываются. Порог №2 в файле (6,00 %об.) выше верхней границы прибора (5,00 "
            "%об.)." },
        { "damaged", [](ordered_json& j) { j["registers"].erase("limit1"); }, "" },
        { "newer", [](ordered_json& j) { j["version"] = 7; }, "" },
    };
    Add();
    Read();
    for (const Case& c : cases) {
        const std::string path = Saved(c.change);
        dialogs.shown.clear();
        views.clear();
        Restore(path);
        // For damaged and newer files the expected box is built from the parser's own problem
        // text, so only the wrapping of the reason is fixed here.
        const std::string reason = c.said.empty()
            ? "Файл " + path + " не прочитан: " + config::ParseText(FileText(path)).Problem + "."
            : c.said;
        EXPECT_EQ(dialogs.texts(), std::vector<std::string> { reason }) << c.what;
        EXPECT_TRUE(views.empty()) << c.what;
        EXPECT_TRUE(sent.empty()) << c.what;
        // A refusal leaves the panel untouched, unlike a refused question, which never arises
        // here.
        EXPECT_FALSE(form->Panel.EditLimit1.modified()) << c.what;
    }
    // Plain text, not JSON, is refused with the position where parsing failed.
    Write(Path("text.json"), "Порог 1 = 1,5");
    dialogs.shown.clear();
    Restore(Path("text.json"));
    EXPECT_EQ(dialogs.texts(),
        std::vector<std::string> { "Файл " + Path("text.json") + " не прочитан: файл не в формате JSON (байт 1)." });
}

// A clone: the file of one detector onto another of the model and gas; the
// other serial number is said, not refused. "Будет записано" lists what
// goes to the detector, and nothing else: not the serial number, not the
// address it keeps. Compared with the file after, the clone's settings
// match, its address named apart.
TEST_F(ConfigCommandsTest, AFileOfAnotherDetectorIsClonedWithItsSerialSaid)
{
    Add(5, 9400123);
    SimDetector& other = Add(6, 9400777);
    // Read(6) searches up to address 6, so both detectors are found before either is selected.
    Read(6);
    Select(5);
    ReadPanel();
    // The file comes from #5 while #6 is read, so the serial in the file differs from the device
    // written to.
    const std::string path = Saved(NewValues);
    Select(6);
    ReadPanel();
    sent.clear();
    Restore(path);
    ASSERT_EQ(views.size(), 1u);
    EXPECT_TRUE(views[0].Identity.empty());
    std::vector<std::string> listed;
    for (const config::Difference& d : views[0].Rows)
        listed.push_back(d.Name);
    EXPECT_EQ(listed,
        (std::vector<std::string> { "Порог №1", "Порог №2", "Гистерезис", "Нулевая зона", "Реле №2", "Реле диаг.",
            "Блокировать показания при превышении порогов" }));
    EXPECT_EQ(views[0].Outcome, "отличается: 7 параметров");
    EXPECT_EQ(views[0].Notes,
        (std::vector<std::string> { "Настройки прибора № 09400123 будут записаны в прибор № 09400777.",
            "Адрес и настройки связи не записываются." }));
    Finish();
    Settle();
    EXPECT_EQ(other.holding(RegLimit1), 150);
    views.clear();
    form->Config().ActCompareFileExecute();
    ASSERT_EQ(views.size(), 1u);
    // After the clone only the address differs; it is named apart from the settings, which match.
    EXPECT_EQ(views[0].Outcome, "совпадает; адрес и настройки связи отличаются: Адрес");
    EXPECT_EQ(sent.front(), Write6(6, RegState, 0x0080));
    // The record is written for the device written to, with the source serial as a second detail.
    const auto r = store->Get(store->Find({})[0]);
    EXPECT_EQ(r->serial, 9400777);
    ASSERT_EQ(r->details.size(), 2u);
    EXPECT_EQ(r->details[1].label, "Настройки прибора №");
    EXPECT_EQ(r->details[1].text, "09400123");
}

// Address and line settings move the detector: written only when asked for,
// after the parameters, by the line's own "Записать".
TEST_F(ConfigCommandsTest, TheLineSettingsOnlyWhenAsked)
{
    struct Case {
        uint8_t address;
        forms::Answer answer;
        uint8_t moveTo;
    };
    // The first case refuses the line settings and stays at 5; the second agrees and moves 6 to
    // 10.
    const Case cases[] = { { 5, forms::Answer::No, 9 }, { 6, forms::Answer::Yes, 10 } };
    Add(5, 9400123);
    Add(6, 9400777);
    Read(6);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        Select(c.address);
        ReadPanel();
        // Only the address differs between the cases; the same speed, parity and stop bits appear
        // in the question text.
        const uint16_t line = LineWord(c.moveTo, 5, 2, 1);
        const std::string path = Saved([line](ordered_json& j) {
            NewValues(j);
            j["registers"]["line"] = line;
        });
        sent.clear();
        dialogs.shown.clear();
        dialogs.answers = { c.answer };
        Restore(path);
        // The line write follows the parameter write, so the loop is run on twice for it to go
        // out.
        Finish();
        loop.advance(3000);
        Finish();
        loop.advance(3000);
        const std::vector<Frame> writes = WritesSent();
        const bool moved = std::find(writes.begin(), writes.end(), Write6(c.address, RegLine, line)) != writes.end();
        EXPECT_EQ(moved, c.answer == forms::Answer::Yes);
        ASSERT_FALSE(dialogs.shown.empty());
        EXPECT_EQ(dialogs.shown[0].text,
            "Записать и адрес и настройки связи из файла (Адрес " + std::to_string(c.moveTo)
                + ", Скорость 19200, Четность Чет, Стоп-бит 1)? Прибор будет отвечать по ним.");
        // The last frame goes to the new address when the detector moved, since it answers there
        // afterwards.
        EXPECT_EQ(writes.back(), Write6(moved ? c.moveTo : c.address, RegState, 0));
    }
}

TEST_F(ConfigCommandsTest, ComparedWithAFileAndWithTheJournal)
{
    Add();
    Read();
    form->Config().ActCompareJournalExecute();
    ASSERT_EQ(views.size(), 1u);
    // With nothing kept for the serial the view has no rows to show.
    EXPECT_EQ(views[0].Outcome, "нет сохранённых настроек");
    EXPECT_TRUE(views[0].Rows.empty());

    const std::string path = Saved();
    form->Config().ActCompareJournalExecute();
    EXPECT_EQ(views.back().Outcome, "совпадает");
    EXPECT_EQ(views.back().Heading,
        "Прибор ZOR-11 № 09400123 и журнал: настройки сохранены в файл 2026-12-11 12:00:00 +01:00");

    Write(Path("other.json"), [&] {
        ordered_json j = ordered_json::parse(FileText(path));
        NewValues(j);
        return j.dump();
    }());
    dialogs.openPath = Path("other.json");
    form->Config().ActCompareFileExecute();
    const DifferencesView& v = views.back();
    EXPECT_EQ(v.Outcome, "отличается: 7 параметров");
    EXPECT_EQ(v.SecondColumn, "Файл");
    EXPECT_EQ(v.Heading,
        "Прибор ZOR-11 № 09400123 и файл " + Path("other.json")
            + ": настройки прибора ZOR-11 № 09400123, прочитанные 2026-12-11 12:00:00 +01:00");
    ASSERT_FALSE(v.Rows.empty());
    EXPECT_EQ(v.Rows[0].Name, "Порог №1");
    EXPECT_EQ(v.Rows[0].First, "1,00 %об.");
    EXPECT_EQ(v.Rows[0].Second, "1,50 %об.");
    // Comparing only shows the differences: no question is asked and nothing is sent.
    EXPECT_TRUE(v.Question.empty());
    EXPECT_TRUE(sent.empty());
}

// Changed since the tool left it: said once per detector and session,
// recorded, and what the next visit compares with.
TEST_F(ConfigCommandsTest, SettingsChangedOutsideTheToolAreSaidOnceAndRecorded)
{
    SimDetector& d = Add();
    WriteNewValues();
    ASSERT_TRUE(store->LastKept(9400123, { journal::KeptState::Left }));
    // Dropping the window ends the session; the next Read is a new visit.
    form.reset();

    // Someone else's tool changes threshold 2 and the zero zone.
    d.limits(150, 250).zeroZone(30);
    // The clock moves on, so the journal copy and the new read carry different times.
    clock.set({ 1'797'000'000, 60 });
    Read();
    const std::string said = "Настройки прибора № 09400123 изменены после 2026-12-11 12:00:00 +01:00 (не этой "
                             "программой): Порог №2: 3,00 %об. → 2,50 %об.; Нулевая зона: 0,20 %об. → 0,30 %об.";
    EXPECT_EQ(Count(form->Log.Text(), said), 1u) << form->Log.Text();
    EXPECT_EQ(Status(), said);
    EXPECT_TRUE(dialogs.shown.empty()) << "no box while reading";
    ReadPanel();
    // Reading the panel again in the same session logs the change no second time.
    EXPECT_EQ(Count(form->Log.Text(), said), 1u) << "once per session";
    const auto records = Records();
    // The write and the outside change are two records, the outside change listed first.
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].kind, 13);
    EXPECT_EQ(records[0].operation, "Изменение настроек вне программы");
    EXPECT_TRUE(records[0].success);
    ASSERT_EQ(records[0].readings.size(), 2u);
    EXPECT_EQ(records[0].readings[0].name, "Порог №2");
    EXPECT_EQ(records[0].readings[0].found, "3,00 %об.");
    EXPECT_EQ(records[0].readings[0].left, "2,50 %об.");
    form.reset();

    // The next visit finds nothing new.
    Read();
    // The outside change was kept as what the detector holds, so the next visit finds it
    // unchanged.
    EXPECT_EQ(form->Log.Text().find("не этой программой"), std::string::npos);
    EXPECT_EQ(Records().size(), 2u);
}

// A colleague's change, brought by the company's journal, is named as the
// colleague's (who and when); only a change nobody recorded is one made
// outside the tool.
TEST_F(ConfigCommandsTest, AColleaguesChangeIsNamedAsHisAndOnlyAnUnknownOneIsOutside)
{
    SimDetector& d = Add();
    WriteNewValues();
    const auto left = store->LastKept(9400123, { journal::KeptState::Left });
    ASSERT_TRUE(left);
    const size_t written = Records().size();
    form.reset();

    // Sidorov lowers threshold 2 with his laptop an hour later.
    ordered_json his = ordered_json::parse(left->text);
    his["registers"]["limit2"] = 250;
    // The colleague's copy is dated an hour after the one kept here, in the "Left" state, with his
    // edited text.
    const journal::KeptConfig kept { 0, 9400123, left->unixTime + 3600, "2026-12-11 13:00:00 +01:00",
        journal::KeptState::Left, 0, his.dump(2), "", "" };
    // KeepCompany returns how many entries it took from the company journal, one here.
    ASSERT_EQ(store->KeepCompany({}, { { "0b7c4d1e-0000-4000-8000-000000000001", 7, "sidorov", kept } }), 1);
    // The detector now holds exactly the colleague's value, so only his change is seen.
    d.limits(150, 250);
    clock.set({ 1'797'000'000, 60 });
    Read();
    const std::string named = "Настройки прибора № 09400123 изменены 2026-12-11 13:00:00 +01:00 сотрудником "
                              "sidorov (журнал предприятия): Порог №2: 3,00 %об. → 2,50 %об.";
    EXPECT_EQ(Count(form->Log.Text(), named), 1u) << form->Log.Text();
    EXPECT_EQ(Status(), named);
    EXPECT_EQ(form->Log.Text().find("не этой программой"), std::string::npos);
    // No record is added: the colleague's own entry already accounts for the change.
    EXPECT_EQ(Records().size(), written) << "the colleague recorded his change";
    form.reset();

    // Then the zero zone changes with nobody's record of it.
    d.zeroZone(30);
    Read();
    // The outside change is measured from the colleague's copy, hence his time in the text.
    const std::string outside = "Настройки прибора № 09400123 изменены после 2026-12-11 13:00:00 +01:00 (не этой "
                                "программой): Нулевая зона: 0,20 %об. → 0,30 %об.";
    EXPECT_EQ(Count(form->Log.Text(), outside), 1u) << form->Log.Text();
    EXPECT_EQ(Status(), outside);
    EXPECT_EQ(Records().size(), written + 1);
}

TEST_F(ConfigCommandsTest, KeysOnlyWhenAskedAndNeverInTheJournal)
{
    Add().radio(true);
    Read();
    form->N11Click();
    loop.advance(2000);
    // The same save is run once refusing and once agreeing to include keys.
    for (const forms::Answer a : { forms::Answer::No, forms::Answer::Yes }) {
        dialogs.answers = { a };
        dialogs.shown.clear();
        const std::string path = Saved();
        ASSERT_EQ(dialogs.texts(), std::vector<std::string> { "Сохранить в файл и ключи LoRaWAN?" });
        const ordered_json j = ordered_json::parse(FileText(path));
        ASSERT_TRUE(j.contains("lora"));
        EXPECT_EQ(j["lora"].contains("app_skey"), a == forms::Answer::Yes);
        // The panel section never carries the session key, whatever the answer.
        EXPECT_EQ(j["panel"].dump().find(KeyHex(DefaultSessionKey)), std::string::npos);
        // The journal's copy of the save holds no key fields even when the file does.
        EXPECT_EQ(store->LastKept(9400123, { journal::KeptState::Saved })->text.find("skey"), std::string::npos);
    }
}

} // namespace
} // namespace zor::test
