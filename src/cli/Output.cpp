/*
 * Formats Records for standard output in the chosen Format. Add writes JSON and CSV rows as they
 * come and buffers text rows in table_ until Flush aligns them, while AddBlock prints one text
 * record at once as name and value lines. Text, CsvField and Width are the shared helpers that
 * turn values into cells and measure them.
 */
#include "cli/Output.h"

#include <algorithm>

namespace zor::cli {

std::string Text(const nlohmann::json& value)
{
    if (value.is_null())
        return "-";
    if (value.is_string())
        return value.get<std::string>();
    return value.dump();
}

// A field holding a semicolon, a quote or a line end is wrapped in quotes, with each inner quote
// doubled; a field holding none of these passes unchanged.
std::string CsvField(const std::string& text)
{
    if (text.find_first_of(";\"\r\n") == std::string::npos)
        return text;
    std::string quoted = "\"";
    for (char c : text) {
        quoted += c;
        if (c == '"')
            quoted += '"';
    }
    return quoted + "\"";
}

size_t Width(const std::string& text)
{
    // Continuation bytes of UTF-8 take no place of their own.
    return static_cast<size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

void Output::Add(const Record& record)
{
    switch (format_) {
    case Format::Json: {
        // ordered_json keeps the record's field order, and the dump replaces invalid UTF-8 instead
        // of throwing.
        nlohmann::ordered_json object = nlohmann::ordered_json::object();
        for (const auto& [name, value] : record)
            object[name] = value;
        out_ << object.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n' << std::flush;
        return;
    }
    case Format::Csv: {
        std::string line;
        // The header comes from the first record's names only, so later records are expected to
        // carry the same fields in the same order.
        if (!headed_) {
            for (const auto& field : record)
                line += (line.empty() ? "" : ";") + CsvField(field.first);
            out_ << line << '\n';
            headed_ = true;
            line.clear();
        }
        bool first = true;
        for (const auto& field : record) {
            // Null is written as an empty field here, not as the "-" that Text gives.
            line += (first ? "" : ";") + CsvField(field.second.is_null() ? std::string() : Text(field.second));
            first = false;
        }
        out_ << line << '\n' << std::flush;
        return;
    }
    case Format::Text:
        table_.push_back(record);
        return;
    }
}

void Output::AddBlock(const Record& record)
{
    if (format_ != Format::Text) {
        Add(record);
        return;
    }
    size_t width = 0;
    for (const auto& field : record)
        width = std::max(width, Width(field.first));
    for (const auto& [name, value] : record)
        out_ << name << std::string(width - Width(name) + 2, ' ') << Text(value) << '\n';
    out_ << '\n' << std::flush;
}

void Output::Flush()
{
    if (table_.empty())
        return;
    // Column widths start from the first record's names and widen to the longest value in each
    // column, counted in characters by Width.
    std::vector<size_t> widths;
    for (const auto& field : table_.front())
        widths.push_back(Width(field.first));
    for (const Record& r : table_)
        for (size_t i = 0; i < r.size() && i < widths.size(); ++i)
            widths[i] = std::max(widths[i], Width(Text(r[i].second)));
    const auto row = [&](const std::vector<std::string>& cells) {
        std::string line;
        for (size_t i = 0; i < cells.size(); ++i) {
            line += cells[i];
            // The last cell is not padded, so lines carry no trailing spaces.
            if (i + 1 < cells.size())
                line += std::string(widths[i] - Width(cells[i]) + 2, ' ');
        }
        out_ << line << '\n';
    };
    std::vector<std::string> head;
    for (const auto& field : table_.front())
        head.push_back(field.first);
    row(head);
    for (const Record& r : table_) {
        std::vector<std::string> cells;
        for (const auto& field : r)
            cells.push_back(Text(field.second));
        row(cells);
    }
    out_ << std::flush;
    // Cleared so that a later Flush prints only the rows added since.
    table_.clear();
}

} // namespace zor::cli
