#pragma once

#include "core/LinkGate.h"
#include "platform/PeriodicTimer.h"
#include "protocol/CComm.h"
#include "rawdata/model/RawDataSnapshot.h"
#include "rawdata/model/RawDataState.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <thread>

namespace rawdata {

// The counts and class a tick formed its frame with.
struct FrameCounts {
    std::uint32_t tx = 0;
    std::uint32_t rx = 0;
    std::uint32_t chipClass = 0;
    std::uint32_t scapCount = 0;  // self-capacitance channels and keys read
};

// The raw-data acquisition without any window: while running, a periodic tick reads one complete
// raw frame from the chip (factory mode, a scan, then the rows), forms the differ frame against the
// base, feeds the analyses that run (base refresh, noise test, recording, differ catching), judges
// the frame (pass rates, lamps, touch peaks) and hands a snapshot to the window.
//
// Threads. The tick runs on the timer's thread; everything else on the caller's (the GUI thread).
// What they share lives in one RawDataState behind one lock: the tick holds it only to apply a
// frame it has read, never while it talks to the chip, so the GUI never waits long for it. Each
// tick takes the link gate for all of its chip work (a tick that cannot have it in time is skipped)
// and never overlaps the next; chip class and channel counts are taken once, when it starts.
//
// Pausing. A chip operation of the window goes through Pause: the stop flag is set (a tick that
// starts does nothing), the operation waits out the chip's own pause (AcquisitionTiming.h), counted
// from that moment, and also for a tick that is still running to end, whichever comes later; it
// then talks to the chip through ChipCall (one lease of the link gate per call) and puts the stop
// flag back as it was:
//     { RawDataEngine::Pause pause(engine, ChipOperationPause(g_ChipClass));
//       st = engine.ChipCall([&](CComm& c) { return c.SetGain(g); }); }
// or, for a single call, engine.RunPaused(wait, op). The pause stands whether or not the
// acquisition runs. Writes that the acquisition need not pause for (the channel counts, the scan
// frequency, self-capacitance registers) go through ChipWrite, which waits for a running tick
// through the link gate instead.
//
// Settling. After the activation's factory-mode entry the chip takes kActivationSettleMs to settle.
// Nobody waits for that at the activation: the acquisition's next chip access does (the first tick,
// ChipCall, the synchronous base calculation, and a deactivation, after which other pages may talk
// to the chip).
//
// Analyses of later features plug in as hooks (SetNoiseHook, SetRecordHook, SetSCapRecordHook): the
// tick calls them with the state locked, on its thread.
class RawDataEngine {
public:
    // What the engine tells its window. Called on the tick's thread (or the caller's for
    // operations); an implementation hands the work to the GUI thread and returns at once, never
    // waiting for it (deactivation waits for the tick while holding the GUI thread).
    class Listener {
    public:
        virtual ~Listener() = default;
        // A snapshot waits (TakeSnapshot). Not called again until the waiting one was taken.
        virtual void OnSnapshotReady() = 0;
        // A status to show as the page's status: a tick's result, or "Invalid Parameter!" (3) for
        // channel counts that are not 1 to 80.
        virtual void OnTickStatus(CommStatus status) = 0;
        // Differ catching stopped the acquisition: show the caught frame whole ("Down" layout) and
        // offer "Start RawData" again.
        virtual void OnCatchStopped() = 0;
    };

    // An analysis fed by the tick (the noise test, the recording). Both calls run with the state
    // locked and must be short; Step on the tick's thread after the frame was formed, Abort on the
    // deactivating thread when the page stops it without a result (the engine has already cleared
    // the flags and values the page shows).
    class FrameHook {
    public:
        virtual ~FrameHook() = default;
        virtual void Step(RawDataState& state, const FrameCounts& counts) = 0;
        virtual void Abort(RawDataState& state) = 0;
    };

    // One line of a self-capacitance frame (the n values read), with the state locked, before the
    // differ is formed.
    using SCapRecordHook = std::function<void(std::span<const std::int32_t> values)>;

    using CommProvider = std::function<CComm*()>;

