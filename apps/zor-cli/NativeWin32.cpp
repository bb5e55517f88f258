/*
 * Windows side of zor-cli's platform layer. The arguments are taken from the wide command line and
 * converted to UTF-8. Ports are opened through PortByName over a Win32 serial port and a TCP port,
 * and the catalogue comes from the Win32 port provider. The password is read through the console's
 * own handles with echo off. Arguments also switches the console to UTF-8, and zor-cli's main
 * calls it before printing anything.
 */
#include "Native.h"

#include "link/PortByName.h"
#include "link/TcpPort.h"
#include "link/Win32SerialPort.h"
#include "ports/Win32PortProvider.h"
#include "runtime/Win32Text.h"

#include <windows.h>

#include <shellapi.h>

namespace zor::cli {

std::vector<std::string> Arguments(int, char**)
{
    // The console shows the program's UTF-8 as such, and the arguments come
    // whole from the wide command line (char** holds them in the ANSI code
    // page, which has no room for a Cyrillic name on a Western Windows).
    win32::UseUtf8Console();
    std::vector<std::string> args;
    int n = 0;
    // CommandLineToArgvW returns null on failure, and then the loop adds nothing and the result is
    // empty. Index 0 is the program's name and is skipped.
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &n);
    for (int i = 1; wide && i < n; ++i)
        args.push_back(win32::Narrow(wide[i]));
    // The array comes as one block, and LocalFree releases it.
    LocalFree(wide);
    return args;
}

std::unique_ptr<SerialPort> SystemPort()
{
    return std::make_unique<PortByName>(std::make_unique<Win32SerialPort>(), std::make_unique<TcpPort>());
}

std::unique_ptr<ports::PortProvider> SystemPorts()
{
    return std::make_unique<ports::Win32PortProvider>();
}

std::optional<std::string> AskPassword(const std::string& role)
{
    // CONIN$ and CONOUT$ open the console itself, so redirected standard handles do not matter.
    // Without a console both opens fail.
    const HANDLE in = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
        OPEN_EXISTING, 0, nullptr);
    const HANDLE out = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
        nullptr, OPEN_EXISTING, 0, nullptr);
    DWORD was = 0;
    // GetConsoleMode fails when the input handle is not a console. Whichever handles did open are
    // closed before returning none.
    if (in == INVALID_HANDLE_VALUE || out == INVALID_HANDLE_VALUE || !GetConsoleMode(in, &was)) {
        if (in != INVALID_HANDLE_VALUE)
            CloseHandle(in);
        if (out != INVALID_HANDLE_VALUE)
            CloseHandle(out);
        return std::nullopt;
    }
    // The prompt is built in UTF-8 and widened, because WriteConsoleW shows Cyrillic whatever the
    // console's code page.
    const std::wstring prompt = win32::Widen("Пароль роли " + role + ": ");
    DWORD done = 0;
    WriteConsoleW(out, prompt.data(), static_cast<DWORD>(prompt.size()), &done, nullptr);
    // Line input makes the read return at Enter, processed input keeps the console's handling of
    // control keys, and echo is cleared. The old mode was saved in was and is restored right after
    // the read.
    SetConsoleMode(in, (was | ENABLE_LINE_INPUT | ENABLE_PROCESSED_INPUT) & ~static_cast<DWORD>(ENABLE_ECHO_INPUT));
    wchar_t line[512];
    DWORD got = 0;
    // At most 511 wide characters are read into the 512-element buffer. got counts the characters
    // read, including the CR LF that ends the line.
    const bool read = ReadConsoleW(in, line, 511, &got, nullptr) != 0;
    SetConsoleMode(in, was);
    WriteConsoleW(out, L"\r\n", 2, &done, nullptr);
    CloseHandle(in);
    CloseHandle(out);
    if (!read)
        return std::nullopt;
    // Trailing CR and LF are trimmed before conversion, so L"abc\r\n" gives "abc".
    std::wstring password(line, got);
    while (!password.empty() && (password.back() == L'\n' || password.back() == L'\r'))
        password.pop_back();
    return win32::Narrow(password);
}

bool ErrIsTerminal()
{
    DWORD mode = 0;
    // A file or pipe makes GetConsoleMode fail on the error handle, so only a console counts as a
    // terminal.
    return GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}

} // namespace zor::cli
