/*
 * Converts between UTF-8 and UTF-16 by measuring first and then filling, formats system error
 * codes, and switches the console to UTF-8 while saving the earlier code pages once and restoring
 * them at exit.
 */
#include "runtime/Win32Text.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>

namespace zor::win32 {

std::wstring Widen(std::string_view utf8)
{
    std::wstring wide;
    if (utf8.empty())
        return wide;
    // Invalid input or a failed measure gives an empty string.
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    if (n <= 0)
        return wide;
    wide.resize(static_cast<size_t>(n));
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), n);
    return wide;
}

std::string Narrow(std::wstring_view utf16)
{
    std::string narrow;
    if (utf16.empty())
        return narrow;
    const int n
        = WideCharToMultiByte(CP_UTF8, 0, utf16.data(), static_cast<int>(utf16.size()), nullptr, 0, nullptr, nullptr);
    if (n <= 0)
        return narrow;
    narrow.resize(static_cast<size_t>(n));
    WideCharToMultiByte(CP_UTF8, 0, utf16.data(), static_cast<int>(utf16.size()), narrow.data(), n, nullptr, nullptr);
    return narrow;
}

std::string SystemErrorText(unsigned long code)
{
    wchar_t* text = nullptr;
    const DWORD n
        = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
            nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    // n is the count of characters written; when FormatMessageW fails, text stays null and n is 0,
    // so said is empty.
    std::wstring said(text ? text : L"", n);
    if (text)
        LocalFree(text);
    // Trailing line ends, spaces and periods go, so "Access is denied.\r\n" becomes "Access is
    // denied".
    while (
        !said.empty() && (said.back() == L'\n' || said.back() == L'\r' || said.back() == L' ' || said.back() == L'.'))
        said.pop_back();
    // With nothing left, the result is a fixed word followed by the number.
    return said.empty() ? "ошибка " + std::to_string(code) : Narrow(said);
}

namespace {

// Zero means the pages have not been saved yet.
UINT outputCodePage = 0;
UINT inputCodePage = 0;

void RestoreCodePages()
{
    // What the program wrote goes out in the pages it was written for.
    std::fflush(nullptr);
    if (outputCodePage != 0)
        SetConsoleOutputCP(outputCodePage);
    if (inputCodePage != 0)
        SetConsoleCP(inputCodePage);
}

} // namespace

void UseUtf8Console()
{
    // No console: GetConsole*CP give 0 and there is nothing to restore.
    if (outputCodePage == 0 && inputCodePage == 0) {
        outputCodePage = GetConsoleOutputCP();
        inputCodePage = GetConsoleCP();
        std::atexit(RestoreCodePages);
    }
    SetConsoleOutputCP(CP_UTF8);
    SetConsoleCP(CP_UTF8);
}

} // namespace zor::win32
