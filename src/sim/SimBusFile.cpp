/*
 * Turns the text of a bus description into detectors on a SimBus. loadBusFile reads a whole file
 * into memory and hands it to loadBusText. loadBusText splits the text into lines, numbers them
 * for messages and drops comments. It sends lines whose first word is "line" to applyLineDirective
 * and all other non-empty lines to addDetectorLine. addDetectorLine reads and checks every key
 * before the detector joins the bus, then applies the settings in a fixed order. Every error is
 * thrown as a SimBusFileError through LineReader::fail, with the message prefixed by "name:line".
 */
#include "sim/SimBusFile.h"

#include "runtime/Utf8Path.h"

#include "sim/DemoBus.h"

#include <charconv>
#include <cmath>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <vector>

namespace zor {

namespace {

// The whole text must be a decimal number from min to max. from_chars takes no sign and no leading
// space, so "12x", " 5", "+5" and "" all give nullopt. Parsing into 64 bits lets the max check
// catch values above 32 bits instead of letting them wrap; a number too long even for 64 bits
// fails through ec.
std::optional<uint32_t> numberIn(std::string_view v, uint64_t min, uint64_t max)
{
    uint64_t n = 0;
    const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
    if (ec != std::errc() || end != v.data() + v.size() || n < min || n > max)
        return std::nullopt;
    return static_cast<uint32_t>(n);
}

// Milliseconds, or seconds when it ends in "s", up to a day.
std::optional<uint32_t> durationIn(std::string_view v)
{
    // "250" and "250ms" both give 250, and "30s" gives 30000. For seconds the limit is divided by
    // the scale (86400), so the product never passes 86400000. Fractions such as "1.5s" fail.
    uint32_t scale = 1;
    if (v.ends_with("ms")) {
        v.remove_suffix(2);
    } else if (v.ends_with("s")) {
        v.remove_suffix(1);
        scale = 1000;
    }
    const std::optional<uint32_t> n = numberIn(v, 0, 86400000 / scale);
    if (!n)
        return std::nullopt;
    return *n * scale;
}

// One line being read: where it is, for the messages.
class LineReader {
public:
    explicit LineReader(std::string where)
        : where_(std::move(where))
    {
    }

    // Being noreturn lets choice() and the other readers end on a call to fail() without a return
    // value.
    [[noreturn]] void fail(const std::string& what) const { throw SimBusFileError(where_ + ": " + what); }

    uint32_t number(std::string_view key, std::string_view v, uint64_t min, uint64_t max) const
    {
        const std::optional<uint32_t> n = numberIn(v, min, max);
        if (!n)
            fail(std::string(key) + "=" + std::string(v) + ": expected a number from " + std::to_string(min) + " to "
                + std::to_string(max));
        return *n;
    }

    uint32_t duration(std::string_view key, std::string_view v) const
    {
        const std::optional<uint32_t> ms = durationIn(v);
        if (!ms)
            fail(std::string(key) + "=" + std::string(v)
                + ": expected a number of milliseconds up to 86400000, or of seconds ending in s");
        return *ms;
    }

    // "TIME" or "MIN..MAX", as a range.
    std::pair<uint32_t, uint32_t> durations(std::string_view key, std::string_view v) const
    {
        // "100..300" gives {100, 300} and "500" gives {500, 500}. "2s..1s" fails because MIN is
        // later than MAX. The halves may mix units, as in "500..2s".
        const size_t dots = v.find("..");
        if (dots == std::string_view::npos) {
            const uint32_t ms = duration(key, v);
            return { ms, ms };
        }
        const std::optional<uint32_t> min = durationIn(v.substr(0, dots));
        const std::optional<uint32_t> max = durationIn(v.substr(dots + 2));
        if (!min || !max || *max < *min)
            fail(std::string(key) + "=" + std::string(v) + ": expected TIME or MIN..MAX, MIN no later than MAX");
        return { *min, *max };
    }

    template <typename T>
    T choice(std::string_view key, std::string_view v, const std::map<std::string_view, T>& choices) const
    {
        // On a miss, the message lists the accepted names in the map's sorted order, e.g. "off,
        // on" for onOff.
        if (auto it = choices.find(v); it != choices.end())
            return it->second;
        std::string known;
        for (const auto& [name, value] : choices)
            known += (known.empty() ? "" : ", ") + std::string(name);
        fail(std::string(key) + "=" + std::string(v) + ": expected one of " + known);
    }

