#pragma once
// A configuration folder of a test's own for as long as it lives: what the
// tool keeps there (the one settings file) neither comes from nor stays for
// the other tests of the run.

#include <QByteArray>
#include <QTemporaryDir>
#include <QtGlobal>

namespace zor::ui {

class ConfigFolder {
public:
    ConfigFolder()
        : before_(qgetenv("XDG_CONFIG_HOME"))
    {
        qputenv("XDG_CONFIG_HOME", dir.path().toUtf8());
    }
    ~ConfigFolder() { qputenv("XDG_CONFIG_HOME", before_); }
    ConfigFolder(const ConfigFolder&) = delete;
    ConfigFolder& operator=(const ConfigFolder&) = delete;
    QTemporaryDir dir;

private:
    QByteArray before_;
};

} // namespace zor::ui
