// The window's side of the function test with test gas: setting it up for
// the selected detector, its clock, the readings of the read cycle it takes
// and its record in the journal.

#include "app/TFormMain.h"

#include "journal/TestCurve.h"

#include <utility>

namespace zor {

bool TFormMain::ActFunctionTestExecute()
{
    if (!SelNode_ || functionTest_.Running() || RefuseWhileWriting() || RefuseUnread(PanelRead()))
        return false;
    // Who tests is asked before a test can be recorded, as before a write.
    journal_.AskTechnicianOnce(forms::DialogOwner::Main);
    FunctionTestPrepare();
    // The readings are those of the read cycle; reading held by a wait or
    // the LoRa window is the technician's and goes on as it was.
    functionTestReads_ = !ReadingShown();
    if (functionTestReads_) {
        reading_.ActRenewExecute();
        Log.Add("Проверка газом: автоматическое чтение включено на время проверки");
    }
    return true;
}

std::string TFormMain::FunctionTestPrepare()
{
    const uint8_t address = SelAddr();
    const TDevice* dev = DevList_.at(address);
    if (!dev)
        return functionTestProblem_ = "Прибор не выбран.";
    const JournalSettings& s = journal_.Settings;
    work::TestCylinder cylinder { s.cylinderLot, s.cylinderConc,
        s.cylinderExpiry ? journal::DateText(*s.cylinderExpiry) : std::string(), journal_.CylinderExpired() };
    functionTestProblem_ = functionTest_.Prepare({ address, *dev }, cylinder, s.testCriteria, separator_);
    return functionTestProblem_;
}

bool TFormMain::FunctionTestStart()
{
    // Nothing is asked of a test that could not start anyway.
    if (!functionTest_.StartProblem(loop_.tickCount()).empty())
        return functionTest_.Start(loop_.tickCount());
    // A cylinder past its day is the technician's call, as for a span. The
    // test writes nothing: reading goes on while the box is open, so the
    // clean-air reading it starts from stays fresh.
    const std::string question = journal_.ExpiredCylinderQuestion("Выполнить проверку газом?");
    if (!question.empty()
        && dialogs_.message(
               forms::DialogOwner::Main, forms::MessageKind::Warning, question, forms::MessageButtons::YesNoDefaultNo)
            != forms::Answer::Yes) {
        functionTest_.Declined("Проверка не начата: срок годности баллона ПГС истёк.");
        return false;
    }
    functionTest_.OnDone = [this] { RecordFunctionTest(); };
    if (!functionTest_.Start(loop_.tickCount()))
        return false;
    Log.Add("Проверка газом: пуск, прибор " + std::to_string(functionTest_.Address()) + "; газ подаётся после пуска");
    return true;
}

void TFormMain::FunctionTestRemoved()
{
    functionTest_.Removed(loop_.tickCount());
    Log.Add("Проверка газом: газ снят");
}

bool TFormMain::FunctionTestMayClose()
{
    return !functionTest_.Running()
        || dialogs_.message(forms::DialogOwner::Main, forms::MessageKind::Confirmation,
               "Проверка газом не закончена. Прервать её? В журнал она будет записана как прерванная.",
               forms::MessageButtons::YesNoDefaultNo)
        == forms::Answer::Yes;
}

void TFormMain::FunctionTestClose(bool spanFollows)
{
    if (functionTest_.State() == work::FunctionTest::Stage::Ready)
        functionTest_.Cancel();
    else
        functionTest_.Finish();
    if (!std::exchange(functionTestReads_, false) || !ReadingShown())
        return;
    if (spanFollows) {
        Log.Add("Проверка газом: автоматическое чтение остаётся включённым для градуировки");
        return;
    }
    reading_.ActReadStopExecute();
    Log.Add("Проверка газом: автоматическое чтение выключено");
}

void TFormMain::RecordFunctionTest()
{
    const TestResult& r = functionTest_.Result();
    Log.Add("Проверка газом: " + r.verdict);
    journal_.RecordTest(functionTest_.Address(), functionTest_.Before(),
        { r.pass, functionTest_.Interrupted(), r.verdict }, functionTest_.Details(),
        journal::CurveText(functionTest_.Curve()));
}

} // namespace zor