    // comm gives the current protocol object (null when there is none); timer runs the ticks (a
    // PeriodicTimer when null).
    explicit RawDataEngine(CommProvider comm, std::unique_ptr<platform::TickTimer> timer = nullptr);
    ~RawDataEngine();
    RawDataEngine(const RawDataEngine&) = delete;
    RawDataEngine& operator=(const RawDataEngine&) = delete;

    void SetListener(Listener* listener);

    // ---- Running ----------------------------------------------------------------------------
    // Activation, up to the start of the timer: stop flag 0, the bridge told whether the USB panel
    // protocol is in use, the chip put into factory mode (unchecked) and left to settle, the
    // board's write-read delay 300, the self-capacitance differ cleared. Returns without waiting
    // for the settle.
    void Activate();
    // Starts the ticks (a running timer is stopped first) with the period of the chip class and
    // the used Tx count. False when the timer would not start.
    bool StartTicking();
    // Deactivation: the stop flag set, a running base refresh, noise test or recording ended
    // without a result, the timer stopped once the tick under way (if any) has ended (no tick runs
    // when this returns), the rest of the chip's settle, the board's write-read delay 100.
    void Deactivate();
    // Stops the ticks at once (the window goes away): no tick runs when this returns.
    void StopTicking();
    bool IsTicking() const;
    // The period the ticks run at (0 when stopped).
    std::chrono::milliseconds Period() const;

    // One tick (the timer calls it; tests and benchmarks may too).
    void RawDataTimerProc();
    // Ticks that went to the chip.
    std::uint64_t TicksRun() const { return ticksRun_.load(); }
    // A tick is between its start and the end of applying its frame.
    bool TickInFlight() const {
        std::lock_guard lock(mutex_);
        return tickRunning_;
    }

    // ---- The stop flag and pausing -----------------------------------------------------------
    std::uint8_t StopFlag() const { return stop_.load(); }
    void SetStopFlag(std::uint8_t value) { stop_.store(value); }

    // The pause of a chip operation, for the life of the object (see the class comment).
    class Pause {
    public:
        // Sets the stop flag and returns once wait has passed since and no tick runs (and the chip
        // has settled after an activation).
        Pause(RawDataEngine& engine, std::chrono::milliseconds wait);
        ~Pause();
        Pause(const Pause&) = delete;
        Pause& operator=(const Pause&) = delete;
        // Ends the pause with this stop flag instead of the kept one (the self-capacitance reads
        // resume the acquisition whatever it was doing).
        void RestoreTo(std::uint8_t value) { restore_ = value; }

    private:
        RawDataEngine& engine_;
        std::uint8_t restore_ = 0;
    };

    // One chip access inside a lease of the link gate, on the current protocol object, once the
    // chip has settled. 12 ("Comm Error!") when there is no protocol object or the gate cannot be
    // had within wait (a flow holds the link).
    CommStatus ChipCall(const std::function<CommStatus(CComm&)>& op,
                        std::chrono::milliseconds wait = LinkGate::kAccessWait);
    // op inside a Pause of wait.
    CommStatus RunPaused(std::chrono::milliseconds wait, const std::function<CommStatus(CComm&)>& op);
    // A chip write the acquisition need not pause for: waits for a running tick through the gate.
    CommStatus ChipWrite(const std::function<CommStatus(CComm&)>& op);

    // ---- Operations of the window (GUI thread) -------------------------------------------------
    // Starts a base refresh over the next base-frame-count ticks; nothing while one runs. With chip
    // class 1 the CF factor is read first; no refresh starts when that fails.
    void RefreshBase();
    // Forms the base synchronously from 8 frames, with the acquisition paused by the caller. False
    // when the device is closed ("No Device!" told), the chip kept failing to start a frame ("Comm
    // Error!" told) or the link stopped answering (LinkIsDown: its status told at once, nothing more
    // sent); the base is then not present.
    bool CalcBaseData();
    // Reads the self-capacitance CF factor from the chip (paused, then the acquisition resumed);
    // false when the read fails or the value is not 1 to 15, which keeps the previous factor.
    bool ReadCfFactor();
    // Clears the raw, differ and noise matrices, and with the noise matrix its maximum, average and
    // minimum; a tick under way at that moment drops its frame (the grids are being rebuilt for
    // other counts).
    void ClearMatrices();
    // Arms differ catching (see DifferCatch.h).
    void SetCatchRange(bool minimumCheck, bool maximumCheck, std::int32_t minimum, std::int32_t maximum);

