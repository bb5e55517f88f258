/*
 * Tests JournalCsv export: a UTF-8 byte-order mark, a header row, then one CRLF-ended row per
 * record with fields separated by semicolons. Fields holding semicolons, quotes or newlines are
 * quoted, with inner quotes doubled. The tests also cover how outcome, result, last-step and
 * reading columns are written, and which readings MarkedChanged flags with " *", the same mark the
 * CSV shows.
 */
#include "journal/JournalCsv.h"
#include "journal/Operation.h"

#include <gtest/gtest.h>

namespace zor::journal {
namespace {

TEST(JournalCsvTest, BomSemicolonsAndQuotedFieldsOneRecordALine)
{
    JournalRecord r;
    r.when = "2026-12-11 12:00:00 +01:00";
    r.technician = "Петров; П.П.";
    r.site = "Цех \"А\"";
    r.model = "ZOR-10";
    r.serial = 100123;
    r.firmware = "2.04";
    r.address = 5;
    r.gas = "CH4";
    r.unit = "%об.";
    r.range = "5,00";
    r.operation = "Установка нуля (Уст. 0)";
    r.success = false;
    r.result = "Ошибка записи параметров!";
    r.stoppedAt = "Установка 0...";
    r.details = { { "Концентрация ПГС, %об.", "3,00" } };
    r.readings = { { "Порог 1", "1,00", "1,50" }, { "Порог 2", "2,00", "" } };

    const std::string csv = JournalCsv({ r });
    // The three bytes EF BB BF are the UTF-8 byte-order mark.
    ASSERT_EQ(csv.substr(0, 3), "\xEF\xBB\xBF");
    const size_t headerEnd = csv.find("\r\n");
    ASSERT_NE(headerEnd, std::string::npos);
    // The header starts right after the three mark bytes.
    EXPECT_EQ(csv.find("Дата и время;Техник;Объект;"), 3u);
    const std::string row = csv.substr(headerEnd + 2);
    // The serial is zero-padded to seven digits (100123 gives 0100123), and a false success reads
    // ошибка. The empty field after stoppedAt is the confirmed step. Readings share one quoted
    // field, one per line; a missing after-value shows as —, and a changed threshold gets " *".
    EXPECT_EQ(row,
        "2026-12-11 12:00:00 +01:00;\"Петров; П.П.\";\"Цех \"\"А\"\"\";ZOR-10;0100123;2.04;5;CH4;%об.;5,00;"
        "Установка нуля (Уст. 0);ошибка;Ошибка записи параметров!;Установка 0...;;Концентрация ПГС, %об.: 3,00;"
        "\"Порог 1: 1,00 → 1,50 *\nПорог 2: 2,00 → —\"\r\n");
}

// The outcome and result columns of a record: as it ended, or interrupted
// with the last step the detector confirmed; and what it was to write.
TEST(JournalCsvTest, OutcomeOfEachRecordAndWhatItWasToWrite)
{
    struct Case {
        const char* name;
        bool finished;
        bool success;
        std::string confirmed;
        // Only the last two of the four columns named come from the record unchanged; the first
        // two are derived from finished, success and confirmed.
        std::string fields; // Итог … Последний подтверждённый шаг
    };
    const Case cases[] {
        { "Completed", true, true, "", "успешно;Параметры изменены!;;" },
        { "Failed", true, false, "Запись порога №1...",
            "ошибка;Ошибка записи параметров!;Запись порога №2...;Запись порога №1..." },
        { "Interrupted", false, false, "Запись порога №1...",
            "прервано;Прервано — последний подтверждённый шаг: Запись порога №1...;Запись порога №2...;"
            "Запись порога №1..." },
        { "InterruptedBeforeAnyStep", false, false, "",
            "прервано;Прервано до подтверждения первого шага;Запись порога №2...;" },
    };
    for (const Case& c : cases) {
        JournalRecord r;
        r.operation = "Запись параметров";
        r.finished = c.finished;
        r.success = c.success;
        // The stored result depends on the case, but an interrupted row replaces it with a
        // sentence naming the confirmed step, or saying none was confirmed.
        r.result = !c.finished ? "не завершено" : c.success ? "Параметры изменены!" : "Ошибка записи параметров!";
        r.stoppedAt = c.success ? "" : "Запись порога №2...";
        r.confirmed = c.confirmed;
        // A reading's fourth value is its target. With no after-value the CSV writes "— (задано
        // …)", and no mark follows.
        r.readings = { { "Порог 1", "1,00", "", "1,50" }, { "Порог 2", "2,00", "", "" } };
        const std::string csv = JournalCsv({ r });
        const std::string row = csv.substr(csv.find("\r\n") + 2);
        // Searching with the operation and a trailing semicolon pins the four columns to their
        // place right after it.
        EXPECT_NE(row.find(";Запись параметров;" + c.fields + ";"), std::string::npos) << c.name << "\n" << row;
        EXPECT_NE(row.find("\"Порог 1: 1,00 → — (задано 1,50)\nПорог 2: 2,00 → —\"\r\n"), std::string::npos)
            << c.name << "\n"
            << row;
    }
}

// Reading noise is no change: only settings, values the operation wrote and
// the concentration a calibration set are marked, in the CSV as on screen.
TEST(JournalCsvTest, OnlySettingsAndWhatTheOperationSetAreMarkedChanged)
{
    // A reading is marked when it is a setting or a value the operation set and its after-value
    // differs. Noise in concentration, temperature, current or state is not marked; nor is a
    // reading with no known before-value.
    struct Case {
        Operation op;
        Reading reading;
        bool marked;
    };
    const Case cases[] {
        { Operation::Options, { "Порог 1", "10,0", "12,0", "12,0" }, true },
        { Operation::Options, { "Гистерезис", "1,0", "2,0" }, true }, // changed though not written
        { Operation::Options, { "Порог 2", "20,0", "20,0", "20,0" }, false },
        { Operation::Options, { "Концентрация", "50,0", "49,9" }, false },
        { Operation::Options, { "Температура, °C", "21,5", "21,7" }, false },
        { Operation::CurrentTrim, { "Ток, мА", "19,80", "19,87" }, false },
        { Operation::Options, { "Состояние", "Рабочий режим (0x0001)", "Превышен порог №1 (0x0101)" }, false },
        { Operation::ClosePermission, { "Состояние", "Специальный режим (0x0081)", "Рабочий режим (0x0001)", "0x0000" },
            true },
        { Operation::Zero, { "Концентрация", "0,30", "0,00" }, true },
        { Operation::Span, { "Концентрация", "2,50", "3,00" }, true },
        { Operation::Options, { "Порог 1", "", "12,0" }, false }, // after not known
    };
    for (const Case& c : cases) {
        JournalRecord r;
        r.kind = static_cast<int>(c.op);
        r.readings = { c.reading };
        // kind alone decides which readings an operation sets, so the same reading can be marked
        // for one operation and not another.
        EXPECT_EQ(MarkedChanged(r, c.reading), c.marked) << c.reading.name << " " << c.reading.found;
        const std::string csv = JournalCsv({ r });
        // The mark shows as the after-value followed by " *", so finding that text tells whether
        // the CSV marked the reading.
        EXPECT_EQ(csv.find(c.reading.left + " *") != std::string::npos, c.marked) << csv;
    }
}

} // namespace
} // namespace zor::journal