    bool onOff(std::string_view key, std::string_view v) const
    {
        return choice<bool>(key, v, { { "on", true }, { "off", false } });
    }

    // "A:B" as two numbers.
    std::pair<uint32_t, uint8_t> pair(std::string_view key, std::string_view v, uint32_t maxFirst) const
    {
        // The first number runs from 0 to maxFirst and the code after the colon from 1 to 255.
        // "40:2" gives {40, 2}; "40" with no colon fails.
        const size_t colon = v.find(':');
        if (colon == std::string_view::npos)
            fail(std::string(key) + "=" + std::string(v) + ": expected NUMBER:CODE");
        return { number(key, v.substr(0, colon), 0, maxFirst),
            static_cast<uint8_t>(number(key, v.substr(colon + 1), 1, 255)) };
    }

    // Parses decimal degrees and stores them as rounded tenths: "21.57" becomes 215.7 and then
    // 216, and "-5" becomes -50. Empty text, trailing characters and values outside -100..200 are
    // rejected.
    int16_t tenths(std::string_view key, std::string_view v) const
    {
        const std::string text(v);
        char* end = nullptr;
        const double t = std::strtod(text.c_str(), &end);
        if (text.empty() || *end != '\0' || t < -100 || t > 200)
            fail(std::string(key) + "=" + text + ": expected degrees Celsius from -100 to 200");
        return static_cast<int16_t>(std::lround(t * 10));
    }

private:
    std::string where_;
};

// Held until every key has been read, because testGasCycle needs the value and all three times
// together, whatever order the keys came in.
struct TestGas {
    std::optional<uint16_t> value;
    uint32_t at = 0, hold = 0, every = 0;
};

// Splits on spaces, tabs and carriage returns, so a line from a CRLF file loses its trailing '\r'.
// Runs of separators give no empty words.
std::vector<std::string_view> words(std::string_view text)
{
    std::vector<std::string_view> out;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r'))
            ++i;
        const size_t start = i;
        while (i < text.size() && text[i] != ' ' && text[i] != '\t' && text[i] != '\r')
            ++i;
        if (i > start)
            out.push_back(text.substr(start, i - start));
    }
    return out;
}

// "key=value", or "key" alone for "key=on".
std::pair<std::string_view, std::string_view> keyAndValue(std::string_view token)
{
    // With no '=' the value becomes "on": "silent" reads as silent=on. A bare numeric key such as
    // "address" therefore fails as a number. Only the first '=' splits, so "a=b=c" has the value
    // "b=c".
    const size_t eq = token.find('=');
    return { token.substr(0, eq), eq == std::string_view::npos ? std::string_view("on") : token.substr(eq + 1) };
}

// A line that sets the bus's line itself, e.g. "line echo", in words.
void applyLineDirective(SimBus& bus, const std::vector<std::string_view>& tokens, const std::string& where)
{
    // A lone "line" fails. Each following word must be echo, with an optional on/off; "line
    // echo=off" switches echo off.
    const LineReader in(where);
    if (tokens.size() < 2)
        in.fail("line: expected what the line does (echo)");
    for (size_t i = 1; i < tokens.size(); ++i) {
        const auto [key, v] = keyAndValue(tokens[i]);
        if (key == "echo")
            bus.setEcho(in.onOff(key, v));
        else
            in.fail("unknown key of the line \"" + std::string(key) + "\" (echo)");
    }
}

} // namespace

