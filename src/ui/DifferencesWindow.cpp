/*
 * Builds the dialog that sets out how two sets of settings differ. From top to bottom it holds a
 * heading, an optional identity table, the differences table (which takes the spare height), a
 * bold outcome line and the notes. Below these come either a lone close button or a question with
 * yes and no. Both tables come from the same Table helper, under the view's two column captions.
 * The dialog is accepted or rejected only through its button box.
 */
#include "ui/DifferencesWindow.h"

#include "ui/Bind.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace zor::ui {

namespace {

// Makes one row per entry and three columns: name, first value, second value. Cells cannot be
// edited or selected. The name column fits its text and the two value columns share the rest. An
// empty vector gives a table with headers only.
QTableWidget* Table(const std::vector<config::Difference>& rows, const DifferencesView& v, QWidget* parent)
{
    auto* table = new QTableWidget(static_cast<int>(rows.size()), 3, parent);
    table->setHorizontalHeaderLabels({ "Параметр", qs(v.FirstColumn), qs(v.SecondColumn) });
    table->verticalHeader()->hide();
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionMode(QAbstractItemView::NoSelection);
    table->setWordWrap(false);
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        const config::Difference& d = rows[static_cast<size_t>(r)];
        int c = 0;
        // The initializer list fixes the column order, and c steps 0, 1, 2 across it.
        for (const std::string& text : { d.Name, d.First, d.Second })
            table->setItem(r, c++, new QTableWidgetItem(qs(text)));
    }
    table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    table->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    table->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    return table;
}

QLabel* Text(const std::string& text, QWidget* parent, const char* name)
{
    auto* label = new QLabel(qs(text), parent);
    label->setObjectName(name);
    label->setWordWrap(true);
    // Plain text, so setting text that holds markup characters shows as written.
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

DifferencesWindow::DifferencesWindow(const DifferencesView& v, QWidget* parent)
    : QDialog(parent)
{
    setObjectName("DifferencesWindow");
    setWindowTitle(qs(v.Caption));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    resize(640, 360);
    // Beside the device panel, whose controls show what a restore writes.
    if (parent) {
        // The dialog's right edge sits 20 pixels inside the parent window's right edge. For
        // example, right() 999 and width 640 give x = 339, and the top sits 120 pixels below the
        // window's top.
        const QRect area = parent->window()->geometry();
        move(area.right() - width() - 20, area.top() + 120);
    }
    auto* column = new QVBoxLayout(this);
    column->addWidget(Text(v.Heading, this, "Heading"));
    if (!v.Identity.empty()) {
        QTableWidget* identity = Table(v.Identity, v, this);
        identity->setObjectName("Identity");
        // Caps the identity table at its header, 4 pixels and one default row per entry, so it
        // keeps no stretch room. For example, a header of 25 with 2 rows of 30 gives 89.
        identity->setMaximumHeight(identity->horizontalHeader()->height() + 4
            + static_cast<int>(v.Identity.size()) * identity->verticalHeader()->defaultSectionSize());
        column->addWidget(identity);
    }
    QTableWidget* rows = Table(v.Rows, v, this);
    rows->setObjectName("Differences");
    column->addWidget(rows, 1);
    QLabel* outcome = Text("Результат: " + v.Outcome, this, "Outcome");
    QFont bold = outcome->font();
    bold.setBold(true);
    outcome->setFont(bold);
    column->addWidget(outcome);
    for (const std::string& note : v.Notes)
        column->addWidget(Text(note, this, "Note"));

    auto* buttons = new QDialogButtonBox(this);
    // With no question, only a rejecting "Закрыть" is shown. With one, "Нет" is the default and
    // holds the focus, so Enter declines.
    if (v.Question.empty()) {
        QPushButton* close = buttons->addButton("Закрыть", QDialogButtonBox::RejectRole);
        close->setDefault(true);
    } else {
        column->addWidget(Text(v.Question, this, "Question"));
        buttons->addButton("Да", QDialogButtonBox::AcceptRole);
        QPushButton* no = buttons->addButton("Нет", QDialogButtonBox::RejectRole);
        no->setDefault(true);
        no->setFocus();
    }
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    column->addWidget(buttons);
}

} // namespace zor::ui
