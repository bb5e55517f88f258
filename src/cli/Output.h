#pragma once
// What zor-cli prints on standard output: records of named fields, as an
// aligned table for a person, one JSON object per line, or CSV (";" apart,
// a header line first). Progress and messages go to standard error, never
// here.

#include "cli/Options.h"

#include <nlohmann/json.hpp>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace zor::cli {

// One record: its fields in the order they are printed. A field's value is
// a string, a number, a boolean or null (nothing known).
using Record = std::vector<std::pair<std::string, nlohmann::json>>;

class Output {
public:
    Output(std::ostream& out, Format format)
        : out_(out)
        , format_(format)
    {
    }
    // Prints a JSON or CSV record at once (a CSV header before the first);
    // a text record waits for Flush, which aligns the columns.
    void Add(const Record& record);
    // A text record printed at once, each field on a line of its own
    // ("name  value"), for records that come one by one (read --watch).
    void AddBlock(const Record& record);
    void Flush();
    // Text as it is (a whole CSV file made elsewhere).
    void Raw(const std::string& text) { out_ << text << std::flush; }
    Format format() const { return format_; }

private:
    std::ostream& out_;
    Format format_;
    bool headed_ = false;
    std::vector<Record> table_;
};

// A value as text: a string as it is, a number as JSON writes it, null "-".
std::string Text(const nlohmann::json& value);
// A CSV field: quoted when it holds ";", a quote or a line end.
std::string CsvField(const std::string& text);
// The width of a UTF-8 text in characters.
size_t Width(const std::string& text);

} // namespace zor::cli
