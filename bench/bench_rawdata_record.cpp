// The recording's two heavy moments on the largest panel and the longest recording.
//
// BM_RecordStep: what a tick adds for a running 80 x 80 recording (one frame copied into the
// buffer). BM_SaveRecordText: a 5,000-frame 80 x 80 whole-panel recording (128 MB of values) written
// as its record text file (about 200 MB) through the atomic writer, with the progress going to the
// engine's state and a snapshot published a hundred times, as the window's save does; the peak
// resident memory of the process during the write and its growth over the recording's buffer are
// reported. BM_SaveRecordTextAgainstDd: the same file saved in turn with `dd conv=fdatasync` writing
// as many bytes into the same folder, each the median of its runs: both write rates and the save's
// share of dd's. BM_LoadChart5000: the chart of a 5,000-frame node recording: RecordData.CSV read and
// parsed, the dialog built with its one series of 5,000 points and painted once. Offscreen platform.

#include "QtBenchMain.h"
#include "core/Records.h"
#include "rawdata/model/NextFrameCounts.h"
#include "rawdata/record/DistributionChart.h"
#include "rawdata/record/RawDataRecorder.h"
#include "rawdata/record/RecordFiles.h"
#include "rawdata/ui/record/CChartDlg.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QChartView>
#include <QLineSeries>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace rawdata;

constexpr std::uint32_t kChannels = 80;
constexpr int kFrames = 5000;

