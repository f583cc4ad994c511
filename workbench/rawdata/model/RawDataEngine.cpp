#include "rawdata/model/RawDataEngine.h"

#include "core/LinkDown.h"
#include "core/ProtocolIndex.h"
#include "core/Records.h"
#include "hidbridge.h"
#include "platform/Clock.h"
#include "rawdata/model/AcquisitionTiming.h"
#include "rawdata/model/PassRates.h"
#include "rawdata/scap/SCapOps.h"

#include <algorithm>
#include <cstdlib>

namespace rawdata {

namespace {

constexpr CommStatus kOk = comm_status::kOk;
constexpr CommStatus kInvalidParameter = comm_status::kInvalidParameter;
constexpr CommStatus kCommError = comm_status::kCommError;

// A frame of the synchronous base calculation that the chip will not start is tried this often
// before the calculation gives up.
constexpr int kFrameStartTries = 3;
// A row read is repeated while fewer than this many reads have failed since the last good one.
constexpr int kRowReadFailures = 3;

constexpr int kSCapRepaintEvery = 4;

}  // namespace

// What a tick took at its start, and what its chip work brought.
struct RawDataEngine::TickPlan {
    FrameCounts counts;
    std::uint8_t type = 0;
    std::uint64_t generation = 0;
    CommStatus status = kOk;  // of the factory entry and the scan
};

RawDataEngine::RawDataEngine(CommProvider comm, std::unique_ptr<platform::TickTimer> timer)
    : comm_(std::move(comm)),
      timer_(timer ? std::move(timer) : std::make_unique<platform::PeriodicTimer>()) {}

RawDataEngine::~RawDataEngine() {
    timer_->stop();
}

void RawDataEngine::SetListener(Listener* listener) {
    listener_.store(listener);
}

// ---- Counts ----------------------------------------------------------------------------------------

bool RawDataEngine::TakeCountsLocked() {
    const std::uint32_t tx = g_PanelConf.nTxNum;
    const std::uint32_t rx = g_PanelConf.nRxNum;
    if (!IsValidChannelCount(tx) || !IsValidChannelCount(rx)) {
        return false;
    }
    state_.tx = tx;
    state_.rx = rx;
    return true;
}

void RawDataEngine::TellInvalidCounts() {
    if (Listener* l = listener_.load()) {
        l->OnTickStatus(kInvalidParameter);
    }
}

// ---- Running ---------------------------------------------------------------------------------------

void RawDataEngine::Activate() {
    stop_.store(0);
    KV_Win7_Setting(g_LinkConf.nProtocol == kWin7Protocol ? 1 : 0);
    // The entry's result is not looked at: the ticks enter factory mode themselves.
    ChipCall([](CComm& c) { return c.EnterFactoryMode(); });
    // The chip's time to settle into factory mode: the acquisition's next chip access waits for its
    // end (the first tick, an operation of the window, a deactivation), the GUI thread does not.
    settleEndNs_.store(ClockNowNs() +
                       std::chrono::nanoseconds(std::chrono::milliseconds(kActivationSettleMs)).count());
    LinkCall([](CComm& c) {
        if (c.m_hDevice != 0) {
            KV_Set_IIC_WR_Delay(c.m_hDevice, kActiveWriteReadDelay);
        }
        return kOk;
    });
    {
        std::lock_guard lock(mutex_);
        state_.scapDiffer.fill(0);
    }
    Publish();
}

bool RawDataEngine::StartTicking() {
    timer_->stop();
    periodMs_.store(0);
    bool valid = false;
    std::uint32_t tx = 0;
    {
        std::lock_guard lock(mutex_);
        valid = TakeCountsLocked();
        tx = state_.tx;
    }
    if (!valid) {
        TellInvalidCounts();
    }
    const auto period = AcquisitionPeriod(g_ChipClass.load(), tx);
    if (!timer_->start(period, [this] { RawDataTimerProc(); })) {
        return false;
    }
    periodMs_.store(period.count());
    return true;
}

void RawDataEngine::Deactivate() {
    stop_.store(1);
    {
        std::lock_guard lock(mutex_);
        RawDataState& s = state_;
        if (s.baseRefresh) {
            s.baseRefresh = false;
            ClearMatrix(s.base);
            ClearMatrix(s.differ);
            s.scapBase.fill(0);
            s.scapDiffer.fill(0);
            s.basePresent = false;
            s.scapBasePresent = false;
            s.baseFrameIndex = 0;
            s.statusText.clear();
        }
        if (s.noiseRunning) {
            s.noiseRunning = false;
            s.noiseDone = false;
            ClearMatrix(s.noise);
            s.scapNoise.fill(0.0f);
            s.noiseFrameIndex = 0;
            if (noiseHook_) {
                noiseHook_->Abort(s);
            }
        }
        if (s.recording) {
            s.recording = false;
            s.recordedFrames = 0;
            if (recordHook_) {
                recordHook_->Abort(s);
            }
        }
        s.progress.visible = false;
    }
    Publish();
    // The tick under way, if any, ends its frame (stopping the timer waits for it); none starts
    // now that the stop flag is set.
    timer_->stop();
    periodMs_.store(0);
    // What the window does next may talk to the chip: not before it has settled.
    WaitOutSettle();
    LinkCall([](CComm& c) {
        if (c.m_hDevice != 0) {
            KV_Set_IIC_WR_Delay(c.m_hDevice, kIdleWriteReadDelay);
        }
        return kOk;
    });
}

void RawDataEngine::StopTicking() {
    timer_->stop();
    periodMs_.store(0);
}

bool RawDataEngine::IsTicking() const {
    return timer_->running();
}

std::chrono::milliseconds RawDataEngine::Period() const {
    return std::chrono::milliseconds(periodMs_.load());
}

// ---- Pausing ---------------------------------------------------------------------------------------

RawDataEngine::Pause::Pause(RawDataEngine& engine, std::chrono::milliseconds wait) : engine_(engine) {
    // The chip's pause runs from the moment the flag is set (the time is taken first, so nothing
    // that sees the flag can move it), alongside the tick under way, if any: a tick that starts from
    // now on does nothing, the one under way ends its frame first, and the operation talks to the
    // chip only once both are over (and a chip still settling from the activation has settled).
    const std::int64_t endNs = ClockNowNs() + std::chrono::nanoseconds(wait).count();
    restore_ = engine_.stop_.exchange(1);
    engine_.WaitForTickEnd();
    engine_.WaitUntilNs(endNs);
}

RawDataEngine::Pause::~Pause() {
    engine_.stop_.store(restore_);
}

void RawDataEngine::WaitForTickEnd() {
    std::unique_lock lock(mutex_);
    if (tickThread_ == std::this_thread::get_id()) {
        return;  // a hook of the tick itself
    }
    tickEnded_.wait(lock, [this] { return !tickRunning_; });
}

std::int64_t RawDataEngine::ClockNowNs() {
    return platform::clock().now().count();
}

void RawDataEngine::WaitOutSettle() const {
    WaitUntilNs(settleEndNs_.load());
}

void RawDataEngine::WaitUntilNs(std::int64_t endNs) const {
    const std::int64_t leftNs = std::max(endNs, settleEndNs_.load()) - ClockNowNs();
    if (leftNs > 0) {
        constexpr std::int64_t kNsPerMs = 1'000'000;
        platform::delayMs((leftNs + kNsPerMs - 1) / kNsPerMs);
    }
}

std::chrono::milliseconds RawDataEngine::TickWait() const {
    // A tick fits into its period; a write waits that long for it at most.
    return std::max(LinkGate::kAccessWait, Period() + LinkGate::kAccessWait);
}

CommStatus RawDataEngine::ChipCall(const std::function<CommStatus(CComm&)>& op,
                                   std::chrono::milliseconds wait) {
    WaitOutSettle();
    return LinkCall(op, wait);
}

CommStatus RawDataEngine::LinkCall(const std::function<CommStatus(CComm&)>& op,
                                   std::chrono::milliseconds wait) {
    CComm* comm = comm_ ? comm_() : nullptr;
    if (comm == nullptr) {
        return kCommError;
    }
    const GateLease lease = TheLinkGate().Take(wait);
    if (!lease) {
        return kCommError;
    }
    return op(*comm);
}

CommStatus RawDataEngine::RunPaused(std::chrono::milliseconds wait,
                                    const std::function<CommStatus(CComm&)>& op) {
    const Pause pause(*this, wait);
    return ChipCall(op);
}

CommStatus RawDataEngine::ChipWrite(const std::function<CommStatus(CComm&)>& op) {
    return ChipCall(op, TickWait());
}

// ---- The tick --------------------------------------------------------------------------------------

void RawDataEngine::BeginTickLocked() {
    tickRunning_ = true;
    tickThread_ = std::this_thread::get_id();
}

void RawDataEngine::EndTickLocked() {
    tickRunning_ = false;
    tickThread_ = std::thread::id{};
    tickEnded_.notify_all();
}

void RawDataEngine::RawDataTimerProc() {
    if (g_bReadEnable.load() == 0 || stop_.load() != 0) {
        return;
    }
    // The first tick after an activation may come before the chip has settled.
    WaitOutSettle();
    GateLease lease = TheLinkGate().Take(LinkGate::kAccessWait);
    if (!lease || g_LinkConf.bOpened == 0) {
        return;
    }
    CComm* comm = comm_ ? comm_() : nullptr;
    if (comm == nullptr) {
        return;
    }
    TickPlan plan;
    bool countsValid = true;
    {
        std::lock_guard lock(mutex_);
        // Checked under the lock: a pause that set the flag either sees this tick running or is
        // seen here.
        if (stop_.load() != 0) {
            return;
        }
        countsValid = TakeCountsLocked();
        plan.counts = {state_.tx, state_.rx, g_ChipClass.load(),
                       std::min<std::uint32_t>(state_.scap.channels + state_.scap.keys, kMaxSCapValues)};
        plan.type = state_.rawDataType;
        plan.generation = generation_;
        BeginTickLocked();
    }
    if (!countsValid) {
        TellInvalidCounts();
    }
    ticksRun_.fetch_add(1);

    CommStatus st = comm->EnterFactoryMode();
    if (st == kOk) {
        st = comm->StartScan(static_cast<std::uint8_t>(plan.type + 1));
    }
    plan.status = st;
    CommStatus scapStatus = kOk;
    if (st == kOk) {
        if (plan.counts.chipClass == 1) {
            scapRead_.fill(0);
            scapStatus = comm->ReadRawDataRow(plan.type, 0, 2 * plan.counts.scapCount, scapRead_.data());
        } else {
            for (std::uint32_t r = 0; r < plan.counts.tx; ++r) {
                rowStatus_[r] = comm->ReadRawDataRow(plan.type, static_cast<std::uint8_t>(r),
                                                     2 * plan.counts.rx, rows_[r].data());
                // A link that stopped answering would make every other row wait out its reply
                // timeout, with the link held: the rows left count as failed the same way.
                if (LinkIsDown(rowStatus_[r])) {
                    std::fill(rowStatus_.begin() + r + 1, rowStatus_.begin() + plan.counts.tx, rowStatus_[r]);
                    break;
                }
            }
        }
    }
    lease.Release();

    TickEnd end = TickEnd::Dropped;
    CommStatus shown = st;
    bool tell = false;
    bool caught = false;
    {
        std::lock_guard lock(mutex_);
        if (plan.generation == generation_) {
            if (st != kOk) {
                end = TickEnd::Status;
            } else if (plan.counts.chipClass == 1) {
                end = ApplySCapLocked(plan, scapStatus);
            } else {
                const bool catching = state_.catching.catching;
                end = ApplyMutualLocked(plan);
                caught = catching && !state_.catching.catching;
                // The status of a frame is that of its first failing row.
                for (std::uint32_t r = 0; r < plan.counts.tx; ++r) {
                    if (rowStatus_[r] != kOk) {
                        shown = rowStatus_[r];
                        break;
                    }
                }
            }
            if (end == TickEnd::Frame) {
                AnalyseLocked(plan);
                const bool repaint = plan.counts.chipClass != 1 ||
                                     (scapRepaintCount_ = (scapRepaintCount_ + 1) % kSCapRepaintEvery) == 0;
                tell = repaint && PublishLocked();
            } else if (end == TickEnd::Silent && plan.counts.chipClass != 1) {
                // The grids keep showing the frame the acquisition stopped at.
                tell = PublishLocked();
            }
        }
        EndTickLocked();
    }
    TellSnapshot(tell);
    Listener* l = listener_.load();
    if (l == nullptr) {
        return;
    }
    if (caught) {
        l->OnCatchStopped();
    }
    if (end == TickEnd::Status || end == TickEnd::Frame) {
        l->OnTickStatus(shown);
    }
}

RawDataEngine::TickEnd RawDataEngine::ApplyMutualLocked(const TickPlan& plan) {
    RawDataState& s = state_;
    const bool hold = s.differMaxHold > 0;
    // While the hold is on the differ matrix holds the peaks of the ticks before.
    peak_ = s.differ;
    s.catching.count = 0;
    const bool forming = !s.baseRefresh && s.basePresent;
    for (std::uint32_t r = 0; r < plan.counts.tx; ++r) {
        // A row that failed keeps its values of the tick before.
        if (rowStatus_[r] != kOk) {
            continue;
        }
        auto& raw = s.raw[r];
        const auto& read = rows_[r];
        for (std::uint32_t c = 0; c < plan.counts.rx; ++c) {
            raw[c] = static_cast<std::int32_t>(read[c]);
        }
        if (!forming) {
            continue;
        }
        for (std::uint32_t c = 0; c < plan.counts.rx; ++c) {
            const std::int32_t d = raw[c] - s.base[r][c];
            s.differ[r][c] = d;
            if (hold && std::abs(d) >= std::abs(peak_[r][c])) {
                peak_[r][c] = d;
            }
            if (CatchNode(s.catching, d)) {
                stop_.store(1);
            }
        }
    }
    if (hold) {
        s.differ = peak_;
    }
    // Stopped by a catch, or by a pause that began meanwhile: the frame is kept as it is, unjudged.
    return stop_.load() != 0 ? TickEnd::Silent : TickEnd::Frame;
}

RawDataEngine::TickEnd RawDataEngine::ApplySCapLocked(const TickPlan& plan, CommStatus readStatus) {
    if (readStatus != kOk) {
        return TickEnd::Silent;
    }
    RawDataState& s = state_;
    const std::uint32_t n = plan.counts.scapCount;
    SCapValues values{};
    for (std::uint32_t i = 0; i < n; ++i) {
        values[i] = static_cast<std::int32_t>(scapRead_[i]);
    }
    if (scapRecordHook_) {
        scapRecordHook_(std::span<const std::int32_t>(values.data(), n));
    }
    const bool forming = !s.baseRefresh && s.scapBasePresent;
    const std::int32_t divisor = 15 / std::clamp<std::int32_t>(s.scap.cfFactor, 1, 15);
    for (std::uint32_t i = 0; i < n; ++i) {
        s.scapRaw[i] = values[i];
        if (forming) {
            const std::int32_t d = values[i] - s.scapBase[i];
            s.scapDiffer[i] = s.scap.undivided ? d : d / divisor;
        }
    }
    return TickEnd::Frame;
}

void RawDataEngine::AnalyseLocked(const TickPlan& plan) {
    RawDataState& s = state_;
    const FrameCounts& n = plan.counts;
    if (s.baseRefresh) {
        RefreshStepLocked(plan);
    }
    if (s.noiseRunning && !s.baseRefresh && noiseHook_) {
        noiseHook_->Step(s, n);
    }
    if (s.recording && recordHook_) {
        recordHook_->Step(s, n);
    }
    // CalcRawPassRate, CalcDifferPassRate
    s.rawPassRate = PassRate(s.raw, n.tx, n.rx, s.limits.rawMin, s.limits.rawMax);
    if (!s.baseRefresh && s.basePresent) {
        s.differPassRate = PassRate(s.differ, n.tx, n.rx, s.limits.differMin, s.limits.differMax);
    }
    // FindTouchPeaks: only while the chart is shown.
    if (s.headerSelection == 0) {
        FindTouchPeaks(s.differ, n.tx, n.rx, s.limits.touchThreshold, s.noiseDone ? &s.noise : nullptr,
                       s.series);
    }
    // UpdatePassLamps
    s.rawLamp = PassLampState(s.rawPassRate, s.limits.rawRange);
    s.differLamp = PassLampState(s.differPassRate, s.limits.differRange);
}

void RawDataEngine::RefreshStepLocked(const TickPlan& plan) {
    RawDataState& s = state_;
    const std::int32_t count = std::max(s.baseFrameCount, 1);
    if (s.baseFrameIndex < count) {
        if (plan.counts.chipClass == 1) {
            for (int i = 0; i < kMaxSCapValues; ++i) {
                s.scapBase[i] += s.scapRaw[i];
            }
            ++refreshSCapFrames_;
        } else {
            for (std::uint32_t r = 0; r < plan.counts.tx; ++r) {
                for (std::uint32_t c = 0; c < plan.counts.rx; ++c) {
                    s.base[r][c] += s.raw[r][c];
                }
            }
            ++refreshMutualFrames_;
        }
        ++s.baseFrameIndex;
        s.progress.position = s.baseFrameIndex;
        return;
    }
    // The tick after the last frame averages; it adds no frame of its own.
    for (auto& row : s.base) {
        for (auto& v : row) {
            v /= count;
        }
    }
    for (auto& v : s.scapBase) {
        v /= count;
    }
    // A base counts only when every one of its frames went into it (the class may have changed).
    s.basePresent = refreshMutualFrames_ >= count;
    s.scapBasePresent = refreshSCapFrames_ >= count;
    s.baseFrameCount = kBaseFrames;
    s.baseRefresh = false;
    s.baseFrameIndex = 0;
    if (!s.noiseRunning) {
        s.progress.visible = false;
    }
    s.statusText.clear();
}

bool RawDataEngine::PublishLocked() {
    return mailbox_.Put(state_);
}

void RawDataEngine::TellSnapshot(bool tell) {
    if (!tell) {
        return;
    }
    if (Listener* l = listener_.load()) {
        l->OnSnapshotReady();
    }
}

void RawDataEngine::Publish() {
    bool tell = false;
    {
        std::lock_guard lock(mutex_);
        tell = PublishLocked();
    }
    TellSnapshot(tell);
}

// ---- Operations ------------------------------------------------------------------------------------

void RawDataEngine::RefreshBase() {
    bool valid = false;
    {
        std::lock_guard lock(mutex_);
        if (state_.baseRefresh) {
            return;
        }
        valid = TakeCountsLocked();
    }
    if (!valid) {
        TellInvalidCounts();
    }
    if (g_ChipClass.load() == 1 && !ReadCfFactor()) {
        return;
    }
    {
        std::lock_guard lock(mutex_);
        RawDataState& s = state_;
        if (s.baseRefresh) {
            return;
        }
        ClearMatrix(s.base);
        s.scapBase.fill(0);
        s.basePresent = false;
        s.scapBasePresent = false;
        s.baseFrameIndex = 0;
        refreshMutualFrames_ = 0;
        refreshSCapFrames_ = 0;
        s.baseRefresh = true;
        s.statusText = "Refresh Base...";
        s.progress = {true, s.baseFrameCount, 0};
    }
    Publish();
}

bool RawDataEngine::CalcBaseData() {
    std::uint32_t tx = 0;
    std::uint32_t rx = 0;
    std::uint8_t type = 0;
    bool valid = false;
    {
        std::lock_guard lock(mutex_);
        ClearMatrix(state_.base);
        state_.basePresent = false;
        valid = TakeCountsLocked();
        tx = state_.tx;
        rx = state_.rx;
        type = state_.rawDataType;
    }
    if (!valid) {
        TellInvalidCounts();
    }
    WaitOutSettle();
    const auto fail = [this](CommStatus status) {
        if (Listener* l = listener_.load()) {
            l->OnTickStatus(status);
        }
        return false;
    };
    std::array<std::uint32_t, kMaxChannels> row{};
    int failures = 0;  // runs on across rows and frames until a read succeeds
    for (int f = 0; f < kBaseFrames; ++f) {
        GateLease lease;
        CComm* comm = nullptr;
        bool started = false;
        for (int tries = 0; tries < kFrameStartTries && !started; ++tries) {
            if (g_LinkConf.bOpened == 0) {
                return fail(comm_status::kNoDevice);
            }
            lease = TheLinkGate().Take(LinkGate::kAccessWait);
            comm = comm_ ? comm_() : nullptr;
            if (!lease || comm == nullptr) {
                continue;
            }
            ForgetFoldedStatus();
            CommStatus st = comm->EnterFactoryMode();
            if (st == kOk) {
                st = comm->StartScan(static_cast<std::uint8_t>(type + 1));
            }
            // A board that stopped answering is not tried again: each try would wait out its reply.
            // The scan answers 12 for any failure, so the link's own status is asked for.
            if (const CommStatus down = LinkDownBehind(st); down != kOk) {
                return fail(down);
            }
            started = st == kOk;
            if (!started) {
                lease.Release();
            }
        }
        if (!started) {
            return fail(kCommError);
        }
        {
            std::lock_guard lock(mutex_);
            ClearMatrix(state_.raw);
        }
        for (std::uint32_t r = 0; r < tx; ++r) {
            for (;;) {
                const CommStatus st =
                    comm->ReadRawDataRow(type, static_cast<std::uint8_t>(r), 2 * rx, row.data());
                if (LinkIsDown(st)) {
                    return fail(st);
                }
                if (st == kOk) {
                    failures = 0;
                    std::lock_guard lock(mutex_);
                    for (std::uint32_t c = 0; c < rx; ++c) {
                        state_.raw[r][c] = static_cast<std::int32_t>(row[c]);
                        state_.base[r][c] += state_.raw[r][c];
                    }
                    break;
                }
                // A row that keeps failing adds nothing to this frame.
                if (++failures >= kRowReadFailures) {
                    break;
                }
            }
        }
    }
    {
        std::lock_guard lock(mutex_);
        for (std::uint32_t r = 0; r < tx; ++r) {
            for (std::uint32_t c = 0; c < rx; ++c) {
                state_.base[r][c] >>= 3;
            }
        }
        state_.basePresent = true;
    }
    Publish();
    return true;
}

bool RawDataEngine::ReadCfFactor() {
    std::uint8_t variant = 0;
    {
        std::lock_guard lock(mutex_);
        variant = state_.scap.chipVariant;
    }
    std::uint8_t value = 0;
    CommStatus st = kOk;
    {
        Pause pause(*this, kSCapAccessPause);
        pause.RestoreTo(0);
        const SCapRegWrite cf = SCapCfRead(variant);
        st = ChipCall([&](CComm& c) {
            return cf.second ? c.ReadSCapReg2(cf.reg, &value) : c.ReadSCapReg(cf.reg, &value);
        });
    }
    if (st != kOk || value < 1 || value > 15) {
        return false;
    }
    std::lock_guard lock(mutex_);
    state_.scap.cfFactor = value;
    return true;
}

void RawDataEngine::ClearMatrices() {
    {
        std::lock_guard lock(mutex_);
        ClearMatrix(state_.raw);
        ClearMatrix(state_.differ);
        // The noise results go as one: a cleared matrix under the last test's maximum, average and
        // minimum would show and save figures of nodes that no longer hold them.
        ClearMatrix(state_.noise);
        state_.noiseDone = false;
        state_.noiseMax = state_.noiseAvg = state_.noiseMin = 0.0f;
        ++generation_;
    }
    Publish();
}

void RawDataEngine::SetCatchRange(bool minimumCheck, bool maximumCheck, std::int32_t minimum,
                                  std::int32_t maximum) {
    std::lock_guard lock(mutex_);
    rawdata::SetCatchRange(state_.catching, minimumCheck, maximumCheck, minimum, maximum);
}

void RawDataEngine::SetNoiseHook(std::shared_ptr<FrameHook> hook) {
    std::lock_guard lock(mutex_);
    noiseHook_ = std::move(hook);
}

void RawDataEngine::SetRecordHook(std::shared_ptr<FrameHook> hook) {
    std::lock_guard lock(mutex_);
    recordHook_ = std::move(hook);
}

void RawDataEngine::SetSCapRecordHook(SCapRecordHook hook) {
    std::lock_guard lock(mutex_);
    scapRecordHook_ = std::move(hook);
}

}  // namespace rawdata
