#pragma once
// A journal of the test's own, in a folder of its own removed after it, on
// a clock stopped at a moment of the test's choosing.

#include "TempFolder.h"
#include "journal/JournalStore.h"
#include "journal/WallClock.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

namespace zor::test {

class StoreFixture : public ::testing::Test {
protected:
    StoreFixture(const char* folder, int64_t now)
        : folder_(folder)
        , clock_({ now, 60 })
    {
    }
    void SetUp() override
    {
        dir_ = MakeTempFolder(folder_);
        store_ = journal::JournalStore::Open(dir_ + "/journal.sqlite", clock_).store;
        ASSERT_TRUE(store_);
    }
    // The store first: Windows removes no file that is open.
    void TearDown() override
    {
        store_.reset();
        std::filesystem::remove_all(dir_);
    }

    const char* folder_;
    std::string dir_;
    journal::FixedClock clock_;
    std::unique_ptr<journal::JournalStore> store_;
};

} // namespace zor::test
