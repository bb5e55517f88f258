#pragma once
// The "Ввод в эксплуатацию" window: the factory address and the template
// file (both remembered); the address and site tag the next detector is to
// get (the tag remembered, numbered on as detectors go in); "Найти" waits
// for new detectors and takes each as it answers, "Стоп" ends it; what is
// going on, in a band coloured by how it goes (waiting, working, done,
// failed); and the list of the bus as commissioned, growing as each goes
// in: address, serial, model, gas, tag, result. On a simulated bus a new
// detector can be connected from here.

#include "forms/Dialogs.h"
#include "work/Commissioning.h"

#include <QDialog>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTableWidget;

namespace zor::ui {

class CommissioningDialog final : public QDialog {
    Q_OBJECT
public:
    // plugNew: connects a new detector of the template's model and gas at
    // the factory address of a simulated bus; none on a real one.
    CommissioningDialog(work::Commissioning& commissioning, forms::Dialogs& dialogs,
        std::function<void(uint8_t factory, const config::Configuration& templ)> plugNew, QWidget* parent = nullptr);
    ~CommissioningDialog() override;

    void reject() override;

private:
    void chooseTemplate();
    // The template in path; false, with the technician told why, when it
    // cannot be read and told.
    bool loadTemplate(const QString& path, bool tell);
    void findOrStop();
    void nextEdited();
    void refresh();

    work::Commissioning& c_;
    forms::Dialogs& dialogs_;
    std::function<void(uint8_t, const config::Configuration&)> plugNew_;
    std::optional<config::Configuration> template_;
    bool begun_ = false;
    // The next detector's address and tag as last shown.
    work::Commissioning::Next shownNext_;
    QSpinBox* factory_;
    QLineEdit* templateName_;
    QPushButton* chooseTemplate_;
    QSpinBox* address_;
    QLineEdit* tag_;
    QPushButton* find_;
    QPushButton* plug_ = nullptr;
    QLabel* status_;
    QProgressBar* waiting_;
    QTableWidget* list_;
};

} // namespace zor::ui
