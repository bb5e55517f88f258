/*
 * Edits the company server connection and which colleagues' records come back, and tests that
 * connection off the window's thread. The constructor splits the stored connection string into
 * fields and fills the form, and Conninfo composes the fields back; it is empty when no host is
 * given. TestConnection connects on a detached thread and posts the outcome to Tell through the
 * shared reply box. Tell shows the outcome and, when the server wants a password, asks for one and
 * runs the test again with it.
 */
#include "ui/CompanyDialog.h"

#include "company/Detached.h"
#include "company/Schema.h"
#include "company/Server.h"
#include "ui/DialogButtons.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <iterator>

namespace zor::ui {

namespace {

// One TLS choice: the text shown, and the sslmode value kept in the connection string.
struct Tls {
    const char* text;
    const char* mode;
};
// Order matters: the combo box selects its first item as that item is added, so the first entry is
// the one shown when the stored sslmode matches none of them.
constexpr Tls kTls[] {
    { "Если сервер предлагает", "prefer" },
    { "Обязательно", "require" },
    { "Обязательно, с проверкой сертификата", "verify-full" },
};

// A line edit prefilled with a stored field and named so it can be found by object name.
QLineEdit* Edit(const char* name, const std::string& text, QWidget* parent)
{
    auto* e = new QLineEdit(QString::fromStdString(text), parent);
    e->setObjectName(name);
    return e;
}

} // namespace

CompanyDialog::CompanyDialog(const std::string& conninfo, const std::string& pull, QWidget* parent)
    : QDialog(parent)
    , replies_(std::make_shared<ReplyBox>(this))
{
    setObjectName("CompanyDialog");
    setWindowTitle("Журнал предприятия");
    // The stored connection split into its fields; any field it lacks stays empty in its edit.
    const company::ConnFields f = company::Parse(conninfo);
    auto* column = new QVBoxLayout(this);
    auto* intro = new QLabel("Записи журнала отправляются на сервер PostgreSQL предприятия; без сервера журнал "
                             "ведётся только на этом компьютере. Пароль программа не хранит: он берётся из "
                             "~/.pgpass или спрашивается.",
        this);
    intro->setWordWrap(true);
    column->addWidget(intro);
    auto* form = new QFormLayout;
    host_ = Edit("EditHost", f.host, this);
    host_->setPlaceholderText("не задан");
    port_ = Edit("EditPort", f.port, this);
    port_->setPlaceholderText("5432");
    base_ = Edit("EditBase", f.dbname, this);
    role_ = Edit("EditRole", f.user, this);
    tls_ = new QComboBox(this);
    tls_->setObjectName("CBoxTls");
    // A stored sslmode other than the three listed leaves the first choice selected, so accepting
    // writes that one back.
    for (const Tls& t : kTls) {
        tls_->addItem(t.text, QString(t.mode));
        if (f.sslmode == t.mode)
            tls_->setCurrentIndex(tls_->count() - 1);
    }
    form->addRow("Сервер:", host_);
    form->addRow("Порт:", port_);
    form->addRow("База данных:", base_);
    form->addRow("Роль (пользователь):", role_);
    form->addRow("Защищённое соединение (TLS):", tls_);
    pull_ = new QComboBox(this);
    pull_->setObjectName("CBoxPull");
    // The item data is what Pull returns: empty for this computer's own detectors and sites, "all"
    // for every record.
    pull_->addItem("Приборов и объектов этого компьютера", QString());
    pull_->addItem("Все записи предприятия", QString("all"));
    // Any stored value other than "all" selects the first choice.
    pull_->setCurrentIndex(pull == "all" ? 1 : 0);
    form->addRow("Записи коллег:", pull_);
    column->addLayout(form);
    test_ = new QPushButton("Проверить соединение", this);
    test_->setObjectName("BtTest");
    outcome_ = new QLabel(this);
    outcome_->setObjectName("LabelTested");
    outcome_->setWordWrap(true);
    // Plain text, so the server's reason is shown as it comes and is never read as markup.
    outcome_->setTextFormat(Qt::PlainText);
    column->addWidget(test_, 0, Qt::AlignLeft);
    column->addWidget(outcome_);
    column->addStretch(1);
    column->addWidget(OkCancelButtons(this));
    // The first test goes without a password; one is asked for only if the server's reason calls
    // for it.
    connect(test_, &QPushButton::clicked, this, [this] { TestConnection(std::nullopt); });
    resize(520, sizeHint().height());
}

CompanyDialog::~CompanyDialog()
{
    // A test still running is not waited for.
    replies_->Drop();
}

std::string CompanyDialog::Conninfo() const
{
    // No host means no server: the other fields are dropped and the caller gets an empty string.
    if (host_->text().trimmed().isEmpty())
        return {};
    company::ConnFields f;
    f.host = host_->text().trimmed().toStdString();
    f.port = port_->text().trimmed().toStdString();
    f.dbname = base_->text().trimmed().toStdString();
    f.user = role_->text().trimmed().toStdString();
    f.sslmode = tls_->currentData().toString().toStdString();
    return company::Compose(f);
}

std::string CompanyDialog::Pull() const
{
    return pull_->currentData().toString().toStdString();
}

QString CompanyDialog::Tested() const
{
    return outcome_->text();
}

void CompanyDialog::TestConnection(std::optional<std::string> password)
{
    // The connection is taken from the form as it stands, so edits not yet accepted are what gets
    // tested.
    const std::string conninfo = Conninfo();
    if (conninfo.empty()) {
        Tell("Сервер не задан: журнал ведётся только на этом компьютере.", false, false, {});
        return;
    }
    // The button stays disabled until Tell runs, so this window has one test in flight at a time.
    test_->setEnabled(false);
    outcome_->setText("Соединение...");
    // Only copies go into the thread, and it reads no widget. The reply box is shared, so it
    // outlives the dialog; this is used only inside the posted closure.
    company::RunDetached([this, replies = replies_, conninfo, password] {
        // The password callback hands back the password given for this test, or none on the first
        // try.
        company::Server server(conninfo, [&password](const std::string&) { return password; });
        QString text;
        bool needs = false;
        if (!server.Connected()) {
            // A password is asked for only when none was given yet and the reason starts with
            // "нужен пароль". A wrong password therefore ends the test without another prompt.
            needs = !password && server.Reason().rfind("нужен пароль", 0) == 0;
            text = "Нет соединения: " + QString::fromStdString(server.Reason());
        } else {
            // A positive version names the journal schema; zero means the schema is missing; a
            // negative one shows the reason the server gives.
            const int version = company::ServerVersion(server);
            text = version > 0 ? QString("Соединение установлено: %1, роль %2, схема журнала версии %3.")
                                     .arg(QString::fromStdString(server.Where()), QString::fromStdString(server.Role()))
                                     .arg(version)
                : version == 0 ? QString("Соединение установлено, но журнал предприятия на сервере "
                                         "не создан (администратору: zor-cli company init).")
                               : "Соединение установлено, но " + QString::fromStdString(server.Reason());
        }
        const QString role = QString::fromStdString(server.Role());
        const bool ok = server.Connected();
        // Everything Tell needs is copied out before the server object goes at the end of the
        // thread.
        replies->Post([this, text, ok, needs, role] { Tell(text, ok, needs, role); });
    });
}

void CompanyDialog::Tell(const QString& text, bool ok, bool needsPassword, const QString& role)
{
    // Re-enabled first, whatever the outcome.
    test_->setEnabled(true);
    outcome_->setText(text);
    outcome_->setStyleSheet(ok ? "QLabel { color: darkgreen; }" : "QLabel { color: darkred; }");
    if (!needsPassword)
        return;
    // A cancelled prompt leaves the failure shown and starts no new test.
    bool given = false;
    const QString password = QInputDialog::getText(
        this, "Журнал предприятия", "Пароль роли " + role + ":", QLineEdit::Password, {}, &given);
    // The password is passed only into this new test; the dialog does not keep it.
    if (given)
        TestConnection(password.toStdString());
}

} // namespace zor::ui
