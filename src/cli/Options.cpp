/*
 * Turns zor-cli's argument list into an Options value, and throws UsageError for anything it
 * cannot accept before the bus is touched. ParseOptions walks the arguments once. Help and version
 * end the walk early, short names are mapped to long ones and a --name=value is split. --fast is
 * handled by hand, and every other option goes through its Spec, whose take lambda parses the
 * value with Number or Word and stores it in Options. Bare words become the command, then the
 * file. Check then holds the collected option names against the command's list in CommandOptions
 * and tests the rules that join options to the command.
 */
#include "cli/Options.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <functional>
#include <map>

namespace zor::cli {

namespace {

// The words accepted as the command; help and version are not listed because ParseOptions sets
// them from the -h, --help, -v and --version flags and returns at once.
const std::array<std::string, 8> kCommands { "ports", "scan", "read", "backup", "compare", "restore", "journal",
    "company" };

// Parses the whole of text as an unsigned decimal number within lo..hi inclusive, or throws naming
// the option. from_chars must consume every character: "9600" gives 9600, while "96k" stops at the
// k, an empty text fails and a number beyond uint32_t is reported out of range, so each of those
// throws.
uint32_t Number(const std::string& option, const std::string& text, uint32_t lo, uint32_t hi)
{
    uint32_t v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || end != text.data() + text.size() || text.empty() || v < lo || v > hi)
        throw UsageError(
            option + ": нужно число от " + std::to_string(lo) + " до " + std::to_string(hi) + ", а не «" + text + "»");
    return v;
}

// Returns the position of text in words, and that position is the code the option stores; e.g.
// --parity even gives 2 and --stop-bits 1.5 gives 1. Matching is exact and case-sensitive, and a
// word not in the list throws with the choices joined by commas.
uint8_t Word(const std::string& option, const std::string& text, const std::vector<std::string>& words)
{
    const auto it = std::find(words.begin(), words.end(), text);
    if (it == words.end()) {
        std::string all;
        for (const std::string& w : words)
            all += (all.empty() ? "" : ", ") + w;
        throw UsageError(option + ": одно из " + all + ", а не «" + text + "»");
    }
    return static_cast<uint8_t>(it - words.begin());
}

// Text is the default and has no option of its own, so the first of --json or --csv decides; the
// same option given again is accepted, and the other one then throws.
void SetFormat(Options& o, Format format)
{
    if (o.format != Format::Text && o.format != format)
        throw UsageError("--json и --csv: только одно из них");
    o.format = format;
}

using Take = std::function<void(Options&, const std::string&)>;

// How one long option is handled: value tells ParseOptions whether a value must follow, and take
// parses that value and stores it in Options.
struct Spec {
    bool value; // takes a value
    Take take;
};

// Built once on first use. Its keys are long names only, and --fast is absent because ParseOptions
// reads its optional value itself.
const std::map<std::string, Spec>& Specs()
{
    static const std::map<std::string, Spec> specs {
        { "--port", { true, [](Options& o, const std::string& v) { o.line.port = v; } } },
        { "--baud",
            { true, [](Options& o, const std::string& v) { o.line.baud = Number("--baud", v, 50, 4000000); } } },
        { "--data-bits",
            { true,
                [](Options& o, const std::string& v) {
                    o.line.dataBits = static_cast<uint8_t>(Number("--data-bits", v, 5, 8));
                } } },
        { "--parity",
            { true,
                [](Options& o, const std::string& v) {
                    o.line.parity = Word("--parity", v, { "none", "odd", "even", "mark", "space" });
                } } },
        { "--stop-bits",
            { true,
                [](Options& o, const std::string& v) {
                    o.line.stopBits = Word("--stop-bits", v, { "1", "1.5", "2" });
                } } },
        { "--rs485", { false, [](Options& o, const std::string&) { o.line.rs485 = true; } } },
        { "--echo",
            { true,
                [](Options& o, const std::string& v) {
                    o.line.echo = Word("--echo", v, { "auto", "on", "off" });
                } } },
        { "--json", { false, [](Options& o, const std::string&) { SetFormat(o, Format::Json); } } },
        { "--csv", { false, [](Options& o, const std::string&) { SetFormat(o, Format::Csv); } } },
        { "--from",
            { true,
                [](Options& o, const std::string& v) {
                    // The bounds 1 to 247 keep the addresses within uint8_t, so the casts here and
                    // for --to and --address cannot narrow.
                    o.from = static_cast<uint8_t>(Number("--from", v, 1, 247));
                } } },
        { "--to",
            { true,
                [](Options& o, const std::string& v) { o.to = static_cast<uint8_t>(Number("--to", v, 1, 247)); } } },
        { "--sweep", { false, [](Options& o, const std::string&) { o.sweep = true; } } },
        { "--address",
            { true,
                [](Options& o, const std::string& v) {
                    o.address = static_cast<uint8_t>(Number("--address", v, 1, 247));
                } } },
        { "--watch",
            { true, [](Options& o, const std::string& v) { o.watchSeconds = Number("--watch", v, 1, 604800); } } },
        { "--yes", { false, [](Options& o, const std::string&) { o.yes = true; } } },
        { "--technician", { true, [](Options& o, const std::string& v) { o.technician = v; } } },
        { "--serial",
            { true,
                [](Options& o, const std::string& v) {
                    // The upper bound 99999999 fits in int32_t, so the cast keeps the value.
                    o.serial = static_cast<int32_t>(Number("--serial", v, 0, 99999999));
                } } },
        { "--since", { true, [](Options& o, const std::string& v) { o.since = v; } } },
        { "--site", { true, [](Options& o, const std::string& v) { o.site = v; } } },
        { "--journal", { true, [](Options& o, const std::string& v) { o.journalPath = v; } } },
        { "--log", { false, [](Options& o, const std::string&) { o.log = true; } } },
        { "--company", { false, [](Options& o, const std::string&) { o.company = true; } } },
        { "--server", { true, [](Options& o, const std::string& v) { o.server = v; } } },
    };
    return specs;
}

// Only these three short forms exist; each maps to the long name that Specs is keyed on.
const std::map<std::string, std::string>& ShortNames()
{
    static const std::map<std::string, std::string> names { { "-p", "--port" }, { "-a", "--address" },
        { "-y", "--yes" } };
    return names;
}

// Digits only, with no sign or point. It decides whether the word after --fast is its time: "scan
// --fast 200" takes 200, while "scan --fast --sweep" leaves the time unset.
bool IsNumber(const std::string& text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Which options each command takes, beyond the port and line options of
// those that use the bus.
const std::map<std::string, std::vector<std::string>>& CommandOptions()
{
    // Port and line options, plus --log, --json and --csv, appended to the list of every command
    // except ports, journal and company.
    static const std::vector<std::string> line { "--port", "--baud", "--data-bits", "--parity", "--stop-bits",
        "--rs485", "--echo", "--log", "--json", "--csv" };
    static const std::map<std::string, std::vector<std::string>> extra {
        { "ports", { "--json", "--csv" } },
        { "scan", { "--fast", "--from", "--to", "--sweep" } },
        { "read", { "--address", "--watch" } },
        { "backup", { "--address" } },
        { "compare", { "--address" } },
        { "restore", { "--address", "--yes", "--technician", "--journal" } },
        { "journal",
            { "--serial", "--since", "--site", "--technician", "--journal", "--json", "--csv", "--company",
                "--server" } },
        { "company", { "--journal", "--server", "--json" } },
    };
    // Filled on the first call from extra and line; later calls return it as it is. Its keys are
    // the same eight words as kCommands, so Check's at() finds every command ParseOptions accepts.
    static std::map<std::string, std::vector<std::string>> all;
    if (all.empty())
        for (const auto& [command, own] : extra) {
            all[command] = own;
            if (command != "ports" && command != "journal" && command != "company")
                all[command].insert(all[command].end(), line.begin(), line.end());
        }
    return all;
}

// Runs after all arguments are read, so these rules hold whatever order the options were given in.
// First, every given option must be in the command's list; e.g. --watch with scan throws.
void Check(const Options& o, const std::vector<std::string>& given)
{
    const std::vector<std::string>& allowed = CommandOptions().at(o.command);
    for (const std::string& option : given)
        if (std::find(allowed.begin(), allowed.end(), option) == allowed.end())
            throw UsageError(option + " не относится к команде " + o.command);
    const bool needsAddress
        = o.command == "read" || o.command == "backup" || o.command == "compare" || o.command == "restore";
    if (needsAddress && !o.address)
        throw UsageError(o.command + ": не задан адрес прибора (-a АДРЕС)");
    // company keeps its subcommand in file and accepts --server without --company, so it returns
    // before the file and --server rules below.
    if (o.command == "company") {
        if (o.file != "init" && o.file != "status" && o.file != "sync")
            throw UsageError("company: укажите init, status или sync");
        return;
    }
    if (o.server && !o.company)
        throw UsageError("--server задаётся только с --company");
    const bool needsFile = o.command == "backup" || o.command == "compare" || o.command == "restore";
    if (needsFile && o.file.empty())
        throw UsageError(o.command + ": не задан файл");
    // Commands without a file take no second bare word; e.g. "scan extra" throws here.
    if (!needsFile && !o.file.empty())
        throw UsageError("лишний аргумент «" + o.file + "»");
    // Tested only when both are given: --from 10 --to 5 throws, while --from 10 alone passes.
    if (o.from && o.to && *o.from > *o.to)
        throw UsageError("--from не может быть больше --to");
}

} // namespace

Options ParseOptions(const std::vector<std::string>& args)
{
    Options o;
    std::vector<std::string> given;
    // Reads args left to right; given collects the long name of each option seen, for Check to
    // test against the command.
    for (size_t i = 0; i < args.size(); ++i) {
        std::string arg = args[i];
        // Help or version ends parsing at once and skips Check, so the arguments after it are
        // never looked at; those before it have already been parsed and may have thrown.
        if (arg == "-h" || arg == "--help" || arg == "-v" || arg == "--version") {
            o.command = arg == "-h" || arg == "--help" ? "help" : "version";
            return o;
        }
        // The word as typed is kept so that a missing value reports -p rather than --port.
        const std::string typed = arg;
        if (const auto s = ShortNames().find(arg); s != ShortNames().end())
            arg = s->second;
        std::optional<std::string> inlineValue;
        // Only a word starting with -- is split, at its first '=': --baud=9600 gives the name
        // --baud and the value 9600, and --port=a=b keeps a=b. A short word with '=' is not found
        // in ShortNames and stays as typed.
        if (const size_t eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
            inlineValue = arg.substr(eq + 1);
            arg.resize(eq);
        }
        if (arg == "--fast") {
            // Its time is optional: the next word is taken when it is a number.
            o.fast = true;
            // An inline value wins. Otherwise the next argument is taken only when IsNumber holds,
            // and fastMs must then be 1 to 1100.
            if (!inlineValue && i + 1 < args.size() && IsNumber(args[i + 1]))
                inlineValue = args[++i];
            if (inlineValue)
                o.fastMs = Number("--fast", *inlineValue, 1, 1100);
            given.push_back(arg);
            continue;
        }
        if (const auto spec = Specs().find(arg); spec != Specs().end()) {
            // A value option takes the next argument whatever it looks like, e.g. --technician -x
            // stores -x. A flag given with =value throws.
            if (spec->second.value && !inlineValue) {
                if (i + 1 >= args.size())
                    throw UsageError(typed + ": не задано значение");
                inlineValue = args[++i];
            } else if (!spec->second.value && inlineValue) {
                throw UsageError(arg + " не принимает значения");
            }
            // Flags receive an empty string, which their lambdas ignore.
            spec->second.take(o, inlineValue.value_or(""));
            given.push_back(arg);
            continue;
        }
        // Any other word starting with '-' is an unknown option, but a lone "-" falls through as a
        // bare word.
        if (arg.size() > 1 && arg[0] == '-')
            throw UsageError("неизвестный параметр " + arg);
        // The first bare word must be a command, the second fills file (a path, or company's
        // subcommand), and a third throws.
        if (o.command.empty()) {
            if (std::find(kCommands.begin(), kCommands.end(), arg) == kCommands.end())
                throw UsageError("неизвестная команда «" + arg + "»");
            o.command = arg;
        } else if (o.file.empty()) {
            o.file = arg;
        } else {
            throw UsageError("лишний аргумент «" + arg + "»");
        }
    }
    if (o.command.empty())
        throw UsageError("не задана команда");
    Check(o, given);
    return o;
}

} // namespace zor::cli
