// Host cost of a 256-byte write and a 256-byte read through KV_IIC_IO against the simulated board,
// which answers at once: the framing into several reports, the transaction and the reassembly of
// the replies. "reports" counts the output and input reports of one transfer. The board carries
// one plain register file and nothing else, so the figures are the library's own: the default
// chips would add their touch reports and their models' work.

#include "hidbridge.h"
#include "sim/SimWorld.h"
#include "sim/chips/RegisterFileChip.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstdlib>

namespace {

std::shared_ptr<sim::SimBoard> openBoardWithChip(benchmark::State& state) {
    setenv("HIDBRIDGE_BACKEND", "sim", 1);
    Hidbridge_Start();
    auto board = sim::world().board(0);
    if (!board) {
        state.SkipWithError("no simulated board");
        return nullptr;
    }
    board->detachAll();
    board->attachI2c(0x70, std::make_shared<sim::RegisterFileChip>());
    uint32_t token = 0;
    KV_OpenDevice(0, &token);
    if (token == 0) {
        state.SkipWithError("the simulated board did not open");
        return nullptr;
    }
    return board;
}

// Reports one more transfer takes, counted from the board's log.
template <typename Transfer>
void countReports(benchmark::State& state, sim::SimBoard& board, Transfer transfer) {
    board.clearLog();
    transfer();
    const auto log = board.log();
    state.counters["reports"] =
        static_cast<double>(log.count(sim::LogEntry::Kind::Request) + log.count(sim::LogEntry::Kind::Reply));
}

void BM_Write256(benchmark::State& state) {
    auto board = openBoardWithChip(state);
    if (!board) {
        return;
    }
    std::array<uint8_t, 256> wr{};
    for (std::size_t i = 0; i < wr.size(); ++i) {
        wr[i] = static_cast<uint8_t>(i);
    }
    auto transfer = [&] { return KV_IIC_IO(0, wr.data(), 256, nullptr, 0); };
    for (auto _ : state) {
        if (transfer() != 0) {
            state.SkipWithError("transfer failed");
            break;
        }
    }
    countReports(state, *board, transfer);
    KV_CloseDevice();
}

void BM_Read256(benchmark::State& state) {
    auto board = openBoardWithChip(state);
    if (!board) {
        return;
    }
    const uint8_t address = 0x00;
    std::array<uint8_t, 256> rd{};
    auto transfer = [&] { return KV_IIC_IO(0, &address, 1, rd.data(), 256); };
    for (auto _ : state) {
        if (transfer() != 0) {
            state.SkipWithError("transfer failed");
            break;
        }
        benchmark::DoNotOptimize(rd.data());
    }
    countReports(state, *board, transfer);
    KV_CloseDevice();
}

// Wall time per transfer, and the CPU time of every thread of the process (the caller and the
// library's reader) per transfer.
BENCHMARK(BM_Write256)->UseRealTime();
BENCHMARK(BM_Write256)->MeasureProcessCPUTime()->UseRealTime()->Name("BM_Write256/process_cpu");
BENCHMARK(BM_Read256)->UseRealTime();
BENCHMARK(BM_Read256)->MeasureProcessCPUTime()->UseRealTime()->Name("BM_Read256/process_cpu");

}  // namespace
