// The road of one touch on the simulated board, end to end: from the board's touch-ready report to
// the page on show receiving the packet. The board signals 10,000 reports at 200 reports/s; each
// is read by the touch read thread through the protocol object and the bridge library and handed
// to the main window's current page on the GUI thread. Reported: the median and 99th percentile
// of that latency, the largest one, the reports lost, and the CPU the read thread used (as a share
// of one core over the run). A report is lost when the next one replaces it before it was read;
// each loss is put down to what the read thread was doing at that moment (waiting for the board's
// touch-ready report, reading, or waiting for the GUI thread to take the previous packet), and to
// the driver itself when it sent the next report late, in a burst after a stall of its own.
//
// BM_TouchLostUnderLoad: the reports lost while every core runs a busy loop of another process
// (one per core), against the same road at rest just before, in one run: both shares of the
// reports sent, and how many times more are lost under load.

#include "QtBenchMain.h"
#include "core/Records.h"
#include "hidbridge.h"
#include "shell/CMainDlg.h"
#include "shell/CPageDlg.h"
#include "shell/CommTable.h"
#include "shell/PageRegistry.h"
#include "shell/SharedEvents.h"
#include "shell/touch/TouchReadThread.h"
#include "sim/Report.h"
#include "sim/SimWorld.h"
#include "sim/chips/FramedChip.h"

#include <benchmark/benchmark.h>
#include <QApplication>
#include <QEventLoop>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kPeriod = std::chrono::microseconds(5000);  // 200 reports/s

// A chip whose reports are signalled by the benchmark alone, never by its interrupt line, so
// every touch-ready report is one the benchmark timed.
// It also notes when each report is read, which splits the latency in two: the wake-up of the
// read thread, and the read with the hand-over to the page.
class QuietChip : public sim::FramedChip {
public:
    explicit QuietChip(std::vector<Clock::time_point>& readAt)
        : FramedChip(sim::FramedVariant::Corvana, nullptr), m_readAt(readAt) {}
    bool interruptAsserted() override { return false; }
    std::optional<std::vector<std::uint8_t>> i2cTransfer(std::span<const std::uint8_t> write,
                                                         std::size_t readLength) override {
        const auto now = Clock::now();
        auto reply = FramedChip::i2cTransfer(write, readLength);
        if (reply && write.size() == 1 && write[0] == kTouchCommand && reply->size() > 8) {
            const auto& r = *reply;
            const std::size_t x = static_cast<std::size_t>(r[5] & 0x0F) << 8 | r[6];
            const std::size_t y = static_cast<std::size_t>(r[7] & 0x0F) << 8 | r[8];
            const std::size_t index = x | y << 12;
            if (index < m_readAt.size() && m_readAt[index] == Clock::time_point{}) {
                m_readAt[index] = now;
            }
        }
        return reply;
    }

private:
    static constexpr std::uint8_t kTouchCommand = 0xF9;
    std::vector<Clock::time_point>& m_readAt;
};

// Takes the time each report reaches the page; the report's number rides in its coordinates.
class TimingPage : public CPageDlg {
public:
    explicit TimingPage(std::vector<Clock::time_point>& received) : m_received(received) {}

protected:
    void OnTouchPacket(const TouchPacket& packet, CommStatus status) override {
        const auto now = Clock::now();
        if (status != 0 || packet.frame.count != 1) {
            return;
        }
        const std::size_t index = packet.frame.position[0].x | (packet.frame.position[0].y << 12);
        if (index < m_received.size()) {
            m_received[index] = now;
        }
    }

private:
    std::vector<Clock::time_point>& m_received;
};

double percentile(std::vector<double> values, double p) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    const auto at = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1) + 0.5);
    return values[std::min(at, values.size() - 1)];
}

// What one drive of the road measured.
struct RoadRun {
    std::size_t reports = 0;
    std::vector<double> latencyUs;          // sent to received, of every report that arrived
    std::vector<double> wakeUs;             // sent to read
    std::vector<double> readAndHandOverUs;  // read to received
    // Losses by what the read thread was doing when the next report replaced an unread one.
    int lostWaitingForTouch = 0;
    int lostReading = 0;
    int lostDelivering = 0;
    int lostOther = 0;
    int lostDriverLate = 0;
    double readThreadCpuPct = 0;

    std::size_t lost() const { return reports - latencyUs.size(); }
    double lostPct() const { return reports == 0 ? 0 : 100.0 * static_cast<double>(lost()) / reports; }
};

