/*
 * Wires the Qt windows of the desktop program to the TFormMain logic and keeps what they share:
 * dialogs, the journal store and its clock, the background company sync, and an optional simulated
 * bus. The constructor builds the form and its windows, then hooks the form's callbacks to the
 * windows and the sync before FormCreate runs. OpenJournal or OpenScratchJournal attaches a
 * journal, StartDemo or StartSimBus puts a simulated line on a port, and Show opens the main
 * window and starts a sync. The destructor takes down the sync and the windows before the logic
 * they display.
 */
#include "ui/DesktopApp.h"
#include "ui/Fonts.h"

#include "app/TFormMain.h"
#include "commands/TFormDlg.h"
#include "commands/TFormLora.h"
#include "runtime/UserFiles.h"
#include "sim/SimBus.h"
#include "sim/SimBusFile.h"
#include "sim/SimConsole.h"
#include "ui/BusReportExport.h"
#include "ui/CommissioningDialog.h"
#include "ui/CompanyDialog.h"
#include "ui/CompanySync.h"
#include "ui/ConcDialog.h"
#include "ui/CylinderDialog.h"
#include "ui/DesktopPlatform.h"
#include "ui/ErrorReport.h"
#include "ui/FunctionTestWindow.h"
#include "ui/HelpWindow.h"
#include "ui/Icons.h"
#include "ui/JournalSettingsStore.h"
#include "ui/JournalWindow.h"
#include "ui/LineMemoryStore.h"
#include "ui/LoraWindow.h"
#include "ui/MainWindow.h"
#include "ui/OverviewView.h"
#include "ui/PortSettingsDialog.h"
#include "ui/QtTranslation.h"
#include "ui/TrendView.h"

#include <QApplication>
#include <QFont>
#include <QLabel>
#include <QLocale>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace zor::ui {

DesktopApp::DesktopApp(char separator)
{
    // Resources, translation and the application font are set before any window is built, so every
    // widget picks them up.
    InitResources();
    LoadQtTranslation();
    QFont font(kUiFace, kUiPoints);
    font.setStyleHint(QFont::SansSerif);
    QApplication::setFont(font);
    // Errors sent to the reporter are shown as error boxes over the main window.
    SetErrorReporter([this](const std::string& text) {
        dialogs_.message(forms::DialogOwner::Main, forms::MessageKind::Error, text, forms::MessageButtons::Ok);
    });

    form_ = std::make_unique<TFormMain>(
        TFormMain::Platform { loop_, dialogs_, host_, MakeSerialPort(loop_), MakePortProvider(), separator });
    // The main window gets a factory, not a dialog: a port settings dialog is built each time one
    // is asked for.
    main_ = std::make_unique<MainWindow>(
        *form_, [](QWidget* parent) { return std::make_unique<PortSettingsDialog>(parent); });
    // All side windows are children of the main window, so Qt deletes them along with it.
    conc_ = new ConcDialog(form_->FormDlg(), main_.get());
    help_ = new HelpWindow(main_.get());
    lora_ = new LoraWindow(form_->FormLora(), main_.get());
    trend_ = new TrendView(form_->Trend, dialogs_, main_.get());
    main_->setViews(new OverviewView(*form_, main_.get()), trend_);
    // The side windows take the main window's locale, so their decimal separators match.
    lora_->setLocale(main_->locale());
    // The trend's CSV writes numbers as the journal and the log do.
    trend_->setLocale(main_->locale());
    conc_->setLocale(main_->locale());

    dialogs_.setWindows(main_.get(), lora_);
    host_.setWindows(lora_, conc_, help_);
    host_.setMenuItem(form_->NodeMenuItem.text(), [this] { form_->N11Click(); });
    main_->onJournal = [this] { ShowJournal(); };
    main_->onFunctionTest = [this] { ShowFunctionTest(); };
    main_->onBusReport = [this](ReportFormat format) { ExportBusReport(*form_, dialogs_, format); };
    main_->onCommission = [this] {
        // On a simulated bus a new detector of the template's kind can be
        // connected from the window, as zor-sim's "plug" does.
        std::function<void(uint8_t, const config::Configuration&)> plugNew;
        // Only a simulated bus gets a plug hook; on a real line plugNew stays empty.
        if (bus_)
            plugNew = [this](uint8_t factory, const config::Configuration& templ) {
                // For example, factory address 247 and gas 3 give a console line of "plug", the
                // model's name, then "address=247 gas=3"; the console's answer goes to the log.
                form_->Log.Add(RunConsoleLine(*bus_,
                    "plug " + std::string(ModelNames[static_cast<size_t>(templ.Model)])
                        + " address=" + std::to_string(factory) + " gas=" + std::to_string(templ.Gas)));
            };
        CommissioningDialog dialog(form_->Commission(), dialogs_, std::move(plugNew), main_.get());
        dialog.exec();
    };
    // Told in the status bar and the log, never in a box of its own: each
    // operation asks before it writes.
    form_->Journal().OnSettingsChanged = [this] { RememberJournal(); };
    form_->Journal().Reopen = [this] { ReopenJournal(); };
    // An empty problem means recording has resumed; in either case the mark and the log follow it.
    form_->Journal().OnRecordingChanged = [this] {
        const std::string problem = form_->Journal().NotRecording().text;
        main_->showJournalMark(problem);
        form_->Log.Add(problem.empty() ? std::string("Журнал снова ведётся.") : "Журнал: " + problem);
    };
    // The company's journal: synced after each record completed, its word
    // beside the journal's own mark.
    main_->onCompany = [this] { ShowCompany(); };
    // The path and server are read afresh at each sync. Both are empty while no journal is open,
    // which makes Start do nothing. The record still being written is held back from the sync.
    company_ = std::make_unique<CompanySync>([this] { return journal_ ? journalPath_ : std::string(); },
        [this] { return journal_ ? journal_->CompanyValue("conninfo") : std::string(); },
        [this] { return form_->Journal().OpenRecord(); });
    companyMark_ = new QLabel(main_.get());
    companyMark_->setObjectName("CompanyMark");
    companyMark_->setTextFormat(Qt::PlainText);
    companyMark_->hide();
    main_->statusBar()->addPermanentWidget(companyMark_);
    // An empty word hides the mark, so nothing shows while no server is set.
    QObject::connect(company_.get(), &CompanySync::synced, companyMark_, [this](const QString& word) {
        companyMark_->setText(word);
        companyMark_->setVisible(!word.isEmpty());
    });
    // The handler already set is moved into the new one and is still called first; a sync then
    // starts after each completed record.
    form_->Journal().OnRecord
        = [this, told = std::move(form_->Journal().OnRecord)](int64_t id, const journal::JournalRecord& r) {
              if (told)
                  told(id, r);
              company_->Start();
          };
    conc_->onCylinder = [this] { EditCylinder(); };
    // Ports that appear or go are passed to the form as it happens.
    hotplug_ = WatchPorts([this](const ports::PortEvent& event) { form_->PortChanged(event); });
    // Run last, after every hook above is in place.
    Guarded([this] { form_->FormCreate(); });
}