    void SetNoiseHook(std::shared_ptr<FrameHook> hook);
    void SetRecordHook(std::shared_ptr<FrameHook> hook);
    void SetSCapRecordHook(SCapRecordHook hook);

    // Reads or changes the shared state under the lock. f must be short and must not call back
    // into the engine. Call Publish afterwards when the window should show the change.
    template <typename F>
    decltype(auto) WithState(F&& f) {
        std::lock_guard lock(mutex_);
        return f(state_);
    }
    template <typename F>
    decltype(auto) WithState(F&& f) const {
        std::lock_guard lock(mutex_);
        return f(std::as_const(state_));
    }

    // Hands the window a snapshot of the state as it is now.
    void Publish();
    // GUI thread: the newest snapshot; it stays unchanged until the next call.
    const RawDataSnapshot& TakeSnapshot() { return mailbox_.Take(); }
    bool SnapshotPending() const { return mailbox_.Pending(); }

private:
    struct TickPlan;
    enum class TickEnd { Dropped, Silent, Status, Frame };

    // The panel's channel counts into the state when they are 1 to 80; false (the previous ones
    // kept) when not. Lock held.
    bool TakeCountsLocked();
    void TellInvalidCounts();
    std::chrono::milliseconds TickWait() const;
    void WaitForTickEnd();
    // Waits for the rest of the chip's settle after an activation, if any.
    void WaitOutSettle() const;
    // Waits until the process clock reaches endNs (or the settle's end, if that is later).
    void WaitUntilNs(std::int64_t endNs) const;
    static std::int64_t ClockNowNs();
    // ChipCall without the settle: the board's own settings, which the chip's state does not concern.
    CommStatus LinkCall(const std::function<CommStatus(CComm&)>& op,
                        std::chrono::milliseconds wait = LinkGate::kAccessWait);
    void BeginTickLocked();
    void EndTickLocked();

    TickEnd ApplyMutualLocked(const TickPlan& plan);
    TickEnd ApplySCapLocked(const TickPlan& plan, CommStatus readStatus);
    void AnalyseLocked(const TickPlan& plan);
    void RefreshStepLocked(const TickPlan& plan);
    bool PublishLocked();
    void TellSnapshot(bool tell);

    CommProvider comm_;
    std::unique_ptr<platform::TickTimer> timer_;
    std::atomic<Listener*> listener_{nullptr};
    std::atomic<std::uint8_t> stop_{0};
    std::atomic<std::uint64_t> ticksRun_{0};
    std::atomic<std::int64_t> periodMs_{0};
    // The process clock's time (ns) until which the chip settles after the last activation.
    std::atomic<std::int64_t> settleEndNs_{0};

    mutable std::mutex mutex_;
    std::condition_variable tickEnded_;
    RawDataState state_;
    bool tickRunning_ = false;
    std::thread::id tickThread_;
    std::uint64_t generation_ = 0;  // bumped when the matrices are cleared for new counts
    int scapRepaintCount_ = 0;
    int refreshMutualFrames_ = 0;  // frames a running base refresh added to each base
    int refreshSCapFrames_ = 0;
    std::shared_ptr<FrameHook> noiseHook_;
    std::shared_ptr<FrameHook> recordHook_;
    SCapRecordHook scapRecordHook_;

    RawMatrix peak_{};  // the differ-maximum hold's peaks while a tick forms its frame

    // The tick's own buffers, touched only by the tick.
    std::array<std::array<std::uint32_t, kMaxChannels>, kMaxChannels> rows_{};
    std::array<CommStatus, kMaxChannels> rowStatus_{};
    std::array<std::uint32_t, kMaxSCapValues> scapRead_{};

    SnapshotMailbox mailbox_;
};

}  // namespace rawdata
