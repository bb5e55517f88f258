#pragma once
// A path the tool holds as UTF-8 (all of them: from the command line, the
// settings, the system's folders) as the file system takes it. On Windows a
// path made straight from a std::string is read in the system's ANSI code
// page, which loses a Cyrillic user name; made from UTF-8 it is whole.

#include <filesystem>
#include <string>

namespace zor {

inline std::filesystem::path Utf8Path(const std::string& utf8)
{
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

} // namespace zor
