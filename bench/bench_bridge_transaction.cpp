// Host cost of one bridge transaction against the simulated board, which answers at once: what
// the library itself adds to each command (framing, lock, write, reader hand-off, reply check).

#include "hidbridge.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

void openSimulatedBoard(benchmark::State& state) {
    setenv("HIDBRIDGE_BACKEND", "sim", 1);
    Hidbridge_Start();
    uint32_t token = 0;
    KV_OpenDevice(0, &token);
    if (token == 0) {
        state.SkipWithError("no simulated board");
    }
}

void BM_AcknowledgedCommand(benchmark::State& state) {
    openSimulatedBoard(state);
    for (auto _ : state) {
        if (KV_SetInterface(0, 1) != 0) {
            state.SkipWithError("command failed");
            break;
        }
    }
    KV_CloseDevice();
}

void BM_Query(benchmark::State& state) {
    openSimulatedBoard(state);
    uint8_t address = 0;
    for (auto _ : state) {
        if (KV_GetSlaveAddr(0, &address) != 0) {
            state.SkipWithError("query failed");
            break;
        }
        benchmark::DoNotOptimize(address);
    }
    KV_CloseDevice();
}

// Wall time per transaction, and the CPU time of every thread of the process (the caller and the
// library's reader) per transaction.
BENCHMARK(BM_AcknowledgedCommand)->UseRealTime();
BENCHMARK(BM_AcknowledgedCommand)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Name("BM_AcknowledgedCommand/process_cpu");
BENCHMARK(BM_Query)->UseRealTime();
BENCHMARK(BM_Query)->MeasureProcessCPUTime()->UseRealTime()->Name("BM_Query/process_cpu");

}  // namespace
