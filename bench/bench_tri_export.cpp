// Tester vector export of a firmware image, for every chip and direction, to a sink that keeps
// nothing and to a file. Reports the output rate (bytes_per_second of vector text, wall time), the
// file's size, the process's peak resident memory during the run (peak_rss_KB, the peak being
// reset when the run starts) and how far it rose above the memory in use before the run
// (peak_rss_rise_KB). Both stay the same whatever the image's size: the text is streamed.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fwbuild/vectors/TriConvert.h"
#include "fwbuild/vectors/TriTemplates.h"
#include "fwbuild/vectors/VectorSink.h"

namespace fs = std::filesystem;

namespace {

// A start folder with a small template of our own for every name a tester needs.
class Workspace {
public:
    Workspace() {
        std::string pattern = (fs::temp_directory_path() / "bench-tri-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            std::abort();
        }
        m_path = pattern;
        const std::vector<std::pair<const char*, std::vector<const char*>>> names = {
            {"KR3704", {"firmware_read_head.txt", "firmware_write_head.txt", "firmware_read_slave.txt"}},
            {"KR3404",
             {"firmware_read_head.txt", "bootload_read_head.txt", "firmware_write_head.txt",
              "bootload_write_head.txt", "firmware_read_slave.txt", "bootload_read_slave.txt"}},
            {"KR3854",
             {"firmware_read_head.txt", "bootload_read_head.txt", "firmware_write_head.txt",
              "bootload_write_head.txt", "firmware_read_slave.txt", "bootload_read_slave.txt"}},
            {"KR4701",
             {"app_read_head.txt", "bootload_read_head.txt", "app_write_head.txt", "bootload_write_head.txt",
              "bootload_read_slave.txt"}},
        };
        for (const auto& [chip, files] : names) {
            fs::create_directories(templates() / chip);
            for (const char* file : files) {
                std::ofstream out(templates() / chip / file, std::ios::binary);
                for (int line = 0; line < 200; ++line) {
                    out << "; template line " << line << " of " << chip << "/" << file << "\r\n";
                }
            }
        }
    }
    ~Workspace() {
        std::error_code ignored;
        fs::remove_all(m_path, ignored);
    }
    fs::path templates() const { return TriTemplateFolder(m_path); }
    fs::path output() const { return m_path / "out.tri"; }

private:
    fs::path m_path;
};

const Workspace& TheWorkspace() {
    static const Workspace workspace;
    return workspace;
}

// A value of /proc/self/status in kilobytes ("VmRSS", "VmHWM").
long StatusKb(const std::string& key) {
    std::ifstream status("/proc/self/status");
    std::string name;
    while (status >> name) {
        if (name == key + ":") {
            long kb = 0;
            status >> kb;
            return kb;
        }
        status.ignore(1 << 16, '\n');
    }
    return -1;
}

// Lets the peak resident memory start again from the present.
void ResetPeak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

void Export(benchmark::State& state, bool toFile) {
    const auto chip = static_cast<TriChip>(state.range(0));
    const auto direction = static_cast<TriDirection>(state.range(1));
    auto size = static_cast<std::size_t>(state.range(2));
    if (chip == TriChip::KR3704 && size > kTriMaxImageKR3704) {
        size = kTriMaxImageKR3704;
    }
    std::vector<std::uint8_t> image(size);
    for (std::size_t i = 0; i < size; ++i) {
        image[i] = static_cast<std::uint8_t>(i * 131 + 7);
    }
    const TriJob job{chip, direction, TriMode::App, image, TheWorkspace().templates()};

    ResetPeak();
    const long before = StatusKb("VmRSS");
    std::uint64_t bytes = 0;
    for (auto _ : state) {
        TriResult result;
        if (toFile) {
            FileSink file(TheWorkspace().output());
            if (!file.Open().ok()) {
                state.SkipWithError("creating the file failed");
                break;
            }
            result = ConvertTri(job, file);
            if (result.outcome == TriOutcome::Completed && !file.Commit().ok()) {
                state.SkipWithError("writing the file failed");
                break;
            }
            if (result.outcome == TriOutcome::Completed) {
                bytes = fs::file_size(TheWorkspace().output());
            }
        } else {
            CountingSink sink;
            result = ConvertTri(job, sink);
            bytes = sink.Bytes();
        }
        if (result.outcome != TriOutcome::Completed) {
            state.SkipWithError(result.message.text.c_str());
            break;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
    state.counters["image_bytes"] = static_cast<double>(size);
    state.counters["file_MB"] = static_cast<double>(bytes) / 1e6;
    const long peak = StatusKb("VmHWM");
    state.counters["peak_rss_KB"] = static_cast<double>(peak);
    state.counters["peak_rss_rise_KB"] = static_cast<double>(peak - before);
    state.SetLabel(std::string(TriChipName(chip)) + (direction == TriDirection::Write ? " write" : " read"));
    std::error_code ignored;
    fs::remove(TheWorkspace().output(), ignored);
}

void BM_TriToNullSink(benchmark::State& state) {
    Export(state, false);
}
void BM_TriToFile(benchmark::State& state) {
    Export(state, true);
}

// chip, direction, image size: 64 KiB (32 KiB for the KR3704, its largest), and 4 KiB to show the
// memory does not follow the image.
void Cases(benchmark::internal::Benchmark* b) {
    for (int chip = 0; chip < 4; ++chip) {
        for (int direction = 0; direction < 2; ++direction) {
            for (int size : {4096, 65536}) {
                b->Args({chip, direction, size});
            }
        }
    }
    b->ArgNames({"chip", "dir", "image"})->Unit(benchmark::kMillisecond)->UseRealTime();
}

}  // namespace

BENCHMARK(BM_TriToNullSink)->Apply(Cases);
BENCHMARK(BM_TriToFile)->Apply(Cases);
