/*
 * Reads the machine's serial ports in two ways: the name and data pairs under the registry's
 * SERIALCOMM device map, which PortMapFromValues turns into the port map, and one record per
 * device found through SetupAPI. ReadPorts reads the map first, then enumerates the device
 * interfaces of each interface class and the devices of each device class, appending every record
 * to one list in that order with no duplicates removed. Every helper opens and releases its own
 * registry key or device set, and each one hands back Windows UTF-16 text as UTF-8.
 */
#include "ports/Win32PortProvider.h"

#include "ports/PortMapValues.h"

#include <windows.h>

#include <initguid.h>

#include <devguid.h>
#include <setupapi.h>

#include <algorithm>
#include <string>
#include <vector>

namespace zor::ports {

namespace {

// Two calls: the first measures the UTF-8 byte count, the second fills a string of that size. A
// failed measure gives an empty string, and the terminator is never part of the result.
std::string utf8(const wchar_t* text, size_t length)
{
    if (length == 0)
        return {};
    const int n = WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(n > 0 ? n : 0), '\0');
    if (n > 0)
        WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), out.data(), n, nullptr, nullptr);
    return out;
}

// A string of a buffer that may or may not end in its terminator.
std::string utf8(const std::vector<wchar_t>& buffer)
{
    size_t length = 0;
    // The scan stops at the first NUL or at the buffer's end, so a value stored without its
    // terminator still gives exactly its characters.
    while (length < buffer.size() && buffer[length] != L'\0')
        ++length;
    return utf8(buffer.data(), length);
}

std::vector<PortMapValue> readPortMapValues()
{
    std::vector<PortMapValue> values;
    HKEY key = nullptr;
    // When the key cannot be opened, the map is read as having no ports.
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_READ, &key) != ERROR_SUCCESS)
        return values;
    DWORD count = 0;
    DWORD longestName = 0;
    DWORD longestData = 0;
    // The longest name comes back in characters without its terminator; the longest data comes
    // back in bytes.
    if (RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &count, &longestName, &longestData,
            nullptr, nullptr)
        == ERROR_SUCCESS) {
        for (DWORD i = 0; i < count; ++i) {
            std::vector<wchar_t> name(longestName + 1);
            // The data buffer is in characters, plus one slot that stays zero: dataBytes allows
            // only longestData bytes, so the buffer always ends in a NUL.
            std::vector<wchar_t> data(longestData / sizeof(wchar_t) + 1);
            // In, the name buffer's size in characters; out, the characters copied without the
            // terminator.
            DWORD nameLength = static_cast<DWORD>(name.size());
            DWORD dataBytes = longestData;
            DWORD type = 0;
            // A value that fails to read, for example one grown since the query, or one that is
            // not a string is skipped without ending the loop.
            if (RegEnumValueW(
                    key, i, name.data(), &nameLength, nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &dataBytes)
                    != ERROR_SUCCESS
                || type != REG_SZ)
                continue;
            values.push_back({ utf8(name.data(), nameLength), utf8(data) });
        }
    }
    // Reached on both paths once the key has opened, so the key is closed exactly once.
    RegCloseKey(key);
    return values;
}

// The first call only measures. A size of zero means the device has no such property and gives an
// empty string; the spare slot past the written bytes stays zero.
std::string registryProperty(HDEVINFO set, SP_DEVINFO_DATA& device, DWORD property)
{
    DWORD bytes = 0;
    SetupDiGetDeviceRegistryPropertyW(set, &device, property, nullptr, nullptr, 0, &bytes);
    if (bytes == 0)
        return {};
    std::vector<wchar_t> value(bytes / sizeof(wchar_t) + 1);
    if (!SetupDiGetDeviceRegistryPropertyW(
            set, &device, property, nullptr, reinterpret_cast<BYTE*>(value.data()), bytes, nullptr))
        return {};
    return utf8(value);
}

std::string instanceId(HDEVINFO set, SP_DEVINFO_DATA& device)
{
    DWORD length = 0;
    SetupDiGetDeviceInstanceIdW(set, &device, nullptr, 0, &length);
    // The measured length counts the terminator; the extra slot keeps the buffer NUL-ended even
    // so.
    std::vector<wchar_t> id(length + 1);
    if (length == 0 || !SetupDiGetDeviceInstanceIdW(set, &device, id.data(), length, nullptr))
        return {};
    return utf8(id);
}

std::string keyValue(HKEY key, const wchar_t* name)
{
    // A fixed 256 characters: a longer value fails with ERROR_MORE_DATA and reads as empty.
    std::vector<wchar_t> data(256);
    DWORD bytes = static_cast<DWORD>(data.size() * sizeof(wchar_t));
    DWORD type = 0;
    if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &bytes) != ERROR_SUCCESS
        || type != REG_SZ)
        return {};
    return utf8(data);
}

