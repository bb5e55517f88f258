/*
 * Turns journal records into CSV text. JournalCsv writes the byte order mark, a header line, and
 * one CsvLine per record, each field passed through Field. Values and details are joined with line
 * ends inside one field, which Field then quotes.
 */
#include "journal/JournalCsv.h"

namespace zor::journal {

namespace {

std::string Field(const std::string& s)
{
    // For example, a"b;c becomes "a""b;c", the quote doubled and the whole field quoted. A field
    // without ; " CR or LF is left bare.
    if (s.find_first_of(";\"\r\n") == std::string::npos)
        return s;
    std::string out = "\"";
    for (char c : s) {
        if (c == '"')
            out += '"';
        out += c;
    }
    return out + '"';
}

// "Порог 1: 1,00 → 1,50 * (задано 1,50)", one value a line.
std::string Values(const JournalRecord& r)
{
    std::string out;
    for (const Reading& x : r.readings) {
        if (!out.empty())
            out += '\n';
        // An empty found or left value shows as a dash, and * marks a reading MarkedChanged
        // reports.
        out += x.name + ": " + (x.found.empty() ? "—" : x.found) + " → " + (x.left.empty() ? "—" : x.left)
            + (MarkedChanged(r, x) ? " *" : "") + (x.target.empty() ? "" : " (задано " + x.target + ")");
    }
    return out;
}

std::string Details(const JournalRecord& r)
{
    std::string out;
    for (const Detail& d : r.details) {
        if (!out.empty())
            out += '\n';
        out += d.label + ": " + d.text;
    }
    return out;
}

} // namespace

std::string CsvLine(const std::vector<std::string>& fields)
{
    std::string out;
    for (size_t i = 0; i < fields.size(); ++i) {
        if (i)
            out += ';';
        out += Field(fields[i]);
    }
    return out + "\r\n";
}

std::string JournalCsv(const std::vector<JournalRecord>& records)
{
    std::string out = kCsvStart;
    out += CsvLine({ "Дата и время", "Техник", "Объект", "Модель", "Заводской номер", "Версия ПО", "Адрес", "Газ",
        "Единица", "Диапазон", "Операция", "Итог", "Результат", "Остановлено на шаге", "Последний подтверждённый шаг",
        "Сведения", "Значения (до → после, * изменено)" });
    for (const JournalRecord& r : records)
        out += CsvLine({ r.when, r.technician, r.site, r.model, SerialText(r.serial), r.firmware,
            std::to_string(r.address), r.gas, r.unit, r.range, r.operation, OutcomeText(r), ResultText(r), r.stoppedAt,
            r.confirmed, Details(r), Values(r) });
    return out;
}

} // namespace zor::journal