DesktopApp::~DesktopApp()
{
    // Cleared first, so no error box is raised over windows that are being destroyed.
    SetErrorReporter({});
    // The windows go before the logic they show; a sync running is not
    // waited for.
    company_.reset();
    main_.reset();
}

void DesktopApp::Recall()
{
    // The remembered line, when there is one, is applied before the main window restores its own
    // state.
    if (const std::optional<LineMemory> line = LoadLineMemory())
        Guarded([&] { form_->RecallLine(*line); });
    main_->recall();
}

void DesktopApp::UsePort(const std::string& path, const std::string& description)
{
    Guarded([&] { form_->UsePort(path, description); });
}

bool DesktopApp::StartDemo(std::string& error)
{
    return StartSimBus(demoBusText(), DemoDescription, error);
}

// Any failure leaves bus_ empty, so the plug and demo-gas hooks stay off, as on a real line.
bool DesktopApp::StartSimBus(std::string_view description, const std::string& portDescription, std::string& error)
{
    bus_ = std::make_unique<SimBus>(loop_);
    // Two detectors connected at one address answer at once.
    bus_->setCollisions(true);
    try {
        loadBusText(*bus_, description, "bus");
    } catch (const SimBusFileError& e) {
        error = e.what();
        bus_.reset();
        return false;
    }
    // The simulated bus is opened as a line that the form reaches through a port name, as it does
    // a real one.
    busLine_ = OpenSimLine(*bus_, error);
    if (!busLine_) {
        bus_.reset();
        return false;
    }
    UsePort(busLine_->PortName(), portDescription);
    return true;
}

void DesktopApp::Show()
{
    main_->show();
    // The first sync starts only once the window is shown.
    company_->Start();
    if (journalMessage_.empty())
        return;
    // Told once the window is there to be told over.
    QTimer::singleShot(0, main_.get(), [this] {
        form_->Log.Add(journalMessage_);
        dialogs_.message(
            forms::DialogOwner::Main, forms::MessageKind::Warning, journalMessage_, forms::MessageButtons::Ok);
    });
}

std::string DesktopApp::DefaultJournalPath()
{
    return JournalFilePath();
}

