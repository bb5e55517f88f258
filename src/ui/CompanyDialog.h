#pragma once
// "Журнал предприятия": the company's server, its database, the
// technician's role and TLS, kept with the journal (never a password), and
// which of the colleagues' records come back, and a test of the connection that runs off the window's thread. A
// password the server asks for is asked here and used for the test only.

#include "company/Conninfo.h"
#include "ui/ReplyBox.h"

#include <QDialog>

#include <memory>
#include <optional>
#include <string>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace zor::ui {

class CompanyDialog final : public QDialog {
    Q_OBJECT
public:
    // pull: which of the colleagues' records come back ("all", or else
    // those of this laptop's own detectors and sites).
    CompanyDialog(const std::string& conninfo, const std::string& pull, QWidget* parent = nullptr);
    ~CompanyDialog() override;
    // The connection as set; empty: no company server.
    std::string Conninfo() const;
    // "all" or empty, as chosen.
    std::string Pull() const;
    // The test's outcome as shown; empty before one.
    QString Tested() const;

private:
    void TestConnection(std::optional<std::string> password);
    void Tell(const QString& text, bool ok, bool needsPassword, const QString& role);

    QLineEdit* host_;
    QLineEdit* port_;
    QLineEdit* base_;
    QLineEdit* role_;
    QComboBox* tls_;
    QComboBox* pull_;
    QPushButton* test_;
    QLabel* outcome_;
    std::shared_ptr<ReplyBox> replies_;
};

} // namespace zor::ui
