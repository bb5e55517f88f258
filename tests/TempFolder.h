#pragma once
// A new folder of a test's own below the system's temporary folder (/tmp,
// or the user's %TEMP% on Windows), named by prefix and a random part; its
// path in UTF-8 with '/' separators, which Windows takes too.

#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>

namespace zor::test {

inline std::string MakeTempFolder(const std::string& prefix)
{
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::filesystem::path dir
            = std::filesystem::temp_directory_path() / (prefix + "-" + std::to_string(random()));
        if (std::filesystem::create_directory(dir)) {
            const std::u8string name = dir.generic_u8string();
            return std::string(name.begin(), name.end());
        }
    }
    throw std::runtime_error("no temporary folder for " + prefix);
}

} // namespace zor::test
