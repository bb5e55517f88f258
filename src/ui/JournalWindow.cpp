/*
 * Shows the service journal in a dialog. On the left is a table of records; on the right are the
 * chosen record's header, readings and site; below is a list of detectors whose calibration or gas
 * test is due. JournalListModel turns the store's record ids into rows: it reads records lazily
 * through a cache and, when colleagues are shown, interleaves their records under negative ids.
 * JournalWindow writes each settings change into journal_.Settings and calls remember_. It
 * rebuilds the filter from the text field and acts on the selection: a PDF certificate or site for
 * one record, CSV for several, or a correction. Every model reset rebuilds the detail pane through
 * modelReset.
 */
#include "ui/JournalWindow.h"

#include "journal/CalibrationDue.h"
#include "journal/JournalCsv.h"
#include "journal/JournalRecord.h"
#include "journal/Operation.h"
#include "logs/FileNames.h"
#include "logs/FileReplace.h"
#include "ui/Bind.h"
#include "ui/Certificate.h"
#include "ui/CorrectionDialog.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace zor::ui {

namespace {

const char* const kColumns[] { "Дата и время", "Зав. номер", "Модель", "Объект", "Операция", "Итог", "Предприятие" };
// The count of kColumns and the two named column indices below must agree with the order of the
// titles in kColumns.
constexpr int kColumnCount = 7;
constexpr int kOperationColumn = 4;
constexpr int kCompanyColumn = 6;

// Where the record stands in the company's journal: a colleague's (whose),
// this laptop's sent, waiting, refused by the server, or changed here after
// it was sent.
QString CompanyState(const journal::JournalRecord& r)
{
    // A colleague's record (sender set) is named as such whatever its send state. Next, a refusal
    // outranks any sent hash.
    if (!r.sender.empty())
        return "запись " + qs(r.sender);
    if (!r.refused.empty())
        return "отклонена сервером";
    if (r.sentHash.empty())
        return "не отправлена";
    // The hash of the content now is compared with the hash recorded at sending, so any edit since
    // then makes them differ.
    return journal::ContentHash(r) == r.sentHash ? QString("отправлена") : QString("изменена после отправки");
}

// The record's outcome, and the colour it is written in; the operation
// running now is not finished yet, one never finished was interrupted.
QString Outcome(const journal::JournalRecord& r, bool running)
{
    // Only a running, unfinished record reads "не завершено"; otherwise OutcomeText decides,
    // including for a record left unfinished.
    return running && !r.finished ? QString("не завершено") : qs(journal::OutcomeText(r));
}

// A record as a correction names it: by its number here, or by whose it is.
QString RecordName(const journal::JournalRecord& r)
{
    // Own records go by their local id; a colleague's record goes by its sender text, since it has
    // no id in this store.
    return r.sender.empty() ? "№" + QString::number(r.id) : qs(r.sender);
}

// Delegate for the operation column that cuts text in the middle, so both the operation's start
// and the trailing correction note stay partly visible.
class ElideMiddle final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        option->textElideMode = Qt::ElideMiddle;
        // One line: a wrapped text would show its first line only.
        option->features &= ~QStyleOptionViewItem::WrapText;
    }
};

// Returns an invalid QColor (the view's default) for a running or successful record, dark red for
// a finished failure, and orange-brown for one never finished.
QColor OutcomeColour(const journal::JournalRecord& r, bool running)
{
    if (running || r.success)
        return {};
    return r.finished ? QColor(Qt::darkRed) : QColor(176, 96, 0);
}

} // namespace

// The model starts with all own records unfiltered; colleagues appear only after
// showColleagues(true). openRecord_ is asked again for every row drawn, so it sees an operation
// started after construction.
JournalListModel::JournalListModel(
    const journal::JournalStore& store, std::function<int64_t()> openRecord, QObject* parent)
    : QAbstractTableModel(parent)
    , store_(store)
    , openRecord_(std::move(openRecord))
{
    ids_ = store_.Find({});
}

