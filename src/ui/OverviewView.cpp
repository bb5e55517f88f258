/*
 * Shows the bus overview as a read-only table under a start/stop button. OverviewModel keeps only
 * the row count it last saw and reads every cell directly from form_.Turns().Overview each time
 * one is asked for. The overview's observer starts a zero-interval single-shot timer, so a burst
 * of changes leads to a single refresh once the event loop is back. Double-clicking a row hands
 * the row's bus address to the form.
 */
#include "ui/OverviewView.h"
#include "ui/Fonts.h"

#include "app/TFormMain.h"
#include "ui/Bind.h"
#include "ui/ErrorReport.h"
#include "ui/Icons.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QTableView>
#include <QTimer>
#include <QToolButton>

namespace zor::ui {

namespace {

// RowMark::None yields an invalid QColor, which data() turns into an empty QVariant so the table
// keeps its default background.
QColor Background(work::RowMark mark)
{
    switch (mark) {
    case work::RowMark::Limit1:
        return QColor(255, 236, 150);
    case work::RowMark::Limit2:
        return QColor(255, 190, 190);
    case work::RowMark::Fault:
        return QColor(255, 205, 150);
    case work::RowMark::Silent:
        return QColor(225, 225, 225);
    case work::RowMark::None:
        break;
    }
    return {};
}

} // namespace

OverviewModel::OverviewModel(TFormMain& form, QObject* parent)
    : QAbstractTableModel(parent)
    , form_(form)
{
}

int OverviewModel::rowCount(const QModelIndex& parent) const
{
    // rows_ is the count from the last refresh, not the live size, so the view's row count changes
    // only when refresh runs.
    return parent.isValid() ? 0 : rows_;
}

int OverviewModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : work::OverviewColumns;
}

QVariant OverviewModel::data(const QModelIndex& index, int role) const
{
    const work::BusOverview& overview = form_.Turns().Overview;
    const auto& rows = overview.Rows();
    // The live rows can shrink before the deferred refresh runs, so an index still inside rows_
    // may already be past the end.
    if (!index.isValid() || index.row() >= static_cast<int>(rows.size()))
        return {};
    const work::OverviewRow& row = rows[static_cast<size_t>(index.row())];
    switch (role) {
    case Qt::DisplayRole:
        return qs(overview.Texts(row, form_.Separator()).cells[static_cast<size_t>(index.column())]);
    case Qt::ToolTipRole: {
        // The cell in full, and how the link to the detector fares.
        std::string tip = overview.Texts(row, form_.Separator()).cells[static_cast<size_t>(index.column())];
        // For example, a cell with text and a non-empty link gives "text\nСвязь: …"; an empty cell
        // gives just "Связь: …".
        const std::string link = bus::FiguresText(form_.Line().Exchange().Figures(row.address));
        if (!link.empty())
            tip += (tip.empty() ? "" : "\n") + std::string("Связь: ") + link;
        return qs(tip);
    }
    case Qt::BackgroundRole: {
        const QColor colour = Background(overview.Texts(row, form_.Separator()).mark);
        return colour.isValid() ? QVariant(colour) : QVariant();
    }
    case Qt::ForegroundRole:
        // A row missed kSilentAfter times or more gets grey text, on top of any background from
        // its mark.
        return row.missed >= work::BusOverview::kSilentAfter ? QVariant(QColor(110, 110, 110)) : QVariant();
    case Qt::TextAlignmentRole:
        return index.column() == work::ColState || index.column() == work::ColRelays
            ? QVariant(Qt::AlignLeft | Qt::AlignVCenter)
            : QVariant(Qt::AlignRight | Qt::AlignVCenter);
    case Qt::UserRole:
        // The double-click handler reads the address from here instead of the row number, because
        // the row number depends on the row's position.
        return row.address;
    default:
        return {};
    }
}

QVariant OverviewModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= work::OverviewColumns)
        return {};
    return qs(std::string(work::BusOverview::Heads[static_cast<size_t>(section)]));
}

void OverviewModel::refresh()
{
    const int rows = static_cast<int>(form_.Turns().Overview.Rows().size());
    // A changed count means rows were added or removed, which needs a reset. An unchanged count
    // only repaints every cell, and with zero rows there are no indices to signal.
    if (rows != rows_) {
        beginResetModel();
        rows_ = rows;
        endResetModel();
    } else if (rows > 0) {
        emit dataChanged(index(0, 0), index(rows - 1, work::OverviewColumns - 1));
    }
}

OverviewView::OverviewView(TFormMain& form, QWidget* parent)
    : QWidget(parent)
    , form_(form)
    , model_(new OverviewModel(form, this))
    , table_(new QTableView(this))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    auto* bar = new QHBoxLayout;
    auto* button = new QToolButton(this);
    button->setObjectName("BtOverview");
    button->setIconSize(QSize(16, 16));
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    work::OverviewTurns& turns = form_.Turns();
    const ButtonLook look { true,
        [&turns](const forms::Action* a) { return Icon(a == &turns.ActOverview ? "read" : "stop"); } };
    BindActionButton(turns.BtOverview, { &turns.ActOverview, &turns.ActOverviewStop }, button, look,
        [&turns] { turns.BtOverviewClick(); });
    bar->addWidget(button);
    auto* hint = new QLabel("Все приборы шины по очереди. Двойной щелчок по строке выбирает прибор.", this);
    bar->addWidget(hint, 1);
    column->addLayout(bar);

    table_->setObjectName("OverviewTable");
    // Ten columns beside the device panel of a field laptop's screen: the
    // narrow cut of the face, as on the button bar.
    QFont narrow = NarrowFont(font());
    narrow.setStretch(QFont::Condensed);
    table_->setFont(narrow);
    table_->horizontalHeader()->setFont(narrow);
    table_->setModel(model_);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->verticalHeader()->hide();
    table_->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // Every column fits its contents except the state column, which takes the width left over.
    table_->horizontalHeader()->setSectionResizeMode(work::ColState, QHeaderView::Stretch);
    table_->setWordWrap(false);
    column->addWidget(table_, 1);

    connect(table_, &QTableView::doubleClicked, this, [this](const QModelIndex& index) {
        const QVariant address = model_->data(index, Qt::UserRole);
        // A row past the live rows returns an empty QVariant from data(), so the double-click is
        // ignored.
        if (address.isValid())
            Guarded([this, address] { form_.OverviewRowDblClick(static_cast<uint8_t>(address.toInt())); });
    });
    // The rows change with every answer; the table follows once the loop is
    // back, however many changed together.
    auto* due = new QTimer(this);
    due->setSingleShot(true);
    due->setInterval(0);
    connect(due, &QTimer::timeout, model_, &OverviewModel::refresh);
    // The observer only restarts the timer; the timer itself calls refresh, so the model is never
    // reset from inside the overview's own update.
    form_.Turns().Overview.SetObserver([due] { due->start(); });
    // Fills the table once now, because the observer fires only on later changes.
    model_->refresh();
}

OverviewView::~OverviewView()
{
    // The observer captures the timer, which is destroyed with this widget, so it must be cleared
    // before the overview can call it again.
    form_.Turns().Overview.SetObserver({});
}

} // namespace zor::ui
