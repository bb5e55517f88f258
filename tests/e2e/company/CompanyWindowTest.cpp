// The company's journal on the real Qt host, offscreen, against the
// PostgreSQL server the test command started: "Журнал предприятия..."
// sets the server and tests the connection, the journal is synced in the
// background (the status bar says so), and the "Журнал" window shows each
// record's state and the colleague's records.

#include "ToolFixture.h"
#include "company/TestServer.h"

#include "company/Sync.h"
#include "journal/Operation.h"
#include "ui/CompanyDialog.h"
#include "ui/CompanySync.h"
#include "ui/JournalWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTableView>
#include <QTemporaryDir>

#include <QElapsedTimer>
#include <QTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace zor::ui::e2e {
namespace {

class CompanyWindowTest : public ToolFixture {
protected:
    void SetUp() override
    {
        company::test::FreshSchema();
        // The technician's password where libpq looks for it, never in the
        // tool's settings.
        const std::string pgpass = dir.filePath("pgpass").toStdString();
        std::ofstream(pgpass) << "127.0.0.1:" << company::test::ServerPort() << ":company:ivanov:ivanov-pw\n";
        std::filesystem::permissions(pgpass, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
        setenv("PGPASSFILE", pgpass.c_str(), 1);
        ToolFixture::SetUp();
        app.OpenJournal(dir.filePath("journal.sqlite").toStdString(), false);
        ASSERT_NE(form().Journal().Store(), nullptr);
    }
    void TearDown() override
    {
        ToolFixture::TearDown();
        unsetenv("PGPASSFILE");
    }
    static journal::JournalRecord Record(int32_t serial, const char* technician)
    {
        journal::JournalRecord r;
        r.unixTime = 1'765'450'000;
        r.when = "2025-12-11 11:46:40 +01:00";
        r.technician = technician;
        r.model = "ZOR-10";
        r.serial = serial;
        r.operation = std::string(journal::OperationText(journal::Operation::Span));
        r.kind = static_cast<int>(journal::Operation::Span);
        r.success = true;
        r.result = "Градуировка произведена";
        return r;
    }
    QString Mark() { return app.Main().findChild<QLabel*>("CompanyMark")->text(); }
    // For looking at: the window as drawn, where ZOR_SHOTS names a folder.
    static void Shot(QWidget& w, const char* name)
    {
        if (const QByteArray dir = qgetenv("ZOR_SHOTS"); !dir.isEmpty())
            w.grab().save(QString::fromUtf8(dir) + "/" + name + ".png");
    }

    QTemporaryDir dir;
};

TEST_F(CompanyWindowTest, TheServerSetInTheWindowGetsTheJournalAndBringsTheColleaguesRecords)
{
    // A colleague's laptop has sent a calibration of detector 7000456.
    {
        QTemporaryDir home;
        const std::string path = home.filePath("journal.sqlite").toStdString();
        journal::SystemClock clock;
        {
            auto petrov = journal::JournalStore::Open(path, clock).store;
            ASSERT_NE(petrov->Append(Record(7000456, "Петров П.П.")), 0);
        }
        const company::SyncReport sent = company::Sync(company::test::Conninfo("petrov", "petrov-pw"), path, clock, {});
        ASSERT_TRUE(sent.ok) << sent.reason;
    }
    ASSERT_NE(form().Journal().Store()->Append(Record(7000123, "Иванов И.И.")), 0);

    QString tested;
    auto script = WhenModal<CompanyDialog>(
        [&](CompanyDialog& d) {
            d.findChild<QLineEdit*>("EditHost")->setText("127.0.0.1");
            d.findChild<QLineEdit*>("EditPort")->setText(QString::number(company::test::ServerPort()));
            d.findChild<QLineEdit*>("EditBase")->setText("company");
            d.findChild<QLineEdit*>("EditRole")->setText("ivanov");
            // The company's records of every detector, not only of those
            // this laptop has worked on.
            auto* pull = d.findChild<QComboBox*>("CBoxPull");
            EXPECT_EQ(pull->currentText(), "Приборов и объектов этого компьютера");
            pull->setCurrentIndex(1);
            d.findChild<QPushButton*>("BtTest")->click();
            // The test runs off the window's thread: the window answers.
            ASSERT_TRUE(WaitFor([&] { return d.Tested().startsWith("Соединение установлено"); }, 10000))
                << d.Tested().toStdString();
            tested = d.Tested();
            Shot(d, "company-dialog");
            d.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        },
        15000);
    app.Main().findChild<QAction*>("ActCompany")->trigger();
    ASSERT_TRUE(WaitFor([&] { return script->done(); }, 16000));
    EXPECT_TRUE(tested.contains("роль ivanov")) << tested.toStdString();
    EXPECT_EQ(form().Journal().Store()->CompanyValue("conninfo").find("password"), std::string::npos);
    EXPECT_EQ(form().Journal().Store()->CompanyValue("pull"), "all");

    ASSERT_TRUE(WaitFor([&] { return Mark() == "Журнал предприятия синхронизирован"; }, 15000)) << Mark().toStdString();
    EXPECT_EQ(form().Journal().Store()->Counts().unsent, 0);
    Shot(app.Main(), "company-main");

    std::vector<QString> states;
    std::vector<QString> colleagues;
    auto journalScript = WhenModal<JournalWindow>(
        [&](JournalWindow& w) {
            auto* list = w.findChild<QTableView*>("JournalList");
            EXPECT_FALSE(list->isColumnHidden(6));
            for (int row = 0; row < w.model()->rowCount(); ++row)
                states.push_back(w.model()->index(row, 6).data().toString());
            w.findChild<QCheckBox*>("CheckColleagues")->setChecked(true);
            for (int row = 0; row < w.model()->rowCount(); ++row)
                colleagues.push_back(w.model()->index(row, 6).data().toString());
            Shot(w, "company-journal");
            w.findChild<QPushButton*>("BtClose")->click();
        },
        10000);
    click("BtJournal");
    ASSERT_TRUE(WaitFor([&] { return journalScript->done(); }, 12000));
    EXPECT_EQ(states, std::vector<QString> { "отправлена" });
    EXPECT_EQ(colleagues, (std::vector<QString> { "отправлена", "запись petrov" }));

    // The colleague's calibration counts in the due list here.
    EXPECT_TRUE(form().Journal().Store()->LastSuccess(7000456, static_cast<int>(journal::Operation::Span)));
}

TEST_F(CompanyWindowTest, AServerThatDoesNotAnswerIsSaidInTheStatusBarAndRecordsWait)
{
    ASSERT_NE(form().Journal().Store()->Append(Record(7000123, "Иванов И.И.")), 0);
    form().Journal().Store()->SetCompanyValue("conninfo", company::test::Conninfo("ivanov", "", 1));
    app.Company().Start();
    ASSERT_TRUE(WaitFor([&] { return Mark().startsWith("Журнал предприятия недоступен: сервер не отвечает"); }, 15000))
        << Mark().toStdString();
    EXPECT_EQ(form().Journal().Store()->Counts().unsent, 1);
}

// A server that takes the connection and never answers: the window that
// closes in the middle of a sync, or of a test of the connection, does not
// wait for it (libpq would wait its ten seconds).
TEST(CompanyThreadTest, ClosingNeverWaitsForAServerThatDoesNotAnswer)
{
    const int silent = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(silent, 0);
    sockaddr_in at {};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(silent, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
    ASSERT_EQ(listen(silent, 4), 0);
    socklen_t size = sizeof at;
    ASSERT_EQ(getsockname(silent, reinterpret_cast<sockaddr*>(&at), &size), 0);
    const std::string conninfo
        = "host=127.0.0.1 port=" + std::to_string(ntohs(at.sin_port)) + " dbname=company user=ivanov";
    QTemporaryDir dir;
    const std::string path = dir.filePath("journal.sqlite").toStdString();
    journal::SystemClock clock;
    ASSERT_TRUE(journal::JournalStore::Open(path, clock).store);

    QElapsedTimer closing;
    {
        auto sync = std::make_unique<CompanySync>([&] { return path; }, [&] { return conninfo; }, [] { return 0; });
        sync->Start();
        ASSERT_TRUE(sync->Running());
        QTest::qWait(200);
        closing.start();
    }
    EXPECT_LT(closing.elapsed(), 2000);
    {
        CompanyDialog dialog("host=127.0.0.1 port=" + std::to_string(ntohs(at.sin_port)) + " user=ivanov", "");
        dialog.findChild<QPushButton*>("BtTest")->click();
        QTest::qWait(200);
        EXPECT_EQ(dialog.Tested(), "Соединение...");
        closing.start();
    }
    EXPECT_LT(closing.elapsed(), 2000);
    close(silent);
}

} // namespace
} // namespace zor::ui::e2e