void JournalListModel::setFilter(const journal::Filter& filter)
{
    // The reset wraps the whole rebuild, so that attached views drop rows and selection before
    // ids_ changes.
    beginResetModel();
    filter_ = filter;
    ids_.clear();
    colleagues_.clear();
    if (!colleaguesShown_) {
        ids_ = store_.Find(filter);
    } else {
        // Merged with the laptop's own by the time they were made, newest
        // first; numbered below zero.
        colleagues_ = store_.Colleagues(filter);
        const std::vector<journal::FoundRecord> own = store_.FindTimed(filter);
        size_t i = 0;
        size_t j = 0;
        // A two-way merge that relies on both lists coming newest first. Ties go to the own
        // record. Colleague j is stored as -(j+1), so 0 is never used. Example: own records at 30
        // and 10 and a colleague's at 20 give the rows own30, -1, own10.
        while (i < own.size() || j < colleagues_.size()) {
            if (j == colleagues_.size() || (i < own.size() && own[i].unixTime >= colleagues_[j].unixTime))
                ids_.push_back(own[i++].id);
            else
                ids_.push_back(-static_cast<int64_t>(j++) - 1);
        }
    }
    // Cached records and notes may belong to rows no longer listed, so both caches are dropped
    // with the ids.
    cache_.clear();
    notes_.clear();
    endResetModel();
}

// Re-runs the current filter, so that colleagues are merged in or left out.
void JournalListModel::showColleagues(bool shown)
{
    colleaguesShown_ = shown;
    setFilter(filter_);
}

// For records changed in the store while the list of ids stays the same: only the caches are
// dropped, and ids_ is kept.
void JournalListModel::reread()
{
    beginResetModel();
    cache_.clear();
    notes_.clear();
    endResetModel();
}

// Returns a reference into colleagues_ or cache_. It stays valid only until the cache is next
// cleared (past 2000 entries, or on any reset).
const journal::JournalRecord& JournalListModel::recordAt(int row) const
{
    const int64_t id = idAt(row);
    // A negative id indexes colleagues_: -1 gives 0, -2 gives 1.
    if (id < 0)
        return colleagues_[static_cast<size_t>(-id - 1)];
    auto it = cache_.find(id);
    if (it == cache_.end()) {
        // Memory is bounded by starting the cache over once it holds more than 2000 records,
        // rather than evicting one at a time.
        if (cache_.size() > 2000)
            cache_.clear();
        // An id the store no longer yields becomes a default record, cached like any other.
        it = cache_.emplace(id, store_.Get(id).value_or(journal::JournalRecord {})).first;
    }
    return it->second;
}

bool JournalListModel::running(const journal::JournalRecord& r) const
{
    // A record is running when it is the one the journal has open now, or when the store says it
    // is still being written. The id 0 check keeps a default record from matching.
    return (r.id != 0 && r.id == openRecord_()) || store_.BeingWritten(r);
}

QString JournalListModel::correctionNote(const journal::JournalRecord& r) const
{
    // A record without a uid cannot be named by a correction, so it gets no note.
    if (r.uid.empty())
        return {};
    // Notes, empty ones included, are cached by uid until the next reset.
    if (const auto it = notes_.find(r.uid); it != notes_.end())
        return it->second;
    QString note;
    // A correction names the record it corrects; an original names its newest correction.
    if (!r.corrects.empty()) {
        const auto original = store_.ByUid(r.corrects);
        // When the original is not in the store, the note leaves out its name.
        note = "исправление записи" + (original ? " " + RecordName(*original) : QString());
    } else if (const auto correction = store_.NewestCorrection(r.uid)) {
        note = "исправлена записью " + RecordName(*correction);
    }
    return notes_.emplace(r.uid, note).first->second;
}

int JournalListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(ids_.size());
}

int JournalListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : kColumnCount;
}

