#pragma once
// The service journal on disk: one SQLite file in WAL mode, one transaction
// per change, so that a crash or a power cut loses at most the change being
// written. A record is written when its operation starts and brought up to
// date as it goes on. A file SQLite finds damaged is moved aside and a new
// one started; a file that cannot be written (no space, no right to write)
// stays where it is, is read where it can be, and records nothing until it
// can be written again. The program goes on either way.

#include "journal/JournalRecord.h"
#include "journal/KeptConfig.h"
#include "journal/RunLock.h"
#include "journal/WallClock.h"
#include "journal/WriteProblem.h"

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

struct sqlite3;

namespace zor::journal {

// Which records a list shows: those of one serial number, or those whose
// text holds a word (any case); both empty: all.
struct Filter {
    std::optional<int32_t> serial;
    std::string text;
    // Parts of the record's site and of its technician's name (or of the
    // colleague's role that sent it), in any case; empty: any.
    std::string site {};
    std::string technician {};
};

// A record found: its id and the laptop's time it was made at.
struct FoundRecord {
    int64_t id = 0;
    int64_t unixTime = 0;
};

// The newest successful span of a serial number, and the model it had.
struct LastSpan {
    int32_t serial = 0;
    std::string model;
    std::optional<int64_t> unixTime; // none: no successful span recorded
};

class JournalStore {
public:
    // The store, null when the file can be neither written nor read; what
    // the technician is told once (a damaged file moved aside); and why
    // nothing can be recorded, empty when records can be written.
    struct Opened {
        std::unique_ptr<JournalStore> store;
        std::string message;
        WriteProblem problem;
    };
    static Opened Open(const std::string& path, const WallClock& clock);
    ~JournalStore();
    JournalStore(const JournalStore&) = delete;
    JournalStore& operator=(const JournalStore&) = delete;

    // Writes one record in a transaction of its own; its id, 0 when the
    // write failed (the journal then says why in LastError and Problem).
    int64_t Append(const JournalRecord& record);
    // Writes the record of that id anew; false when the write failed.
    bool Update(const JournalRecord& record);
    // Whether records can be written now, found by writing: after a failed
    // write, the disk may have been given space or the file the right.
    bool Probe();
    // Why records cannot be written now; empty while they can.
    const WriteProblem& Problem() const { return problem_; }
    std::optional<JournalRecord> Get(int64_t id) const;
    // Ids of the matching records, newest first.
    std::vector<int64_t> Find(const Filter& filter) const;
    // The same with the time of each (the records are read).
    std::vector<FoundRecord> FindTimed(const Filter& filter) const;
    int64_t Count() const;

    // The site or tag remembered for a serial number, empty when none.
    std::string Site(int32_t serial) const;
    void SetSite(int32_t serial, const std::string& site);
    // The records of a serial number that name no site: how many there
    // are, and giving them site; false when the write failed.
    int CountWithoutSite(int32_t serial) const;
    bool FillSite(int32_t serial, const std::string& site);

    // The time of the newest successful record of a kind for a serial
    // number; none when there is none.
    std::optional<int64_t> LastSuccess(int32_t serial, int kind) const;
    // The time of the newest finished record of a kind for a serial number,
    // a colleague's from the company's journal included, when it failed;
    // none when it passed or there is none.
    std::optional<int64_t> LastFailure(int32_t serial, int kind) const;
    // Every serial number the journal holds, with its newest successful
    // record of the given kind.
    std::vector<LastSpan> LastOfKind(int kind) const;
    // The readings of a function test over its time (TestCurve's text),
    // kept beside its record; empty when none was kept.
    bool SetCurve(int64_t record, const std::string& points);
    std::string Curve(int64_t record) const;
    // The newest record of a serial number; none when there is none.
    std::optional<JournalRecord> Newest(int32_t serial) const;

    // Keeps a configuration (its id is not read); its id, 0 when the write
    // failed (KeptConfigs.cpp).
    int64_t Keep(const KeptConfig& config);
    // The newest configuration kept for a serial number in one of the
    // states, a colleague's from the company's journal included; none when
    // there is none (or the journal predates them).
    std::optional<KeptConfig> LastKept(int32_t serial, std::initializer_list<KeptState> states) const;
    // The same among this laptop's own only.
    std::optional<KeptConfig> LastKeptHere(int32_t serial, std::initializer_list<KeptState> states) const;
    // Every configuration kept for a serial number, newest first.
    std::vector<KeptConfig> Kept(int32_t serial) const;

