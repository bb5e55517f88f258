// The window's side of the function test with test gas: setting it up for
// the selected detector, its clock, the readings of the read cycle it takes
// and its record in the journal.

#include "app/TFormMain.h"

#include "journal/TestCurve.h"

#include <utility>

namespace zor {

bool TFormMain::ActGasTestExecute()
{
    if (!SelNode_ || gasTest_.Running() || RefuseWhileWriting() || RefuseUnread(PanelRead()))
        return false;
    // Who tests is asked before a test can be recorded, as before a write.
    journal_.AskTechnicianOnce(forms::DialogOwner::Main);
    GasTestPrepare();
    // The readings are those of the read cycle; reading held by a wait or
    // the LoRa window is the technician's and goes on as it was.
    gasTestReads_ = !ReadingShown();
    if (gasTestReads_) {
        ActRenewExecute();
        Log.Add("Проверка газом: автоматическое чтение включено на время проверки");
    }
    return true;
}

std::string TFormMain::GasTestPrepare()
{
    const uint8_t address = SelAddr();
    const TDevice* dev = DevList_.at(address);
    if (!dev)
        return gasTestProblem_ = "Прибор не выбран.";
    const JournalSettings& s = journal_.Settings;
    TestCylinder cylinder { s.cylinderLot, s.cylinderConc,
        s.cylinderExpiry ? journal::DateText(*s.cylinderExpiry) : std::string(), journal_.CylinderExpired() };
    gasTestProblem_ = gasTest_.Prepare({ address, *dev }, cylinder, s.testCriteria, separator_);
    return gasTestProblem_;
}

bool TFormMain::GasTestStart()
{
    // Nothing is asked of a test that could not start anyway.
    if (!gasTest_.StartProblem(loop_.tickCount()).empty())
        return gasTest_.Start(loop_.tickCount());
    // A cylinder past its day is the technician's call, as for a span. The
    // test writes nothing: reading goes on while the box is open, so the
    // clean-air reading it starts from stays fresh.
    const std::string question = journal_.ExpiredCylinderQuestion("Выполнить проверку газом?");
    if (!question.empty()
        && dialogs_.message(
               forms::DialogOwner::Main, forms::MessageKind::Warning, question, forms::MessageButtons::YesNoDefaultNo)
            != forms::Answer::Yes) {
        gasTest_.Declined("Проверка не начата: срок годности баллона ПГС истёк.");
        return false;
    }
    gasTest_.OnDone = [this] { RecordGasTest(); };
    if (!gasTest_.Start(loop_.tickCount()))
        return false;
    Log.Add("Проверка газом: пуск, прибор " + std::to_string(gasTest_.Address()) + "; газ подаётся после пуска");
    return true;
}

void TFormMain::GasTestRemoved()
{
    gasTest_.Removed(loop_.tickCount());
    Log.Add("Проверка газом: газ снят");
}

bool TFormMain::GasTestMayClose()
{
    return !gasTest_.Running()
        || dialogs_.message(forms::DialogOwner::Main, forms::MessageKind::Confirmation,
               "Проверка газом не закончена. Прервать её? В журнал она будет записана как прерванная.",
               forms::MessageButtons::YesNoDefaultNo)
        == forms::Answer::Yes;
}

void TFormMain::GasTestClose(bool spanFollows)
{
    if (gasTest_.State() == FunctionTest::Stage::Ready)
        gasTest_.Cancel();
    else
        gasTest_.Finish();
    if (!std::exchange(gasTestReads_, false) || !ReadingShown())
        return;
    if (spanFollows) {
        Log.Add("Проверка газом: автоматическое чтение остаётся включённым для градуировки");
        return;
    }
    ActReadStopExecute();
    Log.Add("Проверка газом: автоматическое чтение выключено");
}

void TFormMain::RecordGasTest()
{
    const BumpResult& r = gasTest_.Result();
    Log.Add("Проверка газом: " + r.verdict);
    journal_.RecordTest(gasTest_.Address(), gasTest_.Before(), { r.pass, gasTest_.Interrupted(), r.verdict },
        gasTest_.Details(), journal::CurveText(gasTest_.Curve()));
}

} // namespace zor