QVariant JournalListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    // The tooltip gives the whole operation text, which the elided cell may cut.
    if (role == Qt::ToolTipRole && index.column() == kOperationColumn)
        return data(index, Qt::DisplayRole);
    // Only text and colour are supplied; every other role gets an empty QVariant.
    if (role != Qt::DisplayRole && role != Qt::ForegroundRole)
        return {};
    const journal::JournalRecord& r = recordAt(index.row());
    const bool running = this->running(r);
    // Company column colour: dark red when the record changed after sending, dark blue for a
    // colleague's record, and the default otherwise.
    if (role == Qt::ForegroundRole && index.column() == kCompanyColumn)
        return !r.sentHash.empty() && journal::ContentHash(r) != r.sentHash ? QVariant(QColor(Qt::darkRed))
            : r.sender.empty()                                              ? QVariant()
                                                                            : QVariant(QColor(Qt::darkBlue));
    if (role == Qt::ForegroundRole) {
        const QColor colour = OutcomeColour(r, running);
        return colour.isValid() ? QVariant(colour) : QVariant();
    }
    switch (index.column()) {
    case 0:
        return qs(r.when);
    case 1:
        return qs(journal::SerialText(r.serial));
    case 2:
        return qs(r.model);
    case 3:
        return qs(r.site);
    case kOperationColumn: {
        // A record corrected, or a correction, says so after its operation.
        const QString note = correctionNote(r);
        return note.isEmpty() ? qs(r.operation) : qs(r.operation) + " — " + note;
    }
    case kCompanyColumn:
        return CompanyState(r);
    // Only column 5 (Итог) falls through to here.
    default:
        return Outcome(r, running);
    }
}

QVariant JournalListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < kColumnCount)
        return QString(kColumns[section]);
    return {};
}

