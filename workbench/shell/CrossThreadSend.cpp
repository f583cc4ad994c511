#include "shell/CrossThreadSend.h"

#include <QMetaObject>
#include <QThread>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>

namespace {

// Held while a call is posted, and passed by the call before it runs or goes: the receiving thread
// then acquires what the sender released after writing everything the call carries. Recursive:
// the sender's own moved-from parcel passes it while the sender holds it.
std::recursive_mutex& postLock() {
    static std::recursive_mutex m;
    return m;
}

void passPostLock() {
    const std::lock_guard pass(postLock());
}

// The one thing a posted call carries. Nothing of it is touched on the receiving thread before
// that thread has passed the post lock: neither when the call runs nor when Qt drops it.
class Parcel {
public:
    explicit Parcel(std::function<void()> call)
        : call_(std::make_unique<std::function<void()>>(std::move(call))) {}
    Parcel(Parcel&& other) noexcept : call_(std::move(other.call_)) {}
    Parcel& operator=(Parcel&&) = delete;
    ~Parcel() { passPostLock(); }

    void Run() {
        passPostLock();
        (*call_)();
    }

private:
    std::unique_ptr<std::function<void()>> call_;
};

void post(QObject* context, std::function<void()> call) {
    const std::lock_guard posting(postLock());
    QMetaObject::invokeMethod(
        context, [parcel = Parcel(std::move(call))]() mutable { parcel.Run(); }, Qt::QueuedConnection);
}

struct Handover {
    std::mutex mutex;
    std::condition_variable_any done;
    std::optional<SendOutcome> outcome;

    void finish(SendOutcome value) {
        {
            std::lock_guard lock(mutex);
            if (!outcome) {
                outcome = value;
            }
        }
        done.notify_all();
    }
};

// Travels with the posted call. When Qt discards the call unrun (its context went), the last copy
// of the ticket goes with it and tells the waiting thread.
struct Ticket {
    explicit Ticket(std::shared_ptr<Handover> h) : handover(std::move(h)) {}
    Ticket(const Ticket&) = delete;
    Ticket& operator=(const Ticket&) = delete;
    ~Ticket() { handover->finish(SendOutcome::Dropped); }

    std::shared_ptr<Handover> handover;
};

}  // namespace

void PostAcrossThreads(QObject* context, std::function<void()> call) {
    if (context != nullptr) {
        post(context, std::move(call));
    }
}

SendOutcome SendAcrossThreads(QObject* context, std::function<void()> call, std::stop_token stop) {
    if (context == nullptr) {
        return SendOutcome::Dropped;
    }
    if (QThread::currentThread() == context->thread()) {
        call();
        return SendOutcome::Done;
    }
    auto handover = std::make_shared<Handover>();
    auto ticket = std::make_shared<Ticket>(handover);
    post(context, [ticket, call = std::move(call)] {
        call();
        ticket->handover->finish(SendOutcome::Done);
    });
    ticket.reset();

    std::unique_lock lock(handover->mutex);
    if (!handover->done.wait(lock, stop, [&] { return handover->outcome.has_value(); })) {
        return SendOutcome::Stopped;
    }
    return *handover->outcome;
}