// What the setup database says about one device; a device interface
// carries its path, matched by the "(COMn)" of its description, instead of
// a port name.
TPortEntry deviceRecord(HDEVINFO set, SP_DEVINFO_DATA& device, bool viaInterface)
{
    // Each property missing from the device leaves its field empty.
    TPortEntry record;
    record.Driver = registryProperty(set, device, SPDRP_DRIVER);
    record.Service = registryProperty(set, device, SPDRP_SERVICE);
    record.NamePDO = registryProperty(set, device, SPDRP_PHYSICAL_DEVICE_OBJECT_NAME);
    record.Description = registryProperty(set, device, SPDRP_DEVICEDESC);
    record.Manufacturer = registryProperty(set, device, SPDRP_MFG);
    record.InstanceId = instanceId(set, device);
    // Built even when the instance id could not be read, which leaves only the fixed prefix and
    // suffix.
    record.RegKey = "HKLM\\SYSTEM\\CurrentControlSet\\Enum\\" + record.InstanceId + "\\Device Parameters";
    if (viaInterface)
        return record;
    // Only devices enumerated by class look up PortName in their device key; SetupDiOpenDevRegKey
    // reports failure as INVALID_HANDLE_VALUE, not null.
    const HKEY key = SetupDiOpenDevRegKey(set, &device, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_READ);
    if (key != INVALID_HANDLE_VALUE) {
        record.PortName = keyValue(key, L"PortName");
        RegCloseKey(key);
    }
    return record;
}

// The classes whose device interfaces are enumerated, then those whose
// devices are: modems, COM ports and the ports class, then every class a
// serial port hides in (infrared, adapters, Bluetooth, modems,
// multifunction and multiport cards, legacy drivers).
const GUID kComPortInterface = { 0x86E0D1E0, 0x8089, 0x11D0, { 0x9C, 0xE4, 0x08, 0x00, 0x3E, 0x30, 0x1F, 0x73 } };
const GUID kModemInterface = { 0x2C7089AA, 0x2E0E, 0x11D1, { 0xB1, 0x14, 0x00, 0xC0, 0x4F, 0xC2, 0xAA, 0xE4 } };
const GUID kInterfaceClasses[] = { kModemInterface, kComPortInterface, GUID_DEVCLASS_PORTS };
const GUID kDeviceClasses[]
    = { GUID_DEVCLASS_PORTS, GUID_DEVCLASS_INFRARED, GUID_DEVCLASS_ADAPTER, GUID_DEVCLASS_BLUETOOTH,
          GUID_DEVCLASS_MODEM, GUID_DEVCLASS_MULTIFUNCTION, GUID_DEVCLASS_MULTIPORTSERIAL, GUID_DEVCLASS_LEGACYDRIVER };

void readDevices(const GUID& guid, bool viaInterface, bool presentOnly, std::vector<TPortEntry>& records)
{
    // presentOnly adds DIGCF_PRESENT, and viaInterface switches from listing devices to listing
    // device interfaces of the same GUID.
    const DWORD flags = (presentOnly ? DIGCF_PRESENT : 0u) | (viaInterface ? DIGCF_DEVICEINTERFACE : 0u);
    const HDEVINFO set = SetupDiGetClassDevsW(&guid, nullptr, nullptr, flags);
    if (set == INVALID_HANDLE_VALUE)
        return;
    // No bound: the loop ends at the first index the enumeration reports past the end. A device
    // interface whose detail fails is skipped, and the loop goes on to the next one.
    for (DWORD i = 0;; ++i) {
        SP_DEVINFO_DATA device {};
        device.cbSize = sizeof(device);
        if (viaInterface) {
            SP_DEVICE_INTERFACE_DATA iface {};
            iface.cbSize = sizeof(iface);
            if (!SetupDiEnumDeviceInterfaces(set, nullptr, &guid, i, &iface))
                break;
            // The device behind the interface comes with the interface's
            // detail, which has to be asked for whole.
            DWORD bytes = 0;
            SetupDiGetDeviceInterfaceDetailW(set, &iface, nullptr, 0, &bytes, nullptr);
            // The max keeps the buffer large enough for the cbSize write even when the sizing call
            // reports zero bytes.
            std::vector<BYTE> detail(std::max<DWORD>(bytes, sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W)));
            auto* path = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_W*>(detail.data());
            // cbSize is the size of the fixed structure, not of the whole buffer.
            path->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W);
            if (!SetupDiGetDeviceInterfaceDetailW(
                    set, &iface, path, static_cast<DWORD>(detail.size()), nullptr, &device))
                continue;
        } else if (!SetupDiEnumDeviceInfo(set, i, &device)) {
            break;
        }
        records.push_back(deviceRecord(set, device, viaInterface));
    }
    // Every break leads here, so each device set is destroyed once.
    SetupDiDestroyDeviceInfoList(set);
}

} // namespace

// Only the registry, with no SetupAPI enumeration.
PortMap ReadPortMap()
{
    return PortMapFromValues(readPortMapValues());
}

// Records from interfaces come before records from device classes, each group in the order of its
// array.
PlatformPorts Win32PortProvider::ReadPorts()
{
    PlatformPorts ports;
    ports.map = ReadPortMap();
    for (const GUID& guid : kInterfaceClasses)
        readDevices(guid, true, presentOnly_, ports.devices);
    for (const GUID& guid : kDeviceClasses)
        readDevices(guid, false, presentOnly_, ports.devices);
    return ports;
}

} // namespace zor::ports
