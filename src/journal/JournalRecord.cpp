/*
 * Turns a journal record into the texts a window shows, decides which readings count as changed,
 * and reduces a record's content to a 64-bit FNV-1a hash printed as 16 hex digits. The functions
 * share no state and need no order of calls.
 */
#include "journal/JournalRecord.h"

#include "journal/Operation.h"

#include <cstdio>

namespace zor::journal {

bool MarkedChanged(const JournalRecord& record, const Reading& x)
{
    // A missing or unchanged value is never marked, whatever its name.
    if (x.found.empty() || x.left.empty() || x.found == x.left)
        return false;
    const bool measured
        = x.name == "Концентрация" || x.name == "Температура, °C" || x.name == "Ток, мА" || x.name == "Состояние";
    const bool calibration = record.kind == static_cast<int>(Operation::Zero)
        || record.kind == static_cast<int>(Operation::Span) || record.kind == static_cast<int>(Operation::Reset);
    // A setting such as "5" found and "7" left is marked. Концентрация without a target is marked
    // only under Zero, Span or Reset.
    return !measured || !x.target.empty() || (calibration && x.name == "Концентрация");
}

std::string SerialText(int32_t serial)
{
    // 6000101 gives "06000101".
    return "0" + std::to_string(serial);
}

std::string WithSeparator(const std::string& text, char separator)
{
    std::string out = text;
    const auto digit = [&out](size_t i) { return out[i] >= '0' && out[i] <= '9'; };
    // Starts at 1 and stops before the last character so both neighbours exist: "23,5" with '.'
    // becomes "23.5", while "a, 5" keeps its comma.
    for (size_t i = 1; i + 1 < out.size(); ++i)
        if (out[i] == ',' && digit(i - 1) && digit(i + 1))
            out[i] = separator;
    return out;
}

std::string OutcomeText(const JournalRecord& r)
{
    if (r.kind == static_cast<int>(Operation::FunctionTest))
        return !r.finished ? "прервана" : r.success ? "Годен" : "Не годен";
    return !r.finished ? "прервано" : r.success ? "успешно" : "ошибка";
}

std::string ResultText(const JournalRecord& r)
{
    // A function test always shows its own result; only other unfinished operations fall back to
    // the confirmed step.
    if (r.finished || r.kind == static_cast<int>(Operation::FunctionTest))
        return r.result;
    return r.confirmed.empty() ? "Прервано до подтверждения первого шага"
                               : "Прервано — последний подтверждённый шаг: " + r.confirmed;
}

namespace {

// FNV-1a over each field with its length before it, so that no two
// different records run together into the same bytes.
class Fnv {
public:
    Fnv& operator<<(const std::string& text)
    {
        *this << static_cast<int64_t>(text.size());
        for (char c : text)
            Byte(static_cast<unsigned char>(c));
        return *this;
    }
    Fnv& operator<<(int64_t v)
    {
        // Low byte first, so the hash does not depend on the host's byte order.
        for (int i = 0; i < 8; ++i)
            Byte(static_cast<unsigned char>(static_cast<uint64_t>(v) >> (8 * i)));
        return *this;
    }
    uint64_t value() const { return h_; }

private:
    void Byte(unsigned char b)
    {
        h_ ^= b;
        h_ *= 0x100000001b3ULL;
    }
    uint64_t h_ = 0xcbf29ce484222325ULL;
};

} // namespace

std::string ContentHash(const JournalRecord& r)
{
    Fnv h;
    // id, sentHash, sender, received, writer and refused are left out, so storing, sending or
    // refusing a record keeps its hash.
    h << r.uid << r.unixTime << r.when << r.technician << r.site << r.model << int64_t { r.serial } << r.firmware
      << int64_t { r.address } << r.gas << r.unit << r.range << r.operation << int64_t { r.kind }
      << int64_t { r.finished } << int64_t { r.success } << r.result << r.stoppedAt << r.confirmed;
    // Each list is preceded by its count, so moving a row from details to readings changes the
    // hash.
    h << static_cast<int64_t>(r.details.size());
    for (const Detail& d : r.details)
        h << d.label << d.text;
    h << static_cast<int64_t>(r.readings.size());
    for (const Reading& x : r.readings)
        h << x.name << x.found << x.left << x.target;
    // Only a correction names another: the hash of every other record is
    // what it was before corrections were.
    if (!r.corrects.empty())
        h << r.corrects;
    char buf[17];
    // The value is zero-padded to exactly 16 hex digits, and buf holds those 16 plus the
    // terminator.
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h.value()));
    return buf;
}

} // namespace zor::journal