// Builds all widgets from journal_.Settings and wires them up. separator_ is the character shown()
// passes to WithSeparator for every value on display.
JournalWindow::JournalWindow(
    ServiceJournal& journal, forms::Dialogs& dialogs, std::function<void()> remember, char separator, QWidget* parent)
    : QDialog(parent)
    , journal_(journal)
    , dialogs_(dialogs)
    , separator_(separator)
    , remember_(std::move(remember))
{
    setObjectName("JournalWindow");
    setWindowTitle("Журнал");
    resize(1200, 640);

    technician_ = new QLineEdit(qs(journal_.Settings.technician), this);
    technician_->setObjectName("EditTechnician");
    technician_->setPlaceholderText("Фамилия И.О.");
    interval_ = new QSpinBox(this);
    interval_->setObjectName("EditInterval");
    interval_->setRange(1, 60);
    interval_->setValue(journal_.Settings.intervalMonths);
    interval_->setSuffix(" мес.");
    testInterval_ = new QSpinBox(this);
    testInterval_->setObjectName("EditTestInterval");
    testInterval_->setRange(1, 60);
    testInterval_->setValue(journal_.Settings.testIntervalMonths);
    testInterval_->setSuffix(" мес.");
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel("Техник:", this));
    top->addWidget(technician_, 1);
    top->addSpacing(16);
    top->addWidget(new QLabel("Интервал калибровки:", this));
    top->addWidget(interval_);
    top->addSpacing(8);
    top->addWidget(new QLabel("Проверки газом:", this));
    top->addWidget(testInterval_);
    top->addSpacing(16);
    filterKind_ = new QComboBox(this);
    filterKind_->setObjectName("CBoxFilter");
    filterKind_->addItems({ "Текст", "Зав. номер", "Объект", "Техник" });
    filter_ = new QLineEdit(this);
    filter_->setObjectName("EditFilter");
    filter_->setPlaceholderText("Фильтр");
    filter_->setClearButtonEnabled(true);
    top->addWidget(new QLabel("Отбор:", this));
    top->addWidget(filterKind_);
    top->addWidget(filter_, 1);
    // The company's journal: each record's state, and the colleagues'
    // records it brought, where a company server is set.
    const bool company = !journal_.Store()->CompanyValue("conninfo").empty();
    colleagues_ = new QCheckBox("Записи коллег", this);
    colleagues_->setObjectName("CheckColleagues");
    colleagues_->setVisible(company);
    top->addWidget(colleagues_);

    model_ = new JournalListModel(
        *journal_.Store(), [this] { return journal_.OpenRecord(); }, this);
    list_ = new QTableView(this);
    list_->setObjectName("JournalList");
    list_->setModel(model_);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list_->verticalHeader()->hide();
    list_->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    // Widths from the texts the columns hold: sized to content, the view
    // would read every record of a long journal.
    const QFontMetrics fm = fontMetrics();
    // Sample texts, one per column, in column order. Column 4 has none because it stretches to
    // fill the rest.
    const char* const widest[] { "2026-12-11 13:03:11 +00:00", "00000000", "ZOR-10", "Котельная", "", "не завершено",
        "не отправлена" };
    for (int c = 0; c < kColumnCount; ++c)
        list_->setColumnWidth(c, fm.horizontalAdvance(QString::fromUtf8(widest[c])) + 16);
    list_->horizontalHeader()->setSectionResizeMode(4, QHeaderView::Stretch);
    list_->setColumnHidden(kCompanyColumn, !company);
    // A narrow operation column keeps its start and the number of the
    // record a correction names ("Запись па…записью №12"); the whole text
    // in its tooltip.
    list_->setItemDelegateForColumn(kOperationColumn, new ElideMiddle(list_));

    header_ = new QLabel(this);
    header_->setObjectName("RecordHeader");
    header_->setWordWrap(true);
    header_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    header_->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    // The table starts with three columns; showRecord sets three or four for each record.
    values_ = new QTableWidget(0, 3, this);
    values_->setObjectName("RecordValues");
    values_->verticalHeader()->hide();
    values_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    values_->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    site_ = new QLineEdit(this);
    site_->setObjectName("EditSite");
    site_->setPlaceholderText("цех, позиция, метка");
    siteButton_ = new QPushButton("Запомнить", this);
    siteButton_->setObjectName("BtSite");
    auto* siteRow = new QHBoxLayout;
    siteRow->addWidget(new QLabel("Объект прибора:", this));
    siteRow->addWidget(site_, 1);
    siteRow->addWidget(siteButton_);
    auto* detail = new QWidget(this);
    auto* detailColumn = new QVBoxLayout(detail);
    detailColumn->setContentsMargins(0, 0, 0, 0);
    detailColumn->addWidget(header_);
    detailColumn->addWidget(values_, 1);
    detailColumn->addLayout(siteRow);

    auto* split = new QSplitter(this);
    split->addWidget(list_);
    split->addWidget(detail);
    split->setSizes({ 680, 520 });

    due_ = new QListWidget(this);
    due_->setObjectName("DueList");
    due_->setMaximumHeight(90);

    certificate_ = new QPushButton("Протокол PDF...", this);
    certificate_->setObjectName("BtCertificate");
    csv_ = new QPushButton("Экспорт CSV...", this);
    csv_->setObjectName("BtCsv");
    // Also in the list's context menu.
    correct_ = new QPushButton("Исправить запись...", this);
    correct_->setObjectName("BtCorrect");
    correctAction_ = new QAction("Исправить запись...", this);
    correctAction_->setObjectName("ActCorrect");
    list_->setContextMenuPolicy(Qt::ActionsContextMenu);
    list_->addAction(correctAction_);
    auto* close = new QPushButton("Закрыть", this);
    close->setObjectName("BtClose");
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(certificate_);
    buttons->addWidget(csv_);
    buttons->addWidget(correct_);
    buttons->addStretch(1);
    buttons->addWidget(close);

    auto* column = new QVBoxLayout(this);
    column->addLayout(top);
    column->addWidget(split, 1);
    column->addWidget(new QLabel(
        "Калибровка или проверка газом просрочена, не записана, не пройдена или нужна в ближайшие 30 дней:", this));
    column->addWidget(due_);
    column->addLayout(buttons);

    // Every keystroke refilters, which resets the model and selects the first row again.
    connect(filter_, &QLineEdit::textChanged, this, [this] { applyFilter(); });
    connect(colleagues_, &QCheckBox::toggled, this, [this](bool on) { model_->showColleagues(on); });
    connect(filterKind_, &QComboBox::currentIndexChanged, this, [this] { applyFilter(); });
    connect(list_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { showRecord(); });
    // A reset clears the selection, so the detail pane and button states must be rebuilt then too.
    connect(model_, &QAbstractItemModel::modelReset, this, [this] { showRecord(); });
    // Saved once per finished edit rather than per keystroke, trimmed of surrounding spaces.
    connect(technician_, &QLineEdit::editingFinished, this, [this] {
        journal_.Settings.technician = technician_->text().trimmed().toStdString();
        remember_();
    });
    // A new interval moves every due date, so the due list is rebuilt.
    connect(interval_, &QSpinBox::valueChanged, this, [this](int months) {
        journal_.Settings.intervalMonths = months;
        remember_();
        showDue();
    });
    connect(testInterval_, &QSpinBox::valueChanged, this, [this](int months) {
        journal_.Settings.testIntervalMonths = months;
        remember_();
        showDue();
    });
    connect(siteButton_, &QPushButton::clicked, this, [this] { saveSite(); });
    connect(certificate_, &QPushButton::clicked, this, [this] { exportCertificate(); });
    connect(csv_, &QPushButton::clicked, this, [this] { exportCsv(); });
    connect(correct_, &QPushButton::clicked, this, [this] { correctRecord(); });
    connect(correctAction_, &QAction::triggered, this, [this] { correctRecord(); });
    connect(close, &QPushButton::clicked, this, &QDialog::accept);

    // Selecting a row already calls showRecord; the explicit call covers an empty journal, where
    // the header shows the count.
    if (model_->rowCount() > 0)
        list_->selectRow(0);
    showRecord();
    showDue();
}

