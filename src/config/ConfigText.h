#pragma once
// The configuration file: JSON, versioned, readable by a technician (the
// format is described in docs/configuration-format.md). Writing gives
// version FormatVersion; reading takes every version up to it and names the
// reason for a file it cannot take.

#include "config/Configuration.h"

#include <optional>
#include <string>

namespace zor::config {

inline constexpr const char* FormatName = "zor-tool detector configuration";
inline constexpr int FormatVersion = 1;

// The file's text. Numbers of the readable part ("panel") are written with
// the given decimal separator; the keys go in only when the configuration
// keeps them.
std::string ToText(const Configuration& c, char separator = ',');

struct Parsed {
    std::optional<Configuration> Config;
    std::string Problem; // why the text is no configuration; empty when it is
};

// The configuration a text holds, or the reason it holds none: not JSON,
// another format, a version newer than this program reads, a field missing
// or out of its range. The readable part is not read: the raw values decide.
Parsed ParseText(const std::string& text);

} // namespace zor::config