SimDetector& addDetectorLine(SimBus& bus, std::string_view line, const std::string& where, AddressUse use)
{
    const LineReader in(where);
    // Everything from the first '#' on is a comment. A line may also arrive from the console,
    // which does not strip comments itself.
    const std::vector<std::string_view> tokens = words(line.substr(0, line.find('#')));
    if (tokens.empty())
        in.fail("no detector described");
    const std::optional<SimModel> model = simModelNamed(tokens[0]);
    if (!model)
        in.fail("unknown model \"" + std::string(tokens[0]) + "\" (ZOR-10, ZOR-11, ZOR-12 or ZOR-13)");

    // Everything is read and checked before the detector joins the bus; the
    // gas goes first, since it brings its factory settings.
    std::optional<uint8_t> address;
    // Defaults for keys the line leaves out: 19200 baud, even parity, one stop bit, and no gas
    // change unless gas= is given.
    std::optional<uint8_t> gas;
    uint32_t baud = 19200;
    ParityKind parity = ParityKind::Even;
    StopBitsKind stop = StopBitsKind::One;
    TestGas testGas;
    using Step = std::function<void(SimDetector&)>;
    // Settings other than the line parameters and gas become steps that run in the order written.
    // This lets them override the factory values that gas= brings, wherever gas= stands on the
    // line.
    std::vector<Step> steps;
    // Writes the raw holding register through setHolding, without the permission and range checks
    // of a bus write. The numbers are the register numbers SimDetector.cpp uses: 14 version, 5
    // range, 9 and 10 limits, 18 zero zone, 8 magnet, 16 relays.
    const auto setReg
        = [](uint16_t reg, uint16_t v) -> Step { return [reg, v](SimDetector& d) { d.setHolding(reg, v); }; };

    // A repeated key wins with its last value. Plain settings are overwritten, and repeated steps
    // all run in order, so the last one applies.
    for (size_t i = 1; i < tokens.size(); ++i) {
        const auto kv = keyAndValue(tokens[i]);
        const std::string_view key = kv.first, v = kv.second;
        const auto u16 = [&](uint64_t max = 65535) { return static_cast<uint16_t>(in.number(key, v, 0, max)); };
        // Detector addresses run from 1 to 247; 0 is left to broadcasts.
        if (key == "address")
            address = static_cast<uint8_t>(in.number(key, v, 1, 247));
        else if (key == "baud")
            baud = in.choice<uint32_t>(key, v,
                { { "1200", 1200 }, { "2400", 2400 }, { "4800", 4800 }, { "9600", 9600 }, { "19200", 19200 },
                    { "38400", 38400 }, { "57600", 57600 }, { "115200", 115200 } });
        else if (key == "parity")
            parity = in.choice<ParityKind>(
                key, v, { { "none", ParityKind::None }, { "odd", ParityKind::Odd }, { "even", ParityKind::Even } });
        else if (key == "stop")
            stop = in.choice<StopBitsKind>(key, v, { { "1", StopBitsKind::One }, { "2", StopBitsKind::Two } });
        else if (key == "gas")
            gas = static_cast<uint8_t>(in.number(key, v, 0, kSimGasCount - 1));
        else if (key == "serial")
            steps.push_back([n = in.number(key, v, 0, 0x7FFFFFFF)](SimDetector& d) { d.serial(n); });
        else if (key == "version")
            steps.push_back(setReg(14, u16()));
        else if (key == "range")
            steps.push_back(setReg(5, u16()));
        else if (key == "limit1")
            steps.push_back(setReg(9, u16()));
        else if (key == "limit2")
            steps.push_back(setReg(10, u16()));
        else if (key == "hysteresis")
            steps.push_back([h = static_cast<uint8_t>(u16(255))](SimDetector& d) { d.hysteresis(h); });
        else if (key == "zerozone")
            steps.push_back(setReg(18, u16()));
        else if (key == "magnet")
            steps.push_back(setReg(8, u16()));
        else if (key == "relays")
            steps.push_back(setReg(16, u16(7)));
        else if (key == "blocking")
            steps.push_back([on = in.onOff(key, v)](SimDetector& d) { d.blocking(on); });
        else if (key == "temperature")
            steps.push_back([t = in.tenths(key, v)](SimDetector& d) { d.temperature(t); });
        else if (key == "warmup")
            steps.push_back([ms = in.duration(key, v)](SimDetector& d) { d.warmUp(ms); });
        else if (key == "noise")
            steps.push_back([n = u16(1000)](SimDetector& d) { d.noise(n); });
        else if (key == "seed")
            steps.push_back([n = in.number(key, v, 0, 0xFFFFFFFF)](SimDetector& d) { d.seed(n); });
        else if (key == "response")
            steps.push_back([ms = in.duration(key, v)](SimDetector& d) { d.responseTime(ms); });
        else if (key == "error")
            steps.push_back([e = in.choice<SimError>(key, v,
                                 { { "none", SimError::None }, { "contaminated", SimError::Contaminated },
                                     { "missing", SimError::SensorMissing }, { "invalid", SimError::InvalidData },
                                     { "supply", SimError::SupplyLow }, { "hardware", SimError::Hardware } })](
                                SimDetector& d) { d.error(e); });
        else if (key == "radio")
            steps.push_back([on = in.onOff(key, v)](SimDetector& d) { d.radio(on); });
        else if (key == "testgas")
            testGas.value = u16();
        else if (key == "testgas-at")
            testGas.at = in.duration(key, v);
        else if (key == "testgas-for")
            testGas.hold = in.duration(key, v);
        else if (key == "testgas-every")
            testGas.every = in.duration(key, v);
        else if (key == "silent")
            steps.push_back([on = in.onOff(key, v)](SimDetector& d) { d.silent(on); });
        else if (key == "badcrc")
            steps.push_back([on = in.onOff(key, v)](SimDetector& d) { d.badCrc(on); });
        else if (key == "split")
            steps.push_back([ms = in.duration(key, v)](SimDetector& d) { d.splitAnswer(ms); });
        else if (key == "delay")
            steps.push_back([r = in.durations(key, v)](SimDetector& d) { d.delayAnswer(r.first, r.second); });
        else if (key == "turnaround")
            steps.push_back([ms = in.duration(key, v)](SimDetector& d) { d.turnaround(ms); });
        else if (key == "exception-reg")
            steps.push_back([p = in.pair(key, v, 65535)](
                                SimDetector& d) { d.exceptionOn(static_cast<uint16_t>(p.first), p.second); });
        else if (key == "exception-fn")
            steps.push_back([p = in.pair(key, v, 255)](
                                SimDetector& d) { d.exceptionOnFunction(static_cast<uint8_t>(p.first), p.second); });
        else if (key == "answer-address")
            steps.push_back([a = static_cast<uint8_t>(u16(255))](SimDetector& d) { d.answerFrom(a); });
        else if (key == "wrong-count")
            steps.push_back([on = in.onOff(key, v)](SimDetector& d) { d.wrongCount(on); });
        else if (key == "junk")
            steps.push_back([n = u16(255)](SimDetector& d) { d.junkAfterAnswer(n); });
        else
            in.fail("unknown key \"" + std::string(key) + "\"");
    }
    // A line with no address= fails, so every detector placed here has one.
    if (!address)
        in.fail("address=N missing");
    // Only OwnOnly rejects an address that is already in use; Shared, as the console uses it, lets
    // two detectors answer at one address.
    if (use == AddressUse::OwnOnly && bus.find(*address))
        in.fail("address " + std::to_string(*address) + " is taken");
    // Any of the three test-gas times without testgas=N is an error rather than being dropped.
    if (!testGas.value && (testGas.at || testGas.hold || testGas.every))
        in.fail("testgas-at, testgas-for and testgas-every need testgas=N");

    // Nothing touches the bus before this point, so a line that fails leaves the bus unchanged.
    // The baud, parity and stop choices above admit only values that line() accepts.
    SimDetector& d = bus.add(*model, *address);
    d.line(baud, parity, stop);
    // gas() comes before the steps because it resets range, limits, hysteresis, zero zone and
    // magnet, which the steps may then override.
    if (gas)
        d.gas(*gas);
    for (const auto& step : steps)
        step(d);
    // The test-gas cycle is scheduled last, once the detector has all its settings.
    if (testGas.value)
        d.testGasCycle(*testGas.value, testGas.at, testGas.hold, testGas.every);
    return d;
}

