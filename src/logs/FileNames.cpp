/*
 * Builds file names that save dialogs propose, with characters a name may not hold replaced.
 */
#include "logs/FileNames.h"

#include <string_view>

namespace zor::logs {

namespace {

std::string SafeForFileName(const std::string& text)
{
    constexpr std::string_view forbidden = "/\\:*?\"<>|";
    std::string out;
    for (const char c : text) {
        // Control characters below 0x20 are replaced too, so a tab becomes '-'.
        if (c == ' ')
            out += '_';
        else if (forbidden.find(c) != std::string_view::npos || static_cast<unsigned char>(c) < 0x20)
            out += '-';
        else
            out += c;
    }
    return out;
}

} // namespace

std::string ProposedFileName(
    const std::vector<std::string>& parts, journal::WallTime when, bool withTime, const std::string& ext)
{
    std::string name;
    for (const std::string& part : parts)
        if (!part.empty())
            name += SafeForFileName(part) + "_";
    // "2026-12-13 14:37:05 +03:00".
    const std::string local = journal::LocalText(when);
    // The first ten characters are the date, then come the hour at 11 and the minute at 14:
    // "2026-12-13 14:37:05 +03:00" gives "2026-12-13_14-37".
    name += local.substr(0, 10);
    if (withTime)
        name += "_" + local.substr(11, 2) + "-" + local.substr(14, 2);
    return name + "." + ext;
}

std::string PortForFileName(const std::string& port)
{
    if (port.rfind("/dev/", 0) == 0)
        return port.substr(port.find_last_of('/') + 1);
    std::string out;
    for (size_t i = 0; i < port.size(); ++i) {
        // "://" as one dash.
        if (port.compare(i, 3, "://") == 0) {
            out += '-';
            // Together with the loop's ++i this skips all three characters.
            i += 2;
            continue;
        }
        out += port[i];
    }
    return out;
}

} // namespace zor::logs