void DesktopApp::OpenJournal(const std::string& path, bool remember)
{
    // The path is kept even when opening fails, so ReopenJournal tries the same file.
    journal::JournalStore::Opened opened = journal::JournalStore::Open(path, clock_);
    journalPath_ = path;
    // The form is detached before the old store is replaced, so it never holds a pointer to a
    // store being destroyed.
    form_->Journal().Attach(nullptr, nullptr);
    journal_ = std::move(opened.store);
    journalMessage_ = std::move(opened.message);
    form_->Journal().Attach(journal_.get(), &clock_);
    // With no store, the form is told why it cannot record.
    if (!journal_)
        form_->Journal().Unavailable(opened.problem);
    rememberJournal_ = remember;
    // No operation of this run has begun: a record left unfinished was
    // interrupted, and goes to the company's journal as it is.
    if (journal_)
        journal_->MarkLeftOpen();
    // Settings are loaded only for a remembered journal; a scratch journal keeps the form's
    // current settings.
    if (remember)
        form_->Journal().Settings = LoadJournalSettings();
}

void DesktopApp::ReopenJournal()
{
    journal::JournalStore::Opened opened = journal::JournalStore::Open(journalPath_, clock_);
    // Still not to be written: what is open stays.
    if (!opened.store || !opened.problem.empty())
        return;
    // Detached first, for the same reason as in OpenJournal.
    form_->Journal().Attach(nullptr, nullptr);
    journal_ = std::move(opened.store);
    form_->Journal().Attach(journal_.get(), &clock_);
}

void DesktopApp::OpenScratchJournal()
{
    // The temporary directory is kept in scratch_, so the file lasts as long as that member does;
    // this journal's settings are never stored.
    scratch_ = std::make_unique<QTemporaryDir>();
    OpenJournal(scratch_->filePath("journal.sqlite").toStdString(), false);
}

void DesktopApp::RememberJournal()
{
    // Only a journal opened with remember writes its settings back.
    if (rememberJournal_)
        StoreJournalSettings(form_->Journal().Settings);
}

void DesktopApp::ShowJournal()
{
    // Without a store, the reason for not recording is shown instead, or a plain "not open" when
    // there is no reason.
    if (!form_->Journal().Store()) {
        const std::string why = form_->Journal().NotRecording().text;
        dialogs_.message(forms::DialogOwner::Main, forms::MessageKind::Warning,
            why.empty() ? std::string("Журнал не открыт.") : why, forms::MessageButtons::Ok);
        return;
    }
    JournalWindow window(
        form_->Journal(), dialogs_, [this] { RememberJournal(); }, form_->Separator(), main_.get());
    window.exec();
}

void DesktopApp::ShowCompany()
{
    // A read-only journal is refused too, since the company settings are written into it.
    if (!journal_ || journal_->ReadOnly()) {
        const std::string why = form_->Journal().NotRecording().text;
        dialogs_.message(forms::DialogOwner::Main, forms::MessageKind::Warning,
            why.empty() ? std::string("Журнал не открыт.") : why, forms::MessageButtons::Ok);
        return;
    }
    CompanyDialog dialog(journal_->CompanyValue("conninfo"), journal_->CompanyValue("pull"), main_.get());
    if (dialog.exec() != QDialog::Accepted)
        return;
    // Both values go into the journal file first, then a sync runs at once with them.
    journal_->SetCompanyValue("conninfo", dialog.Conninfo());
    journal_->SetCompanyValue("pull", dialog.Pull());
    company_->Start();
}

void DesktopApp::ShowFunctionTest()
{
    if (!form_->ActFunctionTestExecute())
        return;
    QWidget* over = nullptr;
    // over is set once the window exists, so a cylinder edit made from inside the test opens over
    // the test's window; before that it falls back to the concentration window.
    FunctionTestWindow::Hooks hooks { [this, &over] { EditCylinder(over); }, [this] { RememberJournal(); }, {} };
    // The demo-gas hook is given only on a simulated bus.
    if (bus_)
        hooks.demoGas = [this](bool on) { DemoGas(on); };
    FunctionTestWindow window(*form_, std::move(hooks), main_.get());
    over = &window;
    window.exec();
    // A span calibration asked for during the test runs after the test's window has closed.
    if (window.spanAsked())
        form_->ActCalbExecute();
}

void DesktopApp::DemoGas(bool on)
{
    const work::FunctionTest& test = form_->Test();
    // Nothing happens on a real line, or when no simulated detector sits at the test's address.
    SimDetector* d = bus_ ? bus_->find(test.Address()) : nullptr;
    if (!d)
        return;
    if (!on) {
        d->clearAir();
        return;
    }
    // The simulator takes the gas in register units.
    const double raw = std::round(test.Plan().applied * std::pow(10.0, test.Plan().decimals));
    d->applyTestGas(static_cast<uint16_t>(std::clamp(raw, 0.0, 65535.0)));
}

void DesktopApp::EditCylinder(QWidget* parent)
{
    // Without a parent, the dialog opens over the concentration window.
    CylinderDialog dialog(form_->Journal().Settings, parent ? parent : conc_);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // Stored, then saved, then the concentration form is told, in that order, so the form reads
    // the new cylinder.
    dialog.store(form_->Journal().Settings);
    RememberJournal();
    Guarded([this] { form_->FormDlg().CylinderChanged(); });
}

} // namespace zor::ui
