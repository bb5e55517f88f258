#include "ui/SettingsFile.h"

#include "runtime/UserFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace zor::ui {

namespace {

// The files of earlier versions: the line, window and journal settings in
// an INI file of their own name, the commissioning window's in Qt's default
// file of a program without an organisation.
QStringList EarlierFiles()
{
    return { QSettings(QSettings::IniFormat, QSettings::UserScope, "zor-tool", "zor-tool").fileName(),
        QSettings(QSettings::NativeFormat, QSettings::UserScope, "Unknown Organization", "zor-tool").fileName() };
}

void TakeOverEarlierFiles(QSettings& settings)
{
    for (const QString& path : EarlierFiles()) {
        if (path == settings.fileName() || !QFile::exists(path))
            continue;
        QSettings earlier(path, QSettings::IniFormat);
        for (const QString& key : earlier.allKeys())
            if (!settings.contains(key))
                settings.setValue(key, earlier.value(key));
        settings.sync();
        // Removed only once it was read in full and what it held is safely
        // in the one file; one that cannot be read (another user's, its
        // rights taken away) waits for a start that can.
        if (earlier.status() == QSettings::NoError && settings.status() == QSettings::NoError)
            QFile::remove(path);
    }
}

} // namespace

QString SettingsPath()
{
    return QString::fromStdString(SettingsFilePath());
}

QSettings SettingsFile()
{
    // Once per run and file (the tests give each run a folder of its own).
    static QString takenOver;
    if (takenOver != SettingsPath()) {
        takenOver = SettingsPath();
        QSettings settings(takenOver, QSettings::IniFormat);
        TakeOverEarlierFiles(settings);
    }
    return QSettings(SettingsPath(), QSettings::IniFormat);
}

} // namespace zor::ui
