/*
 * Builds the main window over a TFormMain. A button bar runs on top and a banner shows while a
 * detector's current output is fixed. The find panel with the device tree and port settings sits
 * on the left, the device panel beside it, and setViews later adds the bus overview and trend.
 * Widgets are bound to the form's fields and actions, and buttons call its handlers inside
 * Guarded. Storing is switched on only by recall; after it, the search plan and line settings are
 * stored as they change and the window geometry on close. The program's other windows are reached
 * through hook members that are checked before each call.
 */
#include "ui/MainWindow.h"
#include "ui/Fonts.h"

#include "app/TFormMain.h"
#include "ui/Bind.h"
#include "ui/ButtonKeys.h"
#include "ui/DevicePanelView.h"
#include "ui/DeviceTreeWidget.h"
#include "ui/ErrorReport.h"
#include "ui/Icons.h"
#include "ui/LineMemoryStore.h"
#include "ui/NetworkPortWindow.h"
#include "ui/PortComboBox.h"
#include "ui/SearchOptionsWindow.h"
#include "ui/SearchPlanStore.h"
#include "ui/WindowPlaceStore.h"

#include <QAbstractItemView>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QStatusBar>
#include <QToolButton>

#include <map>
#include <tuple>

namespace zor::ui {

MainWindow::MainWindow(
    TFormMain& form, std::function<std::unique_ptr<ports::LineSettingsDialog>(QWidget*)> settingsDialog)
    : QMainWindow(nullptr,
        Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
            | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint)
    , form_(form)
    , settingsDialog_(std::move(settingsDialog))
{
    setObjectName("TFormMain");
    setWindowTitle(Caption);
    // Numbers are shown with the form's decimal separator, through a locale built from it.
    setLocale(NumberLocale(form.Separator()));

    auto* central = new QWidget(this);
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(2, 2, 2, 2);
    column->setSpacing(2);
    column->addWidget(buttonBar());
    // Plain, across the window, for as long as a detector's current output
    // is fixed: the alarm system is not getting its readings.
    auto* banner = new QLabel(central);
    banner->setObjectName("CurrFixBanner");
    banner->setTextFormat(Qt::PlainText);
    banner->setWordWrap(true);
    banner->setStyleSheet("QLabel { color: black; background-color: #ffd34d; padding: 4px 8px; }");
    // The banner's text and visibility follow the form's text, and an empty text hides the banner.
    Watch(form_.CurrFixBanner(), banner, [this, banner] {
        banner->setText(qs(form_.CurrFixBanner().text()));
        banner->setVisible(!form_.CurrFixBanner().text().empty());
    });
    column->addWidget(banner);
    panels_ = new QHBoxLayout;
    panels_->setSpacing(2);
    panels_->addWidget(findPanel());
    panel_ = new DevicePanelView(form_, central);
    // The fixed width leaves spare window width to the panel added by setViews with stretch 1.
    panel_->setFixedWidth(488);
    panels_->addWidget(panel_);
    column->addLayout(panels_, 1);
    setCentralWidget(central);

    statusBar()->setObjectName("StatBar");
    statusBar()->setSizeGripEnabled(false);
    BindStatusBar(form_.StatBar, statusBar());
    // The mark stays hidden until showJournalMark receives a non-empty problem. It sits as a
    // permanent widget in the status bar.
    journalMark_ = new QLabel(this);
    journalMark_->setObjectName("JournalMark");
    journalMark_->setTextFormat(Qt::PlainText);
    journalMark_->setText("Журнал не ведётся");
    journalMark_->setStyleSheet("QLabel { color: white; background-color: #b22222; padding: 0 6px; }");
    journalMark_->hide();
    statusBar()->addPermanentWidget(journalMark_);

    move(screen()->availableGeometry().topLeft());
}

void MainWindow::showJournalMark(const std::string& problem)
{
    // An empty problem hides the mark. The problem itself goes into the tooltip, which keeps the
    // status bar short.
    journalMark_->setToolTip(QString::fromStdString(problem));
    journalMark_->setVisible(!problem.empty());
}

void MainWindow::showEvent(QShowEvent* event)
{
    // The first time, as large as the content likes within the screen, less
    // a title bar; a size taken back from the last run stays.
    if (!shownBefore_ && !placeRecalled_) {
        // 32 px are kept for the title bar. The size is the content's hint cut to the screen but
        // never under the minimum hint: a 1400x1000 hint on a 1366x768 area gives 1366x736.
        const QSize screenRoom = screen()->availableGeometry().size() - QSize(0, 32);
        resize(sizeHint().boundedTo(screenRoom).expandedTo(minimumSizeHint()));
    }
    shownBefore_ = true;
    QMainWindow::showEvent(event);
}

void MainWindow::setViews(QWidget* overview, QWidget* trend)
{
    auto* panel = new ToolPanel("Обзор шины и тренд", this);
    panel->setObjectName("TrendPanel");
    panel->addSection("Обзор шины", overview, 2);
    panel->addSection("Тренд концентрации прибора, читаемого автоматически", trend, 3);
    // Stretch 1, set against the fixed widths of the find panel and device panel, gives this panel
    // all the spare width.
    panels_->addWidget(panel, 1);
}

void MainWindow::recall()
{
    // From here on, changes are stored. Before recall, nothing the technician changes is written.
    remember_ = true;
    if (const std::optional<work::SearchPlan> plan = LoadSearchPlan())
        form_.Search().SetFindPlan(*plan);
    const QByteArray place = LoadWindowPlace();
    // placeRecalled_ is true only if the stored geometry was restored, and then showEvent leaves
    // the size alone.
    if (!place.isEmpty())
        placeRecalled_ = restoreGeometry(place);
}

QWidget* MainWindow::buttonBar()
{
    auto* bar = new QFrame(this);
    bar->setObjectName("BtPanel");
    bar->setFrameShape(QFrame::StyledPanel);
    bar->setFixedHeight(41);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(1, 1, 1, 1);
    row->setSpacing(1);

    const std::map<const forms::Action*, std::string> icons {
        { &form_.Search().ActFind, "find" },
        { &form_.Search().ActStop, "stop" },
        { &form_.ReadCycle().ActRenew, "read" },
        { &form_.ReadCycle().ActReadStop, "stop" },
        { &form_.ActSaveToFile, "save" },
        { &form_.ActHelp, "help" },
        { &form_.Panel.ActZero, "zero" },
        { &form_.Panel.ActCalb, "calibrate" },
        { &form_.Panel.ActInit, "reset" },
    };
    // Icons are looked up by action pointer, and an action missing from the map gets an empty
    // icon.
    auto iconOf = [icons](const forms::Action* a) {
        const auto it = icons.find(a);
        return it == icons.end() ? QIcon() : Icon(it->second);
    };
    // The captions fit the 46 px buttons in the narrow cut of the face.
    const QFont narrow = NarrowFont(font());
    auto button = [bar, narrow](const char* name) {
        auto* b = new QToolButton(bar);
        b->setFont(narrow);
        b->setObjectName(name);
        b->setFixedSize(46, 39);
        b->setIconSize(QSize(16, 16));
        b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        b->setAutoRaise(true);
        return b;
    };
    const ButtonLook withHint { true, iconOf };

    QToolButton* find = button("BtFind");
    // "Найти" shows no hint; the others show their action's.
    work::DeviceSearch& search = form_.Search();
    BindActionButton(search.BtFind, { &search.ActFind, &search.ActStop }, find, ButtonLook { false, iconOf },
        [this] { form_.BtFindClick(); });
    AddSearchMenu(find);
    QToolButton* read = button("BtRead");
    work::PeriodicReading& reading = form_.ReadCycle();
    BindActionButton(reading.BtRead, { &reading.ActRenew, &reading.ActReadStop }, read, withHint,
        [&reading] { reading.BtReadClick(); });
    QToolButton* save = button("BtSave");
    BindAction(form_.ActSaveToFile, save, withHint, [this] { form_.ActSaveToFileExecute(); });
    QToolButton* help = button("SpeedButton1");
    BindAction(form_.ActHelp, help, withHint, [this] { form_.ActHelpExecute(); });
    // A button that opens a window of the program's own (its hook).
    auto opener = [this, button](const char* name, const char* text, const char* icon, const char* tip,
                      std::function<void()>& hook) {
        QToolButton* b = button(name);
        b->setText(text);
        b->setIcon(Icon(icon));
        b->setToolTip(tip);
        connect(b, &QToolButton::clicked, this, [&hook] {
            if (hook)
                Guarded(hook);
        });
        return b;
    };
    QToolButton* journal = opener("BtJournal", "Журнал", "journal", "Журнал обслуживания приборов", onJournal);
    // The function test reads only; it sits with the calibrations it may lead to.
    QToolButton* functionTest = opener("BtFunctionTest", "Газ", "gastest", "Проверка газом...", onFunctionTest);
    AddJournalMenu(journal);
    QToolButton* config = button("BtConfig");
    AddConfigMenu(config);
    QToolButton* zero = button("BtClbZero");
    BindAction(form_.Panel.ActZero, zero, withHint, [this] { form_.ActZeroExecute(); });
    QToolButton* calb = button("BtClbConc");
    BindAction(form_.Panel.ActCalb, calb, withHint, [this] { form_.ActCalbExecute(); });
    QToolButton* init = button("BtClbInit");
    BindAction(form_.Panel.ActInit, init, withHint, [this] { form_.ActInitExecute(); });

    // The search, reading, save, help, journal and configuration buttons stay at the left. The
    // stretch pushes the gas test and the three calibrations to the right.
    for (QWidget* w : { find, read, save, help, journal, config })
        row->addWidget(w);
    row->addStretch(1);
    for (QWidget* w : { functionTest, zero, calb, init })
        row->addWidget(w);
    // The calibrations have no key of their own: a stray key press must not
    // change a detector.
    AddButtonKeys(this, bar,
        {
            { find, Qt::Key_F3 },
            { read, Qt::Key_F5 },
            { save, QKeySequence(Qt::CTRL | Qt::Key_S) },
            { help, Qt::Key_F1 },
            { config, Qt::Key_F6, true },
            { functionTest, Qt::Key_F7 },
            { journal, Qt::Key_F8 },
        });
    return bar;
}

QWidget* MainWindow::findPanel()
{
    auto* panel = new ToolPanel(qs(form_.FindPanel.text()), this);
    panel->setObjectName("FindPanel");
    panel->setFixedWidth(217);

    tree_ = new DeviceTreeWidget(form_.DevTree, TreeImage, panel);
    tree_->setObjectName("DevTree");
    tree_->onPress = [this](MouseButton button, forms::TreeNode* node) { form_.DevTreeMouseDown(button, node); };
    tree_->onDoubleClick = [this] { form_.DevTreeDblClick(); };
    panel->addSection("MODBUS RTU", tree_, 1);

    auto* settings = new QWidget(panel);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 6, 0, 6);
    row->setSpacing(3);
    portBox_ = new PortComboBox(settings);
    portBox_->setObjectName("ComBox");
    portBox_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // Room for ten characters in the box. Longer names widen only the popup view, not the panel.
    portBox_->setMinimumContentsLength(10);
    // What the technician picks and sets is what the next run starts with.
    BindCombo(form_.ComBox, portBox_, [this](int index) {
        form_.ComBox.Pick(index);
        rememberLine();
    });
    portBox_->onDropDown = [this] { form_.ComBox.DropDown(); };
    // The list may be wider than the panel: the popup shows whole names.
    portBox_->view()->setMinimumWidth(320);
    row->addWidget(portBox_, 1);

    auto* cfg = new QToolButton(settings);
    cfg->setObjectName("bCfg");
    cfg->setText("...");
    cfg->setToolTip(qs(form_.bCfgHint.text()));
    connect(cfg, &QToolButton::clicked, this, [this] {
        Guarded([this] {
            // The factory makes a new settings dialog for each click, and the unique_ptr destroys
            // it when the lambda ends. The line is stored after bCfgClick returns.
            const auto dialog = settingsDialog_(this);
            form_.bCfgClick(*dialog);
            rememberLine();
        });
    });
    row->addWidget(cfg);

    // A bus behind a serial device server or a Modbus TCP gateway is listed
    // and chosen as a port of its own.
    auto* network = new QPushButton("Сетевой порт...", settings);
    network->setObjectName("BtNetPort");
    network->setToolTip("Подключиться к шине через преобразователь RS-485 - Ethernet или шлюз Modbus TCP");
    connect(network, &QPushButton::clicked, this, [this] {
        Guarded([this] {
            // The dialog lives only for this click. The line is stored after NetPortClick has used
            // it.
            NetworkPortWindow dialog(this);
            form_.NetPortClick(dialog);
            rememberLine();
        });
    });
    auto* column = new QVBoxLayout(settings);
    column->setSpacing(0);
    column->addLayout(row);
    column->addWidget(network, 0, Qt::AlignLeft);
    column->setContentsMargins(4, 0, 4, 6);
    panel->addSection("Настройки", settings);
    return panel;
}

