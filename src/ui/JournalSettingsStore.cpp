/*
 * Saves and loads the journal's settings under the "journal" group of the settings file that
 * SettingsFile returns. Storing writes each field as it stands. Loading starts from a default
 * JournalSettings, so a key never written keeps its default. It also clamps every number into a
 * fixed range, so a damaged or hand-edited file cannot yield an interval, tolerance or alarm time
 * outside it.
 */
#include "ui/JournalSettingsStore.h"

#include "ui/SettingsFile.h"

#include <algorithm>

namespace zor::ui {

void StoreJournalSettings(const JournalSettings& settings)
{
    QSettings s = SettingsFile();
    s.beginGroup("journal");
    s.setValue("technician", QString::fromStdString(settings.technician));
    s.setValue("intervalMonths", settings.intervalMonths);
    s.setValue("cylinderLot", QString::fromStdString(settings.cylinderLot));
    s.setValue("cylinderConc", QString::fromStdString(settings.cylinderConc));
    // An absent expiry is written as an empty text rather than having its key removed.
    s.setValue("cylinderExpiry",
        settings.cylinderExpiry ? QString::fromStdString(journal::DateText(*settings.cylinderExpiry)) : QString());
    s.setValue("testIntervalMonths", settings.testIntervalMonths);
    s.setValue("testTolerancePct", settings.testCriteria.tolerancePct);
    // One key per alarm, numbered from 0 (testAlarmSec0, testAlarmSec1 …), as many as alarmSec
    // holds.
    for (size_t i = 0; i < settings.testCriteria.alarmSec.size(); ++i)
        s.setValue(QString("testAlarmSec%1").arg(i), settings.testCriteria.alarmSec[i]);
}

JournalSettings LoadJournalSettings()
{
    QSettings s = SettingsFile();
    s.beginGroup("journal");
    JournalSettings settings;
    settings.technician = s.value("technician").toString().toStdString();
    // The default is also the fallback, and the result is held to 1..60. For example, a stored 0
    // loads as 1 and a stored 120 loads as 60.
    settings.intervalMonths = std::clamp(s.value("intervalMonths", settings.intervalMonths).toInt(), 1, 60);
    settings.cylinderLot = s.value("cylinderLot").toString().toStdString();
    settings.cylinderConc = s.value("cylinderConc").toString().toStdString();
    journal::Date d;
    // cylinderExpiry stays empty when the stored text does not parse as a date.
    if (journal::ParseDate(s.value("cylinderExpiry").toString().toStdString(), d))
        settings.cylinderExpiry = d;
    settings.testIntervalMonths = std::clamp(s.value("testIntervalMonths", settings.testIntervalMonths).toInt(), 1, 60);
    TestCriteria& c = settings.testCriteria;
    c.tolerancePct = std::clamp(s.value("testTolerancePct", c.tolerancePct).toDouble(), 1.0, 50.0);
    for (size_t i = 0; i < c.alarmSec.size(); ++i)
        c.alarmSec[i] = std::clamp(s.value(QString("testAlarmSec%1").arg(i), c.alarmSec[i]).toUInt(), 5u, 600u);
    return settings;
}

} // namespace zor::ui
