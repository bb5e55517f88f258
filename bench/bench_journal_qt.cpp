// The "Журнал" window opened on a journal of 100,000 records against one of
// 1,000: the newest-first list, the first record's values and the detectors
// due for calibration, until the window has painted.

#include "JournalSample.h"
#include "app/TFormMain.h"
#include "runtime/VirtualLoop.h"
#include "ui/DesktopPlatform.h"
#include "ui/JournalWindow.h"
#include "ui/QtDialogs.h"
#include "ui/QtWindowHost.h"

#include "QtBenchMain.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <filesystem>

namespace {

void BM_JournalWindowOpen(benchmark::State& state)
{
    const std::string path = zor::bench::MakeJournal(state.range(0));
    zor::journal::FixedClock clock({ 1'796'986'800, 60 });
    auto opened = zor::journal::JournalStore::Open(path, clock);
    // The journal as the program keeps it: the window logic's.
    zor::VirtualLoop loop;
    zor::ui::QtDialogs dialogs;
    zor::ui::QtWindowHost host;
    zor::TFormMain::Platform platform { loop, dialogs, host, zor::ui::MakeSerialPort(loop),
        zor::ui::MakePortProvider() };
    platform.journal = opened.store.get();
    platform.clock = &clock;
    zor::TFormMain form(std::move(platform));
    for (auto _ : state) {
        zor::ui::JournalWindow window(
            form.Journal(), dialogs, [] {}, form.Separator());
        window.show();
        QApplication::processEvents();
        window.repaint();
        benchmark::DoNotOptimize(window.model()->rowCount());
    }
    state.counters["records"] = static_cast<double>(opened.store->Count());
    opened.store.reset();
    std::filesystem::remove_all(std::filesystem::path(path).parent_path());
}
BENCHMARK(BM_JournalWindowOpen)->Arg(1000)->Arg(100000)->Iterations(10)->Unit(benchmark::kMillisecond);

} // namespace

ZOR_QT_BENCHMARK_MAIN()
