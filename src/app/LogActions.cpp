// Saving the exchange log, and the help window.

#include "app/TFormMain.h"
#include "logs/FileNames.h"
#include "logs/LogFile.h"

namespace zor {

void TFormMain::ActSaveToFileExecute()
{
    // The proposed name joins a fixed label, the current port's name made fit for a file name, and
    // the journal's current time.
    const auto path = dialogs_.saveFileName("ZOR log files (*.zor)|*.ZOR|Any file (*.*)|*.*", "log",
        logs::ProposedFileName(
            { "Лог_обмена", logs::PortForFileName(line_.Link().PortName()) }, journal_.Now(), true, "log"));
    // An empty result means the dialog was cancelled, so nothing is written.
    if (!path)
        return;
    // An empty string means the lines were saved; any other text is the failure shown to the
    // technician.
    const std::string error = logs::SaveLogFile(*path, Log.Lines());
    if (!error.empty())
        dialogs_.message(forms::DialogOwner::Main, forms::MessageKind::Error, error, forms::MessageButtons::Ok);
}

void TFormMain::ActHelpExecute()
{
    windows_.ShowHelp();
}

} // namespace zor
