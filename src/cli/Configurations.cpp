// zor-cli backup, compare and restore: the detector read as a double click
// reads it, its configuration as the window keeps it in a file; a restore
// types the file's settings into the panel and presses "Записать", so the
// write goes through the window's guarded chain and into the journal.

#include "app/FileReplace.h"
#include "cli/Commands.h"
#include "cli/ExitCode.h"
#include "config/Compare.h"
#include "config/ConfigText.h"
#include "config/RestorePlan.h"
#include "device/Tables.h"
#include "journal/JournalStore.h"

#include <cmath>
#include <fstream>
#include <sstream>

namespace zor::cli {

namespace {

// The detector at the address, found and read; its status when it is not.
int ReadDetector(Session& session, uint8_t address, std::ostream& err)
{
    PlanFromOptions plan;
    plan.from = address;
    plan.to = address;
    if (session.Search(plan, {}).empty() || !session.ReadOnce(address))
        return Silence(session, "address " + std::to_string(address), err);
    return kDone;
}

config::Configuration AsRead(Session& session, uint8_t address, const journal::WallClock& clock)
{
    return config::FromDevice(*session.Form().DevList().at(address), journal::LocalText(clock.now()));
}

// The file's configuration, or the reason it holds none.
config::Parsed ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return { std::nullopt, "не открывается" };
    std::ostringstream text;
    text << in.rdbuf();
    return config::ParseText(text.str());
}

// A register value of the plan as the panel's edit takes it: in the gas's
// unit, its decimals undone.
double PanelUnits(const TDevice& dev, uint16_t raw)
{
    return raw / std::pow(10.0, Gases[GasCode(dev)].Decimals);
}

// Types each value the plan writes into the panel's control for it, as the
// technician would before "Записать".
void Enter(DevicePanel& panel, const TDevice& dev, const std::vector<config::RestoreWrite>& writes)
{
    for (const config::RestoreWrite& w : writes) {
        switch (w.Register) {
        case RegMagnetConc:
            panel.EditMagnet.setValue(PanelUnits(dev, w.Value));
            break;
        case RegLimit1:
            panel.EditLimit1.setValue(PanelUnits(dev, w.Value));
            break;
        case RegLimit2:
            panel.EditLimit2.setValue(PanelUnits(dev, w.Value));
            break;
        case RegHyster:
            panel.EditHyster.setValue(PanelUnits(dev, w.Value & 0x00FF));
            break;
        case RegZeroZone:
            panel.EditZeroZone.setValue(PanelUnits(dev, w.Value));
            break;
        case RegRelays:
            panel.CBoxRelay1.setItemIndex((w.Value & Relay1) ? 1 : 0);
            panel.CBoxRelay2.setItemIndex((w.Value & Relay2) ? 1 : 0);
            panel.CBoxRelayD.setItemIndex((w.Value & RelayDiag) ? 1 : 0);
            break;
        case RegOptions:
            panel.CBoxBlock.setChecked(w.Value & OptBlock);
            break;
        default:
            break;
        }
    }
}

int Backup(Session& session, const Options& options, Platform& platform, Output& out, std::ostream& err)
{
    const config::Configuration c = AsRead(session, *options.address, platform.clock);
    const std::string text = config::ToText(c, '.');
    const std::string error = ReplaceFile(options.file, [&](const ByteSink& sink) { sink(text); });
    if (!error.empty()) {
        err << "zor-cli: " << options.file << ": " << error << '\n';
        return kFailed;
    }
    for (const config::PanelValue& v : config::PanelValues(c, '.'))
        out.Add({ { "name", v.Name }, { "value", config::Shown(v) } });
    return kDone;
}

int CompareWith(Session& session, const Options& options, Platform& platform, Output& out, std::ostream& err)
{
    const config::Parsed file = ReadFile(options.file);
    if (!file.Config) {
        err << "zor-cli: " << options.file << ": " << file.Problem << '\n';
        return kFailed;
    }
    const config::Configuration device = AsRead(session, *options.address, platform.clock);
    for (const config::Difference& d : config::Identity(device, *file.Config))
        err << "zor-cli: " << d.Name << ": " << d.First << " (detector), " << d.Second << " (file)\n";
    const std::vector<config::Difference> differences = config::Compare(device, *file.Config, '.');
    for (const config::Difference& d : differences)
        out.Add({ { "name", d.Name }, { "detector", d.First }, { "file", d.Second } });
    err << "zor-cli: " << config::OutcomeText(differences) << '\n';
    return differences.empty() ? kDone : kDifferences;
}

int RestoreFrom(Session& session, const Options& options, Platform& platform, std::ostream& err)
{
    const config::Parsed file = ReadFile(options.file);
    if (!file.Config) {
        err << "zor-cli: " << options.file << ": " << file.Problem << '\n';
        return kFailed;
    }
    const uint8_t address = *options.address;
    TFormMain& form = session.Form();
    const TDevice& dev = *form.DevList().at(address);
    const config::Restore plan
        = config::RestorePlan(AsRead(session, address, platform.clock), *file.Config, false, '.');
    for (const std::string& note : plan.Notes)
        err << "zor-cli: " << note << '\n';
    if (!plan.Refusal.empty()) {
        err << "zor-cli: " << plan.Refusal << '\n';
        return kFailed;
    }
    Enter(form.Panel, dev, plan.Writes);
    session.TakeRefusal();
    form.ActWriteOptExecute();
    session.Wait([&] { return form.WriteOp() == woNone; }, 60000);
    const bool written
        = !session.Dialogs().shown.empty() && session.Dialogs().shown.back().text == "Параметры изменены!";
    // The journal's record is completed by the read of the values after.
    bool after = false;
    session.onPanel = [&](uint8_t) { after = true; };
    session.Wait([&] { return after || session.PortDown(); }, Session::kReadBoundMs);
    session.onPanel = {};
    if (!written)
        return Silence(session, "address " + std::to_string(address), err);
    return kDone;
}

} // namespace

int RunConfiguration(Session& session, const Options& options, Platform& platform, Output& out, std::ostream& err)
{
    if (const int status = ReadDetector(session, *options.address, err); status != kDone)
        return status;
    if (options.command == "backup")
        return Backup(session, options, platform, out, err);
    if (options.command == "compare")
        return CompareWith(session, options, platform, out, err);
    return RestoreFrom(session, options, platform, err);
}

} // namespace zor::cli
