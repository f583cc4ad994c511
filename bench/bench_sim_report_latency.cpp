// The simulator's modelled bus time on the real clock: a 32 KB write and read-back in flash mode
// through the protocol layer, with the board taking 1 ms for every report the host writes. The
// wall time should come close to the reports times 1 ms ("modelled_ms"; "wall_over_modelled" near
// 1) while the host's own CPU time stays small: the model sleeps, it does not spin. Benchmarks of
// the firmware flows use the same model and add their mandated waits to the modelled time.

#include "SimKr3x04Board.h"
#include "chip/ChipConstants.h"
#include "hidbridge.h"
#include "protocol/CComm_Corvana.h"
#include "sim/SimWorld.h"
#include "sim/chips/FramedChip.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <vector>

namespace {

constexpr std::int64_t kLatencyMs = 1;

void BM_FlashMode32KWriteAndReadBack(benchmark::State& state) {
    const SimKr3x04Board rig = OpenSimulatedKr3x04();
    if (!rig.board) {
        state.SkipWithError("no simulated board");
        return;
    }
    const auto& board = rig.board;
    const std::uint32_t token = rig.token;
    CComm_Corvana comm;
    comm.m_hDevice = token;
    for (auto pins : {std::array<uint8_t, 3>{0, 1, 1}, {0, 0, 1}, {0, 1, 1}}) {
        KV_Brodix_IO_Ctrl(token, pins[0], pins[1], pins[2]);
    }
    if (token == 0 || comm.SetInterface(kInterfaceI2c) != 0 ||
        comm.SetSlaveAddr(chip::rom::kFlashModeAddress) != 0) {
        state.SkipWithError("the simulated chip is not in flash mode");
        return;
    }
    std::vector<uint8_t> image(0x8000);
    for (std::size_t i = 0; i < image.size(); ++i) {
        image[i] = static_cast<uint8_t>(i * 7 + (i >> 8));
    }
    std::vector<uint8_t> back(image.size());
    board->setReportLatencyMs(kLatencyMs);

    std::size_t reports = 0;
    double wallMs = 0;
    for (auto _ : state) {
        board->clearLog();
        const auto start = std::chrono::steady_clock::now();
        bool ok = comm.EraseMainFlash() == 0;
        for (std::size_t at = 0; ok && at < image.size(); at += 256) {
            ok = comm.WriteMainFlash(256, static_cast<uint16_t>(at), image.data() + at) == 0;
        }
        for (std::size_t at = 0; ok && at < image.size(); at += 256) {
            ok = comm.ReadMainFlash(static_cast<uint16_t>(at), 256, back.data() + at) == 0;
        }
        wallMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        if (!ok || back != image) {
            state.SkipWithError("the write did not read back");
            break;
        }
        reports += board->log().count(sim::LogEntry::Kind::Request);
    }
    const double iterations = static_cast<double>(state.iterations());
    const double modelled = static_cast<double>(reports) * kLatencyMs / iterations;
    state.counters["reports"] = static_cast<double>(reports) / iterations;
    state.counters["modelled_ms"] = modelled;
    state.counters["wall_over_modelled"] = wallMs / iterations / modelled;
    board->setReportLatencyMs(0);
    KV_CloseDevice();
    Hidbridge_Shutdown();
}

BENCHMARK(BM_FlashMode32KWriteAndReadBack)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