void MainWindow::AddSearchMenu(QToolButton* find)
{
    // The standard search stays one press away; its options sit behind the
    // button's arrow.
    auto* menu = new QMenu(find);
    menu->setObjectName("MenuFind");
    QAction* options = menu->addAction("Параметры поиска...");
    options->setObjectName("ActFindOptions");
    // Enabled state is set each time the menu opens, so both items are unavailable while a search
    // runs.
    connect(menu, &QMenu::aboutToShow, options, [this, options] { options->setEnabled(!form_.Search().Finding()); });
    connect(options, &QAction::triggered, this, [this] {
        Guarded([this] {
            SearchOptionsWindow dialog(this);
            form_.Search().FindOptionsClick(dialog);
            // The plan is stored only after recall. Before that, the new plan lasts only for this
            // run.
            if (remember_)
                StoreSearchPlan(form_.Search().FindPlan());
        });
    });
    QAction* commission = menu->addAction("Ввод в эксплуатацию...");
    commission->setObjectName("ActCommission");
    connect(menu, &QMenu::aboutToShow, commission,
        [this, commission] { commission->setEnabled(!form_.Search().Finding()); });
    connect(commission, &QAction::triggered, this, [this] {
        if (onCommission)
            Guarded(onCommission);
    });
    find->setMenu(menu);
    find->setPopupMode(QToolButton::MenuButtonPopup);
    // Settings a search found and the technician switched to are the next
    // run's as well.
    form_.OnLineChosen = [this] { rememberLine(); };
}

