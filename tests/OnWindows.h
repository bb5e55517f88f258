#pragma once
// Whether the tests run on Windows, for the few that check what only Linux
// shows (/proc, /sys, brltty, ModemManager) and say so when they skip.

namespace zor::test {

#ifdef _WIN32
inline constexpr bool kOnWindows = true;
#else
inline constexpr bool kOnWindows = false;
#endif

} // namespace zor::test
