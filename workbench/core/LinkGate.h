#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <stop_token>
#include <thread>
#include <utility>

// The one gate in front of the link to the board. It guards the bus (so a two-transfer access,
// such as an address write followed by a read, is never split by another thread's transfer) and
// everything a chip access reads: the link and panel records, the protocol table and the link
// fields of the protocol objects.
//
// Four ways in, all exclusive:
//
//   Take         one chip access (a touch read, a debug log read, one tick, one register write).
//                Waits at most `timeout` for the thread in front; a caller that gets no lease skips
//                its work, never goes on without it. Fails at once while another thread holds the
//                link (see Hold), so a skipping thread can wait for the hold to end instead:
//                    if (GateLease lease = TheLinkGate().Take(LinkGate::kAccessWait, stop)) {
//                        comm->ReadTouchData(...);
//                    } else {
//                        TheLinkGate().WaitUntilNotHeld(stop);  // or just skip this pass
//                    }
//
//   Hold         a long flow (firmware operations, calibration, ADC capture, the build window's
//                chip work) keeps the link for its whole run. Meanwhile every other thread's Take
//                fails, so the touch, debug and acquisition threads make no transfer; the holding
//                thread itself talks to the chip freely (its own Takes are granted at once, so
//                code shared with short users needs no special case). The hold ends early when
//                the GUI thread changes the link (a board reopen, a removal, a protocol or link
//                settings change): the hold is then lost, its stop token is requested, and the
//                flow ends at its next step with LinkLostText(hold.LostReason()).
//                    LinkHold hold = TheLinkGate().Hold(LinkGate::kAccessWait, workerStop);
//                    if (!hold) { ...report that the link is busy...; return; }
//                    for (each step) {
//                        if (hold.Lost()) { report(LinkLostText(hold.LostReason())); return; }
//                        ...chip access; waits take hold.StopToken()...
//                    }
//
//   BeginLinkChange    (GUI thread) changes the link: reopens or closes the board, switches the
//                protocol, changes the bus settings or the frame options, and pushes them to the
//                board. Ends another thread's hold first (see above) and waits, at most
//                kChangeWait, until the holder has let go and the access in front has ended.
//
//   BeginRecordsChange (GUI thread) changes record fields that other threads' chip accesses read
//                but that do not change the link (touch layout, coordinate settings, channel
//                counts). Waits only for the access in front; a hold goes on undisturbed, and the
//                gate stays closed to everyone else until the change is done.
//
// The GUI thread is the only writer of the records, so it reads them without a lease; every other
// thread reads them only inside a lease or a hold. A holder must not rely on the fields a records
// change may alter while it holds the link, other than inside a Take of its own: it reads what it
// needs of them when it starts.
//
// Leases, holds and changes nest on one thread (a reopen inside a settings change, a holder's own
// accesses). A lease is released on the thread that took it.
//
// The gate also counts board arrivals: the device handling calls NoteBoardArrival each time it has
// opened the board again after an arrival. A flow that makes the board re-enumerate (the bridge
// firmware update) waits for the count to pass the value it took before its command, never for
// anything a chip access does:
//     const std::uint64_t since = hold.ExpectBoardArrival();
//     { GateLease lease = TheLinkGate().Take(LinkGate::kAccessWait, hold.StopToken()); ...command...; }
//     switch (hold.WaitForBoardArrival(since, 10s)) { ... }

// Why a hold was ended from outside.
enum class LinkLostReason : std::uint8_t {
    None,
    BoardReopened,        // the board was opened again (an arrival, or new USB ids)
    BoardRemoved,         // the last board left
    ProtocolChanged,      // another protocol object became the current one
    LinkSettingsChanged,  // interface, clock, address, SPI or read mode, or frame options changed
    DeviceClosed,         // the workbench closed the device
};

// The message a flow shows when its hold was lost; an empty text for None.
const char* LinkLostText(LinkLostReason reason);

// The message of a chip access or flow that did not get the link because another operation holds it.
inline constexpr const char* kLinkBusyText =
    "The link is in use by another operation: nothing was sent to the chip.";

class LinkGate;

// Exclusive use of the gate while it lives (see LinkGate). Move-only; empty when not granted.
class GateLease {
public:
    GateLease() = default;
    GateLease(GateLease&& other) noexcept : gate_(std::exchange(other.gate_, nullptr)) {}
    GateLease& operator=(GateLease&& other) noexcept;
    GateLease(const GateLease&) = delete;
    GateLease& operator=(const GateLease&) = delete;
    ~GateLease() { Release(); }

    explicit operator bool() const { return gate_ != nullptr; }
    void Release();

private:
    friend class LinkGate;
    explicit GateLease(LinkGate* gate) : gate_(gate) {}
    LinkGate* gate_ = nullptr;
};

// A flow's hold on the link (see LinkGate). Move-only; empty when not granted. Released by its
// destructor on the thread that took it.
class LinkHold {
public:
    enum class ArrivalResult {
        Arrived,   // the board was opened again after `since`
        TimedOut,  // no arrival within the timeout
        Stopped,   // the hold was lost or the flow was told to stop
    };

