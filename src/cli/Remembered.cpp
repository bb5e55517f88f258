/*
 * Reads the window's INI settings file into a flat map of "section/key" strings, then picks out
 * the technician's name and, when a usable baud rate is present, the remembered line settings.
 * ReadRemembered loads the whole file and hands the text to ParseIni, whose map FromIni turns into
 * a Remembered. Numeric fields that are missing or malformed keep LineMemory's defaults, and a
 * file that cannot be opened yields an empty Remembered.
 */
#include "cli/Remembered.h"

#include "runtime/Utf8Path.h"

#include <cctype>
#include <fstream>
#include <sstream>

namespace zor::cli {

namespace {

std::string Trim(const std::string& s)
{
    // Carriage returns are trimmed too, so files with CRLF line ends parse the same; an all-blank
    // string gives empty.
    const size_t a = s.find_first_not_of(" \t\r");
    if (a == std::string::npos)
        return "";
    return s.substr(a, s.find_last_not_of(" \t\r") - a + 1);
}

void AppendUtf8(std::string& out, unsigned code)
{
    // Covers code points up to 0xFFFF, the most four hex digits can make; e.g. 0x41A gives 0xD0
    // 0x9A.
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// Qt's INI value: quotes around it kept apart, \" \\ \n \t and \xHHHH undone.
std::string Unescape(const std::string& raw)
{
    std::string out;
    bool quoted = false;
    for (size_t i = 0; i < raw.size(); ++i) {
        const char c = raw[i];
        // Quotes only toggle quoting and are dropped; outside them a ';' starts a comment and ends
        // the value.
        if (c == '"') {
            quoted = !quoted;
            continue;
        }
        if (c == ';' && !quoted)
            break;
        // A backslash as the last character is kept as it is.
        if (c != '\\' || i + 1 >= raw.size()) {
            out += c;
            continue;
        }
        const char e = raw[++i];
        if (e == 'n')
            out += '\n';
        else if (e == 't')
            out += '\t';
        else if (e == 'r')
            out += '\r';
        else if (e == 'x') {
            unsigned code = 0;
            size_t n = 0;
            // Takes up to four hex digits and stops at the first non-hex character, so "\x41Az"
            // reads 0x41A and keeps "z".
            for (; n < 4 && i + 1 < raw.size() && std::isxdigit(static_cast<unsigned char>(raw[i + 1])); ++n)
                code = code * 16 + static_cast<unsigned>(std::stoi(std::string(1, raw[++i]), nullptr, 16));
            AppendUtf8(out, code);
        } else
            out += e;
    }
    return out;
}

std::optional<unsigned long> Unsigned(const std::map<std::string, std::string>& keys, const std::string& key)
{
    const auto it = keys.find(key);
    if (it == keys.end())
        return std::nullopt;
    try {
        size_t used = 0;
        const unsigned long v = std::stoul(it->second, &used);
        // The whole text must be consumed, so "9600x" gives nothing; an empty or out-of-range
        // value throws and also gives nothing.
        if (used == it->second.size())
            return v;
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

} // namespace

std::map<std::string, std::string> ParseIni(const std::string& text)
{
    std::map<std::string, std::string> keys;
    std::istringstream in(text);
    std::string section, line;
    while (std::getline(in, line)) {
        line = Trim(line);
        if (line.empty() || line[0] == ';' || line[0] == '#')
            continue;
        // Keys before any section, or in [General], are stored bare; others are prefixed, e.g.
        // [line] with baud=9600 gives "line/baud".
        if (line.front() == '[' && line.back() == ']') {
            section = line.substr(1, line.size() - 2);
            continue;
        }
        const size_t eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        const std::string key = Trim(line.substr(0, eq));
        // A repeated key overwrites the earlier value.
        keys[section.empty() || section == "General" ? key : section + "/" + key]
            = Trim(Unescape(Trim(line.substr(eq + 1))));
    }
    return keys;
}

Remembered FromIni(const std::map<std::string, std::string>& keys)
{
    Remembered r;
    if (const auto t = keys.find("journal/technician"); t != keys.end())
        r.technician = t->second;
    // Without a usable baud, line stays empty while the technician's name is still returned.
    const auto baud = Unsigned(keys, "line/baud");
    if (!baud)
        return r;
    LineMemory m;
    if (const auto p = keys.find("line/port"); p != keys.end())
        m.port = p->second;
    m.baud = static_cast<uint32_t>(*baud);
    m.byteSize = static_cast<uint8_t>(Unsigned(keys, "line/dataBits").value_or(m.byteSize));
    m.parity = static_cast<uint8_t>(Unsigned(keys, "line/parity").value_or(m.parity));
    m.stopBits = static_cast<uint8_t>(Unsigned(keys, "line/stopBits").value_or(m.stopBits));
    m.echo = static_cast<uint8_t>(Unsigned(keys, "line/echo").value_or(m.echo));
    // Only the exact text "true" sets rs485; any other value clears it.
    if (const auto rs = keys.find("line/rs485"); rs != keys.end())
        m.rs485 = rs->second == "true";
    r.line = m;
    return r;
}

Remembered ReadRemembered(const std::string& path)
{
    std::ifstream in(Utf8Path(path), std::ios::binary);
    // A missing or unreadable file yields the default Remembered: no line, empty technician.
    if (!in)
        return {};
    std::ostringstream text;
    text << in.rdbuf();
    return FromIni(ParseIni(text.str()));
}

} // namespace zor::cli