void MainWindow::AddJournalMenu(QToolButton* journal)
{
    auto* menu = new QMenu(journal);
    menu->setObjectName("MenuJournal");
    // The two formats side by side, not behind the save dialog's file types.
    for (const auto& [caption, name, format] :
        { std::tuple { "Отчёт по шине (PDF)...", "ActBusReport", ReportFormat::Pdf },
            std::tuple { "Отчёт по шине (CSV)...", "ActBusReportCsv", ReportFormat::Csv } }) {
        QAction* report = menu->addAction(caption);
        report->setObjectName(name);
        // Each action captures its own copy of the format, so each one passes its own format to
        // onBusReport.
        connect(report, &QAction::triggered, this, [this, chosen = format] {
            if (onBusReport)
                Guarded([this, chosen] { onBusReport(chosen); });
        });
    }
    QAction* company = menu->addAction("Журнал предприятия...");
    company->setObjectName("ActCompany");
    connect(company, &QAction::triggered, this, [this] {
        if (onCompany)
            Guarded(onCompany);
    });
    journal->setMenu(menu);
    journal->setPopupMode(QToolButton::MenuButtonPopup);
    // Room for the caption beside the arrow.
    journal->setFixedWidth(60);
}

void MainWindow::rememberLine()
{
    // The form's remembered line is stored only once recall has switched storing on.
    if (remember_)
        StoreLineMemory(form_.RememberedLine());
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    if (remember_)
        StoreWindowPlace(saveGeometry());
    Guarded([this] { form_.FormClose(); });
    event->accept();
}

} // namespace zor::ui
