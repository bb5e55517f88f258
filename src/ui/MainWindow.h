#pragma once
// The main window on screen: the button bar, the left panel with the device
// tree and the port, the device panel with the exchange log, the bus
// overview over the trend, and the status bar. It opens at the screen's
// top-left corner, or where the technician left it last time, and carries
// the system menu, the close box and the maximize box. Its least size fits a
// 1280 x 720 screen with a task bar; what it is made larger goes to the
// exchange log, the overview and the trend. Closing it ends the program,
// after the window's own close handling.

#include "ui/BusReportExport.h"

#include <QMainWindow>

#include <functional>
#include <memory>

class QHBoxLayout;
class QLabel;
class QToolButton;

namespace zor {
class TFormMain;
namespace ports {
class LineSettingsDialog;
}
} // namespace zor

namespace zor::ui {

class DeviceTreeWidget;
class DevicePanelView;
class PortComboBox;

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    static constexpr const char* Caption = "ZOR10 Tool 1.4.1";

    // settingsDialog makes the line-settings dialog that "..." shows.
    MainWindow(TFormMain& form, std::function<std::unique_ptr<ports::LineSettingsDialog>(QWidget*)> settingsDialog);

    DeviceTreeWidget* tree() const { return tree_; }
    DevicePanelView* panel() const { return panel_; }
    PortComboBox* portBox() const { return portBox_; }

    // "Журнал": opens the service journal.
    std::function<void()> onJournal;
    // "Проверка газом...": the function test of the selected detector.
    std::function<void()> onFunctionTest;
    // "Ввод в эксплуатацию..." behind the arrow of "Найти".
    std::function<void()> onCommission;
    // "Отчёт по шине (PDF)..." and "(CSV)..." behind the arrow of "Журнал".
    std::function<void(ReportFormat)> onBusReport;
    // "Журнал предприятия...": the company's server.
    std::function<void()> onCompany;
    // The status bar's mark while the journal cannot record: why, and what
    // to do; empty takes it away.
    void showJournalMark(const std::string& problem);

    // Puts the bus overview and, under it, the trend beside the device panel.
    void setViews(QWidget* overview, QWidget* trend);
    // Takes back the size and place of the last run and its search options,
    // and from now on keeps the size and place at close, and the port, line
    // settings and search options the technician sets. A run that never
    // calls it (--demo) leaves the settings alone.
    void recall();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QWidget* buttonBar();
    QWidget* findPanel();
    // "Параметры поиска..." behind the arrow of "Найти".
    void AddSearchMenu(QToolButton* find);
    // "Настр.": the detector's configuration saved, compared, restored
    // (ConfigMenu.cpp).
    void AddConfigMenu(QToolButton* button);
    // The bus's documents behind the arrow of "Журнал".
    void AddJournalMenu(QToolButton* journal);
    // The port and line settings for the next run, once recalled.
    void rememberLine();

    TFormMain& form_;
    std::function<std::unique_ptr<ports::LineSettingsDialog>(QWidget*)> settingsDialog_;
    DeviceTreeWidget* tree_ = nullptr;
    DevicePanelView* panel_ = nullptr;
    PortComboBox* portBox_ = nullptr;
    QHBoxLayout* panels_ = nullptr;
    bool remember_ = false;
    bool placeRecalled_ = false;
    bool shownBefore_ = false;
    QLabel* journalMark_ = nullptr;
};

} // namespace zor::ui
