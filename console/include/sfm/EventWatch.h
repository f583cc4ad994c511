#pragma once

#include "sfm/NamedEvent.h"

#include <pthread.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <stop_token>
#include <vector>

namespace sfm {

// Waits on several named events at once. A named semaphore offers no wait on more than one, so each
// event is watched by a thread of its own, asleep in the semaphore's own wait; a set it takes is
// kept here until wait hands it out. Nothing polls: an idle watch is threads asleep in the kernel,
// and a set wakes its waiter at once.
//
// An event counts as taken from the moment its watcher has taken it; another process sees it
// reset then. Events the watch took but never handed out are set again when the watch goes, so
// they stay set for their next user as they would have without it.
class EventWatch {
public:
    // Starts a watcher for every event that is valid; a null event is never set.
    explicit EventWatch(std::span<NamedEvent* const> events);
    ~EventWatch();
    EventWatch(const EventWatch&) = delete;
    EventWatch& operator=(const EventWatch&) = delete;

    // Hands out one taken event, the earliest in the list, and returns its index; the others stay
    // taken for later calls. Waits for one at most timeout (none: without end) or until stop is
    // requested; -1 when none came. Once stopped, it no longer waits.
    int wait(std::optional<std::chrono::milliseconds> timeout, const std::stop_token& stop = {});

    // Ends the watchers. Whatever they took by then stays to be handed out by wait.
    void stop();

private:
    struct Watcher {
        EventWatch* owner = nullptr;
        sem_t* sem = nullptr;
        std::size_t index = 0;
        pthread_t thread{};
    };
    static void* watch(void* watcher);
    [[gnu::noinline]] void noteTaken(std::size_t index);

    std::vector<NamedEvent*> events_;
    std::vector<std::unique_ptr<Watcher>> watchers_;
    std::mutex mutex_;
    std::condition_variable_any changed_;
    std::vector<bool> taken_;
    bool stopped_ = false;
};

}  // namespace sfm