    // The company's journal (CompanyMarks.cpp): what is to be sent, what the
    // server acknowledged, the company's records kept for showing here.
    //
    // Records to send, oldest first, at most limit: finished or left open
    // by a program that ended, not yet acknowledged, other than hold (the
    // record of an operation still being completed).
    std::vector<JournalRecord> Unsent(int limit, int64_t hold = 0) const;
    // Notes what the server holds for each uid (its content hash), in one
    // transaction; false when the write failed.
    bool MarkSent(const std::vector<std::pair<std::string, std::string>>& held);
    // Sets a record the server refused aside with the server's reason: it
    // is not sent again, and is shown as refused.
    bool MarkRefused(const std::string& uid, const std::string& reason);
    // Every unfinished record whose run is over becomes one left open: a
    // program starting knows no operation of its own is running, and asks
    // of another's (another window on the same file) whether it still runs.
    bool MarkLeftOpen();
    // One unfinished record known over as it is written (a function test
    // cut off): left open at once, so that it reads and is sent as
    // interrupted without waiting for the next start.
    bool MarkOver(int64_t id);
    // Whether an unfinished record is still being written, by this store's
    // run or by another program's that still runs.
    bool BeingWritten(const JournalRecord& record) const;
    struct SyncCounts {
        int64_t unsent = 0; // records, configurations and curves waiting
        int64_t sent = 0;
        // Records changed here after the server took them.
        std::vector<int64_t> changed;
        int64_t refused = 0; // records the server refused, set aside
    };
    SyncCounts Counts() const;
    // Configurations and curves to send: uid, the uid of their record, the
    // rest as kept.
    struct UnsentConfig {
        std::string uid;
        std::string recordUid;
        KeptConfig config;
    };
    std::vector<UnsentConfig> UnsentConfigs(int limit) const;
    struct UnsentCurve {
        std::string uid;
        std::string recordUid;
        std::string points;
    };
    std::vector<UnsentCurve> UnsentCurves(int limit) const;
    bool MarkConfigsSent(const std::vector<std::string>& uids);
    bool MarkCurvesSent(const std::vector<std::string>& uids);
    // The company's settings kept with the journal (the connection, what
    // comes back, how far it came); empty when not set.
    std::string CompanyValue(const std::string& key) const;
    bool SetCompanyValue(const std::string& key, const std::string& value);
    // Keeps records and configurations that came from the server, each
    // with its place in the server's order; how many were new here, -1
    // when the write failed.
    struct CompanyConfig {
        std::string uid;
        int64_t seq = 0;
        std::string sender;
        KeptConfig config;
    };
    int64_t KeepCompany(
        const std::vector<std::pair<int64_t, JournalRecord>>& records, const std::vector<CompanyConfig>& configs);
    // The newest place in the server's order kept here.
    int64_t CompanySeq() const;
    // The detectors this laptop has records or configurations of, and the
    // sites it knows (its own, not the company's), in order.
    std::vector<int32_t> OwnSerials() const;
    std::vector<std::string> OwnSites() const;
    // The company's records kept here that are not this laptop's own,
    // newest first (by the laptop's time), filtered as Find filters.
    std::vector<JournalRecord> Colleagues(const Filter& filter) const;

    // Corrections (journal/Correction.h). The record of a uid, the
    // laptop's own or one of the company's kept here; none when neither
    // holds it.
    std::optional<JournalRecord> ByUid(const std::string& uid) const;
    // The record of a uid as a correction must repeat it: as the company's
    // server holds it. The laptop's own changed here after it was sent (a
    // failure's end told later) is taken as it came back from the server;
    // none when it has not come back yet.
    std::optional<JournalRecord> AsTheServerHolds(const std::string& uid) const;
    // The newest correction of the record of a uid, the laptop's or a
    // colleague's (in the server's order where it has them, the laptop's
    // not yet sent after); none when it was never corrected.
    std::optional<JournalRecord> NewestCorrection(const std::string& uid) const;

    const std::string& LastError() const { return error_; }
    const std::string& Path() const { return path_; }

    // Opened for reading only: nothing it does can write, and the reason
    // found at the open stays the reason (until the file is opened again).
    bool ReadOnly() const;

private:
    JournalStore(sqlite3* db, std::string path, WriteProblem problem);
    // Notes the outcome of a write: its failure, or that writes succeed.
    bool Wrote(bool ok);
    // Binds the record's fields as ?1..?21 and runs the statement in a
    // transaction of its own.
    bool Store(const char* sql, const JournalRecord& r);
    // Leaves the unfinished records of ids open, their run let go of them.
    bool LeaveOpen(const std::vector<int64_t>& ids);
    // The company's record of a uid as kept here (the laptop's own too,
    // once it came back from the server).
    std::optional<JournalRecord> CompanyByUid(const std::string& uid) const;

    sqlite3* db_;
    std::string path_;
    std::string error_;
    WriteProblem problem_;
    // A journal of an older program, opened read-only, lacks the columns of
    // records written as they go: its records are all finished.
    bool progress_ = true;
    // The columns of the company's journal are there.
    bool sync_ = true;
    // The column naming an unfinished record's run is there.
    bool runs_ = true;
    // The columns naming the record a correction corrects are there.
    bool corrections_ = true;
    // This store's run, made when it first writes an unfinished record.
    std::unique_ptr<RunLock> run_;
};

// Lower case of the Latin and Cyrillic letters of a UTF-8 text, the rest as
// it is: the text filter finds "ПОРОГ" in "Порог".
std::string FoldCase(const std::string& text);
// Whether text holds part, in any case, every character of part as it is
// (no wildcards): the one rule of every part of a filter, in the journal's
// queries (as zor_contains) and over records read elsewhere (Matches).
bool Contains(const std::string& text, const std::string& part);
// Whether a record is one a filter lets through: the same rule as Find and
// Colleagues, for the company's records read from its server.
bool Matches(const Filter& filter, const JournalRecord& record);

} // namespace zor::journal