void JournalWindow::applyFilter()
{
    journal::Filter f;
    const QString text = filter_->text().trimmed();
    // Combo indices follow its items: 0 text, 1 serial, 2 site, 3 technician.
    if (filterKind_->currentIndex() == 1) {
        bool ok = false;
        const int serial = text.toInt(&ok);
        // A number not yet whole shows nothing rather than everything.
        f.serial = ok ? serial : -1;
    } else if (filterKind_->currentIndex() == 2) {
        f.site = text.toStdString();
    } else if (filterKind_->currentIndex() == 3) {
        f.technician = text.toStdString();
    } else {
        f.text = text.toStdString();
    }
    model_->setFilter(f);
    // After the reset nothing is selected, so the first row is chosen to keep the detail pane
    // filled.
    if (model_->rowCount() > 0)
        list_->selectRow(0);
}

std::vector<int> JournalWindow::selectedRows() const
{
    std::vector<int> rows;
    for (const QModelIndex& i : list_->selectionModel()->selectedRows())
        rows.push_back(i.row());
    // Sorted, so rows[0] is the topmost selected row and the CSV keeps the table's order.
    std::sort(rows.begin(), rows.end());
    return rows;
}

QString JournalWindow::shown(const std::string& text) const
{
    return qs(journal::WithSeparator(text, separator_));
}

