/*
 * Serialises use of the link with one mutex and one condition variable. Two exclusions work side
 * by side: the bus, owned by one thread to a nesting depth, and a hold, which keeps other threads'
 * Take out without owning the bus itself. A change announces that it waits, stops a hold that is
 * in its way, then takes the bus as a lease; releasing the outermost lease runs the listeners
 * before the bus comes free. All waits share changed_, so a wake-up goes to all of them and each
 * tests its own condition again.
 */
#include "core/LinkGate.h"

#include "platform/Clock.h"

#include <atomic>
#include <optional>

namespace {

// Passes a stop request on to another stop source.
struct ForwardStop {
    // A copy of a stop source shares its state, so a request made here reaches the original too.
    std::stop_source target;
    void operator()() const { target.request_stop(); }
};

bool reopenOrRemoval(LinkLostReason reason) {
    return reason == LinkLostReason::BoardReopened || reason == LinkLostReason::BoardRemoved;
}

}  // namespace

const char* LinkLostText(LinkLostReason reason) {
    switch (reason) {
        case LinkLostReason::None:
            return "";
        case LinkLostReason::BoardReopened:
            return "The board was opened again: the operation was stopped.";
        case LinkLostReason::BoardRemoved:
            return "The board was removed: the operation was stopped.";
        case LinkLostReason::ProtocolChanged:
            return "The protocol was changed: the operation was stopped.";
        case LinkLostReason::LinkSettingsChanged:
            return "The link settings were changed: the operation was stopped.";
        case LinkLostReason::DeviceClosed:
            return "The device was closed: the operation was stopped.";
    }
    return "";
}

// Shared by the hold, the gate and, for a moment, a change that ends the hold, so it lives until
// the last of them lets go. The holder reads lost without the gate's mutex, which is why it is
// atomic.
struct LinkHold::Record {
    std::thread::id holder;
    std::stop_source stop;
    std::optional<std::stop_callback<ForwardStop>> fromCaller;
    std::atomic<LinkLostReason> lost{LinkLostReason::None};
    // Guarded by the gate's mutex.
    bool expectingArrival = false;
};

// ---- GateLease ------------------------------------------------------------------------------

GateLease& GateLease::operator=(GateLease&& other) noexcept {
    // Without this test, assigning a lease to itself would release it.
    if (this != &other) {
        Release();
        gate_ = std::exchange(other.gate_, nullptr);
    }
    return *this;
}

void GateLease::Release() {
    // Emptying gate_ first makes a second Release, such as the destructor's after an explicit one,
    // do nothing.
    if (LinkGate* gate = std::exchange(gate_, nullptr)) {
        gate->ReleaseLease();
    }
}

// ---- LinkHold -------------------------------------------------------------------------------

LinkHold::LinkHold(LinkGate* gate, std::shared_ptr<Record> record)
    : gate_(gate), record_(std::move(record)) {}

LinkHold::LinkHold(LinkHold&& other) noexcept
    : gate_(std::exchange(other.gate_, nullptr)), record_(std::move(other.record_)) {}

LinkHold& LinkHold::operator=(LinkHold&& other) noexcept {
    if (this != &other) {
        Release();
        gate_ = std::exchange(other.gate_, nullptr);
        record_ = std::move(other.record_);
    }
    return *this;
}

bool LinkHold::Lost() const {
    return LostReason() != LinkLostReason::None;
}

LinkLostReason LinkHold::LostReason() const {
    return record_ ? record_->lost.load() : LinkLostReason::None;
}

std::stop_token LinkHold::StopToken() const {
    return record_ ? record_->stop.get_token() : std::stop_token{};
}

std::uint64_t LinkHold::ExpectBoardArrival() {
    return gate_ != nullptr ? gate_->ExpectArrival(record_) : 0;
}

LinkHold::ArrivalResult LinkHold::WaitForBoardArrival(std::uint64_t since,
                                                      std::chrono::milliseconds timeout) {
    return gate_ != nullptr ? gate_->WaitForArrival(record_, since, timeout) : ArrivalResult::Stopped;
}

void LinkHold::Release() {
    if (LinkGate* gate = std::exchange(gate_, nullptr)) {
        gate->ReleaseHold(record_);
    }
}

// ---- LinkGate -------------------------------------------------------------------------------

LinkGate::~LinkGate() = default;

// This and HeldElsewhereLocked read shared state, so the caller must have mutex_ locked.
bool LinkGate::BusFreeFor(std::thread::id self) const {
    return depth_ == 0 || owner_ == self;
}

bool LinkGate::HeldElsewhereLocked(std::thread::id self) const {
    return hold_ != nullptr && hold_->holder != self;
}

