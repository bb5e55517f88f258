// zor-cli against the company's server the test command started: the
// company's records listed by site and technician as the window's filters
// find them, the sender standing for the technician too.

#include "company/Sync.h"
#include "journal/JournalStore.h"

#include "TestServer.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <filesystem>
#include <set>
#include <sstream>
#include <sys/wait.h>

namespace zor::company {
namespace {

namespace fs = std::filesystem;

// A word for the shell, whatever it holds.
std::string Quoted(const std::string& word)
{
    std::string out = "'";
    for (char c : word)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

class CompanyCliTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/zor-company-cli-XXXXXX";
        dir_ = mkdtemp(tmpl);
        test::FreshSchema();
    }
    void TearDown() override { fs::remove_all(dir_); }

    // A laptop's journal with records at these sites under a technician's
    // name, sent by its role.
    void Sent(const std::string& role, const std::string& technician, const std::vector<std::string>& sites)
    {
        const std::string path = dir_ + "/" + role + ".sqlite";
        {
            auto store = journal::JournalStore::Open(path, clock_).store;
            ASSERT_TRUE(store);
            for (const std::string& site : sites) {
                journal::JournalRecord r;
                r.unixTime = 1'765'450'000;
                r.when = "2025-12-11 11:46:40 +01:00";
                r.technician = technician;
                r.site = site;
                r.serial = 9400100;
                r.operation = "Запись параметров";
                r.success = true;
                ASSERT_NE(store->Append(r), 0);
            }
        }
        const SyncReport sent = Sync(test::Conninfo(role, role + "-pw"), path, clock_, {});
        ASSERT_TRUE(sent.ok) << sent.reason;
    }

    // The sites and senders of the records zor-cli lists with the filter.
    std::multiset<std::string> Listed(const std::vector<std::string>& filter)
    {
        std::vector<std::string> args { ZOR_CLI_BINARY, "journal", "--company", "--json", "--journal",
            dir_ + "/none.sqlite", "--server", test::Conninfo("ivanov", "ivanov-pw") };
        args.insert(args.end(), filter.begin(), filter.end());
        std::string command;
        for (const std::string& a : args)
            command += Quoted(a) + " ";
        FILE* cli = popen(command.c_str(), "r");
        std::string out;
        char buf[4096];
        for (size_t n; cli && (n = fread(buf, 1, sizeof buf, cli)) > 0;)
            out.append(buf, n);
        const int status = cli ? pclose(cli) : -1;
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;
        std::multiset<std::string> listed;
        std::istringstream lines(out);
        for (std::string line; std::getline(lines, line);) {
            const auto r = nlohmann::json::parse(line);
            listed.insert(r["site"].get<std::string>() + " / " + r["sender"].get<std::string>());
        }
        return listed;
    }

    journal::FixedClock clock_ { { 1'765'450'000, 60 } };
    std::string dir_;
};

TEST_F(CompanyCliTest, TheCompanysRecordsAreFilteredBySiteAndTechnicianAsInTheWindow)
{
    Sent("ivanov", "Иванов И.И.", { "Котельная №2", "Цех 5_Б" });
    // A colleague's record under a name of the colleague's own choosing.
    Sent("petrov", "П. Петров", { "КОТЕЛЬНАЯ №3", "100%" });
    using Set = std::multiset<std::string>;
    EXPECT_EQ(Listed({ "--site", "котельная" }), (Set { "Котельная №2 / ivanov", "КОТЕЛЬНАЯ №3 / petrov" }));
    EXPECT_EQ(Listed({ "--site", "_" }), (Set { "Цех 5_Б / ivanov" }));
    EXPECT_EQ(Listed({ "--site", "%" }), (Set { "100% / petrov" }));
    // The role that sent a record names its technician too.
    EXPECT_EQ(Listed({ "--technician", "PETROV" }), (Set { "КОТЕЛЬНАЯ №3 / petrov", "100% / petrov" }));
    EXPECT_EQ(Listed({ "--technician", "петров", "--site", "котел" }), (Set { "КОТЕЛЬНАЯ №3 / petrov" }));
    EXPECT_EQ(Listed({ "--technician", "Сидоров" }), Set {});
}

} // namespace
} // namespace zor::company
