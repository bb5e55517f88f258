// The detector's configuration through the real windows: saved through the
// file dialog, compared with the file in the differences window, and
// restored after the question in it.

#include "ToolFixture.h"

#include "config/ConfigText.h"
#include "ui/DifferencesWindow.h"

#include <QAction>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QTableWidget>
#include <QTemporaryDir>

#include <nlohmann/json.hpp>

namespace zor::ui::e2e {
namespace {

class ConfigWindowTest : public ToolFixture {
protected:
    // Triggers the menu item, answering the file dialog it opens with path.
    void withFile(const char* item, const QString& path)
    {
        bool answered = false;
        ShowWatcher<QFileDialog> watcher([&](QFileDialog* dialog) {
            dialog->selectFile(path);
            static_cast<QDialog*>(dialog)->accept();
            answered = true;
        });
        app.Main().findChild<QAction*>(item)->trigger();
        EXPECT_TRUE(answered) << item;
    }
    QByteArray contents(const QString& path)
    {
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
        return f.readAll();
    }
    QTemporaryDir dir;
};

TEST_F(ConfigWindowTest, SavedComparedAndRestoredThroughTheWindows)
{
    readDetector(1);
    const QString path = dir.filePath("detector1.json");
    withFile("ActSaveConfig", path);
    const config::Parsed saved = config::ParseText(contents(path).toStdString());
    ASSERT_TRUE(saved.Config) << saved.Problem;
    EXPECT_EQ(saved.Config->Serial, 7000123);

    // The same file: "совпадает", and nothing asked.
    QString outcome;
    int rows = -1;
    auto look = WhenModal<DifferencesWindow>([&](DifferencesWindow& w) {
        outcome = w.findChild<QLabel*>("Outcome")->text();
        rows = w.findChild<QTableWidget*>("Differences")->rowCount();
        EXPECT_EQ(w.findChild<QLabel*>("Question"), nullptr);
        w.reject();
    });
    withFile("ActCompareFile", path);
    EXPECT_EQ(outcome, "Результат: совпадает");
    EXPECT_EQ(rows, 0);

    // Threshold 1 changed in the file: shown, asked, and written on "Да".
    nlohmann::ordered_json j = nlohmann::ordered_json::parse(contents(path).toStdString());
    const int limit1 = j["registers"]["limit1"];
    const int limit2 = j["registers"]["limit2"];
    const int wanted = limit1 == limit2 ? limit1 - 1 : (limit1 + limit2) / 2;
    j["registers"]["limit1"] = wanted;
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray::fromStdString(j.dump(2)));
    }
    QString row;
    QString question;
    auto agree = WhenModal<DifferencesWindow>([&](DifferencesWindow& w) {
        outcome = w.findChild<QLabel*>("Outcome")->text();
        auto* table = w.findChild<QTableWidget*>("Differences");
        if (table->rowCount() > 0)
            row = table->item(0, 0)->text();
        question = w.findChild<QLabel*>("Question")->text();
        w.accept();
    });
    boxes.answers = { "OK" };
    withFile("ActRestoreConfig", path);
    EXPECT_EQ(outcome, "Результат: отличается: 1 параметр");
    EXPECT_EQ(row, "Порог №1");
    EXPECT_EQ(question, "Записать значения из файла в прибор?");
    ASSERT_TRUE(WaitFor([&] { return form().DevList().at(1)->Regs[RegLimit1] == wanted; }, 10000));
    EXPECT_NE(std::find(boxes.texts.begin(), boxes.texts.end(), "Параметры изменены!"), boxes.texts.end());
}

// A clone: another detector's file, with another address. Under "Будет
// записано" the window lists only what the restore writes: no serial
// number, no address (the line settings are not asked for); the notes say
// both.
TEST_F(ConfigWindowTest, ACloneListsOnlyWhatIsWritten)
{
    readDetector(1);
    const QString path = dir.filePath("other.json");
    withFile("ActSaveConfig", path);
    nlohmann::ordered_json j = nlohmann::ordered_json::parse(contents(path).toStdString());
    j["serial"] = 7000999;
    j["registers"]["line"] = j["registers"]["line"].get<int>() + 2 * 256;
    const int limit1 = j["registers"]["limit1"];
    j["registers"]["limit1"] = limit1 > 0 ? limit1 - 1 : 1;
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray::fromStdString(j.dump(2)));
    }
    QStringList rows;
    QStringList notes;
    QString outcome;
    bool identity = true;
    auto look = WhenModal<DifferencesWindow>([&](DifferencesWindow& w) {
        auto* table = w.findChild<QTableWidget*>("Differences");
        for (int r = 0; r < table->rowCount(); ++r)
            rows << table->item(r, 0)->text();
        for (QLabel* note : w.findChildren<QLabel*>("Note"))
            notes << note->text();
        outcome = w.findChild<QLabel*>("Outcome")->text();
        identity = w.findChild<QTableWidget*>("Identity") != nullptr;
        w.reject();
    });
    withFile("ActRestoreConfig", path);
    // The line settings were asked about first, "Нет" by default.
    ASSERT_FALSE(boxes.texts.empty());
    EXPECT_EQ(boxes.texts.front().rfind("Записать и адрес и настройки связи из файла", 0), 0u);
    EXPECT_FALSE(identity);
    EXPECT_EQ(rows, QStringList { "Порог №1" });
    EXPECT_EQ(outcome, "Результат: отличается: 1 параметр");
    EXPECT_EQ(notes,
        (QStringList { "Настройки прибора № 07000999 будут записаны в прибор № 07000123.",
            "Адрес и настройки связи не записываются." }));
}

} // namespace
} // namespace zor::ui::e2e
