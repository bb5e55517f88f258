// What Windows shows about a port (link/PortFacts.h). A COM port has no
// device node, owner group or /proc: a refused open is another program
// holding it (Win32Comm.h), and which one Windows does not tell an ordinary
// user; brltty and ModemManager are Linux's. The FTDI driver keeps each
// adapter's latency timer in the registry beside the COM name it gave it.

#include "link/PortFacts.h"

#include "runtime/Win32Text.h"

#include <windows.h>

#include <lmcons.h>

#include <vector>

namespace zor {

namespace {

// A string or number value of an open key.
std::wstring TextValue(HKEY key, const wchar_t* name)
{
    wchar_t text[64] {};
    DWORD size = sizeof text - sizeof(wchar_t);
    DWORD type = 0;
    if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(text), &size) != ERROR_SUCCESS
        || type != REG_SZ)
        return {};
    return text;
}

std::optional<DWORD> NumberValue(HKEY key, const wchar_t* name)
{
    DWORD value = 0;
    DWORD size = sizeof value;
    DWORD type = 0;
    if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) != ERROR_SUCCESS
        || type != REG_DWORD)
        return std::nullopt;
    return value;
}

// The names of the subkeys of key.
std::vector<std::wstring> Subkeys(HKEY key)
{
    std::vector<std::wstring> names;
    wchar_t name[256];
    for (DWORD i = 0;; ++i) {
        DWORD size = 256;
        if (RegEnumKeyExW(key, i, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        names.emplace_back(name, size);
    }
    return names;
}

} // namespace

std::string DeviceNode(const std::string& name)
{
    return name;
}

std::string NodeGroup(const std::string&)
{
    return {};
}

std::string UserName()
{
    wchar_t name[UNLEN + 1];
    DWORD size = UNLEN + 1;
    return GetUserNameW(name, &size) ? win32::Narrow(name) : std::string();
}

std::string ProgramHolding(const std::string&, const std::string&)
{
    return {};
}

std::optional<int> LatencyTimerMs(const std::string& name, const std::string&)
{
    // HKLM\SYSTEM\CurrentControlSet\Enum\FTDIBUS\<device>\<instance>\Device
    // Parameters holds PortName ("COM5") and LatencyTimer.
    HKEY bus = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SYSTEM\\CurrentControlSet\\Enum\\FTDIBUS", 0, KEY_READ, &bus)
        != ERROR_SUCCESS)
        return std::nullopt;
    const std::wstring port = win32::Widen(name);
    std::optional<int> latency;
    for (const std::wstring& device : Subkeys(bus)) {
        HKEY devices = nullptr;
        if (RegOpenKeyExW(bus, device.c_str(), 0, KEY_READ, &devices) != ERROR_SUCCESS)
            continue;
        for (const std::wstring& instance : Subkeys(devices)) {
            HKEY parameters = nullptr;
            const std::wstring path = instance + L"\\Device Parameters";
            if (RegOpenKeyExW(devices, path.c_str(), 0, KEY_READ, &parameters) != ERROR_SUCCESS)
                continue;
            if (!latency && _wcsicmp(TextValue(parameters, L"PortName").c_str(), port.c_str()) == 0)
                if (const auto ms = NumberValue(parameters, L"LatencyTimer"))
                    latency = static_cast<int>(*ms);
            RegCloseKey(parameters);
        }
        RegCloseKey(devices);
    }
    RegCloseKey(bus);
    return latency;
}

bool ProgramRunning(const std::string&, const std::string&)
{
    return false;
}

} // namespace zor
