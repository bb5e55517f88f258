// The window's side of the function test with test gas: setting it up for
// the selected detector, its clock, the readings of the read cycle it takes
// and its record in the journal.

#include "app/TFormMain.h"

#include "journal/TestCurve.h"

#include <utility>

namespace zor {

bool TFormMain::ActGasTestExecute()
{
    const FunctionTest::Stage stage = gasTest_.State();
    const bool running = stage != FunctionTest::Stage::Idle && stage != FunctionTest::Stage::Ready
        && stage != FunctionTest::Stage::Done;
    if (!SelNode_ || running || RefuseWhileWriting() || RefuseUnread(PanelRead()))
        return false;
    GasTestPrepare();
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

void TFormMain::GasTestStart()
{
    if (gasTest_.State() != FunctionTest::Stage::Ready)
        return;
    gasTest_.OnDone = [this] { RecordGasTest(); };
    gasTest_.Start(loop_.tickCount());
    Log.Add("Проверка газом: газ подан, прибор " + std::to_string(gasTest_.Address()));
    // The readings are those of the read cycle; reading held by a wait or
    // the LoRa window is the technician's and goes on as it was.
    gasTestReads_ = !ReadingShown();
    if (gasTestReads_) {
        ActRenewExecute();
        Log.Add("Проверка газом: автоматическое чтение включено на время проверки");
    }
}

void TFormMain::GasTestRemoved()
{
    gasTest_.Removed(loop_.tickCount());
    Log.Add("Проверка газом: газ снят");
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
    journal_.RecordTest(gasTest_.Address(), gasTest_.Device(), r.pass, r.verdict, gasTest_.Details(),
        journal::CurveText(gasTest_.Curve()));
}

} // namespace zor
