#pragma once
// The name a save dialog proposes: what the file holds, whose it is and
// when, as "Настройки_ZOR-10_09400123_2026-12-13.json", so that files saved
// on a round of a site sort by what they are and tell apart without
// renaming.

#include "journal/WallClock.h"

#include <string>
#include <vector>

namespace zor::logs {

// parts joined by "_" (empty ones left out), then the local day (and with
// withTime the hour and minute, "2026-12-13_14-37"), then "." and ext. A
// character no file name may hold on Linux or Windows becomes "-", a blank
// "_".
std::string ProposedFileName(
    const std::vector<std::string>& parts, journal::WallTime when, bool withTime, const std::string& ext);

// The port in a file name: "/dev/serial/by-id/usb-FTDI…" as its last part,
// "tcp://192.168.1.10:502" as "tcp-192.168.1.10-502" (after the rules above).
std::string PortForFileName(const std::string& port);

} // namespace zor::logs
