/*
 * Stores and loads the main window's geometry bytes under one key, using a fresh SettingsFile for
 * each call.
 */
#include "ui/WindowPlaceStore.h"

#include "ui/SettingsFile.h"

namespace zor::ui {

void StoreWindowPlace(const QByteArray& geometry)
{
    SettingsFile().setValue("window/geometry", geometry);
}

QByteArray LoadWindowPlace()
{
    return SettingsFile().value("window/geometry").toByteArray();
}

} // namespace zor::ui
