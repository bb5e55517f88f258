// The journal on a small tmpfs that fills up or is remounted read-only (as
// root; skipped where a mount is refused): a healthy journal stays where it
// is, whole, its records are read, the technician is told what is wrong and
// what to do, and records go in again once the disk takes them.

#include "journal/JournalStore.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/mount.h>
#include <unistd.h>

namespace zor::journal {
namespace {

namespace fs = std::filesystem;

class JournalDiskTest : public ::testing::Test {
protected:
    // Mounts a 512 KiB tmpfs over a fresh temporary directory and seeds it with a journal of three
    // records, so every test starts with Count() == 3 on a disk small enough to fill quickly.
    void SetUp() override
    {
        // mkdtemp rewrites the XXXXXX in place, so the template must be a writable array rather
        // than a string literal.
        char tmpl[] = "/tmp/zor-journal-disk-XXXXXX";
        dir_ = mkdtemp(tmpl);
        if (mount("tmpfs", dir_.c_str(), "tmpfs", 0, "size=512k") != 0) {
            // errno is saved first because fs::remove may overwrite it before the skip message is
            // built.
            const int e = errno;
            fs::remove(dir_);
            GTEST_SKIP() << "no tmpfs to fill here (mount: " << std::strerror(e) << "); run as root";
        }
        // Set only once the mount has succeeded, so TearDown never unmounts a directory that was
        // skipped.
        mounted_ = true;
        path_ = dir_ + "/journal.sqlite";
        auto opened = JournalStore::Open(path_, clock_);
        ASSERT_TRUE(opened.store);
        for (int i = 0; i < 3; ++i)
            ASSERT_GT(opened.store->Append(Sample(120000 + i)), 0);
    }
    void TearDown() override
    {
        if (!mounted_)
            return;
        // A lazy detach does not fail when something still holds the mount busy, and the directory
        // under it can then be removed.
        umount2(dir_.c_str(), MNT_DETACH);
        fs::remove(dir_);
    }
    // Ten readings with 40-character values make each record take real space on the small disk.
    static JournalRecord Sample(int32_t serial)
    {
        JournalRecord r;
        r.unixTime = 1'765'450'000;
        r.when = "2025-12-11 11:46:40 +01:00";
        r.model = "ZOR-12";
        r.serial = serial;
        r.operation = "Запись параметров";
        r.kind = 1;
        r.success = true;
        r.result = "Параметры изменены!";
        r.readings.assign(10, Reading { "Регистр", std::string(40, 'a'), "b" });
        return r;
    }
    // Fills the disk to its last byte.
    void Fill()
    {
        // Writes 4096-byte zero blocks and flushes each one, so a full disk shows up as a failed
        // write and ends the loop.
        std::ofstream f(dir_ + "/fill", std::ios::binary);
        const std::string block(4096, '\0');
        while (f.write(block.data(), static_cast<std::streamsize>(block.size())))
            f.flush();
    }
    void Free() { fs::remove(dir_ + "/fill"); }
    // True when no entry in the directory has "damaged" in its name, meaning the journal was not
    // set aside as damaged.
    bool NothingMovedAside() const
    {
        for (const auto& entry : fs::directory_iterator(dir_))
            if (entry.path().filename().string().find("damaged") != std::string::npos)
                return false;
        return true;
    }
    static std::string Bytes(const std::string& path)
    {
        std::ifstream f(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), {});
    }

    std::string dir_;
    std::string path_;
    bool mounted_ = false;
    FixedClock clock_ { { 1'765'450'000, 60 } };
};

TEST_F(JournalDiskTest, AHealthyJournalOnAFullDiskIsKeptReadAndToldWhy)
{
    Fill();
    auto opened = JournalStore::Open(path_, clock_);
    ASSERT_TRUE(opened.store) << opened.problem.text;
    EXPECT_EQ(opened.message, "");
    EXPECT_TRUE(NothingMovedAside());
    EXPECT_EQ(opened.problem.brief, "нет места на диске");
    EXPECT_TRUE(opened.problem.text.starts_with("Нет места на диске для журнала " + path_ + ". Освободите место"))
        << opened.problem.text;
    EXPECT_EQ(opened.store->Count(), 3);
    // Append returns id 0 when the record could not be stored.
    EXPECT_EQ(opened.store->Append(Sample(7)), 0);
    Free();
    // Probe is called after the space is freed and before the next Append.
    EXPECT_TRUE(opened.store->Probe());
    EXPECT_GT(opened.store->Append(Sample(7)), 0);
    EXPECT_EQ(opened.store->Count(), 4);
}

TEST_F(JournalDiskTest, AJournalOnADiskThatFillsWhileOpenSaysSoAndGoesOnOnceFreed)
{
    auto opened = JournalStore::Open(path_, clock_);
    ASSERT_TRUE(opened.store);
    Fill();
    int64_t id = 0;
    // The write-ahead log may still have room for a record or two.
    for (int i = 0; i < 50 && (id = opened.store->Append(Sample(10 + i))) > 0; ++i) { }
    EXPECT_EQ(id, 0);
    EXPECT_EQ(opened.store->Problem().brief, "нет места на диске");
    Free();
    EXPECT_GT(opened.store->Append(Sample(99)), 0);
    EXPECT_TRUE(opened.store->Problem().empty());
}

TEST_F(JournalDiskTest, AJournalOnADiskRemountedReadOnlyIsKeptUntouchedAndRead)
{
    // The file's bytes are taken before the remount, so the end of the test can show that opening
    // and refused appends changed nothing.
    const std::string before = Bytes(path_);
    // Remounts the same tmpfs read-only in place, keeping the journal file that SetUp wrote.
    ASSERT_EQ(mount(nullptr, dir_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0) << std::strerror(errno);
    {
        auto opened = JournalStore::Open(path_, clock_);
        ASSERT_TRUE(opened.store) << opened.problem.text;
        EXPECT_EQ(opened.message, "");
        EXPECT_EQ(opened.problem.brief, "нет прав на запись в журнал");
        EXPECT_TRUE(opened.problem.text.starts_with("Нет прав на запись в журнал " + path_)) << opened.problem.text;
        EXPECT_EQ(opened.store->Count(), 3);
        EXPECT_EQ(opened.store->Append(Sample(7)), 0);
    }
    EXPECT_TRUE(NothingMovedAside());
    EXPECT_EQ(Bytes(path_), before);
}

} // namespace
} // namespace zor::journal
