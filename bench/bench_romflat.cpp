// Converting Intel HEX files with the romflat program against srec_cat and objcopy on the same
// file, each run as a program the way the workbench runs a converter: a full 64 KiB file, where
// parsing counts, and a 4 KiB file, where starting the program is most of a run. The paired
// benchmarks run both converters alternately and report ratio = romflat time / other time (below
// 1: romflat is faster).

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "platform/Process.h"
#include "romflat/HexParser.h"

namespace fs = std::filesystem;

namespace {

constexpr unsigned kFullImage = 65536;
constexpr unsigned kSmallImage = 4096;

// Records of 16 bytes covering 0 to imageSize - 1, CR LF line ends, as firmware tools write them.
std::string imageHex(unsigned imageSize) {
    std::mt19937 rng(1);
    std::string text;
    char line[64];
    for (unsigned address = 0; address < imageSize; address += 16) {
        unsigned sum = 16 + (address >> 8) + (address & 0xFF);
        int n = std::snprintf(line, sizeof line, ":10%04X00", address);
        for (int i = 0; i < 16; ++i) {
            const unsigned b = rng() & 0xFF;
            sum += b;
            n += std::snprintf(line + n, sizeof line - static_cast<std::size_t>(n), "%02X", b);
        }
        std::snprintf(line + n, sizeof line - static_cast<std::size_t>(n), "%02X\r\n",
                      (0x100 - (sum & 0xFF)) & 0xFF);
        text += line;
    }
    return text + ":00000001FF\r\n";
}

class Workspace {
public:
    explicit Workspace(unsigned imageSize) {
        std::string pattern = (fs::temp_directory_path() / "bench-romflat-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            std::abort();
        }
        path_ = pattern;
        std::ofstream(path_ / "in.hex", std::ios::binary) << imageHex(imageSize);
    }
    ~Workspace() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    std::string path() const { return path_.string(); }

private:
    fs::path path_;
};

const std::vector<std::string> kRomflatArguments{"in.hex", "romflat.bin"};
const std::vector<std::string> kSrecCatArguments{"in.hex",  "-Intel", "-fill",    "0xFF",   "0x0000",
                                                 "0x10000", "-o",     "srec.bin", "-Binary"};
const std::vector<std::string> kObjcopyArguments{"-I", "ihex", "-O", "binary", "in.hex", "objcopy.bin"};

double runSeconds(benchmark::State& state, const char* program, const std::vector<std::string>& arguments,
                  const std::string& dir) {
    const auto start = std::chrono::steady_clock::now();
    const platform::ProcessResult r = platform::runProcess(program, arguments, dir);
    const auto end = std::chrono::steady_clock::now();
    if (!r.succeeded()) {
        state.SkipWithError("converter failed");
    }
    return std::chrono::duration<double>(end - start).count();
}

void BM_RomflatProgram(benchmark::State& state) {
    Workspace ws(kFullImage);
    for (auto _ : state) {
        state.SetIterationTime(runSeconds(state, ROMFLAT_PATH, kRomflatArguments, ws.path()));
    }
}
BENCHMARK(BM_RomflatProgram)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_SrecCat(benchmark::State& state) {
    Workspace ws(kFullImage);
    for (auto _ : state) {
        state.SetIterationTime(runSeconds(state, SREC_CAT_PATH, kSrecCatArguments, ws.path()));
    }
}
BENCHMARK(BM_SrecCat)->UseManualTime()->Unit(benchmark::kMillisecond);

// Both converters alternately on the same file, so drift in the machine's load hits both alike.
void runPaired(benchmark::State& state, unsigned imageSize, const char* other,
               const std::vector<std::string>& otherArguments, const char* otherName) {
    Workspace ws(imageSize);
    double romflat = 0;
    double otherTime = 0;
    for (auto _ : state) {
        romflat += runSeconds(state, ROMFLAT_PATH, kRomflatArguments, ws.path());
        otherTime += runSeconds(state, other, otherArguments, ws.path());
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["romflat_ms"] = 1000 * romflat / n;
    state.counters[otherName] = 1000 * otherTime / n;
    state.counters["ratio"] = otherTime > 0 ? romflat / otherTime : 0;
}

void BM_RomflatVsSrecCat(benchmark::State& state) {
    runPaired(state, kFullImage, SREC_CAT_PATH, kSrecCatArguments, "srec_cat_ms");
}
BENCHMARK(BM_RomflatVsSrecCat)->Unit(benchmark::kMillisecond);

// A 4 KiB image: starting the converter is most of the run.
void BM_RomflatVsObjcopySmallFile(benchmark::State& state) {
    runPaired(state, kSmallImage, OBJCOPY_PATH, kObjcopyArguments, "objcopy_ms");
}
BENCHMARK(BM_RomflatVsObjcopySmallFile)->Unit(benchmark::kMillisecond);

// The parser alone, without process start and file output: the cost that is romflat's own.
void BM_HexParserInMemory(benchmark::State& state) {
    const std::string text = imageHex(kFullImage);
    for (auto _ : state) {
        romflat::HexParser parser;
        parser.feed(text);
        benchmark::DoNotOptimize(parser.finish());
        benchmark::DoNotOptimize(parser.image().data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_HexParserInMemory)->Unit(benchmark::kMicrosecond);

}  // namespace