// Expects mutex_ locked and the bus free for this thread. Each lease adds one to the depth: a Take
// inside a change makes it 2, and the bus is free again only after both are released.
GateLease LinkGate::Grant(Lock&, bool change) {
    owner_ = std::this_thread::get_id();
    ++depth_;
    if (change) {
        ownerChanged_ = true;
    }
    return GateLease(this);
}

GateLease LinkGate::Take(std::chrono::milliseconds timeout, std::stop_token stop) {
    const auto self = std::this_thread::get_id();
    const Deadline deadline = std::chrono::steady_clock::now() + timeout;
    Lock lock(mutex_);
    // A change that waits goes first: a busy reader never keeps the GUI thread out for long.
    const auto mayEnter = [&] { return BusFreeFor(self) && (waitingChanges_ == 0 || owner_ == self); };
    // A hold elsewhere also ends the wait, so that the caller fails at once; the outcome is
    // therefore tested again below. A thread already on the bus passes waiting changes, since they
    // in turn wait for it to leave.
    changed_.wait_until(lock, stop, deadline, [&] { return HeldElsewhereLocked(self) || mayEnter(); });
    if (HeldElsewhereLocked(self) || !mayEnter() || stop.stop_requested()) {
        return {};
    }
    return Grant(lock, false);
}

LinkHold LinkGate::Hold(std::chrono::milliseconds timeout, std::stop_token stop) {
    const auto self = std::this_thread::get_id();
    const Deadline deadline = std::chrono::steady_clock::now() + timeout;
    Lock lock(mutex_);
    // A second hold on the same thread is refused at once; waiting would only run into the
    // timeout, as the thread would wait for itself.
    if (hold_ != nullptr && hold_->holder == self) {
        return {};
    }
    const auto mayHold = [&] { return hold_ == nullptr && BusFreeFor(self) && waitingChanges_ == 0; };
    if (!changed_.wait_until(lock, stop, deadline, mayHold) || stop.stop_requested()) {
        return {};
    }
    auto record = std::make_shared<LinkHold::Record>();
    record->holder = self;
    // If stop has been requested by now, the callback runs right here and the hold starts with its
    // token already requested.
    record->fromCaller.emplace(stop, ForwardStop{record->stop});
    hold_ = record;
    lock.unlock();
    // Accesses that wait for the gate give up at once rather than at their timeout.
    changed_.notify_all();
    return LinkHold(this, std::move(record));
}

GateLease LinkGate::BeginLinkChange(LinkLostReason reason) {
    return BeginChange(true, reason);
}

GateLease LinkGate::BeginRecordsChange() {
    return BeginChange(false, LinkLostReason::None);
}

// Shared by both kinds of change. With endsHolds false a hold is never in the way, so only the bus
// is waited for.
GateLease LinkGate::BeginChange(bool endsHolds, LinkLostReason reason) {
    const auto self = std::this_thread::get_id();
    const Deadline deadline = std::chrono::steady_clock::now() + kChangeWait;
    Lock lock(mutex_);
    // A hold stands in the way of a link change unless it is this thread's own, or it waits for
    // the board to come back and this is the reopen or removal it waits through, or a change made
    // inside that reopen.
    const bool insideArrivalChange = owner_ == self && depth_ > 0 && ownerInArrivalChange_;
    const auto holdInTheWay = [&] {
        return endsHolds && HeldElsewhereLocked(self) &&
               !(hold_->expectingArrival && (reopenOrRemoval(reason) || insideArrivalChange));
    };
    // While this is above zero, new holds and the Takes of threads not on the bus have to wait, so
    // both exits below must take it off again.
    ++waitingChanges_;
    for (;;) {
        if (holdInTheWay()) {
            // This copy keeps the record alive while the mutex is free, when the holder may
            // release its hold.
            const std::shared_ptr<LinkHold::Record> hold = hold_;
            // The exchange succeeds only from None, so the first reason stays: after BoardRemoved,
            // a later DeviceClosed does not replace it.
            LinkLostReason none = LinkLostReason::None;
            hold->lost.compare_exchange_strong(none, reason);
            // The stop callbacks of the holder's waits run here; none of them needs this gate's lock.
            lock.unlock();
            hold->stop.request_stop();
            lock.lock();
        }
        // Tested again before waiting, because the holder may have let go while the mutex was
        // free, and that notification would be missed.
        if (!holdInTheWay() && BusFreeFor(self)) {
            break;
        }
        // Running out of time counts as failure only if the way is still blocked; if it came free
        // at the deadline, the loop goes round and grants the change.
        if (changed_.wait_until(lock, deadline) == std::cv_status::timeout &&
            (holdInTheWay() || !BusFreeFor(self))) {
            --waitingChanges_;
            lock.unlock();
            // Threads held back by the waiting count alone can enter now.
            changed_.notify_all();
            return {};
        }
    }
    --waitingChanges_;
    // Only an outermost change sets this; a nested one leaves the answer of the change around it.
    if (depth_ == 0) {
        ownerInArrivalChange_ = endsHolds && reopenOrRemoval(reason) && hold_ != nullptr &&
                                hold_->expectingArrival && hold_->holder != self;
    }
    return Grant(lock, true);
}

