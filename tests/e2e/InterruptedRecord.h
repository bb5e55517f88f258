#pragma once
// A parameter write its program never finished, as the journal keeps it:
// threshold 1 confirmed by the detector, threshold 2 sent; each of them to
// go up by 5,0.

#include "journal/JournalRecord.h"
#include "journal/Operation.h"
#include "journal/WallClock.h"

namespace zor::ui::e2e {

inline journal::JournalRecord InterruptedWrite(int32_t serial, journal::WallTime at)
{
    journal::JournalRecord r;
    r.unixTime = at.unixTime;
    r.when = journal::LocalText(at);
    r.technician = "Сидоров С.С.";
    r.model = "ZOR-10";
    r.serial = serial;
    r.firmware = "2.04";
    r.address = 2;
    r.gas = "CH4";
    r.unit = "%НКПР";
    r.range = "100,0";
    r.operation = std::string(journal::OperationText(journal::Operation::Options));
    r.kind = static_cast<int>(journal::Operation::Options);
    r.finished = false;
    r.result = "не завершено";
    r.stoppedAt = "Запись порога №2...";
    r.confirmed = "Запись порога №1...";
    r.readings = { { "Состояние", "0x0001", "", "" }, { "Порог 1", "20,0", "", "25,0" },
        { "Порог 2", "40,0", "", "45,0" }, { "Гистерезис", "2,0", "", "2,0" } };
    return r;
}

} // namespace zor::ui::e2e
