// What one resize of the main window costs the GUI thread: its CPU time for the resize and the
// events it brings (layout, the pages moved, the repaint), on the workbench as tactilab --simulate
// runs it (offscreen) with its start page on show. Beside it, reference_ms: the same resizes of a
// minimal Qt window (a band, a content area and a status line in a layout), timed in the same run,
// one after the other; and the ratio. A second reference, main_window_ms and its ratio: a minimal
// QMainWindow (a menu, a tool bar, an empty central area and a status bar), the stock chrome a Qt
// program of this kind starts from. Figures are medians over the resizes of a run.

#include "QtBenchMain.h"
#include "WorkbenchWindow.h"

#include <benchmark/benchmark.h>
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolBar>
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

class MinimalMainWindow {
public:
    MinimalMainWindow() {
        m_window.menuBar()->addMenu(QStringLiteral("File"))->addAction(QStringLiteral("Exit"));
        QToolBar* tools = m_window.addToolBar(QStringLiteral("Pages"));
        for (const char* page : {"Configure", "Points", "Graph", "Picture", "Registers", "Tools"}) {
            tools->addAction(QString::fromLatin1(page));
        }
        m_window.setCentralWidget(new QWidget(&m_window));
        m_window.statusBar()->showMessage(QStringLiteral("Device connect"));
        m_window.resize(kSizes[0]);
        m_window.show();
        benchwindow::flushEvents();
    }
    QWidget& Window() { return m_window; }

private:
    QMainWindow m_window;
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
    MinimalMainWindow mainWindow;
    std::vector<double> took;
    std::vector<double> referenceTook;
    std::vector<double> mainWindowTook;
    for (auto _ : state) {
        for (const QSize size : kSizes) {
            took.push_back(resizeCpuMs(workbench.Window(), size));
            referenceTook.push_back(resizeCpuMs(reference.Window(), size));
            mainWindowTook.push_back(resizeCpuMs(mainWindow.Window(), size));
        }
    }
    const double cpu = median(took);
    const double referenceMs = median(referenceTook);
    const double mainWindowMs = median(mainWindowTook);
    state.counters["cpu_ms"] = cpu;
    state.counters["reference_ms"] = referenceMs;
    state.counters["ratio"] = referenceMs > 0 ? cpu / referenceMs : 0;
    state.counters["main_window_ms"] = mainWindowMs;
    state.counters["main_window_ratio"] = mainWindowMs > 0 ? cpu / mainWindowMs : 0;
}

BENCHMARK(BM_MainWindowResize)->Iterations(10)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return RunQtBenchmarks(argc, argv, true);
}
