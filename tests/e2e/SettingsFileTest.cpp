// One settings file for the whole tool, the one zor-cli reads: what the
// window keeps (line settings, window place, journal settings, search
// options) goes to ~/.config/zor-tool/zor-tool.conf, and what an earlier
// version kept in zor-tool.ini is taken over once, nothing lost.

#include "ui/SettingsFile.h"
#include "ConfigFolder.h"
#include "cli/Remembered.h"
#include "runtime/UserFiles.h"
#include "ui/JournalSettingsStore.h"
#include "ui/LineMemoryStore.h"
#include "ui/WindowPlaceStore.h"

#include <QDir>
#include <QFile>
#include <QSettings>

#include <gtest/gtest.h>

namespace zor::ui {
namespace {

TEST(SettingsFile, WhatTheWindowKeepsIsWhatZorCliReads)
{
    ConfigFolder folder;
    LineMemory line;
    line.port = "/dev/serial/by-id/usb-FTDI-port0";
    line.baud = 9600;
    StoreLineMemory(line);
    JournalSettings journal;
    journal.technician = "Петров П. П.";
    StoreJournalSettings(journal);
    StoreWindowPlace(QByteArray("place"));

    const cli::Remembered read = cli::ReadRemembered(SettingsFilePath());
    ASSERT_TRUE(read.line);
    EXPECT_EQ(read.line->port, line.port);
    EXPECT_EQ(read.line->baud, 9600u);
    EXPECT_EQ(read.technician, journal.technician);
    EXPECT_EQ(QDir(folder.dir.path() + "/zor-tool").entryList(QDir::Files), QStringList { "zor-tool.conf" });
}

TEST(SettingsFile, AnEarlierVersionsFilesAreTakenOverOnceAndRemoved)
{
    ConfigFolder folder;
    const QString earlier = QSettings(QSettings::IniFormat, QSettings::UserScope, "zor-tool", "zor-tool").fileName();
    QFile::remove(earlier);
    {
        QSettings old(earlier, QSettings::IniFormat);
        old.setValue("line/port", "/dev/ttyUSB3");
        old.setValue("line/baud", 38400);
        old.setValue("journal/technician", "Сидоров");
        // Kept in both: the one file's value stands.
        old.setValue("window/geometry", QByteArray("old"));
    }
    {
        QDir().mkpath(folder.dir.path() + "/zor-tool");
        QSettings now(SettingsPath(), QSettings::IniFormat);
        now.setValue("window/geometry", QByteArray("new"));
    }
    const std::optional<LineMemory> line = LoadLineMemory();
    ASSERT_TRUE(line);
    EXPECT_EQ(line->port, "/dev/ttyUSB3");
    EXPECT_EQ(line->baud, 38400u);
    EXPECT_EQ(LoadJournalSettings().technician, "Сидоров");
    EXPECT_EQ(LoadWindowPlace(), QByteArray("new"));
    EXPECT_FALSE(QFile::exists(earlier));
    EXPECT_EQ(cli::ReadRemembered(SettingsFilePath()).technician, "Сидоров");
}

// An earlier file the tool cannot read (made by another user, its rights
// taken away) is left where it is: the technician's port, line and journal
// settings in it must not go with it. Whoever can read it gets them taken
// over; either way they are in one of the two files afterwards.
TEST(SettingsFile, AnEarlierFileNotReadIsKept)
{
    ConfigFolder folder;
    const QString earlier = QSettings(QSettings::IniFormat, QSettings::UserScope, "zor-tool", "zor-tool").fileName();
    {
        // Written as an earlier run left it (not through QSettings, which
        // would keep what it wrote at hand), in a folder of its own.
        ASSERT_TRUE(QDir().mkpath(QFileInfo(earlier).path()));
        QFile old(earlier);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly | QIODevice::Truncate));
        old.write("[journal]\ntechnician=Сидоров\n\n[line]\nbaud=38400\nport=/dev/ttyUSB3\n");
    }
    ASSERT_TRUE(QFile::setPermissions(earlier, QFileDevice::WriteOwner));

    const std::optional<LineMemory> line = LoadLineMemory();
    const bool takenOver
        = line && line->port == "/dev/ttyUSB3" && line->baud == 38400u && LoadJournalSettings().technician == "Сидоров";
    EXPECT_TRUE(takenOver || QFile::exists(earlier));
    if (!takenOver) {
        // Kept as it was, for a start that can read it.
        QFile::setPermissions(earlier, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        QFile kept(earlier);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_TRUE(kept.readAll().contains("/dev/ttyUSB3"));
    }
    QFile::remove(earlier);
}

} // namespace
} // namespace zor::ui
