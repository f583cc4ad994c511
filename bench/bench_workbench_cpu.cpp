// What the whole workbench costs the machine, as tactilab --simulate runs it (offscreen): the
// process's CPU time over a stretch of wall time, as a share of one core, with the main window
// idle on its start page (the simulated fingers still read, about 100 reports a second, and with
// nobody touching the panel), and with the points, graph and picture pages showing the simulated
// fingers live (the first two repainted every 20 ms). Reported per run: cpu_pct for the process,
// and on the points page the longest the GUI thread went without handling its events
// (gui_stall_max_ms, measured by a 1 ms timer, in a run of its own).

#include "app/WorkbenchPages.h"
#include "core/Records.h"
#include "hidbridge.h"
#include "shell/CMainDlg.h"
#include "shell/CommTable.h"
#include "shell/SharedEvents.h"
#include "shell/SystemFile.h"
#include "shell/points/GestureDefs.h"
#include "sim/SimWorld.h"
#include "sim/chips/AdaptiveChip.h"
#include "sim/chips/FramedChip.h"

#include <benchmark/benchmark.h>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>

namespace {

std::chrono::nanoseconds processCpu() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec);
}

// Runs the GUI thread's events for the given wall time. With watchStalls, the longest gap between
// two ticks of a 1 ms timer, in milliseconds (the timer costs CPU of its own, so the idle figure
// is taken without it).
double runEvents(std::chrono::milliseconds wall, bool watchStalls = false) {
    QEventLoop loop;
    QTimer::singleShot(wall, &loop, &QEventLoop::quit);
    if (!watchStalls) {
        loop.exec();
        return 0;
    }
    QElapsedTimer sinceTick;
    sinceTick.start();
    qint64 longestNs = 0;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(1);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        longestNs = std::max(longestNs, sinceTick.nsecsElapsed());
        sinceTick.restart();
    });
    tick.start();
    loop.exec();
    return static_cast<double>(longestNs) / 1e6;
}

// The workbench's window on the default simulated world, with the shipped panel settings.
class Workbench {
public:
    Workbench() {
        g_pComm = CreateProtocolTable();
        g_LinkConf = LinkConf{};
        g_PanelConf = PanelConf{};
        sim::world().reset();
        LoadSystemFileFrom(QStringLiteral(SHIPPED_SYSTEM_SYS));
        CreateSharedEvents();
        SetGestureDefPath(m_dir.filePath(QStringLiteral("GestureDef.dat")));
        m_window = std::make_unique<CMainDlg>(TactilabWorkbenchParts());
        m_window->Open();
        m_window->showNormal();
        m_window->resize(1032, 660);
        runEvents(std::chrono::milliseconds(500));
    }
    ~Workbench() {
        m_window->close();
        m_window.reset();
        CloseSharedEvents();
        for (auto& comm : g_pComm) {
            comm.reset();
        }
        Hidbridge_Shutdown();
        SetGestureDefPath({});
        sim::world().reset();
    }
    CMainDlg& Window() { return *m_window; }
    bool Opened() const { return g_LinkConf.bOpened == 1; }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<CMainDlg> m_window;
};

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
    for (auto _ : state) {
        const auto cpuBefore = processCpu();
        const auto wallBefore = std::chrono::steady_clock::now();
        const double stall = runEvents(wall, watchStalls);
        const double wallNs =
            std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - wallBefore).count();
        state.counters["cpu_pct"] = 100.0 * static_cast<double>((processCpu() - cpuBefore).count()) / wallNs;
        if (watchStalls) {
            state.counters["gui_stall_max_ms"] = stall;
        }
    }
}

void BM_AtRestOnTheStartPage(benchmark::State& state) {
    measure(state, 0, false);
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

void BM_PicturePageWithLiveTouches(benchmark::State& state) {
    measure(state, 1003, false);
}

BENCHMARK(BM_AtRestOnTheStartPage)->Arg(10)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);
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
BENCHMARK(BM_PicturePageWithLiveTouches)->Arg(10)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
    setenv("HIDBRIDGE_BACKEND", "sim", 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
