// The CPU a KR4x01 upgrade costs on the real clock while it waits what the boot loader needs: the
// entry, 2 s after the erase, 60 ms after every packet, the waits before the tail and the checksum.
// The flow runs on the simulated board (which answers at once), so nearly all of its wall time is
// mandated waiting; the process's CPU time over the run should stay near zero. Reported: the
// mandated waits (summed on a virtual clock in a first run), the wall and CPU time of the run on
// the real clock (the flow's own thread, and the whole process with the bridge's reader thread and
// the simulated board), and the process's CPU time per second of mandated waiting.

#include "hidbridge.h"
#include "platform/Clock.h"
#include "protocol/CComm_Corvana.h"
#include "sim/SimWorld.h"
#include "sim/chips/FramedChip.h"
#include "tools/flows/bootloader/UpgradeFlow.h"
#include "tools/runtime/FlowContext.h"
#include "tools/runtime/LinkSession.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <ctime>

namespace {

// A page that answers every box with OK and shows nothing.
class QuietReporter final : public FlowReporter {
public:
    QMessageBox::StandardButton Box(const FlowBox& box, std::stop_token) override {
        lastBox = box.text;
        return QMessageBox::Ok;
    }
    std::optional<QString> AskFile(const FileDialogRequest&, std::stop_token) override {
        return std::nullopt;
    }
    OptionSnapshot Options(std::stop_token) override { return {}; }
    void SetStatusText(const QString&) override {}
    void ShowStatusText(bool) override {}
    void SetProgressRange(int, int) override {}
    void SetProgressPos(int) override {}
    void ShowProgress(bool) override {}

    QString lastBox;
};

double cpuMs(clockid_t clock) {
    timespec ts{};
    clock_gettime(clock, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

// One upgrade of a 1,024-byte image (eight packets and the tail); true when it succeeded.
bool upgrade(CComm& comm) {
    ImageBuffer image;
    image.length = 1024;
    for (std::uint32_t i = 0; i < image.length; ++i) {
        image.data[i] = static_cast<std::uint8_t>(i * 7 + 3);
    }
    QuietReporter reporter;
    LinkSession link(&comm);
    FlowContext::Setup setup;
    setup.reporter = &reporter;
    setup.image = &image;
    setup.link = &link;
    FlowContext ctx(setup);
    bootloader::RunUpgrade(ctx, bootloader::UpgradeMemberOf(bootloader::UpgradeMemberId::KR4x01));
    return reporter.lastBox.startsWith(QStringLiteral("Upgrade is successful!"));
}

void BM_KR4x01UpgradeWaits(benchmark::State& state) {
    setenv("HIDBRIDGE_BACKEND", "sim", 1);
    Hidbridge_Start();
    auto board = sim::world().board(0);
    if (!board) {
        state.SkipWithError("no simulated board");
        return;
    }
    // A KR4x01 without touches: nothing but the flow keeps the board busy.
    board->detachAll();
    auto chip = std::make_shared<sim::FramedChip>(sim::FramedVariant::Corvana, nullptr);
    chip->rom().configure(*sim::RomConfig::forFamily("KR4x01"));
    board->attachI2c(sim::kDefaultChipAddress, chip);
    std::uint32_t token = 0;
    KV_OpenDevice(0, &token);
    CComm_Corvana comm;
    comm.m_hDevice = token;
    if (token == 0 || comm.SetInterface(kInterfaceI2c) != 0 ||
        comm.SetSlaveAddr(sim::kDefaultChipAddress) != 0) {
        state.SkipWithError("no simulated board");
        return;
    }

    // What the flow waits, summed on a virtual clock.
    double mandatedMs = 0;
    {
        platform::VirtualClock virtualClock;
        platform::ScopedClock scoped(virtualClock);
        if (!upgrade(comm)) {
            state.SkipWithError("the upgrade failed on the virtual clock");
            return;
        }
        mandatedMs = static_cast<double>(virtualClock.totalDelayedMs());
    }

    double wallMs = 0;
    double processMs = 0;
    double flowMs = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const double processStart = cpuMs(CLOCK_PROCESS_CPUTIME_ID);
        const double flowStart = cpuMs(CLOCK_THREAD_CPUTIME_ID);
        const bool ok = upgrade(comm);
        flowMs += cpuMs(CLOCK_THREAD_CPUTIME_ID) - flowStart;
        processMs += cpuMs(CLOCK_PROCESS_CPUTIME_ID) - processStart;
        wallMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        if (!ok) {
            state.SkipWithError("the upgrade failed on the real clock");
            break;
        }
    }
    const double iterations = static_cast<double>(state.iterations());
    state.counters["mandated_ms"] = mandatedMs;
    state.counters["wall_ms"] = wallMs / iterations;
    state.counters["flow_cpu_ms"] = flowMs / iterations;
    state.counters["process_cpu_ms"] = processMs / iterations;
    state.counters["process_cpu_ms_per_waited_s"] = processMs / iterations / (mandatedMs / 1000.0);
    KV_CloseDevice();
    Hidbridge_Shutdown();
}

BENCHMARK(BM_KR4x01UpgradeWaits)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace
