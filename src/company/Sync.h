#pragma once
// The laptop's journal and the company's server: what is finished here goes
// there in batches, each in one transaction and idempotent by the ids (a
// batch sent twice inserts nothing twice), and is marked here only once
// the server has committed it; the company's records come back and are kept
// here for showing without the server. Blocking: the window runs it on a
// thread of its own, zor-cli as the command.

#include "company/Server.h"
#include "journal/JournalStore.h"
#include "journal/WallClock.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zor::company {

struct SyncOptions {
    // Records per batch (and per transaction).
    int batch = 200;
    // The record of an operation still being completed: not sent yet.
    int64_t hold = 0;
    // Which of the company's records come back: those of these serial
    // numbers or sites; both empty: all.
    std::vector<int32_t> serials;
    std::vector<std::string> sites;
};

struct SyncReport {
    bool ok = false;
    std::string reason; // why not, in Russian
    int64_t sent = 0; // records, configurations and curves the server took now
    int64_t received = 0; // the company's records and configurations new here
    // Records the server already held with other content: changed here after
    // they were sent (or before, by a program killed between the server's
    // commit and the mark here); marked with the server's hash, shown.
    int64_t differing = 0;
    // Records the server refused by a rule of its own (a correction that
    // changes what was measured), set aside here; the last one's reason.
    int64_t refused = 0;
    std::string refusal;
};

// Which of the company's records this laptop takes back, as set with its
// journal ("pull": "all", or else those of its own detectors and sites).
void SetScope(const journal::JournalStore& store, SyncOptions& options);

SyncReport Push(Server& server, journal::JournalStore& store, const SyncOptions& options);
SyncReport Pull(Server& server, journal::JournalStore& store, const SyncOptions& options);
// Sends what waits, then takes back the company's records.
SyncReport Exchange(Server& server, journal::JournalStore& store, const SyncOptions& options);
// Both, on a connection of its own and a journal of its own (the window's
// stays with the window): what a sync run from a thread does.
SyncReport Sync(const std::string& conninfo, const std::string& journalPath, const journal::WallClock& clock,
    const SyncOptions& options, const Server::AskPassword& ask = {});

// The status bar's word on the company's journal: "Журнал предприятия:
// 3 записи не отправлены" (", 1 запись отклонена сервером"), "Журнал
// предприятия синхронизирован", "Журнал предприятия недоступен: <причина>".
std::string StatusWord(const SyncReport& last, int64_t unsent, int64_t refused);
// "1 запись", "3 записи", "5 записей".
std::string RecordsText(int64_t n);

} // namespace zor::company
