#pragma once
// A record's row as the journal's tables keep it, for the files that read
// and write records (the laptop's own, and the company's kept here).

#include "journal/JournalRecord.h"
#include "journal/Statement.h"

#include <string>

namespace zor::journal {

// The columns ReadRecord reads, in its order; finished and confirmed
// follow them.
constexpr const char* kRecordColumns = "unix_time, local_text, technician, site, model, serial, firmware, address, "
                                       "gas, unit, range_text, operation, kind, success, result, stopped_at, "
                                       "details, readings";

// The fields of kRecordColumns, finished and confirmed (columns 0..19).
JournalRecord ReadRecord(const Statement& q);
std::string EncodedDetails(const JournalRecord& r);
// Binds the record's fields from its time to confirmed (those of
// kRecordColumns, then search, finished, confirmed) as ?first..?first+20.
Statement& BindRecord(Statement& q, int first, const JournalRecord& r);
std::string EncodedReadings(const JournalRecord& r);
// The details and readings of a record from their columns' texts.
void DecodeInto(JournalRecord& r, const std::string& details, const std::string& readings);
// The folded text the word filter searches.
std::string SearchText(const JournalRecord& r);
// The conditions of a filter on a table of records, joined by AND (empty:
// none), their values bound as ?1..?4; company: the company's records,
// whose technician may be named by the role that sent them.
struct Filter;
std::string FilterWhere(const Filter& filter, bool company);
void BindFilter(Statement& q, const Filter& filter);

} // namespace zor::journal
