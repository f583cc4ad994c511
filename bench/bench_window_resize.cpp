// What one resize of the main window costs the GUI thread: its CPU time for the resize and the
// events it brings (layout, the pages moved, the repaint), on the workbench as tactilab --simulate
// runs it (offscreen) with its start page on show. Beside it, reference_ms: the same resizes of a
// minimal Qt window (a band, a content area and a status line in a layout), timed in the same run,
// one after the other; and the ratio. Figures are medians over the resizes of a run.

#include "WorkbenchWindow.h"

#include <benchmark/benchmark.h>
#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdlib>

namespace {

using benchwindow::median;
using benchwindow::threadCpu;

// The sizes a window goes through while its edge is dragged.
constexpr QSize kSizes[] = {{1032, 660}, {1060, 680}, {1100, 700}, {1180, 760},
                            {1240, 800}, {1150, 720}, {1080, 690}, {1000, 640}};

class MinimalWindow {
public:
    MinimalWindow() {
        auto* layout = new QVBoxLayout(&m_window);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* band = new QLabel(QStringLiteral("Tactilab"), &m_window);
        band->setFixedHeight(92);
        layout->addWidget(band);
        layout->addWidget(new QWidget(&m_window), 1);
        auto* status = new QLabel(QStringLiteral("Device connect"), &m_window);
        status->setFixedHeight(20);
        layout->addWidget(status);
        m_window.resize(kSizes[0]);
        m_window.show();
        benchwindow::flushEvents();
    }
    QWidget& Window() { return m_window; }

private:
    QWidget m_window;
};

// The GUI thread's CPU time for one resize and the events it brings.
double resizeCpuMs(QWidget& window, QSize size) {
    const auto before = threadCpu();
    window.resize(size);
    benchwindow::flushEvents();
    return benchwindow::ms(threadCpu() - before);
}

void BM_MainWindowResize(benchmark::State& state) {
    benchwindow::Workbench workbench;
    MinimalWindow reference;
    std::vector<double> took;
    std::vector<double> referenceTook;
    for (auto _ : state) {
        for (const QSize size : kSizes) {
            took.push_back(resizeCpuMs(workbench.Window(), size));
            referenceTook.push_back(resizeCpuMs(reference.Window(), size));
        }
    }
    const double cpu = median(took);
    const double referenceMs = median(referenceTook);
    state.counters["cpu_ms"] = cpu;
    state.counters["reference_ms"] = referenceMs;
    state.counters["ratio"] = referenceMs > 0 ? cpu / referenceMs : 0;
}

BENCHMARK(BM_MainWindowResize)->Iterations(10)->UseRealTime()->Unit(benchmark::kMillisecond);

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
