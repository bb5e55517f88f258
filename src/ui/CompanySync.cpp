#include "ui/CompanySync.h"

#include "company/Detached.h"
#include "journal/JournalStore.h"

namespace zor::ui {

namespace {

// One sync, off the window's thread, on a connection of its own to the
// journal's file: the records sent and taken back, the word for the status
// bar.
std::string SyncOnce(const std::string& path, const std::string& conninfo, int64_t hold)
{
    // A clock of its own: the thread may outlive the window's.
    const journal::SystemClock clock;
    journal::JournalStore::Opened opened = journal::JournalStore::Open(path, clock);
    if (!opened.store)
        return "Журнал предприятия недоступен: журнал на этом компьютере не открыт";
    company::SyncOptions options;
    options.hold = hold;
    company::SetScope(*opened.store, options);
    company::Server server(conninfo);
    const company::SyncReport report = company::Exchange(server, *opened.store, options);
    const journal::JournalStore::SyncCounts counts = opened.store->Counts();
    return company::StatusWord(report, counts.unsent, counts.refused);
}

} // namespace

CompanySync::CompanySync(std::function<std::string()> journalPath, std::function<std::string()> conninfo,
    std::function<int64_t()> hold, QObject* parent)
    : QObject(parent)
    , journalPath_(std::move(journalPath))
    , conninfo_(std::move(conninfo))
    , hold_(std::move(hold))
    , replies_(std::make_shared<ReplyBox>(this))
{
    timer_.setInterval(kEveryMs);
    connect(&timer_, &QTimer::timeout, this, &CompanySync::Start);
    timer_.start();
}

CompanySync::~CompanySync()
{
    replies_->Drop();
}

void CompanySync::Start()
{
    if (running_) {
        again_ = true;
        return;
    }
    const std::string path = journalPath_();
    const std::string conninfo = path.empty() ? std::string() : conninfo_();
    if (conninfo.empty()) {
        // No server set (any more): nothing to say.
        if (!word_.isEmpty())
            Finished({});
        return;
    }
    running_ = true;
    company::RunDetached([this, replies = replies_, path, conninfo, hold = hold_()] {
        const QString word = QString::fromStdString(SyncOnce(path, conninfo, hold));
        // Told on the window's thread; dropped if this is gone by then.
        replies->Post([this, word] { Finished(word); });
    });
}

void CompanySync::Finished(const QString& word)
{
    running_ = false;
    word_ = word;
    emit synced(word);
    if (std::exchange(again_, false))
        Start();
}

} // namespace zor::ui
