#pragma once
// The window against simulated detectors with a service journal of its own
// on disk, in a folder that goes with the test: its records, and the one
// record an operation leaves once its wait for the values after is over.

#include "AppFixture.h"

#include "TempFolder.h"
#include "journal/JournalStore.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace zor::test {

class JournalFixture : public AppFixture {
protected:
    void SetUp() override
    {
        dir_ = test::MakeTempFolder("zor-app-journal");
        store = journal::JournalStore::Open(dir_ + "/journal.sqlite", clock).store;
        ASSERT_TRUE(store);
    }
    void TearDown() override
    {
        form.reset();
        store.reset();
        std::filesystem::remove_all(dir_);
    }
    std::vector<journal::JournalRecord> Records() const
    {
        std::vector<journal::JournalRecord> out;
        for (int64_t id : store->Find({}))
            out.push_back(*store->Get(id));
        return out;
    }
    // Runs the operation out and the journal's wait for the values after.
    void Settle() { loop.advance(ServiceJournal::kLeftWaitMs + 2000); }
    // The journal's one record, after the operation and its wait have run
    // out; an empty record when it holds none or more.
    journal::JournalRecord OnlyRecord()
    {
        Settle();
        const auto records = Records();
        if (records.size() != 1) {
            ADD_FAILURE() << records.size() << " records";
            return {};
        }
        return records[0];
    }

    std::string dir_;
    journal::FixedClock clock { { 1'796'986'800, 60 } }; // 2026-12-11 12:00 +01:00
    std::unique_ptr<journal::JournalStore> store;
};

} // namespace zor::test
