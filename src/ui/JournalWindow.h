#pragma once
// The "Журнал" window: the records of the service journal newest first,
// filtered by text, serial number, site or technician, an interrupted one
// told as such, a colleague's from the company's journal merged in by time;
// the chosen record's values as found, as to be written and as left side by
// side, the changed ones marked; a record corrected by a new one that names
// it (who did the work, the site, a note), each told as such; the
// technician's name
// and the calibration interval; the detectors due for calibration within 30
// days; a record as a PDF certificate and any selection as CSV.

#include "app/ServiceJournal.h"
#include "forms/Dialogs.h"

#include <QAbstractTableModel>
#include <QDialog>

#include <functional>
#include <map>
#include <vector>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;
class QTableView;
class QTableWidget;

namespace zor::ui {

// The journal's records as table rows, read from the store as they are shown.
// openRecord: the id of the record of the operation running now, which is not
// finished yet rather than interrupted (as is one another program on the same
// journal is writing).
class JournalListModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    JournalListModel(
        const journal::JournalStore& store, std::function<int64_t()> openRecord, QObject* parent = nullptr);
    void setFilter(const journal::Filter& filter);
    // The colleagues' records the company's journal brought, merged with
    // the laptop's own by time (their ids below zero).
    void showColleagues(bool shown);
    // The records are read again (some were changed in the store).
    void reread();
    int64_t idAt(int row) const { return ids_[static_cast<size_t>(row)]; }
    const journal::JournalRecord& recordAt(int row) const;
    // Whether a record's operation is running now: this window's, or that
    // of another program on the same journal; an unfinished record of
    // neither was interrupted.
    bool running(const journal::JournalRecord& record) const;
    // How a record stands to corrections: "исправлена записью №12",
    // "исправление записи №7" (by a colleague's: "исправлена записью
    // petrov"); empty for one neither corrected nor a correction.
    QString correctionNote(const journal::JournalRecord& record) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    const journal::JournalStore& store_;
    std::function<int64_t()> openRecord_;
    std::vector<int64_t> ids_;
    journal::Filter filter_;
    bool colleaguesShown_ = false;
    std::vector<journal::JournalRecord> colleagues_;
    // The records shown so far; a few screens of them.
    mutable std::map<int64_t, journal::JournalRecord> cache_;
    // The corrections' notes of the records shown so far, by uid.
    mutable std::map<std::string, QString> notes_;
};

class JournalWindow final : public QDialog {
    Q_OBJECT
public:
    // remember: the technician's name and the interval changed are kept;
    // separator: the decimal separator of the main window, which the
    // record's numbers are shown with.
    JournalWindow(ServiceJournal& journal, forms::Dialogs& dialogs, std::function<void()> remember, char separator,
        QWidget* parent = nullptr);

    JournalListModel* model() const { return model_; }

private:
    void applyFilter();
    void showRecord();
    void showDue();
    void saveSite();
    void exportCertificate();
    // Corrects the chosen record ("Исправить запись...").
    void correctRecord();
    // The record as its certificate shows it: as its newest correction
    // reads, under its own number, saying by which record.
    journal::JournalRecord certified(const journal::JournalRecord& record) const;
    void exportCsv();
    std::vector<int> selectedRows() const;

    // A record's text, its numbers with the window's separator.
    QString shown(const std::string& text) const;

    ServiceJournal& journal_;
    forms::Dialogs& dialogs_;
    char separator_;
    std::function<void()> remember_;
    JournalListModel* model_;
    QLineEdit* technician_;
    QSpinBox* interval_;
    QSpinBox* testInterval_;
    QComboBox* filterKind_;
    QCheckBox* colleagues_;
    QLineEdit* filter_;
    QTableView* list_;
    QLabel* header_;
    QTableWidget* values_;
    QLineEdit* site_;
    QPushButton* siteButton_;
    QListWidget* due_;
    QPushButton* certificate_;
    QPushButton* csv_;
    QPushButton* correct_;
    QAction* correctAction_;
};

} // namespace zor::ui