void LinkGate::ReleaseLease() {
    Lock lock(mutex_);
    // Only the outermost lease gets here. The mutex is not recursive, so it is unlocked for the
    // listeners, while depth_ stays at 1: a listener's own Take nests to 2 and its release does
    // not start the listeners again.
    if (depth_ == 1 && ownerChanged_) {
        ownerChanged_ = false;
        // Still the owner while the listeners look at what changed.
        lock.unlock();
        {
            std::lock_guard listening(listenerMutex_);
            for (const auto& [id, listener] : listeners_) {
                listener();
            }
        }
        lock.lock();
    }
    if (--depth_ == 0) {
        owner_ = {};
        ownerInArrivalChange_ = false;
    }
    lock.unlock();
    changed_.notify_all();
}

void LinkGate::ReleaseHold(const std::shared_ptr<LinkHold::Record>& record) {
    {
        Lock lock(mutex_);
        if (hold_ == record) {
            hold_.reset();
        }
    }
    changed_.notify_all();
}

bool LinkGate::HeldElsewhere() const {
    Lock lock(mutex_);
    return HeldElsewhereLocked(std::this_thread::get_id());
}

bool LinkGate::WaitUntilNotHeld(std::stop_token stop) {
    const auto self = std::this_thread::get_id();
    Lock lock(mutex_);
    // A requested stop gives false even when the link is free at that moment.
    return changed_.wait(lock, stop, [&] { return !HeldElsewhereLocked(self); }) && !stop.stop_requested();
}

std::uint64_t LinkGate::ArrivalCount() const {
    Lock lock(mutex_);
    return arrivals_;
}

void LinkGate::NoteBoardArrival() {
    {
        Lock lock(mutex_);
        ++arrivals_;
    }
    changed_.notify_all();
}

std::uint64_t LinkGate::ExpectArrival(const std::shared_ptr<LinkHold::Record>& record) {
    Lock lock(mutex_);
    // Setting the flag and reading the count under one lock leaves no gap: if this returns 3, an
    // arrival that comes before the wait begins makes it 4 and still satisfies arrivals_ > since.
    if (hold_ == record) {
        record->expectingArrival = true;
    }
    return arrivals_;
}

LinkHold::ArrivalResult LinkGate::WaitForArrival(const std::shared_ptr<LinkHold::Record>& record,
                                                 std::uint64_t since, std::chrono::milliseconds timeout) {
    const auto self = std::this_thread::get_id();
    Lock lock(mutex_);
    if (hold_ != record) {
        return LinkHold::ArrivalResult::Stopped;
    }
    record->expectingArrival = true;
    // Lets a reopen or removal already waiting in BeginChange see the flag and go ahead without
    // ending this hold.
    lock.unlock();
    changed_.notify_all();
    lock.lock();
    // On the process clock: a virtual one in tests, so a 10 s wait for the board takes no time.
    const platform::WaitResult waited = platform::clock().waitFor(
        lock, changed_, timeout.count(), record->stop.get_token(), [&] { return arrivals_ > since; });
    // A reopen still at work finishes before the hold is strict again.
    changed_.wait(lock, [&] { return BusFreeFor(self); });
    record->expectingArrival = false;
    // A lost hold outranks the result of the wait, so an arrival that was counted still gives
    // Stopped.
    if (record->lost.load() != LinkLostReason::None) {
        return LinkHold::ArrivalResult::Stopped;
    }
    switch (waited) {
        case platform::WaitResult::Signalled:
            return LinkHold::ArrivalResult::Arrived;
        case platform::WaitResult::TimedOut:
            return LinkHold::ArrivalResult::TimedOut;
        case platform::WaitResult::Stopped:
            break;
    }
    return LinkHold::ArrivalResult::Stopped;
}

int LinkGate::AddChangeListener(std::function<void()> listener) {
    std::lock_guard lock(listenerMutex_);
    // Ids only count up, so a removed listener's id is not given to a later one.
    const int id = nextListener_++;
    listeners_.emplace(id, std::move(listener));
    return id;
}

void LinkGate::RemoveChangeListener(int id) {
    std::lock_guard lock(listenerMutex_);
    listeners_.erase(id);
}

LinkGate& TheLinkGate() {
    // Made on the first call; the language makes that initialisation happen once even if several
    // threads call together.
    static LinkGate gate;
    return gate;
}
