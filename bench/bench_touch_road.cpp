// The road of one touch on the simulated board, end to end: from the board's touch-ready report to
// the page on show receiving the packet. The board signals 10,000 reports at 200 reports/s; each
// is read by the touch read thread through the protocol object and the bridge library and handed
// to the main window's current page on the GUI thread. Reported: the median and 99th percentile
// of that latency, the largest one, the reports lost, and the CPU the read thread used (as a share
// of one core over the run). A report is lost when the next one replaces it before it was read;
// each loss is put down to what the read thread was doing at that moment (waiting for the board's
// touch-ready report, reading, or waiting for the GUI thread to take the previous packet), and to
// the driver itself when it sent the next report late, in a burst after a stall of its own.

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

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <limits>
#include <optional>
#include <span>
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

void BM_TouchReadyToPage(benchmark::State& state) {
    const auto reports = static_cast<std::size_t>(state.range(0));
    g_pComm = CreateProtocolTable();
    g_LinkConf = LinkConf{};
    g_PanelConf = PanelConf{};
    g_PanelConf.bPointId = 1;
    CreateSharedEvents();
    sim::world().reset();
    auto board = sim::world().board(0);
    board->detachAll();
    std::vector<Clock::time_point> readAt(reports);
    auto chip = std::make_shared<QuietChip>(readAt);
    board->attachI2c(0x70, chip);
    if (Hidbridge_Start() != 1) {
        state.SkipWithError("no bridge library");
        return;
    }

    std::vector<Clock::time_point> sent(reports);
    std::vector<Clock::time_point> received(reports);
    {
        CMainDlg window(WorkbenchParts{.registerPages = [&received] {
            for (const char* name : {"CConfigDlg", "CPointsDlg", "CGraphDlg", "CDemoDlg", "CRegEditDlg",
                                     "CToolsDlg", "CHexPlatformDlg", "CDebugDlg"}) {
                RegisterPageClass(
                    QString::fromLatin1(name), [&received] { return std::make_unique<TimingPage>(received); },
                    DeletePage);
            }
        }});
        window.Open();
        const auto openBy = Clock::now() + std::chrono::seconds(5);
        while (g_LinkConf.bOpened == 0 && Clock::now() < openBy) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        if (g_LinkConf.bOpened == 0) {
            state.SkipWithError("the simulated board did not open");
            return;
        }

        for (auto _ : state) {
            QEventLoop loop;
            const auto cpuBefore = window.ReadThread()->CpuTime();
            const auto wallBefore = Clock::now();
            // Losses by what the read thread was doing when the next report replaced an unread one.
            int lostWaitingForTouch = 0;
            int lostReading = 0;
            int lostDelivering = 0;
            int lostOther = 0;
            int lostDriverLate = 0;
            std::thread driver([&] {
                const auto start = Clock::now();
                for (std::size_t i = 0; i < reports; ++i) {
                    const auto due = start + kPeriod * static_cast<long>(i);
                    std::this_thread::sleep_until(due);
                    if (i > 0 && readAt[i - 1] == Clock::time_point{}) {
                        if (Clock::now() - due > kPeriod) {
                            ++lostDriverLate;
                        } else {
                            switch (window.ReadThread()->CurrentPhase()) {
                                case TouchReadThread::Phase::WaitingForTouch:
                                    ++lostWaitingForTouch;
                                    break;
                                case TouchReadThread::Phase::Reading:
                                    ++lostReading;
                                    break;
                                case TouchReadThread::Phase::Delivering:
                                    ++lostDelivering;
                                    break;
                                default:
                                    ++lostOther;
                                    break;
                            }
                        }
                    }
                    chip->setTouchPoints({{.id = 0,
                                           .x = static_cast<std::uint16_t>(i & 0xFFF),
                                           .y = static_cast<std::uint16_t>(i >> 12),
                                           .event = 2}});
                    sent[i] = Clock::now();
                    board->sendInput(sim::makeTouchReady());
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
                QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
            });
            loop.exec();
            driver.join();
            const double wallNs = std::chrono::duration<double, std::nano>(Clock::now() - wallBefore).count();
            const double cpuNs =
                std::chrono::duration<double, std::nano>(window.ReadThread()->CpuTime() - cpuBefore).count();

            const auto us = [](Clock::duration d) {
                return std::chrono::duration<double, std::micro>(d).count();
            };
            std::vector<double> latencyUs;
            std::vector<double> wakeUs;
            std::vector<double> readAndHandOverUs;
            latencyUs.reserve(reports);
            for (std::size_t i = 0; i < reports; ++i) {
                if (received[i] == Clock::time_point{}) {
                    continue;
                }
                latencyUs.push_back(us(received[i] - sent[i]));
                if (readAt[i] != Clock::time_point{}) {
                    wakeUs.push_back(us(readAt[i] - sent[i]));
                    readAndHandOverUs.push_back(us(received[i] - readAt[i]));
                }
            }
            state.counters["wake_p99_us"] = percentile(wakeUs, 0.99);
            state.counters["read_handover_p99_us"] = percentile(readAndHandOverUs, 0.99);
            // Lost reports never arrived: over all reports sent they count as the slowest.
            std::vector<double> allUs = latencyUs;
            allUs.resize(reports, std::numeric_limits<double>::infinity());
            state.counters["p99_all_us"] = percentile(allUs, 0.99);
            state.counters["median_us"] = percentile(latencyUs, 0.5);
            state.counters["p99_us"] = percentile(latencyUs, 0.99);
            state.counters["max_us"] =
                latencyUs.empty() ? 0 : *std::max_element(latencyUs.begin(), latencyUs.end());
            state.counters["lost"] = static_cast<double>(reports - latencyUs.size());
            state.counters["lost_waiting_for_touch"] = lostWaitingForTouch;
            state.counters["lost_reading"] = lostReading;
            state.counters["lost_waiting_for_gui"] = lostDelivering;
            state.counters["lost_other"] = lostOther;
            state.counters["lost_driver_late"] = lostDriverLate;
            state.counters["read_thread_cpu_pct"] = 100.0 * cpuNs / wallNs;
        }
        window.close();
    }
    Hidbridge_Shutdown();
    CloseSharedEvents();
    for (auto& comm : g_pComm) {
        comm.reset();
    }
    sim::world().reset();
}

BENCHMARK(BM_TouchReadyToPage)->Arg(10000)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
    setenv("HIDBRIDGE_BACKEND", "sim", 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
