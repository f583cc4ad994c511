#pragma once

// Common ground of the raw-data engine tests: a Corvana chip on the simulated board, reached through
// the real bridge exports by a protocol object of the test's own, the records of an open board, a
// virtual clock for the mandated waits and a manual timer the test fires.

#include "GatedComm.h"
#include "SimBridgeStart.h"
#include "WaitFor.h"
#include "core/ReadEnable.h"
#include "core/Records.h"
#include "hidbridge.h"
#include "platform/Clock.h"
#include "platform/PeriodicTimer.h"
#include "rawdata/model/RawDataEngine.h"
#include "sim/SimWorld.h"
#include "sim/chips/FramedChip.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <mutex>
#include <vector>

namespace rawtest {

using namespace rawdata;

using Rows = sim::FramedChip::RawRows;

// What the engine told its window.
class RecordingListener : public RawDataEngine::Listener {
public:
    void OnSnapshotReady() override {
        std::lock_guard lock(mutex_);
        ++snapshots_;
    }
    void OnTickStatus(CommStatus status) override {
        std::lock_guard lock(mutex_);
        statuses_.push_back(status);
    }
    void OnCatchStopped() override {
        std::lock_guard lock(mutex_);
        ++catches_;
    }
    std::vector<CommStatus> Statuses() const {
        std::lock_guard lock(mutex_);
        return statuses_;
    }
    int Snapshots() const {
        std::lock_guard lock(mutex_);
        return snapshots_;
    }
    int Catches() const {
        std::lock_guard lock(mutex_);
        return catches_;
    }
    void Clear() {
        std::lock_guard lock(mutex_);
        statuses_.clear();
        snapshots_ = 0;
        catches_ = 0;
    }

private:
    mutable std::mutex mutex_;
    std::vector<CommStatus> statuses_;
    int snapshots_ = 0;
    int catches_ = 0;
};

// Members are public so that the tables of stories can reach them.
class EngineTest : public ::testing::Test {
public:
    static void SetUpTestSuite() { setenv("HIDBRIDGE_BACKEND", "sim", 1); }

    void SetUp() override {
        sim::world().reset();
        board = sim::world().board(0);
        board->detachAll();
        ASSERT_TRUE(testsupport::StartBridgeForTests());
        KV_OpenDevice(0, &comm.m_hDevice);
        ASSERT_NE(comm.m_hDevice, 0u);
        ASSERT_EQ(comm.SetInterface(0), 0);
        Renew();
    }

    // A new chip on the bus, the records of an open board with kTx x kRx channels, and a new engine
    // on a manual timer.
    void Renew() {
        engine.reset();
        board->detachAll();
        chip = std::make_shared<sim::FramedChip>(sim::FramedVariant::Corvana, nullptr);
        board->attachI2c(0x70, chip);
        g_LinkConf = LinkConf{};
        g_LinkConf.bOpened = 1;
        g_LinkConf.nProtocol = 0;
        g_PanelConf = PanelConf{};
        g_PanelConf.nTxNum = kTx;
        g_PanelConf.nRxNum = kRx;
        g_ChipClass = 0;
        SetReadEnable(1);
        listener.Clear();
        MakeEngine(std::make_unique<platform::ManualTimer>());
    }

    void TearDown() override {
        engine.reset();
        Hidbridge_Shutdown();
        Hidbridge_SetTimings(nullptr);
        sim::world().reset();
        g_LinkConf = LinkConf{};
        g_PanelConf = PanelConf{};
        g_ChipClass = 0;
    }

    void MakeEngine(std::unique_ptr<platform::TickTimer> timer) {
        engine.reset();
        timerPtr = timer.get();
        manual = dynamic_cast<platform::ManualTimer*>(timerPtr);
        engine = std::make_unique<RawDataEngine>([this] { return &comm; }, std::move(timer));
        engine->SetListener(&listener);
    }

    // Starts the ticks without the activation's waits.
    void Run() { ASSERT_TRUE(engine->StartTicking()); }
    int Fire(int n = 1) { return manual->fire(n); }

    // A frame of kTx rows of kRx values: every node `level`, with the nodes given set apart.
    struct Node {
        int tx;
        int rx;
        std::uint16_t value;
    };
    static Rows Frame(std::uint16_t level, std::initializer_list<Node> nodes = {}) {
        Rows rows(kTx, std::vector<std::uint16_t>(kRx, level));
        for (const Node& n : nodes) {
            rows[static_cast<std::size_t>(n.tx)][static_cast<std::size_t>(n.rx)] = n.value;
        }
        return rows;
    }
    // A present base of `level` everywhere, as a finished refresh leaves it.
    void SetBase(std::int32_t level) {
        engine->WithState([&](RawDataState& s) {
            for (auto& row : s.base) {
                row.fill(level);
            }
            s.basePresent = true;
        });
    }
    template <typename T>
    T State(T RawDataState::*member) const {
        return engine->WithState([&](const RawDataState& s) { return s.*member; });
    }
    std::int32_t Raw(int t, int r) const {
        return engine->WithState([&](const RawDataState& s) { return s.raw[t][r]; });
    }
    std::int32_t Differ(int t, int r) const {
        return engine->WithState([&](const RawDataState& s) { return s.differ[t][r]; });
    }
    std::int32_t Base(int t, int r) const {
        return engine->WithState([&](const RawDataState& s) { return s.base[t][r]; });
    }
    // Row reads (0xF5 frames) the chip saw.
    int RowReads() const {
        int n = 0;
        for (const auto& f : chip->frames()) {
            n += !f.written.empty() && f.written[0] == 0xF5 ? 1 : 0;
        }
        return n;
    }

    static constexpr std::uint32_t kTx = 4;
    static constexpr std::uint32_t kRx = 3;

    platform::VirtualClock clock;
    platform::ScopedClock useClock{clock};
    std::shared_ptr<sim::SimBoard> board;
    std::shared_ptr<sim::FramedChip> chip;
    GatedComm comm;
    RecordingListener listener;
    platform::TickTimer* timerPtr = nullptr;
    platform::ManualTimer* manual = nullptr;
    std::unique_ptr<RawDataEngine> engine;
};

}  // namespace rawtest
