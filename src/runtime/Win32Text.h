#pragma once
// Text between the project's UTF-8 and Windows's UTF-16, and the system's
// own words for an error code (in the language of the technician's
// Windows), for the Windows files of every layer.

#include <string>
#include <string_view>

namespace zor::win32 {

std::wstring Widen(std::string_view utf8);
std::string Narrow(std::wstring_view utf16);

// What the system says of a GetLastError or WSAGetLastError code, without
// the line end it puts after it; the number when it says nothing.
std::string SystemErrorText(unsigned long code);

// The console the program writes to shows and reads UTF-8 while the
// program runs; the code pages it had come back when it ends (the console
// is the technician's, shared with the programs run after).
void UseUtf8Console();

} // namespace zor::win32
