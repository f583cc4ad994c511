#include "sfm/EventWatch.h"

#include <algorithm>
#include <cerrno>

namespace sfm {

EventWatch::EventWatch(std::span<NamedEvent* const> events)
    : events_(events.begin(), events.end()), taken_(events.size(), false) {
    for (std::size_t i = 0; i < events_.size(); ++i) {
        if (events_[i] == nullptr || !events_[i]->valid()) {
            continue;
        }
        auto watcher = std::make_unique<Watcher>();
        watcher->owner = this;
        watcher->sem = events_[i]->sem_;
        watcher->index = i;
        // A watcher that cannot be started leaves its event unwatched: as good as a null one.
        if (pthread_create(&watcher->thread, nullptr, &EventWatch::watch, watcher.get()) == 0) {
            watchers_.push_back(std::move(watcher));
        }
    }
}

EventWatch::~EventWatch() {
    stop();
    for (std::size_t i = 0; i < taken_.size(); ++i) {
        if (taken_[i]) {
            events_[i]->set();
        }
    }
}

void* EventWatch::watch(void* arg) {
    auto* watcher = static_cast<Watcher*>(arg);
    // The thread ends by cancellation inside sem_wait, which unwinds this frame without leaving
    // it: the frame keeps nothing in memory (no old state is asked for, and the work on a take is
    // a call of its own), so no tool that marks a frame's memory is left with stale marks.
    pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, nullptr);
    for (;;) {
        // The semaphore's wait is the one place stop() ends the thread: a set is never taken and
        // then lost, since a wait that is cancelled takes nothing.
        pthread_setcancelstate(PTHREAD_CANCEL_ENABLE, nullptr);
        const int result = sem_wait(watcher->sem);
        pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, nullptr);
        if (result != 0) {
            if (errno == EINTR) {
                continue;
            }
            return nullptr;  // an unusable semaphore: nothing can come from it any more
        }
        watcher->owner->noteTaken(watcher->index);
    }
}

void EventWatch::noteTaken(std::size_t index) {
    {
        std::lock_guard lock(mutex_);
        taken_[index] = true;
    }
    changed_.notify_all();
}

int EventWatch::wait(std::optional<std::chrono::milliseconds> timeout, const std::stop_token& stop) {
    std::unique_lock lock(mutex_);
    const auto anyTaken = [this] { return std::find(taken_.begin(), taken_.end(), true) != taken_.end(); };
    const auto done = [&] { return stopped_ || anyTaken(); };
    if (timeout) {
        changed_.wait_for(lock, stop, *timeout, done);
    } else {
        changed_.wait(lock, stop, done);
    }
    const auto first = std::find(taken_.begin(), taken_.end(), true);
    if (first == taken_.end()) {
        return -1;
    }
    *first = false;
    return static_cast<int>(first - taken_.begin());
}

void EventWatch::stop() {
    for (const auto& watcher : watchers_) {
        pthread_cancel(watcher->thread);
        pthread_join(watcher->thread, nullptr);
    }
    watchers_.clear();
    {
        std::lock_guard lock(mutex_);
        stopped_ = true;
    }
    changed_.notify_all();
}

}  // namespace sfm
