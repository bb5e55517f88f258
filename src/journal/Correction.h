#pragma once
// Records nobody rewrites: a record found wrong is corrected by a new
// record of the same detector that names it (corrects: its uid) and says
// why. A correction is the record as it should read, its operation, time,
// outcome and values the original's (so it counts for nothing the
// original did not: no calibration is due anew by it), with what may be
// corrected changed: who did the work, where, and a note. A record
// corrected again is corrected by another record naming the same original;
// the newest correction is how the original reads.

#include "journal/JournalRecord.h"

#include <string>
#include <string_view>

namespace zor::journal {

inline constexpr std::string_view kNoteLabel = "Примечание";
inline constexpr std::string_view kReasonLabel = "Причина исправления";
inline constexpr std::string_view kCorrectedLabel = "Исправление внесено";

// What a correction may change.
struct Corrected {
    std::string technician;
    std::string site;
    std::string note;
};

// The fields of a record that a correction may change, as they read now.
Corrected CorrectedOf(const JournalRecord& record);
// The uid of the record a record stands for: the one it corrects, or its own.
std::string OriginalUid(const JournalRecord& record);
// The correction of current (the record as it reads now: the original, or
// its newest correction): the fields changed, the reason, and when and by
// whom the correction was made ("2026-12-11 13:05:00 +01:00, Иванов И.И.").
JournalRecord Correction(
    const JournalRecord& current, const Corrected& fields, const std::string& reason, const std::string& made);
// How original reads after correction: the original's operation, time,
// outcome and values, with only what a correction may change (who, where,
// the note, the reason and who corrected it) taken from it. A correction
// that came from elsewhere (the company's server takes any row that names
// an existing record) can so never make a failed check read as passed.
JournalRecord ReadsAs(const JournalRecord& original, const JournalRecord& correction);

} // namespace zor::journal
