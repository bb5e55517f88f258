#pragma once
// The company's journal in the background: a sync on a thread of its own
// (its own connection to the server, its own connection to the journal's
// file), never waited on by the window, not even when it closes (a sync cut
// off by the program's end is sent again whole: the server rolls back what
// it had not committed); at the start, after each finished
// operation, and every few minutes. What it found is said in a word in the
// status bar. Without a server set, nothing runs and nothing is said.

#include "company/Sync.h"
#include "ui/ReplyBox.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>
#include <string>

namespace zor::ui {

class CompanySync final : public QObject {
    Q_OBJECT
public:
    // journalPath: the journal's file now (empty: none open); conninfo:
    // the company's server kept with it (empty: none set); hold: the record
    // of the operation being completed, not sent yet.
    CompanySync(std::function<std::string()> journalPath, std::function<std::string()> conninfo,
        std::function<int64_t()> hold, QObject* parent = nullptr);
    ~CompanySync() override;

    // A sync now, or right after the one running.
    void Start();
    // The status bar's word; empty without a server set.
    const QString& Word() const { return word_; }
    bool Running() const { return running_; }
    static constexpr int kEveryMs = 5 * 60 * 1000;

signals:
    // After each sync: the word, and whether records came or went.
    void synced(const QString& word);

private:
    void Finished(const QString& word);

    std::function<std::string()> journalPath_;
    std::function<std::string()> conninfo_;
    std::function<int64_t()> hold_;
    QTimer timer_;
    std::shared_ptr<ReplyBox> replies_;
    bool running_ = false;
    bool again_ = false;
    QString word_;
};

} // namespace zor::ui