void loadBusText(SimBus& bus, std::string_view text, const std::string& name)
{
    // The count includes blank and comment lines, so messages name the line as an editor shows it.
    size_t lineNo = 0;
    while (!text.empty()) {
        const size_t nl = text.find('\n');
        const std::string_view line = text.substr(0, nl);
        // A last line without a newline is still read. A final newline leaves the text empty and
        // ends the loop, so it adds no extra line.
        text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
        ++lineNo;
        const std::vector<std::string_view> tokens = words(line.substr(0, line.find('#')));
        const std::string where = name + ":" + std::to_string(lineNo);
        if (tokens.empty())
            continue;
        // Only the first word decides the kind of line. The full line is passed on, and
        // addDetectorLine strips the comment again.
        if (tokens[0] == "line")
            applyLineDirective(bus, tokens, where);
        else
            addDetectorLine(bus, line, where);
    }
}

void loadBusFile(SimBus& bus, const std::string& path)
{
    // Binary mode keeps CRLF endings as they are; words() then drops the '\r'.
    std::ifstream file(Utf8Path(path), std::ios::binary);
    if (!file)
        throw SimBusFileError(path + ": cannot be read");
    std::ostringstream text;
    text << file.rdbuf();
    // The path labels every message, e.g. "my.bus:3: ...".
    loadBusText(bus, text.str(), path);
}

std::string_view demoBusText()
{
    // Returns the built-in description from DemoBus.h, which zor-sim loads as its default bus.
    return kDemoBus;
}

} // namespace zor
