#pragma once
// zor-cli's commands, each in a file of its own; Program.cpp picks one.

#include "cli/Options.h"
#include "cli/Output.h"
#include "cli/Program.h"
#include "cli/Session.h"

#include "journal/JournalRecord.h"

#include <optional>
#include <ostream>
#include <vector>

namespace zor::cli {

int RunPorts(Platform& platform, Output& out);
// tty: standard error is a terminal.
int RunScan(Session& session, const Options& options, Output& out, std::ostream& err, bool tty);
// The detector at the address found by a search of that address and read
// once as a double click reads it; the status when it is not.
int ReadDetector(Session& session, uint8_t address, std::ostream& err);
int RunRead(Session& session, const Options& options, Platform& platform, Output& out, std::ostream& err);
// backup, compare, restore: the file their dialogs choose, and no question
// answered that would move the detector.
void PrepareConfiguration(CliDialogs& dialogs, const Options& options);
int RunConfiguration(Session& session, const Options& options, Platform& platform, Output& out, std::ostream& err);
int RunJournal(const Options& options, Platform& platform, Output& out, std::ostream& err);
// company init|status|sync, and the company's records for journal --company.
int RunCompany(const Options& options, Platform& platform, Output& out, std::ostream& err);
std::optional<std::vector<journal::JournalRecord>> CompanyRecords(
    const Options& options, Platform& platform, std::ostream& err, int& status);

// Why a command that needed the bus did not get an answer: the port went
// down, the detector refused, two detectors or more answered at once (their
// answers garbled), or it stayed silent; for the detector at address, or
// for any address (a scan). Told on err.
int Silence(Session& session, std::optional<uint8_t> address, std::ostream& err);
// The addresses whose answers came garbled since the last search: two
// detectors or more answering at each; told on err.
std::vector<uint8_t> Collisions(Session& session, std::ostream& err);

} // namespace zor::cli
