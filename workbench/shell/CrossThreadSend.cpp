#include "shell/CrossThreadSend.h"

#include <QMetaObject>
#include <QThread>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>

namespace {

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
    QMetaObject::invokeMethod(
        context,
        [ticket, call = std::move(call)] {
            call();
            ticket->handover->finish(SendOutcome::Done);
        },
        Qt::QueuedConnection);
    ticket.reset();

    std::unique_lock lock(handover->mutex);
    if (!handover->done.wait(lock, stop, [&] { return handover->outcome.has_value(); })) {
        return SendOutcome::Stopped;
    }
    return *handover->outcome;
}