void JournalWindow::showRecord()
{
    const std::vector<int> rows = selectedRows();
    values_->setRowCount(0);
    certificate_->setEnabled(rows.size() == 1);
    csv_->setEnabled(!rows.empty());
    site_->setEnabled(rows.size() == 1);
    siteButton_->setEnabled(rows.size() == 1);
    // A record whose operation is over, in a journal that takes records.
    const bool correctable = rows.size() == 1 && model_->recordAt(rows[0]).finished
        && !model_->recordAt(rows[0]).uid.empty() && !journal_.Store()->ReadOnly();
    correct_->setEnabled(correctable);
    correctAction_->setEnabled(correctable);
    // With none or several rows chosen, the header gives a count and the site edit is cleared.
    if (rows.size() != 1) {
        header_->setText(rows.empty() ? "Записей: " + QString::number(model_->rowCount())
                                      : "Выбрано записей: " + QString::number(rows.size()));
        site_->clear();
        return;
    }
    const journal::JournalRecord& r = model_->recordAt(rows[0]);
    const bool running = model_->running(r);
    const QColor colour = OutcomeColour(r, running);
    const QString outcome = colour.isValid()
        ? QString("<font color='%1'>%2</font>").arg(colour.name(), Outcome(r, running))
        : Outcome(r, running);
    // The header is rich text, so free text from the record is escaped before it is placed into
    // the HTML.
    QString text = QString("<b>%1</b> — %2<br>%3 № %4, версия %5, адрес %6; %7, %8, диапазон %9")
                       .arg(qs(r.operation).toHtmlEscaped(), outcome, qs(r.model), qs(journal::SerialText(r.serial)),
                           qs(r.firmware), QString::number(r.address), qs(r.gas).toHtmlEscaped(),
                           qs(r.unit).toHtmlEscaped(), shown(r.range));
    if (const QString note = model_->correctionNote(r); !note.isEmpty())
        text += " (" + note.toHtmlEscaped() + ")";
    text += "<br>" + qs(r.when) + (r.technician.empty() ? QString() : ", " + qs(r.technician).toHtmlEscaped());
    text += "<br>" + (running ? QString("Операция выполняется") : shown(journal::ResultText(r)).toHtmlEscaped());
    // A failure names the step it stopped at. For an unfinished one, that step was never
    // confirmed.
    if (!r.success && !r.stoppedAt.empty())
        text += (r.finished ? " (шаг: " : " (шаг без подтверждения: ") + qs(r.stoppedAt).toHtmlEscaped() + ")";
    for (const journal::Detail& d : r.details)
        text += "<br>" + qs(d.label).toHtmlEscaped() + ": " + shown(d.text).toHtmlEscaped();
    if (!r.refused.empty())
        text += "<br><font color='#b00000'>Журнал предприятия не принял запись: " + qs(r.refused).toHtmlEscaped()
            + "</font>";
    header_->setText(text);
    // What the operation was to write, in a column of its own where it said.
    const bool targets = std::any_of(
        r.readings.begin(), r.readings.end(), [](const journal::Reading& x) { return !x.target.empty(); });
    const QStringList titles
        = targets ? QStringList { "Величина", "До", "Задано", "После" } : QStringList { "Величина", "До", "После" };
    values_->setColumnCount(static_cast<int>(titles.size()));
    values_->setHorizontalHeaderLabels(titles);
    values_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    for (int c = 1; c < values_->columnCount(); ++c)
        values_->horizontalHeader()->setSectionResizeMode(c, QHeaderView::Stretch);
    // An empty found or left value shows a dash; an empty target stays blank.
    const auto cell = [this](const std::string& s) { return s.empty() ? QString("—") : shown(s); };
    values_->setRowCount(static_cast<int>(r.readings.size()));
    for (int i = 0; i < static_cast<int>(r.readings.size()); ++i) {
        const journal::Reading& x = r.readings[static_cast<size_t>(i)];
        QStringList cells { qs(x.name), cell(x.found), cell(x.left) };
        if (targets)
            cells.insert(2, x.target.empty() ? QString() : shown(x.target));
        for (int c = 0; c < static_cast<int>(cells.size()); ++c) {
            auto* item = new QTableWidgetItem(cells[c]);
            item->setToolTip(cells[c]);
            // A value the operation was to change.
            if (targets && c == 2 && !x.target.empty() && x.target != x.found) {
                QFont bold = item->font();
                bold.setBold(true);
                item->setFont(bold);
            }
            // MarkedChanged's highlight adds a yellow background and replaces the tooltip, on
            // every cell of the row.
            if (journal::MarkedChanged(r, x)) {
                QFont bold = item->font();
                bold.setBold(true);
                item->setFont(bold);
                item->setBackground(QColor(255, 233, 168));
                item->setToolTip(cells[c] + " — значение изменилось");
            }
            values_->setItem(i, c, item);
        }
    }
    // A state in words, or the line settings, take a second line rather
    // than end in "...".
    values_->resizeRowsToContents();
    // The edit shows the site stored for this serial now, which may differ from the site written
    // into the record.
    site_->setText(qs(journal_.Store()->Site(r.serial)));
}

