#pragma once
// The tool's one settings file, ~/.config/zor-tool/zor-tool.conf (INI, as
// Qt writes it), read by zor-cli too: the port and line settings, the
// window's place, the journal's settings, the search options and what the
// other windows remember. What earlier versions kept in files of their own
// (zor-tool.ini beside it, a zor-tool.conf of Qt's unnamed organisation) is
// taken over the first time, a key the file already has left as it is, and
// those files removed (one that cannot be read is left for a later start).

#include <QSettings>
#include <QString>

namespace zor::ui {

QString SettingsPath();
QSettings SettingsFile();

} // namespace zor::ui