    LinkHold() = default;
    LinkHold(LinkHold&& other) noexcept;
    LinkHold& operator=(LinkHold&& other) noexcept;
    LinkHold(const LinkHold&) = delete;
    LinkHold& operator=(const LinkHold&) = delete;
    ~LinkHold() { Release(); }

    explicit operator bool() const { return gate_ != nullptr; }

    // The link changed under the hold; the flow must end. Stays readable after Release.
    bool Lost() const;
    LinkLostReason LostReason() const;
    // Requested when the hold is lost or when the stop given to Hold is requested. Every wait of
    // the flow (delays, boxes handed to the GUI thread, a Take of its own) should end on it.
    std::stop_token StopToken() const;

    // A flow that makes the board leave the bus and come back (the bridge firmware update) calls
    // this before it sends the command that does so: from now until WaitForBoardArrival returns,
    // the GUI thread may reopen or close the board without ending the hold (any other link change
    // still ends it). Meanwhile make each access inside a Take of this thread, so a reopen never
    // lands in the middle of one. Returns the arrival count to wait past.
    std::uint64_t ExpectBoardArrival();
    // Waits until the board has been opened again after an arrival counted past `since`, at most
    // `timeout` of the process clock (platform::clock(), virtual in tests); then a reopen ends the
    // hold again. Call it with no lease of this thread open.
    ArrivalResult WaitForBoardArrival(std::uint64_t since, std::chrono::milliseconds timeout);

    void Release();

private:
    friend class LinkGate;
    struct Record;
    LinkHold(LinkGate* gate, std::shared_ptr<Record> record);

    LinkGate* gate_ = nullptr;
    std::shared_ptr<Record> record_;
};

class LinkGate {
public:
    // How long a chip access waits for the one in front before it skips.
    static constexpr std::chrono::milliseconds kAccessWait{80};
    // How long a change waits for a holder to let go and for the access in front to end. Holders
    // end within one bridge transaction of their stop, so only a fault reaches this.
    static constexpr std::chrono::milliseconds kChangeWait{3000};

    LinkGate() = default;
    LinkGate(const LinkGate&) = delete;
    LinkGate& operator=(const LinkGate&) = delete;
    ~LinkGate();

    GateLease Take(std::chrono::milliseconds timeout = kAccessWait, std::stop_token stop = {});
    // Takes the link for a flow on the calling thread. Waits at most `timeout` for the access in
    // front and for another flow's hold; empty when it could not. `stop` ends the wait, and once
    // held, requests the hold's stop token.
    LinkHold Hold(std::chrono::milliseconds timeout, std::stop_token stop = {});
    // Empty when the gate could not be had within kChangeWait; the caller then leaves the records
    // as they are.
    GateLease BeginLinkChange(LinkLostReason reason);
    GateLease BeginRecordsChange();

    // True while a thread other than the caller holds the link.
    bool HeldElsewhere() const;
    // Returns when no other thread holds the link (true), or when stop is requested (false).
    bool WaitUntilNotHeld(std::stop_token stop);

    // Board arrivals: how many times the board has been opened again after an arrival.
    std::uint64_t ArrivalCount() const;
    void NoteBoardArrival();

    // Called at the end of every link or records change, on the changing thread, while it still has
    // the gate; so a listener may read the records but must not wait for another thread. Returns
    // an id for RemoveChangeListener; once that has returned the listener is not called again.
    int AddChangeListener(std::function<void()> listener);
    void RemoveChangeListener(int id);

private:
    friend class GateLease;
    friend class LinkHold;

    using Lock = std::unique_lock<std::mutex>;
    using Deadline = std::chrono::steady_clock::time_point;

    // The lease side: the thread that is in an access or a change, and how deep.
    bool BusFreeFor(std::thread::id self) const;
    bool HeldElsewhereLocked(std::thread::id self) const;
    GateLease Grant(Lock& lock, bool change);
    void ReleaseLease();
    GateLease BeginChange(bool endsHolds, LinkLostReason reason);
    void ReleaseHold(const std::shared_ptr<LinkHold::Record>& record);
    std::uint64_t ExpectArrival(const std::shared_ptr<LinkHold::Record>& record);
    LinkHold::ArrivalResult WaitForArrival(const std::shared_ptr<LinkHold::Record>& record,
                                           std::uint64_t since, std::chrono::milliseconds timeout);

    mutable std::mutex mutex_;
    std::condition_variable_any changed_;
    std::thread::id owner_;
    int depth_ = 0;
    bool ownerChanged_ = false;  // the owner began a change: tell the listeners when it ends
    // The owner's outermost change is the reopen or removal a holder waits through: what the
    // reopen does inside it (apply and read back the link settings) belongs to it.
    bool ownerInArrivalChange_ = false;
    int waitingChanges_ = 0;  // changes waiting: no new lease or hold goes before them
    std::shared_ptr<LinkHold::Record> hold_;
    std::uint64_t arrivals_ = 0;
    // Held while the listeners run, so a listener removed on another thread is never called after
    // RemoveChangeListener returns. Recursive: a listener may add or remove listeners.
    std::recursive_mutex listenerMutex_;
    std::map<int, std::function<void()>> listeners_;
    int nextListener_ = 1;
};

// The workbench's gate.
LinkGate& TheLinkGate();