void JournalWindow::showDue()
{
    due_->clear();
    const journal::JournalStore& store = *journal_.Store();
    const journal::WallTime now = journal_.Clock()->now();
    // The calibrations first, then the function tests, each soonest first.
    std::vector<journal::Due> due = journal::DueList(store, now, journal_.Settings.intervalMonths, journal_.Present());
    for (journal::Due& d : journal::TestDueList(store, now, journal_.Settings.testIntervalMonths))
        due.push_back(std::move(d));
    for (const journal::Due& d : due) {
        auto* item = new QListWidgetItem(
            QString("%1 № %2 — %3").arg(qs(d.model), qs(journal::SerialText(d.serial)), qs(journal::DueHint(d))), due_);
        // Every state other than Soon is written in dark red.
        if (d.state != journal::DueState::Soon)
            item->setForeground(QColor(Qt::darkRed));
    }
    // An empty list shows a single "Нет" item, so it never looks blank.
    if (due_->count() == 0)
        new QListWidgetItem("Нет", due_);
}

void JournalWindow::saveSite()
{
    const std::vector<int> rows = selectedRows();
    if (rows.size() != 1)
        return;
    // The site belongs to the detector (its serial), not to one record.
    const int32_t serial = model_->recordAt(rows[0]).serial;
    const std::string site = site_->text().trimmed().toStdString();
    journal::JournalStore& store = *journal_.Store();
    store.SetSite(serial, site);
    // The records made before the site was known are offered it.
    const int without = site.empty() ? 0 : store.CountWithoutSite(serial);
    // The method stops when no record lacks a site, when the user declines, or when FillSite
    // fails. Only a completed fill reloads the list.
    if (without == 0
        || dialogs_.message(forms::DialogOwner::Main, forms::MessageKind::Confirmation,
               "Указать объект «" + site + "» и в записях прибора № " + journal::SerialText(serial)
                   + ", сделанных без него (" + std::to_string(without) + ")?",
               forms::MessageButtons::YesNo)
            != forms::Answer::Yes
        || !store.FillSite(serial, site))
        return;
    // reread keeps ids_, so the same row index still holds the same record and is selected again.
    model_->reread();
    list_->selectRow(rows[0]);
}

void JournalWindow::exportCertificate()
{
    const std::vector<int> rows = selectedRows();
    if (rows.size() != 1)
        return;
    // The certificate shows the record as its newest correction makes it read.
    const journal::JournalRecord r = certified(model_->recordAt(rows[0]));
    // Named for the record: its operation, detector and day.
    const auto path = dialogs_.saveFileName("Документ PDF (*.pdf)|*.pdf|Все файлы (*.*)|*.*", "pdf",
        logs::ProposedFileName({ "Протокол", r.operation, r.model, journal::SerialText(r.serial), r.site },
            { r.unixTime, journal_.Now().offsetMinutes }, false, "pdf"));
    if (!path)
        return;
    std::optional<std::string> due;
    const bool test = r.kind == static_cast<int>(journal::Operation::FunctionTest);
    // A next due date is given only for a successful span calibration or function test, each with
    // its own interval.
    if (r.success && (test || r.kind == static_cast<int>(journal::Operation::Span))) {
        const journal::Due d = journal::DueOf(r.unixTime, journal_.Clock()->now(),
            test ? journal_.Settings.testIntervalMonths : journal_.Settings.intervalMonths);
        due = journal::DateText(*d.due);
    }
    const std::optional<journal::TestCurve> curve
        = test ? journal::ParseCurve(journal_.Store()->Curve(r.id)) : std::nullopt;
    if (!WriteCertificate(r, due, qs(*path), curve ? &*curve : nullptr))
        dialogs_.message(forms::DialogOwner::Main, forms::MessageKind::Error, "Не удалось записать файл " + *path,
            forms::MessageButtons::Ok);
}

