/*
 * Builds and reads corrections. Correction copies the record as it reads now, clears its identity
 * and sync fields, and points corrects at the original. It then replaces the note, reason and
 * corrected-by details. ReadsAs lays those same fields of a correction over the original, and
 * Corrections picks the details both replace.
 */
#include "journal/Correction.h"

#include <algorithm>

namespace zor::journal {

namespace {

// The details a correction writes anew: those of an earlier correction
// are not carried over.
bool Corrections(const Detail& d)
{
    return d.label == kNoteLabel || d.label == kReasonLabel || d.label == kCorrectedLabel;
}

} // namespace

Corrected CorrectedOf(const JournalRecord& r)
{
    Corrected c { r.technician, r.site, {} };
    for (const Detail& d : r.details)
        if (d.label == kNoteLabel)
            c.note = d.text;
    return c;
}

std::string OriginalUid(const JournalRecord& r)
{
    return r.corrects.empty() ? r.uid : r.corrects;
}

JournalRecord Correction(
    const JournalRecord& current, const Corrected& fields, const std::string& reason, const std::string& made)
{
    JournalRecord c = current;
    // OriginalUid makes a correction of a correction name the first record, so every correction
    // names one original.
    c.corrects = OriginalUid(current);
    // Nothing of the copied row's id, uid, sending, server origin or writer is carried into the
    // new record.
    c.id = 0;
    c.uid.clear();
    c.sentHash.clear();
    c.sender.clear();
    c.received.clear();
    c.writer.clear();
    c.technician = fields.technician;
    c.site = fields.site;
    c.details.erase(std::remove_if(c.details.begin(), c.details.end(), Corrections), c.details.end());
    if (!fields.note.empty())
        c.details.push_back({ std::string(kNoteLabel), fields.note });
    c.details.push_back({ std::string(kReasonLabel), reason });
    c.details.push_back({ std::string(kCorrectedLabel), made });
    return c;
}

JournalRecord ReadsAs(const JournalRecord& original, const JournalRecord& correction)
{
    JournalRecord out = original;
    out.technician = correction.technician;
    out.site = correction.site;
    out.details.erase(std::remove_if(out.details.begin(), out.details.end(), Corrections), out.details.end());
    for (const Detail& d : correction.details)
        if (Corrections(d))
            out.details.push_back(d);
    return out;
}

} // namespace zor::journal
