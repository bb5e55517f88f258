#pragma once
// One entry of the service journal: an operation that changed a detector,
// who did it and when, the detector as identified on the bus, how it ended,
// and its values before and after.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zor::journal {

// What a record's result adds when the test gas came from a cylinder past
// its day (the technician chose to go on).
inline constexpr std::string_view kExpiredCylinderNote = " (баллоном ПГС с истёкшим сроком годности)";

// One value of the detector, as found before the operation and as left after
// it, and what the operation was to write to it; an empty text where it was
// not known (or, for the target, where the operation does not write it).
struct Reading {
    std::string name;
    std::string found;
    std::string left;
    std::string target {};
};

// What the operation took besides the registers (the test gas, the measured
// current), as label and text.
struct Detail {
    std::string label;
    std::string text;
};

struct JournalRecord {
    int64_t id = 0;
    int64_t unixTime = 0; // seconds since 1970, UTC
    std::string when; // local time with its UTC offset, "2026-12-11 13:05:00 +01:00"
    std::string technician;
    std::string site;
    std::string model;
    int32_t serial = 0;
    std::string firmware;
    int address = 0;
    std::string gas;
    std::string unit;
    std::string range;
    std::string operation;
    // The operation's kind, kept apart from its text: calibration due is
    // counted from successful spans.
    int kind = 0;
    // False from the operation's start until its end is recorded: a record
    // left so was interrupted (the program killed, the power gone).
    bool finished = true;
    bool success = false;
    std::string result; // the completion text, or the error text
    std::string stoppedAt; // the step a failed chain stopped at
    std::string confirmed {}; // the last step the detector confirmed
    std::vector<Detail> details;
    std::vector<Reading> readings;
    // The record's id everywhere (this laptop, the company's server), given
    // when it is made.
    std::string uid {};
    // The uid of the record this one corrects (journal/Correction.h); empty
    // for any other record.
    std::string corrects {};
    // The content hash the company's server acknowledged; empty: not sent.
    std::string sentHash {};
    // Whose record it is on the company's server (the database role that
    // sent it); empty for this laptop's own records.
    std::string sender {};
    // When the server took it, as the server's clock tells (UTC); empty
    // for a record not seen on the server.
    std::string received {};
    // The run writing it while it is unfinished (RunLock's name); empty
    // for a finished one, and once its run was found over. Not sent.
    std::string writer {};
    // Why the company's server refused it (a rule of its own: a correction
    // that changes what was measured); empty: not refused. A refused record
    // is set aside here and not sent again.
    std::string refused {};
};

// The content of a record as a short text (16 hex digits) that changes
// with any of its fields: sent with it, so that a record changed here after
// the server took it is found.
std::string ContentHash(const JournalRecord& record);

// Whether a value is marked as changed by the record's operation: found and
// left known and different, and a setting, or a value the operation wrote,
// or the concentration a calibration set. The detector's own measurements
// (concentration, temperature, current, state) move by themselves and are
// not marked otherwise.
bool MarkedChanged(const JournalRecord& record, const Reading& reading);
// A serial number as the device tree shows it, and so everywhere: a 0 before
// its digits ("06000101").
std::string SerialText(int32_t serial);
// A record's text as a window with the given decimal separator shows it:
// records keep numbers with a comma ("23,5"), which becomes the separator
// wherever it stands between two digits.
std::string WithSeparator(const std::string& text, char separator);
// "успешно", "ошибка", or "прервано" for an operation whose end was never
// recorded; a function test reads "Годен", "Не годен" or "прервана".
std::string OutcomeText(const JournalRecord& record);
// What became of the operation: its result, or for one interrupted the last
// step the detector confirmed (a function test, which writes nothing, says
// where it stopped in its result).
std::string ResultText(const JournalRecord& record);

} // namespace zor::journal