// Returns r unchanged when no correction exists. Otherwise it applies the newest correction to the
// original. When r is itself a correction, the original is looked up by uid (falling back to r)
// and its id is used, so the certificate carries the original's number. A detail naming the
// correction is appended.
journal::JournalRecord JournalWindow::certified(const journal::JournalRecord& r) const
{
    const journal::JournalStore& store = *journal_.Store();
    const std::string uid = journal::OriginalUid(r);
    const auto newest = store.NewestCorrection(uid);
    if (!newest)
        return r;
    const journal::JournalRecord original = r.corrects.empty() ? r : store.ByUid(uid).value_or(r);
    journal::JournalRecord out = journal::ReadsAs(original, *newest);
    out.id = r.corrects.empty() ? r.id : original.id;
    out.details.push_back({ "Запись исправлена", "записью " + RecordName(*newest).toStdString() });
    return out;
}

void JournalWindow::correctRecord()
{
    const std::vector<int> rows = selectedRows();
    if (rows.size() != 1)
        return;
    // Copied rather than referenced, because applyFilter below clears the cache that recordAt's
    // reference points into.
    const journal::JournalRecord r = model_->recordAt(rows[0]);
    const journal::JournalStore& store = *journal_.Store();
    // The original, and the record as it reads now (its newest correction).
    const std::string uid = journal::OriginalUid(r);
    const std::optional<journal::JournalRecord> held = store.AsTheServerHolds(uid);
    // No held copy means the record changed after sending and the server's copy has not arrived
    // yet, so the correction must wait for a sync.
    if (!held) {
        dialogs_.message(forms::DialogOwner::Main, forms::MessageKind::Warning,
            "Запись изменена после отправки в журнал предприятия, а её копия с сервера ещё не получена. Исправить "
            "её можно будет после синхронизации.",
            forms::MessageButtons::Ok);
        return;
    }
    const journal::JournalRecord& original = *held;
    const std::optional<journal::JournalRecord> newest = store.NewestCorrection(uid);
    // The newest correction applied to the original is what the record reads as now, and the
    // dialog starts from that.
    const journal::JournalRecord current = newest ? journal::ReadsAs(original, *newest) : original;
    CorrectionDialog dialog(
        QString("Запись %1: %2, %3")
            .arg(RecordName(store.ByUid(uid).value_or(original)), qs(original.operation), qs(original.when)),
        journal::CorrectedOf(current), this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const int64_t id = journal_.Correct(current, dialog.Fields(), dialog.Reason());
    // An id of 0 means nothing was written. The reason shown is NotRecording's text, or the
    // store's last error when that text is empty.
    if (id == 0) {
        const std::string why = journal_.NotRecording().text;
        dialogs_.message(forms::DialogOwner::Main, forms::MessageKind::Error,
            "Исправление не записано: " + (why.empty() ? store.LastError() : why), forms::MessageButtons::Ok);
        return;
    }
    // The list read again, the correction chosen.
    applyFilter();
    for (int row = 0; row < model_->rowCount(); ++row)
        if (model_->idAt(row) == id)
            list_->selectRow(row);
}

void JournalWindow::exportCsv()
{
    std::vector<journal::JournalRecord> records;
    for (int row : selectedRows())
        records.push_back(model_->recordAt(row));
    if (records.empty())
        return;
    // One detector's records are named for it.
    const bool one = std::all_of(records.begin(), records.end(),
        [&records](const journal::JournalRecord& r) { return r.serial == records.front().serial; });
    const auto path = dialogs_.saveFileName("Таблица CSV (*.csv)|*.csv|Все файлы (*.*)|*.*", "csv",
        logs::ProposedFileName({ "Журнал", one ? records.front().model : std::string(),
                                   one ? journal::SerialText(records.front().serial) : std::string() },
            journal_.Now(), false, "csv"));
    if (!path)
        return;
    const std::string csv = journal::JournalCsv(records);
    // ReplaceFile writes the text through the sink; a non-empty return is an error message, which
    // is shown to the user.
    const std::string error = logs::ReplaceFile(*path, [&csv](const logs::ByteSink& sink) { sink(csv); });
    if (!error.empty())
        dialogs_.message(forms::DialogOwner::Main, forms::MessageKind::Error, error, forms::MessageButtons::Ok);
}

} // namespace zor::ui
