#pragma once
// zor-cli's command line: the command and its options, checked as far as
// they can be without the bus. A wrong command line throws UsageError,
// which the program reports with exit status 2.

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace zor::cli {

class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class Format { Text, Json, Csv };

// The line settings given on the command line; what is not given is taken
// from the settings the window remembers, else the window's defaults.
struct LineOptions {
    std::optional<std::string> port;
    std::optional<uint32_t> baud;
    std::optional<uint8_t> dataBits;
    std::optional<uint8_t> parity; // ports::TParity code
    std::optional<uint8_t> stopBits; // ports::TStopBits code
    std::optional<bool> rs485;
    std::optional<uint8_t> echo; // ports::AdapterEcho code
};

struct Options {
    std::string command; // ports, scan, read, backup, compare, restore, journal, company; help, version
    Format format = Format::Text;
    LineOptions line;
    // scan
    bool fast = false;
    std::optional<uint32_t> fastMs;
    std::optional<uint8_t> from, to;
    bool sweep = false;
    // read, backup, compare, restore
    std::optional<uint8_t> address;
    std::optional<uint32_t> watchSeconds;
    std::string file;
    // writes: the name recorded; journal: a part of the names listed
    bool yes = false;
    std::optional<std::string> technician;
    // journal
    std::optional<int32_t> serial;
    std::optional<std::string> since; // as given: YYYY-MM-DD or DD.MM.YYYY
    std::optional<std::string> site; // a part of the sites listed
    std::optional<std::string> journalPath;
    // journal --company: the company's records from its server
    bool company = false;
    // company (init, status, sync): the subcommand in file; the server's
    // connection string or service name over the one the tool keeps
    std::optional<std::string> server;
    // the exchange log on standard error
    bool log = false;
};

// argv without the program's name.
Options ParseOptions(const std::vector<std::string>& args);

} // namespace zor::cli
