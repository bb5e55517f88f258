#pragma once
// The main window's size and place kept across runs, in the tool's one
// settings file (SettingsFile.h).

#include <QByteArray>

namespace zor::ui {

void StoreWindowPlace(const QByteArray& geometry);
// Empty before the first run that stored one.
QByteArray LoadWindowPlace();

} // namespace zor::ui