// The simulated board with its quiet chip, opened by the main window whose eight pages all take
// the time of each report.
class TouchRoad {
public:
    explicit TouchRoad(std::size_t capacity) : m_readAt(capacity), m_sent(capacity), m_received(capacity) {
        g_pComm = CreateProtocolTable();
        g_LinkConf = LinkConf{};
        g_PanelConf = PanelConf{};
        g_PanelConf.bPointId = 1;
        CreateSharedEvents();
        sim::world().reset();
        m_board = sim::world().board(0);
        m_board->detachAll();
        m_chip = std::make_shared<QuietChip>(m_readAt);
        m_board->attachI2c(0x70, m_chip);
        if (Hidbridge_Start() != 1) {
            m_error = "no bridge library";
            return;
        }
        m_window = std::make_unique<CMainDlg>(WorkbenchParts{.registerPages = [this] {
            for (const char* name : {"CConfigDlg", "CPointsDlg", "CGraphDlg", "CDemoDlg", "CRegEditDlg",
                                     "CToolsDlg", "CHexPlatformDlg", "CDebugDlg"}) {
                RegisterPageClass(
                    QString::fromLatin1(name), [this] { return std::make_unique<TimingPage>(m_received); },
                    DeletePage);
            }
        }});
        m_window->Open();
        const auto openBy = Clock::now() + std::chrono::seconds(5);
        while (g_LinkConf.bOpened == 0 && Clock::now() < openBy) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        if (g_LinkConf.bOpened == 0) {
            m_error = "the simulated board did not open";
        }
    }

    ~TouchRoad() {
        if (m_window) {
            m_window->close();
            m_window.reset();
        }
        Hidbridge_Shutdown();
        CloseSharedEvents();
        for (auto& comm : g_pComm) {
            comm.reset();
        }
        sim::world().reset();
    }

    TouchRoad(const TouchRoad&) = delete;
    TouchRoad& operator=(const TouchRoad&) = delete;

    // Empty when the road is open.
    const std::string& Error() const { return m_error; }

    // Signals `reports` reports at 200 a second and measures what became of them.
    RoadRun Drive(std::size_t reports) {
        reports = std::min(reports, m_readAt.size());
        std::fill(m_readAt.begin(), m_readAt.end(), Clock::time_point{});
        std::fill(m_sent.begin(), m_sent.end(), Clock::time_point{});
        std::fill(m_received.begin(), m_received.end(), Clock::time_point{});
        RoadRun run;
        run.reports = reports;
        const TouchReadThread& reader = *m_window->ReadThread();
        QEventLoop loop;
        const auto cpuBefore = reader.CpuTime();
        const auto wallBefore = Clock::now();
        std::thread driver([&] {
            const auto start = Clock::now();
            for (std::size_t i = 0; i < reports; ++i) {
                const auto due = start + kPeriod * static_cast<long>(i);
                std::this_thread::sleep_until(due);
                if (i > 0 && m_readAt[i - 1] == Clock::time_point{}) {
                    if (Clock::now() - due > kPeriod) {
                        ++run.lostDriverLate;
                    } else {
                        switch (reader.CurrentPhase()) {
                            case TouchReadThread::Phase::WaitingForTouch:
                                ++run.lostWaitingForTouch;
                                break;
                            case TouchReadThread::Phase::Reading:
                                ++run.lostReading;
                                break;
                            case TouchReadThread::Phase::Delivering:
                                ++run.lostDelivering;
                                break;
                            default:
                                ++run.lostOther;
                                break;
                        }
                    }
                }
                m_chip->setTouchPoints({{.id = 0,
                                         .x = static_cast<std::uint16_t>(i & 0xFFF),
                                         .y = static_cast<std::uint16_t>(i >> 12),
                                         .event = 2}});
                m_sent[i] = Clock::now();
                m_board->sendInput(sim::makeTouchReady());
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
        });
        loop.exec();
        driver.join();
        const double wallNs = std::chrono::duration<double, std::nano>(Clock::now() - wallBefore).count();
        const double cpuNs = std::chrono::duration<double, std::nano>(reader.CpuTime() - cpuBefore).count();
        run.readThreadCpuPct = 100.0 * cpuNs / wallNs;

        const auto us = [](Clock::duration d) {
            return std::chrono::duration<double, std::micro>(d).count();
        };
        run.latencyUs.reserve(reports);
        for (std::size_t i = 0; i < reports; ++i) {
            if (m_received[i] == Clock::time_point{}) {
                continue;
            }
            run.latencyUs.push_back(us(m_received[i] - m_sent[i]));
            if (m_readAt[i] != Clock::time_point{}) {
                run.wakeUs.push_back(us(m_readAt[i] - m_sent[i]));
                run.readAndHandOverUs.push_back(us(m_received[i] - m_readAt[i]));
            }
        }
        return run;
    }

private:
    std::vector<Clock::time_point> m_readAt;
    std::vector<Clock::time_point> m_sent;
    std::vector<Clock::time_point> m_received;
    std::shared_ptr<sim::SimBoard> m_board;
    std::shared_ptr<QuietChip> m_chip;
    std::unique_ptr<CMainDlg> m_window;
    std::string m_error;
};

// One busy loop per core, each in a process of its own, for as long as it lives.
class BusyLoops {
public:
    BusyLoops() {
        const long cores = sysconf(_SC_NPROCESSORS_ONLN);
        for (long i = 0; i < std::max(1L, cores); ++i) {
            const pid_t pid = fork();
            if (pid == 0) {
                // Only a spin: nothing here may take a lock the parent's threads held at the fork.
                volatile unsigned long spins = 0;
                for (;;) {
                    spins = spins + 1;
                }
            }
            if (pid > 0) {
                m_children.push_back(pid);
            }
        }
    }
    ~BusyLoops() {
        for (const pid_t pid : m_children) {
            kill(pid, SIGKILL);
        }
        for (const pid_t pid : m_children) {
            waitpid(pid, nullptr, 0);
        }
    }
    BusyLoops(const BusyLoops&) = delete;
    BusyLoops& operator=(const BusyLoops&) = delete;

