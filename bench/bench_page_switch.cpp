// How long a toolbar page switch keeps the GUI thread from its events, on the workbench as
// tactilab --simulate runs it (offscreen, the simulated fingers live): the wall time of the
// switch's own call, for
//   - switches between pages that run no acquisition (points, graph, picture, and out of the
//     configuration page while its acquisition is stopped), against a bound of 20 ms;
//   - the switch into the configuration page, which starts the acquisition after the chip's
//     settle, against that settle (150 ms);
//   - the switch out of the configuration page while its acquisition runs.
// Beside each, reference_ms: the same switch (hide the page on show, show the other) in a minimal
// Qt window of two plain pages, timed in the same run; and the ratio. Figures are medians over the
// switches of a run.

#include "QtBenchMain.h"
#include "WorkbenchWindow.h"

#include "rawdata/model/AcquisitionTiming.h"

#include <benchmark/benchmark.h>
#include <QApplication>
#include <QVBoxLayout>
#include <QWidget>

#include <chrono>
#include <cstdlib>
#include <functional>

namespace {

using benchwindow::median;
using benchwindow::runEvents;
using benchwindow::Workbench;
using Clock = std::chrono::steady_clock;

constexpr double kNoAcquisitionBoundMs = 20;
// Live touches between two switches, so each switch meets the touch thread at work.
constexpr auto kBetweenSwitches = std::chrono::milliseconds(120);

// Two plain pages in a plain window: what a page switch costs Qt itself.
class MinimalSwitch {
public:
    MinimalSwitch() {
        auto* layout = new QVBoxLayout(&m_window);
        for (QWidget*& page : m_pages) {
            page = new QWidget(&m_window);
            layout->addWidget(page);
        }
        m_pages[1]->hide();
        m_window.resize(1032, 660);
        m_window.show();
        benchwindow::flushEvents();
    }
    double SwitchMs() {
        const auto start = Clock::now();
        m_pages[m_shown]->hide();
        m_shown = 1 - m_shown;
        m_pages[m_shown]->show();
        const double took = benchwindow::ms(Clock::now() - start);
        benchwindow::flushEvents();
        return took;
    }

private:
    QWidget m_window;
    QWidget* m_pages[2] = {};
    int m_shown = 0;
};

double switchMs(CMainDlg& window, int toolbarId) {
    const auto start = Clock::now();
    window.OnToolbarCommand(toolbarId);
    return benchwindow::ms(Clock::now() - start);
}

// Runs `switches` for as many rounds as the benchmark asks; each returns the times it measured.
void measure(benchmark::State& state, double boundMs, const std::function<void(CMainDlg&)>& prepare,
             const std::function<std::vector<double>(CMainDlg&)>& switches) {
    Workbench workbench;
    if (!workbench.Opened()) {
        state.SkipWithError("the simulated board did not open");
        return;
    }
    MinimalSwitch reference;
    CMainDlg& window = workbench.Window();
    prepare(window);
    std::vector<double> took;
    std::vector<double> referenceTook;
    for (auto _ : state) {
        for (double t : switches(window)) {
            took.push_back(t);
            referenceTook.push_back(reference.SwitchMs());
        }
    }
    const double blocked = median(took);
    const double referenceMs = median(referenceTook);
    state.counters["blocked_ms"] = blocked;
    state.counters["blocked_max_ms"] = took.empty() ? 0 : *std::max_element(took.begin(), took.end());
    state.counters["reference_ms"] = referenceMs;
    state.counters["ratio"] = referenceMs > 0 ? blocked / referenceMs : 0;
    state.counters["bound_ms"] = boundMs;
}

// Points, graph, picture and back, none of them running an acquisition.
void BM_PageSwitchWithoutAcquisition(benchmark::State& state) {
    measure(
        state, kNoAcquisitionBoundMs,
        [](CMainDlg& window) {
            window.OnToolbarCommand(1001);
            runEvents(kBetweenSwitches);
        },
        [](CMainDlg& window) {
            std::vector<double> took;
            for (int id : {1002, 1003, 1001}) {
                took.push_back(switchMs(window, id));
                runEvents(kBetweenSwitches);
            }
            return took;
        });
}

// From the points page into the configuration page: the acquisition starts after the chip's
// settle.
void BM_PageSwitchIntoAcquisition(benchmark::State& state) {
    measure(
        state, rawdata::kActivationSettleMs,
        [](CMainDlg& window) {
            window.OnToolbarCommand(1001);
            runEvents(kBetweenSwitches);
        },
        [](CMainDlg& window) {
            const double in = switchMs(window, 1000);
            runEvents(kBetweenSwitches);
            window.OnToolbarCommand(1001);
            runEvents(kBetweenSwitches);
            return std::vector<double>{in};
        });
}

// Out of the configuration page while its acquisition runs, into the points page.
void BM_PageSwitchOutOfRunningAcquisition(benchmark::State& state) {
    measure(
        state, rawdata::kActivationSettleMs,
        [](CMainDlg& window) {
            window.OnToolbarCommand(1001);
            runEvents(kBetweenSwitches);
        },
        [](CMainDlg& window) {
            window.OnToolbarCommand(1000);
            runEvents(std::chrono::milliseconds(400));
            const double out = switchMs(window, 1001);
            runEvents(kBetweenSwitches);
            return std::vector<double>{out};
        });
}

BENCHMARK(BM_PageSwitchWithoutAcquisition)->Iterations(5)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PageSwitchIntoAcquisition)->Iterations(9)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PageSwitchOutOfRunningAcquisition)->Iterations(9)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return RunQtBenchmarks(argc, argv, true);
}
