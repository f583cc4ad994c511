// One acquisition tick of the raw-data engine (factory mode, scan, every row, the differ, the
// judging and the snapshot) against a framed chip on the simulated board that answers at once, at
// 10 x 10 and 80 x 80 channels. The simulated board costs no USB time, so the tick's time on a real
// board is modelled: what the host spends (measured) plus 1 ms for every HID report exchanged (a
// full-speed interrupt endpoint moves one report per millisecond each way) plus the chip's scan
// polls (waits of the protocol, on a virtual clock here so they are summed, not slept). Against the
// tick's period (15 ms per Tx row) that gives the slip over 1,000 periods: the timer drops the periods
// a tick overruns, never catches up with a burst.
//
// Counters: reports_per_tick, scan_wait_ms, host_us (wall per tick), process_cpu_us (all threads:
// caller, bridge reader and simulated board), modelled_tick_ms, period_ms, slip_periods_per_1000.

#include "core/ReadEnable.h"
#include "core/Records.h"
#include "hidbridge.h"
#include "platform/Clock.h"
#include "platform/PeriodicTimer.h"
#include "protocol/CComm_Corvana.h"
#include "rawdata/model/AcquisitionTiming.h"
#include "rawdata/model/RawDataEngine.h"
#include "sim/SimWorld.h"
#include "sim/chips/FramedChip.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <ctime>

namespace {

using namespace rawdata;

double ProcessCpuUs() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e6 + static_cast<double>(ts.tv_nsec) / 1e3;
}

void BM_AcquisitionTick(benchmark::State& state) {
    const auto n = static_cast<std::uint32_t>(state.range(0));
    setenv("HIDBRIDGE_BACKEND", "sim", 1);
    platform::VirtualClock clock;
    const platform::ScopedClock useClock(clock);
    sim::world().reset();
    auto board = sim::world().board(0);
    board->detachAll();
    auto chip = std::make_shared<sim::FramedChip>(sim::FramedVariant::Corvana, nullptr);
    sim::FramedChip::RawRows rows(n, std::vector<std::uint16_t>(n));
    for (std::uint32_t t = 0; t < n; ++t) {
        for (std::uint32_t r = 0; r < n; ++r) {
            rows[t][r] = static_cast<std::uint16_t>(8000 + (t * 7 + r * 3) % 40 +
                                                    (t == n / 2 && r == n / 2 ? 900 : 0));
        }
    }
    chip->setRawFrame(rows);
    board->attachI2c(0x70, chip);
    Hidbridge_Start();
    CComm_Corvana comm;
    KV_OpenDevice(0, &comm.m_hDevice);
    if (comm.m_hDevice == 0 || comm.SetInterface(0) != 0) {
        state.SkipWithError("no simulated board");
        return;
    }
    g_LinkConf.bOpened = 1;
    g_PanelConf.nTxNum = n;
    g_PanelConf.nRxNum = n;
    g_ChipClass = 0;
    SetReadEnable(1);

    auto timer = std::make_unique<platform::ManualTimer>();
    platform::ManualTimer* manual = timer.get();
    RawDataEngine engine([&] { return &comm; }, std::move(timer));
    engine.StartTicking();
    engine.WithState([](RawDataState& s) {
        for (auto& row : s.base) {
            row.fill(8000);
        }
        s.basePresent = true;
    });

    // One tick on its own for the reports it exchanges and the waits it makes.
    manual->fire();
    board->clearLog();
    clock.clearDelays();
    manual->fire();
    const auto log = board->log();
    const double reports =
        static_cast<double>(log.count(sim::LogEntry::Kind::Request) + log.count(sim::LogEntry::Kind::Reply));
    const double scanWaitMs = static_cast<double>(clock.totalDelayedMs());

    const std::uint64_t ticksBefore = engine.TicksRun();
    const double cpuBefore = ProcessCpuUs();
    const auto wallBefore = std::chrono::steady_clock::now();
    for (auto _ : state) {
        manual->fire();
        engine.TakeSnapshot();
        chip->clearFrames();
        board->clearLog();
    }
    const double wallUs =
        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - wallBefore).count();
    const double ticks = static_cast<double>(engine.TicksRun() - ticksBefore);
    if (ticks < static_cast<double>(state.iterations())) {
        state.SkipWithError("a tick did not run");
        return;
    }
    const double hostUs = wallUs / ticks;
    const double periodMs = static_cast<double>(AcquisitionPeriod(0, n).count());
    const double modelledMs = hostUs / 1000.0 + reports * 1.0 + scanWaitMs;
    const double periodsPerTick = std::max(1.0, std::ceil(modelledMs / periodMs));
    state.counters["reports_per_tick"] = reports;
    state.counters["scan_wait_ms"] = scanWaitMs;
    state.counters["host_us"] = hostUs;
    state.counters["process_cpu_us"] = (ProcessCpuUs() - cpuBefore) / ticks;
    state.counters["modelled_tick_ms"] = modelledMs;
    state.counters["period_ms"] = periodMs;
    state.counters["slip_periods_per_1000"] = 1000.0 - std::floor(1000.0 / periodsPerTick);

    KV_CloseDevice();
    Hidbridge_Shutdown();
    sim::world().reset();
}

BENCHMARK(BM_AcquisitionTick)->Arg(10)->Arg(80)->Unit(benchmark::kMicrosecond);

}  // namespace
