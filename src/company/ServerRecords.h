#pragma once
// The journal's rows as the company's server keeps them: the statements
// that send them and those that read them back.

#include "company/Server.h"
#include "company/Sync.h"
#include "journal/JournalStore.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zor::company {

// The parameters of one record in an insert of InsertRecords.
std::vector<std::optional<std::string>> RecordParams(const journal::JournalRecord& r, const std::string& hash);
// An insert of n records that skips those the server holds.
std::string InsertRecords(int n);
extern const char* const kInsertConfig;
std::vector<std::optional<std::string>> ConfigParams(const journal::JournalStore::UnsentConfig& c);

// The company's records and configurations after the place from in the
// server's order, at most kFetchPage of each, within the options' serials
// and sites.
constexpr int kFetchPage = 2000;
bool FetchRecords(Server& server, int64_t from, const SyncOptions& options,
    std::vector<std::pair<int64_t, journal::JournalRecord>>& out);
bool FetchConfigs(
    Server& server, int64_t from, const SyncOptions& options, std::vector<journal::JournalStore::CompanyConfig>& out);

// The company's records on the server, oldest first (by the laptops'
// time), of one serial number when given; none with server.Reason() when
// the server did not give them.
std::optional<std::vector<journal::JournalRecord>> CompanyRecords(Server& server, std::optional<int32_t> serial);
// Every detector the company's journal knows, with its newest model and
// its newest success of a kind: what the due list is made of.
std::optional<std::vector<journal::LastSpan>> CompanyLastOfKind(Server& server, int kind);

} // namespace zor::company
