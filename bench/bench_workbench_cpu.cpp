// What the whole workbench costs the machine, as tactilab --simulate runs it (offscreen): the
// process's CPU time over a stretch of wall time, as a share of one core, with the main window
// idle on its start page (the simulated fingers still read, about 100 reports a second, and with
// nobody touching the panel), and with the points, graph and picture pages showing the simulated
// fingers live (the first two repainted every 20 ms). Reported per run: cpu_pct for the process,
// beside it touch_thread_pct, the share the touch read thread itself used in the same run (the
// reference a live page is measured against), and their ratio; and, in a run of its own per page,
// the longest the GUI thread went without handling its events (gui_stall_max_ms, measured by a
// 1 ms timer). The same run at rest on the start page is the stalls' reference: how late the
// timer comes on this machine when the window has nothing to do.

#include "QtBenchMain.h"
#include "WorkbenchWindow.h"

#include "shell/touch/TouchReadThread.h"
#include "sim/chips/AdaptiveChip.h"
#include "sim/chips/FramedChip.h"

#include <benchmark/benchmark.h>
#include <QApplication>

#include <chrono>
#include <cstdlib>

namespace {

using benchwindow::processCpu;
using benchwindow::runEvents;
using benchwindow::Workbench;

void measure(benchmark::State& state, int toolbarId, bool watchStalls, bool touches = true) {
    const std::chrono::seconds wall(state.range(0));
    Workbench workbench;
    if (!workbench.Opened()) {
        state.SkipWithError("the simulated board did not open");
        return;
    }
    if (!touches) {
        // Nobody on the panel: the chip reports once that no finger is down, then nothing.
        auto chip = std::dynamic_pointer_cast<sim::AdaptiveChip>(sim::world().board()->i2cDevice(0x70));
        if (!chip) {
            state.SkipWithError("no simulated chip");
            return;
        }
        chip->framed(sim::FramedVariant::Corvana)->setTouchPoints({});
        runEvents(std::chrono::milliseconds(200));
    }
    if (toolbarId != 0) {
        workbench.Window().OnToolbarCommand(toolbarId);
        runEvents(std::chrono::milliseconds(500));
    }
    const TouchReadThread& reader = *workbench.Window().ReadThread();
    for (auto _ : state) {
        const auto cpuBefore = processCpu();
        const auto readerBefore = reader.CpuTime();
        const auto wallBefore = std::chrono::steady_clock::now();
        const double stall = runEvents(wall, watchStalls);
        const double wallNs =
            std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - wallBefore).count();
        if (watchStalls) {
            state.counters["gui_stall_max_ms"] = stall;
            continue;
        }
        const double cpuPct = 100.0 * static_cast<double>((processCpu() - cpuBefore).count()) / wallNs;
        const double readerPct =
            100.0 * static_cast<double>((reader.CpuTime() - readerBefore).count()) / wallNs;
        state.counters["cpu_pct"] = cpuPct;
        state.counters["touch_thread_pct"] = readerPct;
        state.counters["ratio"] = readerPct > 0 ? cpuPct / readerPct : 0;
    }
}

void BM_AtRestOnTheStartPage(benchmark::State& state) {
    measure(state, 0, false);
}

void BM_AtRestOnTheStartPageStalls(benchmark::State& state) {
    measure(state, 0, true);
}

void BM_AtRestOnTheStartPageNobodyTouching(benchmark::State& state) {
    measure(state, 0, false, false);
}

void BM_PointsPageWithLiveTouches(benchmark::State& state) {
    measure(state, 1001, false);
}

void BM_PointsPageWithLiveTouchesStalls(benchmark::State& state) {
    measure(state, 1001, true);
}

void BM_GraphPageWithLiveTouches(benchmark::State& state) {
    measure(state, 1002, false);
}

void BM_GraphPageWithLiveTouchesStalls(benchmark::State& state) {
    measure(state, 1002, true);
}

void BM_PicturePageWithLiveTouches(benchmark::State& state) {
    measure(state, 1003, false);
}

void BM_PicturePageWithLiveTouchesStalls(benchmark::State& state) {
    measure(state, 1003, true);
}

BENCHMARK(BM_AtRestOnTheStartPage)->Arg(10)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_AtRestOnTheStartPageStalls)->Arg(10)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_AtRestOnTheStartPageNobodyTouching)
    ->Arg(10)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);
BENCHMARK(BM_PointsPageWithLiveTouches)->Arg(10)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_PointsPageWithLiveTouchesStalls)
    ->Arg(10)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);
BENCHMARK(BM_GraphPageWithLiveTouches)->Arg(10)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_GraphPageWithLiveTouchesStalls)->Arg(10)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_PicturePageWithLiveTouches)->Arg(10)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_PicturePageWithLiveTouchesStalls)
    ->Arg(10)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
    return RunQtBenchmarks(argc, argv, true);
}
