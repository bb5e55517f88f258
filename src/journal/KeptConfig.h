#pragma once
// A detector's configuration as the journal keeps it, per serial number: the
// text of a configuration file, when and why it was kept.

#include <cstdint>
#include <string>

namespace zor::journal {

// Why a configuration was kept: before a write of the tool (as found),
// after it once read back (as left), written to a file (saved), or found
// changed by something other than this tool (then it is what the next read
// is compared with, like one left by the tool).
enum class KeptState : int { Found = 1, Left = 2, Saved = 3, Outside = 4 };

struct KeptConfig {
    int64_t id = 0;
    int32_t serial = 0;
    int64_t unixTime = 0;
    std::string when; // local time, as the records write it
    KeptState state = KeptState::Found;
    int64_t record = 0; // the journal record it belongs to; 0: none
    std::string text; // the configuration file's text
    std::string file; // where it was saved; empty otherwise
    std::string by; // the colleague whose it is (the company's journal); empty: this laptop's
};

} // namespace zor::journal
