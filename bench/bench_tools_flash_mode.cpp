// The KR3x04's flash-mode download of a 32 KB image, the tools flow itself, on the real clock
// against the simulated chip with the board taking 1 ms for every report the host writes.
//
// The flow's time should be what it must wait plus the bus time the model gives: the mandated
// waits (300 ms after the erase, 10 ms after each block read back, 150 ms and 500 ms around the
// supply's off) plus 1 ms per report. Reported per run: the wall time, the mandated waits, the
// modelled bus time, their sum ("modelled_ms") and the wall time over it ("wall_over_modelled",
// within 5 % of 1; "waited_ms" is how long the waits really took); and the CPU the process used
// while the flow waited ("cpu_in_waits_ms", of the flow's thread alone "flow_cpu_in_waits_ms"),
// which should be near zero: the waits sleep. On a loaded machine every wake-up comes late, so
// run it on a quiet one (or with a raised priority) for the 5 %.

#include "SimKr3x04Board.h"
#include "chip/ChipConstants.h"
#include "hidbridge.h"
#include "platform/Clock.h"
#include "protocol/CComm_Corvana.h"
#include "sim/SimWorld.h"
#include "sim/chips/FramedChip.h"
#include "tools/flows/flashmode/FlashModeFlows.h"
#include "tools/runtime/FlowContext.h"
#include "tools/runtime/FlowReporter.h"
#include "tools/runtime/LinkSession.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <optional>
#include <thread>

namespace {

constexpr std::int64_t kLatencyMs = 1;

double cpuMs(clockid_t clock) {
    timespec ts{};
    clock_gettime(clock, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

// The real clock, noting the flow thread's waits: how long they were meant to be and the CPU used
// while they lasted.
class WaitMeter final : public platform::Clock {
public:
    explicit WaitMeter(std::thread::id flowThread) : m_flowThread(flowThread) {}

    Duration now() const override { return m_real.now(); }
    bool delayMs(std::int64_t ms, const std::stop_token& stop) override {
        if (std::this_thread::get_id() != m_flowThread) {
            return m_real.delayMs(ms, stop);
        }
        const double process = cpuMs(CLOCK_PROCESS_CPUTIME_ID);
        const double thread = cpuMs(CLOCK_THREAD_CPUTIME_ID);
        const auto start = std::chrono::steady_clock::now();
        const bool passed = m_real.delayMs(ms, stop);
        const auto took = std::chrono::steady_clock::now() - start;
        std::lock_guard lock(m_mutex);
        m_waitsMs += std::max<std::int64_t>(ms, 0);
        m_waitedMs += std::chrono::duration<double, std::milli>(took).count();
        m_processCpuMs += cpuMs(CLOCK_PROCESS_CPUTIME_ID) - process;
        m_threadCpuMs += cpuMs(CLOCK_THREAD_CPUTIME_ID) - thread;
        return passed;
    }
    platform::WaitResult waitFor(std::unique_lock<std::mutex>& lock, std::condition_variable_any& changed,
                                 std::int64_t timeoutMs, const std::stop_token& stop,
                                 const Ready& ready) override {
        return m_real.waitFor(lock, changed, timeoutMs, stop, ready);
    }
    platform::WaitResult waitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable_any& changed,
                                   std::optional<std::int64_t> atMs, const std::stop_token& stop,
                                   const Ready& ready) override {
        return m_real.waitUntil(lock, changed, atMs, stop, ready);
    }

    std::int64_t waitsMs() const { return m_waitsMs; }
    double waitedMs() const { return m_waitedMs; }
    double processCpuMs() const { return m_processCpuMs; }
    double threadCpuMs() const { return m_threadCpuMs; }

private:
    platform::RealClock m_real;
    const std::thread::id m_flowThread;
    std::mutex m_mutex;
    std::int64_t m_waitsMs = 0;
    double m_waitedMs = 0;
    double m_processCpuMs = 0;
    double m_threadCpuMs = 0;
};

// The page as the flow sees it: every box answered Ok, "Main Memory" ticked.
class QuietReporter final : public FlowReporter {
public:
    QMessageBox::StandardButton Box(const FlowBox& box, std::stop_token) override {
        boxes.push_back(box.text);
        return QMessageBox::Ok;
    }
    std::optional<QString> AskFile(const FileDialogRequest&, std::stop_token) override {
        return std::nullopt;
    }
    OptionSnapshot Options(std::stop_token) override {
        OptionSnapshot options;
        options.mainMemory = true;
        return options;
    }
    void SetStatusText(const QString&) override {}
    void ShowStatusText(bool) override {}
    void SetProgressRange(int, int) override {}
    void SetProgressPos(int) override {}
    void ShowProgress(bool) override {}

    std::vector<QString> boxes;
};

void BM_FlashModeDownload32K(benchmark::State& state) {
    const SimKr3x04Board rig = OpenSimulatedKr3x04();
    if (!rig.board) {
        state.SkipWithError("no simulated board");
        return;
    }
    const auto& board = rig.board;
    const std::uint32_t token = rig.token;
    CComm_Corvana comm;
    comm.m_hDevice = token;
    if (token == 0 || comm.SetInterface(kInterfaceI2c) != 0 || comm.SetSlaveAddr(0x70) != 0) {
        state.SkipWithError("the simulated board does not open");
        return;
    }
    ImageBuffer image;
    image.length = 0x8000;
    for (std::uint32_t i = 0; i < image.length; ++i) {
        image.data[i] = static_cast<std::uint8_t>(i * 7 + (i >> 8));
    }
    board->setReportLatencyMs(kLatencyMs);
    WaitMeter meter(std::this_thread::get_id());
    platform::ScopedClock useMeter(meter);

    std::stop_source stop;
    double wallMs = 0;
    double busMs = 0;
    double processCpuMs = 0;
    for (auto _ : state) {
        board->clearLog();
        QuietReporter reporter;
        ImageBuffer run = image;
        LinkSession link(&comm);
        FlowContext::Setup setup;
        setup.reporter = &reporter;
        setup.image = &run;
        setup.link = &link;
        setup.stop = stop.get_token();  // as on the worker: every wait can be ended
        FlowContext ctx(setup);
        const double cpuBefore = cpuMs(CLOCK_PROCESS_CPUTIME_ID);
        const auto start = std::chrono::steady_clock::now();
        const bool written = WriteFlashInFlashMode(ctx, 1);
        wallMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        processCpuMs += cpuMs(CLOCK_PROCESS_CPUTIME_ID) - cpuBefore;
        if (!written) {
            state.SkipWithError("the write did not read back equal");
            break;
        }
        busMs += static_cast<double>(board->log().count(sim::LogEntry::Kind::Request) * kLatencyMs);
    }
    const double n = static_cast<double>(state.iterations());
    const double waitsMs = static_cast<double>(meter.waitsMs()) / n;
    const double modelled = waitsMs + busMs / n;
    state.counters["wall_ms"] = wallMs / n;
    state.counters["waits_ms"] = waitsMs;
    state.counters["waited_ms"] = meter.waitedMs() / n;
    state.counters["bus_ms"] = busMs / n;
    state.counters["modelled_ms"] = modelled;
    state.counters["wall_over_modelled"] = wallMs / n / modelled;
    state.counters["cpu_ms"] = processCpuMs / n;
    state.counters["cpu_in_waits_ms"] = meter.processCpuMs() / n;
    state.counters["flow_cpu_in_waits_ms"] = meter.threadCpuMs() / n;
    board->setReportLatencyMs(0);
    KV_CloseDevice();
    Hidbridge_Shutdown();
}

BENCHMARK(BM_FlashModeDownload32K)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace
