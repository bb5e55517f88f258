#pragma once
// The "Ввод в эксплуатацию" window: the factory address (remembered) and
// the template file; "Найти" for each new detector connected; the detector
// found, the address and site tag proposed, "Записать"; what is going on;
// and the list of the bus as commissioned: address, serial, model, gas,
// tag, result.

#include "app/Commissioning.h"
#include "forms/Dialogs.h"

#include <QDialog>

#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTableWidget;

namespace zor::ui {

class CommissioningDialog final : public QDialog {
    Q_OBJECT
public:
    CommissioningDialog(Commissioning& commissioning, forms::Dialogs& dialogs, QWidget* parent = nullptr);
    ~CommissioningDialog() override;

private:
    void chooseTemplate();
    void find();
    void write();
    void refresh();

    Commissioning& c_;
    forms::Dialogs& dialogs_;
    std::optional<config::Configuration> template_;
    bool begun_ = false;
    int32_t shown_ = 0; // the serial number of the proposal shown
    QSpinBox* factory_;
    QLineEdit* templateName_;
    QPushButton* chooseTemplate_;
    QPushButton* find_;
    QLabel* found_;
    QSpinBox* address_;
    QLineEdit* tag_;
    QPushButton* write_;
    QLabel* status_;
    QTableWidget* list_;
};

} // namespace zor::ui