    std::size_t Count() const { return m_children.size(); }

private:
    std::vector<pid_t> m_children;
};

void BM_TouchReadyToPage(benchmark::State& state) {
    const auto reports = static_cast<std::size_t>(state.range(0));
    TouchRoad road(reports);
    if (!road.Error().empty()) {
        state.SkipWithError(road.Error().c_str());
        return;
    }
    for (auto _ : state) {
        const RoadRun run = road.Drive(reports);
        state.counters["wake_p99_us"] = percentile(run.wakeUs, 0.99);
        state.counters["read_handover_p99_us"] = percentile(run.readAndHandOverUs, 0.99);
        // Lost reports never arrived: over all reports sent they count as the slowest.
        std::vector<double> allUs = run.latencyUs;
        allUs.resize(reports, std::numeric_limits<double>::infinity());
        state.counters["p99_all_us"] = percentile(allUs, 0.99);
        state.counters["median_us"] = percentile(run.latencyUs, 0.5);
        state.counters["p99_us"] = percentile(run.latencyUs, 0.99);
        state.counters["max_us"] =
            run.latencyUs.empty() ? 0 : *std::max_element(run.latencyUs.begin(), run.latencyUs.end());
        state.counters["lost"] = static_cast<double>(run.lost());
        state.counters["lost_waiting_for_touch"] = run.lostWaitingForTouch;
        state.counters["lost_reading"] = run.lostReading;
        state.counters["lost_waiting_for_gui"] = run.lostDelivering;
        state.counters["lost_other"] = run.lostOther;
        state.counters["lost_driver_late"] = run.lostDriverLate;
        state.counters["read_thread_cpu_pct"] = run.readThreadCpuPct;
    }
}

void BM_TouchLostUnderLoad(benchmark::State& state) {
    const auto reports = static_cast<std::size_t>(state.range(0));
    TouchRoad road(reports);
    if (!road.Error().empty()) {
        state.SkipWithError(road.Error().c_str());
        return;
    }
    for (auto _ : state) {
        const RoadRun rest = road.Drive(reports);
        RoadRun loaded;
        std::size_t loops = 0;
        {
            const BusyLoops load;
            loops = load.Count();
            loaded = road.Drive(reports);
        }
        state.counters["busy_loops"] = static_cast<double>(loops);
        state.counters["lost_rest_pct"] = rest.lostPct();
        state.counters["lost_load_pct"] = loaded.lostPct();
        // Times more lost under load; infinite when none was lost at rest.
        state.counters["load_to_rest"] =
            rest.lost() == 0 ? std::numeric_limits<double>::infinity() : loaded.lostPct() / rest.lostPct();
        state.counters["load_p99_us"] = percentile(loaded.latencyUs, 0.99);
        state.counters["load_lost_waiting_for_touch"] = loaded.lostWaitingForTouch;
        state.counters["load_lost_reading"] = loaded.lostReading;
        state.counters["load_lost_waiting_for_gui"] = loaded.lostDelivering;
        state.counters["load_lost_driver_late"] = loaded.lostDriverLate;
    }
}

BENCHMARK(BM_TouchReadyToPage)->Arg(10000)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_TouchLostUnderLoad)->Arg(6000)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
    return RunQtBenchmarks(argc, argv, true);
}
