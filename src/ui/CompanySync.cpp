#include "ui/CompanySync.h"

#include "journal/JournalStore.h"

namespace zor::ui {

namespace {

// One sync, off the window's thread, on a connection of its own to the
// journal's file: the records sent and taken back, the word for the status
// bar.
std::string SyncOnce(
    const std::string& path, const std::string& conninfo, int64_t hold, const journal::WallClock& clock)
{
    journal::JournalStore::Opened opened = journal::JournalStore::Open(path, clock);
    if (!opened.store)
        return "Журнал предприятия недоступен: журнал на этом компьютере не открыт";
    company::SyncOptions options;
    options.hold = hold;
    company::Server server(conninfo);
    const company::SyncReport report = company::Exchange(server, *opened.store, options);
    return company::StatusWord(report, opened.store->Counts().unsent);
}

} // namespace

CompanySync::CompanySync(std::function<std::string()> journalPath, std::function<std::string()> conninfo,
    std::function<int64_t()> hold, const journal::WallClock& clock, QObject* parent)
    : QObject(parent)
    , journalPath_(std::move(journalPath))
    , conninfo_(std::move(conninfo))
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
    const std::string conninfo = path.empty() ? std::string() : conninfo_();
    if (conninfo.empty()) {
        // No server set (any more): nothing to say.
        if (!word_.isEmpty())
            Finished({});
        return;
    }
    if (thread_.joinable())
        thread_.join();
    running_ = true;
    thread_ = std::thread([this, path, conninfo, hold = hold_()] {
        const QString word = QString::fromStdString(SyncOnce(path, conninfo, hold, clock_));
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
