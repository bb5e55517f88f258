// zor-cli backup, compare and restore: the detector read as a double click
// reads it, then the window's own "Сохранить настройки...", "Сравнить с
// файлом..." and "Восстановить..." with the file named on the command line;
// the differences window's rows are printed, and its question answered
// "Да" only for a restore with --yes. A restore never moves the detector
// (its address and line settings stay).

#include "app/ConfigCommands.h"

#include "cli/Commands.h"
#include "cli/ExitCode.h"
#include "config/ConfigText.h"
#include "config/PanelValues.h"
#include "runtime/Utf8Path.h"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace zor::cli {

namespace {

// The question of the restore that would write the address and line
// settings too.
constexpr const char* kLineQuestion = "Записать и адрес и настройки связи";
// The journal's offer to write without recording: a restore is recorded
// with the technician, or not made.
constexpr const char* kUnrecordedQuestion = "Журнал не ведётся";

void TellIdentity(const DifferencesView& view, std::ostream& err)
{
    for (const config::Difference& d : view.Identity)
        err << "zor-cli: " << d.Name << ": " << d.First << " (" << view.FirstColumn << "), " << d.Second << " ("
            << view.SecondColumn << ")\n";
    for (const std::string& note : view.Notes)
        err << "zor-cli: " << note << '\n';
}

int Backup(Session& session, const Options& options, Output& out)
{
    session.Form().Config().ActSaveConfigExecute();
    std::ifstream in(Utf8Path(options.file), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    const config::Parsed saved = config::ParseText(text.str());
    // Why not was told as the window tells it.
    if (!saved.Config)
        return kFailed;
    for (const config::PanelValue& v : config::PanelValues(*saved.Config, session.Form().Separator()))
        out.Add({ { "name", v.Name }, { "value", config::Shown(v) } });
    return kDone;
}

int CompareWith(Session& session, Output& out, std::ostream& err)
{
    std::optional<DifferencesView> shown;
    session.Form().Config().ShowDifferences = [&](const DifferencesView& view) {
        shown = view;
        return false;
    };
    session.Form().Config().ActCompareFileExecute();
    session.Form().Config().ShowDifferences = {};
    // The file not read was told as the window tells it.
    if (!shown)
        return kFailed;
    TellIdentity(*shown, err);
    for (const config::Difference& d : shown->Rows)
        out.Add({ { "name", d.Name }, { "detector", d.First }, { "file", d.Second } });
    err << "zor-cli: " << shown->Outcome << '\n';
    // A clone answers at its own address: the line settings alone are
    // named, not a difference.
    return std::all_of(shown->Rows.begin(), shown->Rows.end(), config::IsLineSetting) ? kDone : kDifferences;
}

// Whether the file is there and holds a configuration.
bool ReadsAsConfiguration(const std::string& path)
{
    std::ifstream in(Utf8Path(path), std::ios::binary);
    if (!in)
        return false;
    std::ostringstream text;
    text << in.rdbuf();
    return config::ParseText(text.str()).Config.has_value();
}

int RestoreFrom(Session& session, const Options& options, std::ostream& err)
{
    TFormMain& form = session.Form();
    bool asked = false;
    form.Config().ShowDifferences = [&](const DifferencesView& view) {
        asked = !view.Question.empty();
        TellIdentity(view, err);
        for (const config::Difference& d : view.Rows)
            err << "zor-cli: " << d.Name << ": " << d.First << " → " << d.Second << '\n';
        return asked;
    };
    session.TakeRefusal();
    form.Config().ActRestoreConfigExecute();
    form.Config().ShowDifferences = {};
    // Refused (another model, gas or unit, a value beyond the bounds) or
    // the file not read: told as the window tells it, and the status says
    // which.
    if (!asked)
        return ReadsAsConfiguration(options.file) ? kFileRefused : kFailed;
    session.Wait([&] { return form.WriteOp() == woNone; }, 60000);
    const std::vector<CliDialogs::Shown>& shown = session.Dialogs().shown;
    const bool written = !shown.empty() && shown.back().text == "Параметры изменены!";
    // The journal's record is completed, and the values checked, by the
    // read of the values after.
    bool after = false;
    session.onPanel = [&](uint8_t) { after = true; };
    session.Wait([&] { return after || session.PortDown(); }, Session::kReadBoundMs);
    session.onPanel = {};
    if (!written && std::any_of(shown.begin(), shown.end(), [](const CliDialogs::Shown& box) {
            return box.text.rfind(kUnrecordedQuestion, 0) == 0;
        })) {
        err << "zor-cli: больше ничего не записано: журнал не может записать восстановление\n";
        return kFailed;
    }
    if (!written)
        return Silence(session, *options.address, err);
    const std::string status = form.StatBar.text(3);
    if (!status.empty())
        err << "zor-cli: " << status << '\n';
    return status.find("не подтвердил") == std::string::npos ? kDone : kFailed;
}

} // namespace

void PrepareConfiguration(CliDialogs& dialogs, const Options& options)
{
    dialogs.file = options.file;
    dialogs.never.push_back(kLineQuestion);
    dialogs.never.push_back(kUnrecordedQuestion);
}

int RunConfiguration(Session& session, const Options& options, Platform&, Output& out, std::ostream& err)
{
    if (const int status = ReadDetector(session, *options.address, err); status != kDone)
        return status;
    if (options.command == "backup")
        return Backup(session, options, out);
    if (options.command == "compare")
        return CompareWith(session, out, err);
    return RestoreFrom(session, options, err);
}

} // namespace zor::cli
