// Host time to read one raw frame of 16 Tx by 10 Rx channels row by row through the protocol layer,
// against a framed chip on the simulated board that answers at once: what the protocol object, the
// bridge library and the report exchange cost per frame.

#include "hidbridge.h"
#include "protocol/CComm_Corvana.h"
#include "sim/SimWorld.h"
#include "sim/chips/FramedChip.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstdlib>

namespace {

constexpr int kTx = 16;
constexpr int kRx = 10;

void BM_ReadRawFrame16x10(benchmark::State& state) {
    setenv("HIDBRIDGE_BACKEND", "sim", 1);
    sim::world().reset();
    auto board = sim::world().board(0);
    board->detachAll();
    auto chip = std::make_shared<sim::FramedChip>(sim::FramedVariant::Corvana, nullptr);
    chip->setMode(sim::FramedChip::Mode::Factory);
    std::vector<std::vector<std::uint16_t>> rows(kTx, std::vector<std::uint16_t>(kRx));
    for (int t = 0; t < kTx; ++t) {
        for (int r = 0; r < kRx; ++r) {
            rows[t][r] = static_cast<std::uint16_t>(2000 + t * kRx + r);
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
    std::array<std::uint32_t, kRx> out{};
    const auto readFrame = [&] {
        for (int t = 0; t < kTx; ++t) {
            if (comm.ReadRawDataRow(0, static_cast<std::uint8_t>(t), 2 * kRx, out.data()) != 0) {
                return false;
            }
        }
        return true;
    };
    // The reports one frame takes, counted on a frame of its own.
    const auto requestsBefore = board->log().count(sim::LogEntry::Kind::Request);
    const auto repliesBefore = board->log().count(sim::LogEntry::Kind::Reply);
    if (!readFrame()) {
        state.SkipWithError("row read failed");
        return;
    }
    state.counters["requests_per_frame"] =
        static_cast<double>(board->log().count(sim::LogEntry::Kind::Request) - requestsBefore);
    state.counters["replies_per_frame"] =
        static_cast<double>(board->log().count(sim::LogEntry::Kind::Reply) - repliesBefore);
    for (auto _ : state) {
        if (!readFrame()) {
            state.SkipWithError("row read failed");
            break;
        }
        benchmark::DoNotOptimize(out);
        chip->clearFrames();
    }
    KV_CloseDevice();
    Hidbridge_Shutdown();
    sim::world().reset();
}

BENCHMARK(BM_ReadRawFrame16x10)->Unit(benchmark::kMicrosecond);

}  // namespace
