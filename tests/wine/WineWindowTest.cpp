// The window as a technician uses it on Windows, run under Wine (on Qt's
// minimal platform with Windows's fonts), in real time: the demo bus the program carries (on its
// in-memory line) found, read and written, the write recorded in the
// journal and its certificate written as a PDF; zor-sim's bus on a COM port
// that Wine maps to its pseudo-terminal found and read through the Win32
// backend. scripts/test-windows.sh starts zor-sim, maps the port and names
// it in ZOR_WINE_PORT, and reads the certificate (ZOR_WINE_PDF) back as
// text; without them those parts are skipped and say why.

#include "e2e/ToolFixture.h"

#include "journal/JournalStore.h"
#include "ui/Certificate.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>

namespace zor::ui::e2e {
namespace {

bool Told(const BoxWatcher& boxes, const std::string& text)
{
    return std::find(boxes.texts.begin(), boxes.texts.end(), text) != boxes.texts.end();
}

class DemoBus : public ToolFixture {
protected:
    void SetUp() override
    {
        ToolFixture::SetUp();
        ASSERT_TRUE(dir.isValid());
        app.OpenJournal(dir.filePath("journal.sqlite").toStdString(), false);
        ASSERT_NE(form().Journal().Store(), nullptr);
    }
    QTemporaryDir dir;
};

TEST_F(DemoBus, FoundReadWrittenRecordedAndCertified)
{
    readDetector(2);
    ASSERT_FALSE(HasFatalFailure()) << form().Log.Text();

    // A threshold written through the settings chain: asked for the
    // technician's name first, then told the parameters changed.
    boxes.typed = { "Иванов И.И." };
    const uint16_t limit1 = app.Bus()->detector(2).holding(9);
    form().Panel.EditLimit1.setValue(form().Panel.EditLimit1.value() + 1);
    click("SpBtSetOptions");
    ASSERT_TRUE(WaitFor([&] { return Told(boxes, "Параметры изменены!"); }, 15000))
        << (boxes.texts.empty() ? std::string("no box") : boxes.texts.back()) << "\n"
        << form().Log.Text();
    EXPECT_NE(app.Bus()->detector(2).holding(9), limit1);
    EXPECT_FALSE(app.Bus()->detector(2).writePermission());

    journal::JournalStore& store = *form().Journal().Store();
    ASSERT_EQ(store.Count(), 1);
    const std::vector<int64_t> ids = store.Find({});
    ASSERT_EQ(ids.size(), 1u);
    const std::optional<journal::JournalRecord> record = store.Get(ids[0]);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->serial, 7000456);
    EXPECT_EQ(record->technician, "Иванов И.И.");

    // The certificate: a PDF whose text the script reads back.
    const char* kept = std::getenv("ZOR_WINE_PDF");
    const QString pdf = kept ? QString::fromLocal8Bit(kept) : dir.filePath("certificate.pdf");
    ASSERT_TRUE(WriteCertificate(*record, std::nullopt, pdf));
    QFile file(pdf);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.read(5).startsWith("%PDF-"));
    EXPECT_GT(file.size(), 2000);
    if (!kept)
        GTEST_SKIP() << "the certificate is checked by scripts/test-windows.sh (ZOR_WINE_PDF)";
}

// zor-sim's demo bus on the mapped COM port, at its default line settings.
TEST(ComPortBus, FoundAndReadThroughTheWin32Backend)
{
    const char* port = std::getenv("ZOR_WINE_PORT");
    if (!port)
        GTEST_SKIP() << "no COM port mapped to zor-sim (ZOR_WINE_PORT); scripts/test-windows.sh maps one";
    DesktopApp app { '.' };
    BoxWatcher boxes;
    app.UsePort(port, "");
    app.Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&app.Main()));
    TFormMain& form = app.Form();
    const auto node = [&](uint8_t address) -> forms::TreeNode* {
        for (forms::TreeNode* n : form.DevTree.allNodes())
            if (n->level() == 1 && n->overlayIndex() == address)
                return n;
        return nullptr;
    };
    auto* find = app.Main().findChild<QAbstractButton*>("BtFind");
    ASSERT_NE(find, nullptr);
    QTest::mouseClick(find, Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return node(4) != nullptr; }, 15000)) << form.Log.Text();
    QTest::mouseClick(find, Qt::LeftButton);
    for (uint8_t address = 1; address <= 4; ++address)
        EXPECT_NE(node(address), nullptr) << int(address);

    DeviceTreeWidget* tree = app.Main().tree();
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->hitRect(node(3)).center());
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, tree->hitRect(node(3)).center());
    ASSERT_TRUE(WaitFor([&] { return !form.Panel.OtherDevice.on() && !form.Panel.EditConc.text().empty(); }, 8000))
        << form.Log.Text();
    // ZOR-12 of the demo bus: hydrogen sulphide over 200 ppm.
    EXPECT_NE(form.Panel.EditURV.text().find("200"), std::string::npos) << form.Panel.EditURV.text();
    // At most the hint that the ZOR-12's firmware asks for a newer tool.
    for (const std::string& text : boxes.texts)
        EXPECT_EQ(text.rfind("Используйте ZOR Tool", 0), 0u) << text;
}

} // namespace
} // namespace zor::ui::e2e