// A line of /proc/self/status in KiB ("VmHWM", "VmRSS").
long StatusKiB(const char* key) {
    std::ifstream in("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(key) + ":";
    while (std::getline(in, line)) {
        if (line.rfind(prefix, 0) == 0) {
            return std::strtol(line.c_str() + prefix.size(), nullptr, 10);
        }
    }
    return -1;
}

// Starts the peak resident size afresh from the present size.
void ResetPeak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

Recording MakeRecording() {
    Recording r;
    r.type = 0;
    r.tx = kChannels;
    r.rx = kChannels;
    r.frames = kFrames;
    const std::size_t n = *RecordValueCount(kFrames, kChannels, kChannels);
    r.values = std::make_unique<std::int32_t[]>(n);
    for (std::size_t i = 0; i < n; ++i) {
        r.values[i] = 7000 + static_cast<std::int32_t>((i * 2654435761u) % 2500);
    }
    return r;
}

void BM_RecordStep(benchmark::State& st) {
    g_PanelConf.nTxNum = kChannels;
    g_PanelConf.nRxNum = kChannels;
    RawDataEngine engine([]() -> CComm* { return nullptr; }, std::make_unique<platform::ManualTimer>());
    RawDataRecorder recorder([](RawDataRecorder::End, std::optional<Recording>) {});
    const FrameCounts counts = engine.WithState([](const RawDataState& s) { return NextFrameCounts(s); });
    RawDataState state;
    for (auto _ : st) {
        st.PauseTiming();
        if (!engine.WithState([](const RawDataState& s) { return s.recording; })) {
            recorder.Begin(engine, {kFrames, 0, false, 1, 1});
            state = engine.WithState([](const RawDataState& s) { return s; });
        }
        st.ResumeTiming();
        recorder.Step(state, counts);
        if (!state.recording) {
            engine.WithState([](RawDataState& s) { s.recording = false; });
        }
    }
}

void BM_SaveRecordText(benchmark::State& st) {
    const Recording recording = MakeRecording();
    RawDataEngine engine([]() -> CComm* { return nullptr; }, std::make_unique<platform::ManualTimer>());
    const auto path =
        std::filesystem::temp_directory_path() / ("tactilab_bench_record_" + std::to_string(::getpid()));
    const double bufferMiB = static_cast<double>(kFrames) * kChannels * kChannels * 4 / (1024.0 * 1024.0);
    long peakGrowth = 0;
    long rssBefore = 0;
    std::uintmax_t bytes = 0;
    for (auto _ : st) {
        st.PauseTiming();
        ResetPeak();
        rssBefore = StatusKiB("VmRSS");
        st.ResumeTiming();
        int published = 0;
        const auto progress = [&](int written) {
            if (written % (kFrames / 100) != 0) {
                return;
            }
            engine.WithState([written](RawDataState& s) { s.progress.position = written; });
            engine.Publish();
            engine.TakeSnapshot();
            ++published;
        };
        if (SaveRecordText(path, recording, 4, progress) != RecordSaveResult::Saved || published != 100) {
            st.SkipWithError("the record text file was not written");
            break;
        }
        st.PauseTiming();
        peakGrowth = std::max(peakGrowth, StatusKiB("VmHWM") - rssBefore);
        bytes = std::filesystem::file_size(path);
        std::filesystem::remove(path);
        st.ResumeTiming();
    }
    st.counters["file_MB"] = static_cast<double>(bytes) / 1e6;
    st.counters["buffer_MiB"] = bufferMiB;
    st.counters["rss_before_MiB"] = static_cast<double>(rssBefore) / 1024.0;
    st.counters["peak_growth_MiB"] = static_cast<double>(peakGrowth) / 1024.0;
    st.SetBytesProcessed(static_cast<std::int64_t>(bytes) * st.iterations());
}

double Median(std::vector<double> values) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Seconds that `dd conv=fdatasync` takes to write `bytes` zero bytes to path; negative when it fails.
double DdSeconds(const std::filesystem::path& path, std::uintmax_t bytes) {
    std::vector<std::string> args{"dd",
                                  "if=/dev/zero",
                                  "of=" + path.string(),
                                  "bs=1M",
                                  "count=" + std::to_string(bytes),
                                  "iflag=count_bytes",
                                  "conv=fdatasync",
                                  "status=none"};
    std::vector<char*> argv;
    for (auto& arg : args) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawnp(&pid, "dd", nullptr, nullptr, argv.data(), environ) != 0) {
        return -1;
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return -1;
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_SaveRecordTextAgainstDd(benchmark::State& st) {
    const Recording recording = MakeRecording();
    RawDataEngine engine([]() -> CComm* { return nullptr; }, std::make_unique<platform::ManualTimer>());
    const auto folder = std::filesystem::temp_directory_path();
    const auto path = folder / ("tactilab_bench_record_" + std::to_string(::getpid()));
    const auto ddPath = folder / ("tactilab_bench_dd_" + std::to_string(::getpid()));
    std::vector<double> saveSeconds;
    std::vector<double> ddSeconds;
    std::uintmax_t bytes = 0;
    for (auto _ : st) {
        const auto progress = [&](int written) {
            if (written % (kFrames / 100) != 0) {
                return;
            }
            engine.WithState([written](RawDataState& s) { s.progress.position = written; });
            engine.Publish();
            engine.TakeSnapshot();
        };
        const auto start = std::chrono::steady_clock::now();
        if (SaveRecordText(path, recording, 4, progress) != RecordSaveResult::Saved) {
            st.SkipWithError("the record text file was not written");
            break;
        }
        saveSeconds.push_back(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        bytes = std::filesystem::file_size(path);
        std::filesystem::remove(path);
        const double dd = DdSeconds(ddPath, bytes);
        std::filesystem::remove(ddPath);
        if (dd <= 0) {
            st.SkipWithError("dd did not write its file");
            break;
        }
        ddSeconds.push_back(dd);
    }
    const double megabytes = static_cast<double>(bytes) / 1e6;
    const double saveRate = megabytes / Median(saveSeconds);
    const double ddRate = megabytes / Median(ddSeconds);
    st.counters["file_MB"] = megabytes;
    st.counters["save_MBps"] = saveRate;
    st.counters["dd_MBps"] = ddRate;
    st.counters["save_to_dd"] = saveRate / ddRate;
}

void BM_LoadChart5000(benchmark::State& st) {
    std::vector<std::int32_t> values(kFrames);
    for (int i = 0; i < kFrames; ++i) {
        values[static_cast<std::size_t>(i)] = 8000 + (i * 37) % 400 - 200;
    }
    const std::string file = FormatRecordCsv(values);
    for (auto _ : st) {
        DistributionChart chart = SetupChart({2, 4, kFrames, 0});
        LoadChartData(chart, file, 0);
        CChartDlg dialog(chart);
        dialog.resize(720, 480);
        const QPixmap picture = dialog.ChartView()->grab();
        if (dialog.Series()->count() != kFrames || picture.isNull()) {
            st.SkipWithError("the chart did not load");
            break;
        }
    }
}

BENCHMARK(BM_RecordStep)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SaveRecordText)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SaveRecordTextAgainstDd)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_LoadChart5000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return RunQtBenchmarks(argc, argv, false);
}
