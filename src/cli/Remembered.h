#pragma once
// What the window remembers that zor-cli starts from: the port and line
// settings and the technician's name, read from the window's settings file
// (runtime/UserFiles.h: the INI file Qt writes). Read only:
// zor-cli never changes what the window will start with.

#include "app/LineMemory.h"

#include <map>
#include <optional>
#include <string>

namespace zor::cli {

// The keys of an INI text by "section/key", values unquoted and unescaped
// as Qt writes them.
std::map<std::string, std::string> ParseIni(const std::string& text);

struct Remembered {
    std::optional<LineMemory> line;
    std::string technician;
};

Remembered FromIni(const std::map<std::string, std::string>& keys);

// What the file holds; nothing when it is not there.
Remembered ReadRemembered(const std::string& path);

} // namespace zor::cli
