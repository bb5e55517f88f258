#include "ui/CompanySync.h"

#include "journal/JournalStore.h"

namespace zor::ui {

namespace {

// One sync, off the window's thread: the connection the journal keeps, the
// records sent and taken back, the word for the status bar; empty when no
// server is set.
std::string SyncOnce(const std::string& path, int64_t hold, const journal::WallClock& clock)
{
    journal::JournalStore::Opened opened = journal::JournalStore::Open(path, clock);
    if (!opened.store)
        return {};
    const std::string conninfo = opened.store->CompanyValue("conninfo");
    if (conninfo.empty())
        return {};
    company::SyncOptions options;
    options.hold = hold;
    company::Server server(conninfo);
    const company::SyncReport report = company::Exchange(server, *opened.store, options);
    return company::StatusWord(report, opened.store->Counts().unsent);
}

} // namespace

CompanySync::CompanySync(std::function<std::string()> journalPath, std::function<int64_t()> hold,
    const journal::WallClock& clock, QObject* parent)
    : QObject(parent)
    , journalPath_(std::move(journalPath))
    , hold_(std::move(hold))
    , clock_(clock)
{
    timer_.setInterval(kEveryMs);
    connect(&timer_, &QTimer::timeout, this, &CompanySync::Start);
    timer_.start();
}

CompanySync::~CompanySync()
{
    if (thread_.joinable())
        thread_.join();
}

void CompanySync::Start()
{
    if (running_) {
        again_ = true;
        return;
    }
    const std::string path = journalPath_();
    if (path.empty())
        return;
    if (thread_.joinable())
        thread_.join();
    running_ = true;
    thread_ = std::thread([this, path, hold = hold_()] {
        const QString word = QString::fromStdString(SyncOnce(path, hold, clock_));
        // Told on the window's thread; dropped if this is gone by then.
        QMetaObject::invokeMethod(
            this, [this, word] { Finished(word); }, Qt::QueuedConnection);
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
