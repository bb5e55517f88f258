/*
 * Dispatches a parsed command. ports, journal and company run without the bus. Every other command
 * goes through OnTheBus, which merges the line settings, builds a Session over the platform's
 * port, opens the journal where needed and hands the opened session to scan, read or the
 * configuration commands. Collisions and Silence turn a failed exchange into an exit status, with
 * a message on standard error. Run flushes the Output last, so buffered text tables are printed
 * whatever status is returned.
 */
#include "cli/Program.h"

#include "cli/Commands.h"
#include "cli/ExitCode.h"
#include "cli/Remembered.h"
#include "journal/JournalStore.h"

namespace zor::cli {

namespace {

// The line settings of the command line over those the window remembers.
LineMemory LineOf(const LineOptions& given, const Remembered& remembered)
{
    // Without remembered settings, LineMemory's defaults are the base. Each given option replaces
    // one field; e.g. --baud 19200 changes only baud.
    LineMemory line = remembered.line.value_or(LineMemory {});
    if (given.port)
        line.port = *given.port;
    line.baud = given.baud.value_or(line.baud);
    line.byteSize = given.dataBits.value_or(line.byteSize);
    line.parity = given.parity.value_or(line.parity);
    line.stopBits = given.stopBits.value_or(line.stopBits);
    line.rs485 = given.rs485.value_or(line.rs485);
    line.echo = given.echo.value_or(line.echo);
    return line;
}

// Reports on standard error a message box the session showed, with the answer given to it.
void Tell(std::ostream& err, const CliDialogs::Shown& box)
{
    err << "zor-cli: " << box.text;
    if (box.answer == forms::Answer::Yes)
        err << " — Да";
    else if (box.answer == forms::Answer::No)
        err << " — Нет";
    err << '\n';
}

int OnTheBus(const Options& options, Platform& platform, Output& out, std::ostream& err)
{
    const Remembered remembered = ReadRemembered(platform.settingsPath);
    const LineMemory line = LineOf(options.line, remembered);
    // Both checks come before anything is opened, so a missing port or a restore without --yes
    // returns kUsage without touching the port or the journal.
    if (line.port.empty()) {
        err << "zor-cli: порт не задан: укажите --port (окно не запомнило порт)\n";
        return kUsage;
    }
    if (options.command == "restore" && !options.yes) {
        err << "zor-cli: restore записывает в прибор: добавьте --yes\n";
        return kUsage;
    }
    // Only the commands the window records keep the journal; it outlives
    // the session.
    std::unique_ptr<journal::JournalStore> store;
    CliDialogs dialogs;
    dialogs.yes = options.yes;
    // The technician from the command line, or else the remembered one, is what the dialogs answer
    // with and what the journal records.
    dialogs.technician = options.technician.value_or(remembered.technician);
    dialogs.told = [&err](const CliDialogs::Shown& box) { Tell(err, box); };
    Session session(platform.loop, dialogs, platform.port(), platform.ports(), platform.proc, platform.sys);
    session.stopped = platform.stopped;
    if (options.log)
        session.TapLog([&err](const std::string& entry) { err << entry << '\n'; });
    PrepareConfiguration(dialogs, options);
    // The journal records a restore, and keeps a saved configuration.
    if ((options.command == "restore" && options.yes) || options.command == "backup") {
        journal::JournalStore::Opened opened
            = journal::JournalStore::Open(options.journalPath.value_or(platform.journalPath), platform.clock);
        if (!opened.message.empty())
            err << "zor-cli: " << opened.message << '\n';
        store = std::move(opened.store);
        session.Form().Journal().Attach(store.get(), &platform.clock);
        if (!store)
            session.Form().Journal().Unavailable(opened.problem);
        session.Form().Journal().Settings.technician = dialogs.technician;
    }
    // A port that fails to open gives kPortError before any command runs.
    if (!session.Open(line))
        return kPortError;
    if (options.command == "scan")
        return RunScan(session, options, out, err, platform.errTerminal);
    if (options.command == "read")
        return RunRead(session, options, platform, out, err);
    return RunConfiguration(session, options, platform, out, err);
}

} // namespace

std::vector<uint8_t> Collisions(Session& session, std::ostream& err)
{
    std::vector<uint8_t> collided;
    // Starts at address 1, so address 0 is never checked. Each address whose answers the exchange
    // counted as garbled is reported and returned.
    for (int a = 1; a < DeviceTable::Size; ++a)
        if (session.Form().Line().Exchange().Figures(static_cast<uint8_t>(a)).garbled > 0) {
            collided.push_back(static_cast<uint8_t>(a));
            err << "zor-cli: по адресу " << a
                << " отвечают два прибора или более (ответы искажены); оставьте на шине с этим адресом один прибор\n";
        }
    return collided;
}

int Silence(Session& session, std::optional<uint8_t> address, std::ostream& err)
{
    // Causes are tried in this order: a lost port, a refusal from the device, two devices at one
    // address, and only then plain silence; each gives its own exit status. For a lost port, the
    // status bar's field 3 is printed when it has text.
    if (session.PortDown()) {
        const std::string status = session.Form().StatBar.text(3);
        err << "zor-cli: " << (status.empty() ? std::string("порт потерян") : status) << '\n';
        return kPortError;
    }
    const std::string who = address ? "прибор по адресу " + std::to_string(*address) : std::string("прибор");
    if (const std::optional<std::string> refusal = session.TakeRefusal()) {
        err << "zor-cli: " << who << " отказал: " << *refusal << '\n';
        return kRefused;
    }
    if (!Collisions(session, err).empty())
        return kCollision;
    err << "zor-cli: " << (address ? who + " не отвечает" : std::string("ни один адрес не ответил")) << '\n';
    return kNoAnswer;
}

int Run(const Options& options, Platform& platform, std::ostream& stdOut, std::ostream& err)
{
    Output out(stdOut, options.format);
    int status = kDone;
    if (options.command == "ports")
        status = RunPorts(platform, out);
    else if (options.command == "journal")
        status = RunJournal(options, platform, out, err);
    else if (options.command == "company")
        status = RunCompany(options, platform, out, err);
    else
        status = OnTheBus(options, platform, out, err);
    out.Flush();
    return status;
}

} // namespace zor::cli
