// A 32 KB debug-mode flash write (the KR3404 writer: unlock, erase, 128 blocks of 256 bytes with
// 5 ms after each, read-back, compare, reset) on the real clock, against the simulated board taking
// 1 ms for every report the host writes. The flow's wall time should come within 5 % of what it
// must take: its mandated waits plus the bus time (reports times 1 ms), "wall_over_modelled" near 1.
// The CPU the whole process spends while the flow waits ("cpu_in_waits_ms") should stay near zero
// beside the waits themselves ("waits_ms"): the waits sleep, they do not spin.

#include "chip/ChipConstants.h"
#include "hidbridge.h"
#include "platform/Clock.h"
#include "protocol/CComm_Corvana.h"
#include "sim/SimWorld.h"
#include "sim/chips/FramedChip.h"
#include "tools/ToolOperation.h"
#include "tools/flows/debugmode/DebugModeFlows.h"
#include "tools/runtime/FlowContext.h"
#include "tools/runtime/LinkSession.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <memory>

namespace {

constexpr std::int64_t kLatencyMs = 1;
constexpr std::uint32_t kImageSize = 0x8000;

double processCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// The real clock, with the waits made through delayMs summed, and the process's CPU time while they
// ran.
class WaitCountingClock final : public platform::Clock {
public:
    using Clock::delayMs;
    Duration now() const override { return m_real.now(); }
    bool delayMs(std::int64_t ms, const std::stop_token& stop) override {
        if (ms > 0) {
            m_waitsMs += ms;
        }
        const double cpu = processCpuMs();
        const auto start = std::chrono::steady_clock::now();
        const bool whole = m_real.delayMs(ms, stop);
        m_sleptMs +=
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        m_cpuInWaitsMs += processCpuMs() - cpu;
        return whole;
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
    void reset() {
        m_waitsMs = 0;
        m_sleptMs = 0;
        m_cpuInWaitsMs = 0;
    }
    std::int64_t waitsMs() const { return m_waitsMs; }
    double sleptMs() const { return m_sleptMs; }
    double cpuInWaitsMs() const { return m_cpuInWaitsMs; }

private:
    platform::RealClock m_real;
    std::int64_t m_waitsMs = 0;
    double m_sleptMs = 0;
    double m_cpuInWaitsMs = 0;
};

// The page as the flow sees it: "Main Memory" ticked, every box answered, nothing shown.
class QuietPage final : public FlowReporter {
public:
    QMessageBox::StandardButton Box(const FlowBox& box, std::stop_token) override {
        m_last = box.text;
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
    const QString& LastBox() const { return m_last; }

private:
    QString m_last;
};

const FlowSpec* flowFor(unsigned code) {
    for (const FlowSpec& flow : debugmode::DebugModeFlows()) {
        if (flow.code == code) {
            return &flow;
        }
    }
    return nullptr;
}

void BM_DebugModeWrite32K(benchmark::State& state) {
    setenv("HIDBRIDGE_BACKEND", "sim", 1);
    Hidbridge_Start();
    auto board = sim::world().board(0);
    const FlowSpec* flow = flowFor(TOOL_OP_KR3404_WRITE_FLASH);
    if (!board || flow == nullptr) {
        state.SkipWithError("no simulated board or no flow");
        return;
    }
    board->detachAll();
    auto chip = std::make_shared<sim::FramedChip>(sim::FramedVariant::Corvana, nullptr);
    chip->rom().configure(*sim::RomConfig::forFamily("KR3404"));
    board->attachI2c(chip::debug::kMonitorAddress, chip);
    uint32_t token = 0;
    KV_OpenDevice(0, &token);
    CComm_Corvana comm;
    comm.m_hDevice = token;
    if (token == 0 || comm.SetInterface(kInterfaceI2c) != 0) {
        state.SkipWithError("the simulated board did not open");
        return;
    }
    WaitCountingClock clock;
    platform::ScopedClock useClock(clock);
    board->setReportLatencyMs(kLatencyMs);

    double wallMs = 0;
    double cpuMs = 0;
    double cpuInWaitsMs = 0;
    std::int64_t waitsMs = 0;
    double sleptMs = 0;
    std::size_t reports = 0;
    for (auto _ : state) {
        ImageBuffer image;
        image.length = kImageSize;
        for (std::uint32_t i = 0; i < kImageSize; ++i) {
            image.data[i] = static_cast<std::uint8_t>(i * 7 + (i >> 8));
        }
        QuietPage page;
        LinkSession link(&comm);
        FlowContext::Setup setup;
        setup.reporter = &page;
        setup.image = &image;
        setup.link = &link;
        FlowContext ctx(setup);
        board->clearLog();
        clock.reset();

        const double cpuStart = processCpuMs();
        const auto start = std::chrono::steady_clock::now();
        flow->run(ctx);
        wallMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        cpuMs += processCpuMs() - cpuStart;

        if (page.LastBox() != QStringLiteral("Finish writing flash !")) {
            state.SkipWithError("the write did not succeed");
            break;
        }
        waitsMs += clock.waitsMs();
        sleptMs += clock.sleptMs();
        cpuInWaitsMs += clock.cpuInWaitsMs();
        reports += board->log().count(sim::LogEntry::Kind::Request);
    }
    const double n = static_cast<double>(state.iterations());
    const double modelled = (static_cast<double>(waitsMs) + static_cast<double>(reports * kLatencyMs)) / n;
    state.counters["waits_ms"] = static_cast<double>(waitsMs) / n;
    state.counters["reports"] = static_cast<double>(reports) / n;
    state.counters["modelled_ms"] = modelled;
    state.counters["wall_ms"] = wallMs / n;
    state.counters["wall_over_modelled"] = wallMs / n / modelled;
    // Where the time went: the waits as they ran, and the rest, the bus, per report (the board's 1 ms
    // and the host's own turn around it, which the machine's load stretches).
    state.counters["waits_ran_ms"] = sleptMs / n;
    state.counters["bus_ms_per_report"] = (wallMs - sleptMs) / static_cast<double>(reports);
    state.counters["cpu_ms"] = cpuMs / n;
    state.counters["cpu_in_waits_ms"] = cpuInWaitsMs / n;
    board->setReportLatencyMs(0);
    KV_CloseDevice();
    Hidbridge_Shutdown();
}

BENCHMARK(BM_DebugModeWrite32K)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
