/*
 * Runs the menu commands on the selected detector's settings: saving them to a file, comparing
 * them with a file or the journal, and restoring them from a file, plus a check each time the
 * panel decodes a detector. Current builds the detector's configuration, Chosen asks for a file
 * and parses it, and Show hands a DifferencesView to ShowDifferences. A restore puts the file's
 * values into the panel, starts the window's write and keeps pending_; the next qualifying
 * PanelDecoded then calls Verify. CheckOutside compares a detector once per serial with the
 * journal's last record of it.
 */
#include "app/ConfigCommands.h"

#include "runtime/Utf8Path.h"

#include "config/ConfigText.h"
#include "device/Registers.h"
#include "device/Tables.h"
#include "journal/JournalRecord.h"
#include "logs/FileNames.h"
#include "logs/FileReplace.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

namespace zor {

namespace {

using journal::KeptState;

// Reads the whole file as bytes. ok is true after a read that ends cleanly, so an empty file gives
// ok with empty text, while a file that cannot be opened leaves the stream failed and gives ok
// false.
std::string FileText(const std::string& path, bool& ok)
{
    std::ifstream in(Utf8Path(path), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    ok = static_cast<bool>(in) || in.eof();
    return text.str();
}

std::string DifferencesText(const std::vector<config::Difference>& d)
{
    std::string list;
    // Each difference becomes "name: first → second", joined by semicolons; an empty list gives an
    // empty string.
    for (const config::Difference& x : d)
        list += (list.empty() ? "" : "; ") + x.Name + ": " + x.First + " → " + x.Second;
    return list;
}

std::string KeptWord(KeptState state)
{
    // Gives one phrase per kept state for the journal comparison heading; any other value gives
    // empty text.
    switch (state) {
    case KeptState::Left:
        return "оставлены программой";
    case KeptState::Outside:
        return "найдены изменёнными";
    case KeptState::Saved:
        return "сохранены в файл";
    case KeptState::Found:
        return "прочитаны перед записью";
    }
    return {};
}

std::string DetectorText(const config::Configuration& c)
{
    return std::string(ModelNames[static_cast<size_t>(c.Model)]) + " № " + journal::SerialText(c.Serial);
}

std::string LineText(const config::Configuration& c)
{
    std::string text;
    // Keeps only the address, speed, parity and stop-bit values, in the order PanelValues gives
    // them, for the restore question.
    for (const config::PanelValue& v : config::PanelValues(c, ','))
        if (v.Name == "Адрес" || v.Name == "Скорость" || v.Name == "Четность" || v.Name == "Стоп-бит")
            text += (text.empty() ? "" : ", ") + v.Name + " " + v.Value;
    return text;
}

// "Прибор ZOR-10 № 06000101 и файл /…/a.json: настройки прибора ZOR-10 №
// 6000101, прочитанные 2026-12-11 13:05:00 +01:00".
std::string FileHeading(const config::Configuration& now, const config::Configuration& file, const std::string& path)
{
    return "Прибор " + DetectorText(now) + " и файл " + path + ": настройки прибора " + DetectorText(file)
        + (file.Time.empty() ? "" : ", прочитанные " + file.Time);
}

// The detector against a file.
DifferencesView FileView(const std::string& caption, const std::string& column, const config::Configuration& now,
    const config::Configuration& file, const std::string& path, char separator)
{
    DifferencesView v;
    v.Caption = caption;
    v.Heading = FileHeading(now, file, path);
    v.FirstColumn = "Прибор";
    v.SecondColumn = column;
    v.Identity = config::Identity(now, file);
    // Identity holds the identity differences, kept apart from the compared rows.
    v.Rows = config::Compare(now, file, separator);
    v.Outcome = config::OutcomeText(v.Rows);
    return v;
}

} // namespace

ConfigCommands::ConfigCommands(Models m)
    : m_(std::move(m))
{
}

std::optional<config::Configuration> ConfigCommands::Current(bool withKeys)
{
    CommandWindow& w = m_.window;
    // Nothing is returned when no detector is selected, when RefuseUnread turns down an unread
    // panel, or when the selected address holds no device.
    if (!w.SelNode() || w.RefuseUnread(w.PanelRead()))
        return std::nullopt;
    const TDevice* dev = m_.devices.at(w.SelAddr());
    if (!dev)
        return std::nullopt;
    // LoRa settings join the configuration only once they have been read; withKeys is passed on to
    // FromDevice.
    const std::optional<TLoraSettings> lora = w.LoraRead() ? std::optional<TLoraSettings>(m_.lora) : std::nullopt;
    return config::FromDevice(*dev, m_.journal.NowText(), lora, withKeys);
}

std::optional<config::Configuration> ConfigCommands::Chosen(std::string& path)
{
    const std::optional<std::string> chosen = m_.dialogs.openFileName(kFilter);
    if (!chosen)
        return std::nullopt;
    // path is set as soon as a file is chosen, even when it then cannot be read or parsed; each
    // failure is told to the user and gives nothing.
    path = *chosen;
    bool ok = false;
    const std::string text = FileText(path, ok);
    if (!ok) {
        m_.window.Message("Файл " + path + " не прочитан.");
        return std::nullopt;
    }
    config::Parsed parsed = config::ParseText(text);
    if (!parsed.Config)
        m_.window.Message("Файл " + path + " не прочитан: " + parsed.Problem + ".");
    return parsed.Config;
}

bool ConfigCommands::Show(const DifferencesView& view)
{
    // Without a handler only the heading and the outcome are shown and the answer is false, so a
    // restore, which needs a true answer, never goes on.
    if (ShowDifferences)
        return ShowDifferences(view);
    m_.window.Message(view.Heading + ": " + view.Outcome);
    return false;
}

void ConfigCommands::ActSaveConfigExecute()
{
    // Keys are offered only when the selected panel and the LoRa settings are read, and the
    // question defaults to No.
    const bool keys = m_.window.SelNode() && m_.window.PanelRead() && m_.window.LoraRead()
        && m_.window.Ask("Сохранить в файл и ключи LoRaWAN?", forms::MessageButtons::YesNoDefaultNo);
    const std::optional<config::Configuration> c = Current(keys);
    if (!c)
        return;
    // The detector's site too, where the journal knows it.
    const std::string site = m_.journal.Store() ? m_.journal.Store()->Site(c->Serial) : std::string();
    // A model outside the name table leaves the model part of the proposed file name empty.
    const std::string model = c->Model >= 0 && static_cast<size_t>(c->Model) < ModelNames.size()
        ? std::string(ModelNames[static_cast<size_t>(c->Model)])
        : std::string();
    const std::optional<std::string> path = m_.dialogs.saveFileName(kFilter, "json",
        logs::ProposedFileName(
            { "Настройки", model, journal::SerialText(c->Serial), site }, m_.journal.Now(), false, "json"));
    if (!path)
        return;
    // The file gets *c, keys included when they were asked for; an empty error string means it was
    // written.
    const std::string error
        = logs::ReplaceFile(*path, [&](const logs::ByteSink& sink) { sink(config::ToText(*c, m_.separator)); });
    if (!error.empty()) {
        m_.window.Message("Настройки не сохранены: " + error);
        return;
    }
    // The journal never keeps the keys.
    config::Configuration kept = *c;
    // Both session keys are emptied in the copy only, and LoraKeys is cleared to match.
    if (kept.Lora)
        kept.Lora->AppSKey = kept.Lora->NwkSKey = {};
    kept.LoraKeys = false;
    m_.journal.KeepConfig(KeptState::Saved, kept, 0, *path);
    const std::string text = "Настройки прибора № " + journal::SerialText(c->Serial) + " сохранены: " + *path;
    m_.bus.AddLog(text);
    m_.window.SetStatus(text);
}

void ConfigCommands::ActCompareFileExecute()
{
    const std::optional<config::Configuration> now = Current();
    if (!now)
        return;
    std::string path;
    const std::optional<config::Configuration> file = Chosen(path);
    if (!file)
        return;
    Show(FileView("Сравнение настроек", "Файл", *now, *file, path, m_.separator));
}

void ConfigCommands::ActCompareJournalExecute()
{
    const std::optional<config::Configuration> now = Current();
    if (!now)
        return;
    DifferencesView v;
    v.Caption = "Сравнение настроек";
    v.FirstColumn = "Прибор";
    v.SecondColumn = "Журнал";
    v.Heading = "Прибор " + DetectorText(*now) + " и журнал";
    // Only left, outside and saved records count here; a record made before a write is not a
    // comparison base.
    const std::optional<journal::KeptConfig> kept
        = m_.journal.LastKept(now->Serial, { KeptState::Left, KeptState::Outside, KeptState::Saved });
    const config::Parsed parsed = kept ? config::ParseText(kept->text) : config::Parsed {};
    // When there is no record, or it does not parse, the outcome is OutcomeText of no rows and
    // nothing is compared.
    if (!parsed.Config) {
        v.Outcome = config::OutcomeText(std::nullopt);
        Show(v);
        return;
    }
    v.Heading += ": настройки " + KeptWord(kept->state) + " " + kept->when;
    v.Identity = config::Identity(*now, *parsed.Config);
    v.Rows = config::Compare(*now, *parsed.Config, m_.separator);
    v.Outcome = config::OutcomeText(v.Rows);
    Show(v);
}

void ConfigCommands::ActRestoreConfigExecute()
{
    CommandWindow& w = m_.window;
    if (!w.SelNode() || w.RefuseWhileWriting())
        return;
    // Automatic reading must be stopped first, or the restore does not start.
    if (w.Reading()) {
        w.Message("Остановите автоматическое чтение.");
        return;
    }
    const std::optional<config::Configuration> now = Current();
    if (!now)
        return;
    std::string path;
    const std::optional<config::Configuration> file = Chosen(path);
    if (!file)
        return;
    // A file refused is refused before anything is asked.
    const config::Restore withoutLine = config::RestorePlan(*now, *file, false, m_.separator);
    if (!withoutLine.Refusal.empty()) {
        w.Message("Настройки из файла не записываются. " + withoutLine.Refusal);
        return;
    }
    // The line settings are asked about only when the file's line differs, and the plan is rebuilt
    // with them only on Yes.
    const bool withLine = file->Line != now->Line
        && w.Ask("Записать и адрес и настройки связи из файла (" + LineText(*file) + ")? Прибор будет отвечать по ним.",
            forms::MessageButtons::YesNoDefaultNo);
    const config::Restore plan = withLine ? config::RestorePlan(*now, *file, true, m_.separator) : withoutLine;
    // The selection or the panel may have changed while the boxes were open.
    if (!StillSelected(now->Serial) || !PutInPanel(*file, withLine))
        return;
    DifferencesView v = FileView("Восстановление настроек", "Будет записано", *now, *file, path, m_.separator);
    // Only what goes to the detector is listed under "Будет записано": the
    // serial number and firmware a clone differs in are said in the notes,
    // the address and line settings are listed only when they are written.
    v.Identity.clear();
    std::erase_if(v.Rows, [&plan](const config::Difference& d) {
        // A line-setting row stays only when the plan writes the line; any other row stays only
        // when a planned write targets its register.
        return config::IsLineSetting(d) ? !plan.Line
                                        : std::none_of(plan.Writes.begin(), plan.Writes.end(),
                                            [&d](const config::RestoreWrite& w) { return w.Register == d.Register; });
    });
    v.Outcome = config::OutcomeText(v.Rows);
    v.Notes = plan.Notes;
    v.Question = "Записать значения из файла в прибор?";
    // A No answer, or a selection changed while the box was open, clears the panel entries that
    // PutInPanel made.
    if (!Show(v) || !StillSelected(now->Serial)) {
        m_.panel.DropEntries();
        return;
    }
    std::vector<journal::Detail> details { { "Файл настроек", path } };
    if (file->Serial != now->Serial)
        details.push_back({ "Настройки прибора №", journal::SerialText(file->Serial) });
    // The journal gets the restore's details before the write starts. If writeOptions left writeOp
    // at woNone, they are cleared again and nothing is kept pending.
    m_.journal.Restoring(std::move(details));
    m_.writeOptions(journal::Operation::RestoreConfig);
    if (m_.writeOp == woNone) {
        m_.journal.Restoring({});
        return;
    }
    // pending_ holds what Verify checks on the next qualifying decode of this address.
    pending_ = Pending { w.SelAddr(), now->Serial, plan.Writes, plan.Line };
}

bool ConfigCommands::StillSelected(int32_t serial)
{
    CommandWindow& w = m_.window;
    if (!w.SelNode() || w.RefuseUnread(w.PanelRead()))
        return false;
    const TDevice* dev = m_.devices.at(w.SelAddr());
    return dev && dev->Serial == serial;
}

bool ConfigCommands::PutInPanel(const config::Configuration& file, bool withLine)
{
    DevicePanel& p = m_.panel;
    // Values are scaled by ten to the power of the decimals of the file's gas. With one decimal,
    // raw 125 goes in as 12.5 and must read back as 125.
    const int d = config::GasOf(file).Decimals;
    const float factor = static_cast<float>(std::pow(10.0, d));
    const double scale = std::pow(10.0, d);
    CommandWindow& w = m_.window;
    w.SetUpdating(true);
    struct Edit {
        forms::SpinEdit& edit;
        uint16_t raw;
        const char* name;
    };
    const Edit edits[] = {
        { p.EditMagnet, file.Magnet, "Концентрация для магнитной градуировки" },
        { p.EditLimit1, file.Limit1, "Порог №1" },
        { p.EditLimit2, file.Limit2, "Порог №2" },
        { p.EditHyster, static_cast<uint16_t>(file.Hyster & 0x00FF), "Гистерезис" },
        { p.EditZeroZone, file.ZeroZone, "Нулевая зона" },
    };
    std::string refused;
    for (const Edit& e : edits) {
        // An edit that holds anything other than the file's value makes the restore refused; the
        // first such field is named.
        e.edit.setValue(e.raw / scale);
        // The chain writes what the edit holds: it must be the file's value.
        if (refused.empty() && static_cast<int64_t>(std::nearbyint(e.edit.value() * factor)) != e.raw)
            refused = e.name;
    }
    // Relay boxes are set only when enabled, and the diagnostic relay only when its box is
    // visible.
    if (p.CBoxRelay1.enabled()) {
        p.CBoxRelay1.setItemIndex((file.Relays & Relay1) ? 1 : 0);
        p.CBoxRelay2.setItemIndex((file.Relays & Relay2) ? 1 : 0);
        if (p.CBoxRelayD.visible())
            p.CBoxRelayD.setItemIndex((file.Relays & RelayDiag) ? 1 : 0);
    }
    p.CBoxBlock.setChecked((file.Options & OptBlock) != 0);
    if (withLine) {
        p.SEditAddr.setValue(LineAddress(file.Line));
        // Baud and stop-bit codes are one above their item index, and the parity code is used as
        // it is.
        p.CBoxBaud.setItemIndex(LineBaudCode(file.Line) - 1);
        p.CBoxPar.setItemIndex(LineParityCode(file.Line));
        p.CBoxStopBit.setItemIndex(LineStopCode(file.Line) - 1);
    }
    w.SetUpdating(false);
    if (refused.empty())
        return true;
    // A refused value drops every entry put into the panel, so nothing partial is left to write.
    p.DropEntries();
    w.Message("Настройки из файла не записываются: панель не принимает значение «" + refused + "».");
    return false;
}

void ConfigCommands::PanelDecoded(uint8_t address)
{
    const TDevice* dev = m_.devices.at(address);
    // Acts only for the selected address, with its panel read, no write running and the journal
    // idle; a pending verification runs before the outside check.
    if (!dev || address != m_.window.SelAddr() || !m_.window.PanelRead() || m_.writeOp != woNone || !m_.journal.Idle())
        return;
    if (pending_)
        Verify(*dev);
    CheckOutside(address, *dev);
}

void ConfigCommands::Verify(const TDevice& dev)
{
    // pending_ is cleared first, so it is checked only once, on the first qualifying decode. A
    // different serial at the address drops it without a word.
    const Pending p = *std::exchange(pending_, std::nullopt);
    if (dev.Serial != p.serial)
        return;
    std::string differs;
    for (const config::RestoreWrite& x : p.writes) {
        const uint16_t held = dev.Regs[x.Register];
        // The hysteresis is compared on its low byte only, matching what PutInPanel put into the
        // panel; every other register must match exactly.
        const bool same = x.Register == RegHyster ? (held & 0x00FF) == (x.Value & 0x00FF) : held == x.Value;
        if (!same)
            differs += (differs.empty() ? "" : ", ") + std::to_string(x.Register);
    }
    if (!differs.empty()) {
        const std::string text = "Восстановление: прибор № " + journal::SerialText(p.serial)
            + " не подтвердил значения из файла (регистры " + differs + ")";
        m_.bus.AddLog(text);
        m_.window.SetStatus(text);
        // The line is written only after the other values are confirmed; on a mismatch the panel
        // entries are dropped instead.
        if (p.line)
            m_.panel.DropEntries();
        return;
    }
    m_.bus.AddLog("Восстановление: прибор № " + journal::SerialText(p.serial) + " держит значения из файла");
    if (p.line)
        m_.writeInterface();
}

void ConfigCommands::CheckOutside(uint8_t address, const TDevice& dev)
{
    // checked_ makes this run once per serial for the life of this object, even when the check
    // stops early below.
    if (!checked_.insert(dev.Serial).second)
        return;
    const std::optional<journal::KeptConfig> base
        = m_.journal.LastKept(dev.Serial, { KeptState::Found, KeptState::Left, KeptState::Outside });
    // As found and never as left: an operation of the tool whose values
    // after were not read; what it left is not known.
    if (!base || base->state == KeptState::Found)
        return;
    const config::Parsed before = config::ParseText(base->text);
    if (!before.Config)
        return;
    // A record made by another person first has its differences from this place's own last record
    // reported.
    if (!base->by.empty())
        SayColleagues(*base, *before.Config);
    const config::Configuration now = config::FromDevice(dev, m_.journal.NowText());
    // The current values are compared with the last left or outside record; any difference is
    // logged, shown and recorded as an outside change.
    const std::vector<config::Difference> d = config::Compare(*before.Config, now, m_.separator);
    if (d.empty())
        return;
    const std::string text = "Настройки прибора № " + journal::SerialText(dev.Serial) + " изменены после " + base->when
        + " (не этой программой): " + DifferencesText(d);
    m_.bus.AddLog(text);
    m_.window.SetStatus(text);
    m_.journal.RecordOutside(address, now, d);
}

void ConfigCommands::SayColleagues(const journal::KeptConfig& his, const config::Configuration& left)
{
    // Compares LastKeptHere's record of this serial with the other person's record; nothing is
    // said when there is no record here, when it does not parse, or when the two agree.
    const std::optional<journal::KeptConfig> own
        = m_.journal.LastKeptHere(his.serial, { KeptState::Found, KeptState::Left, KeptState::Outside });
    if (!own)
        return;
    const config::Parsed mine = config::ParseText(own->text);
    if (!mine.Config)
        return;
    const std::vector<config::Difference> d = config::Compare(*mine.Config, left, m_.separator);
    if (d.empty())
        return;
    const std::string text = "Настройки прибора № " + journal::SerialText(his.serial) + " изменены " + his.when
        + " сотрудником " + his.by + " (журнал предприятия): " + DifferencesText(d);
    m_.bus.AddLog(text);
    m_.window.SetStatus(text);
}

} // namespace zor
