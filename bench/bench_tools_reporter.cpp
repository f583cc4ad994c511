// The GUI thread's stall while a tools flow streams 1,000 status texts and progress positions as
// fast as it can. The flow runs on the page's worker; the page's reporter keeps the latest state
// and hands it over one update at a time. For comparison, a reporter that hands every single update
// to the GUI thread as its own queued call. Reported: the longest time the GUI thread's event loop
// went without turning (the stall), the 99th percentile of its turns, and the time until the last
// update showed.

#include "QtBenchMain.h"
#include "shell/CrossThreadSend.h"
#include "tools/CToolsDlg.h"
#include "tools/ToolOperation.h"
#include "tools/ToolsDlgTemplate.h"
#include "tools/runtime/FlowContext.h"
#include "tools/runtime/ToolWorker.h"

#include <benchmark/benchmark.h>
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <vector>

namespace {

constexpr int kUpdates = 1000;

QString statusOf(int i) {
    return QStringLiteral("Write flash, data number: %1...").arg(i * 32);
}

void Stream(FlowContext& ctx) {
    ctx.ShowProgress(true);
    ctx.ShowStatus(true);
    ctx.ProgressRange(0, kUpdates);
    for (int i = 1; i <= kUpdates; ++i) {
        ctx.Status(statusOf(i));
        ctx.Progress(i);
    }
}

const FlowSpec kStreamFlow{TOOL_OP_BRIDGE_FW_UPDATE, "Stream", Stream, RepeatRule::BoxesShown, false};

// Every update handed to the GUI thread on its own.
class EveryUpdateReporter final : public RunReporter {
public:
    explicit EveryUpdateReporter(CToolsDlg& page) : m_page(page) {}
    QMessageBox::StandardButton Box(const FlowBox&, std::stop_token) override { return QMessageBox::Ok; }
    std::optional<QString> AskFile(const FileDialogRequest&, std::stop_token) override {
        return std::nullopt;
    }
    OptionSnapshot Options(std::stop_token) override { return {}; }
    void SetStatusText(const QString& text) override {
        PostAcrossThreads(&m_page,
                          [this, text] { m_page.Control<QLabel>(toolsdlg::IDC_STATUS)->setText(text); });
    }
    void ShowStatusText(bool shown) override {
        PostAcrossThreads(&m_page,
                          [this, shown] { m_page.Control(toolsdlg::IDC_STATUS)->setVisible(shown); });
    }
    void SetProgressRange(int lower, int upper) override {
        PostAcrossThreads(&m_page, [this, lower, upper] {
            m_page.Control<QProgressBar>(toolsdlg::IDC_PROGRESS)->setRange(lower, upper);
        });
    }
    void SetProgressPos(int position) override {
        PostAcrossThreads(&m_page, [this, position] {
            m_page.Control<QProgressBar>(toolsdlg::IDC_PROGRESS)->setValue(position);
        });
    }
    void ShowProgress(bool shown) override {
        PostAcrossThreads(&m_page,
                          [this, shown] { m_page.Control(toolsdlg::IDC_PROGRESS)->setVisible(shown); });
    }
    void SetRepeatCountText(const QString&) override {}
    void EnableOpenResult(bool) override {}
    void ImageChanged(const ImageBuffer&) override {}

private:
    CToolsDlg& m_page;
};

double percentile(std::vector<double> values, double p) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1,
                           static_cast<std::size_t>(p * static_cast<double>(values.size() - 1) + 0.5))];
}

// Runs the GUI thread's loop while the stream goes on, noting how long each turn took.
void measure(benchmark::State& state, bool everyUpdate) {
    const FlowRegistry registry{std::span(&kStreamFlow, 1)};
    std::vector<double> turnsMs;
    double slowestDoneMs = 0;
    for (auto _ : state) {
        CToolsDlg page(registry);
        page.Create(134, nullptr);
        page.show();
        EveryUpdateReporter every(page);
        ToolWorker ownWorker(every, registry);
        ToolWorker& worker = everyUpdate ? ownWorker : page.Worker();
        if (everyUpdate) {
            ownWorker.Start();
        }
        auto* status = page.Control<QLabel>(toolsdlg::IDC_STATUS);
        auto* progress = page.Control<QProgressBar>(toolsdlg::IDC_PROGRESS);
        QCoreApplication::processEvents();

        QElapsedTimer clock;
        clock.start();
        worker.Post(TOOL_OP_BRIDGE_FW_UPDATE, ImageBuffer{}, QString());
        double last = 0;
        double doneMs = 0;
        while (doneMs == 0 && clock.elapsed() < 20000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            const double now = static_cast<double>(clock.nsecsElapsed()) / 1e6;
            turnsMs.push_back(now - last);
            last = now;
            if (worker.Pending() == 0 && status->text() == statusOf(kUpdates) &&
                progress->value() == kUpdates) {
                doneMs = now;
            }
        }
        slowestDoneMs = std::max(slowestDoneMs, doneMs);
        ownWorker.Stop();
    }
    // Over every iteration: the longest turn, the 99th percentile of the turns, the slowest run.
    state.counters["stall_max_ms"] = *std::max_element(turnsMs.begin(), turnsMs.end());
    state.counters["turn_p99_ms"] = percentile(turnsMs, 0.99);
    state.counters["last_update_shown_ms"] = slowestDoneMs;
}

void BM_ToolsStatusStream(benchmark::State& state) {
    measure(state, false);
}

void BM_ToolsStatusStreamEveryUpdatePosted(benchmark::State& state) {
    measure(state, true);
}

BENCHMARK(BM_ToolsStatusStream)->Iterations(5)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ToolsStatusStreamEveryUpdatePosted)->Iterations(5)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return RunQtBenchmarks(argc, argv, false);
}
