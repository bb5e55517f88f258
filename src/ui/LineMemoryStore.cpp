/*
 * Writes the port and line settings into the "line" group of the shared settings file and reads
 * them back. A load finds nothing until a store has written "baud". Each numeric or flag value
 * that is missing falls back to the value a default-built LineMemory has.
 */
#include "ui/LineMemoryStore.h"

#include "ui/SettingsFile.h"

namespace zor::ui {

void StoreLineMemory(const LineMemory& line)
{
    QSettings s = SettingsFile();
    s.beginGroup("line");
    s.setValue("port", QString::fromStdString(line.port));
    s.setValue("baud", line.baud);
    s.setValue("dataBits", line.byteSize);
    s.setValue("parity", line.parity);
    s.setValue("stopBits", line.stopBits);
    s.setValue("rs485", line.rs485);
    s.setValue("echo", line.echo);
    s.setValue("network", QString::fromStdString(line.network));
}

std::optional<LineMemory> LoadLineMemory()
{
    QSettings s = SettingsFile();
    s.beginGroup("line");
    // "baud" marks a stored set, so a missing key means no earlier run stored any, and the caller
    // gets nothing rather than defaults.
    if (!s.contains("baud"))
        return std::nullopt;
    LineMemory line;
    line.port = s.value("port").toString().toStdString();
    line.baud = s.value("baud", line.baud).toUInt();
    line.byteSize = static_cast<uint8_t>(s.value("dataBits", line.byteSize).toUInt());
    line.parity = static_cast<uint8_t>(s.value("parity", line.parity).toUInt());
    line.stopBits = static_cast<uint8_t>(s.value("stopBits", line.stopBits).toUInt());
    line.rs485 = s.value("rs485", line.rs485).toBool();
    line.echo = static_cast<uint8_t>(s.value("echo", line.echo).toUInt());
    line.network = s.value("network").toString().toStdString();
    return line;
}

} // namespace zor::ui
