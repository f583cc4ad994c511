/*
 * Implements a set/unset event on a named POSIX semaphore, where a count above zero means set and
 * a successful take lowers it by one. The openers report no error themselves: a failed sem_open
 * leaves SEM_FAILED in the object, and the operations check valid() before touching the semaphore.
 */
#include "sfm/NamedEvent.h"

#include <fcntl.h>
#include <cerrno>
#include <ctime>
#include <utility>

namespace sfm {

namespace {

// Owner-only: the channel is between processes of one user.
constexpr mode_t kEventMode = 0600;

}  // namespace

NamedEvent::~NamedEvent() {
    close();
}

// The source is left with SEM_FAILED, so its destructor does not close the handle that moved here.
NamedEvent::NamedEvent(NamedEvent&& other) noexcept : sem_(std::exchange(other.sem_, SEM_FAILED)) {}

NamedEvent& NamedEvent::operator=(NamedEvent&& other) noexcept {
    if (this != &other) {
        close();
        sem_ = std::exchange(other.sem_, SEM_FAILED);
    }
    return *this;
}

NamedEvent NamedEvent::openOrCreate(const std::string& name, bool initiallySet) {
    // An existing semaphore keeps its count; initiallySet matters only when the next call creates
    // one.
    sem_t* sem = sem_open(name.c_str(), 0);
    if (sem == SEM_FAILED) {
        // Without O_EXCL a racing creator simply hands us its semaphore.
        sem = sem_open(name.c_str(), O_CREAT, kEventMode, initiallySet ? 1U : 0U);
    }
    return NamedEvent(sem);
}

NamedEvent NamedEvent::createFresh(const std::string& name, bool initiallySet) {
    // Unlinking removes only the name, so processes that already have the old semaphore open keep
    // using it apart from the new one.
    sem_unlink(name.c_str());
    return NamedEvent(sem_open(name.c_str(), O_CREAT | O_EXCL, kEventMode, initiallySet ? 1U : 0U));
}

void NamedEvent::set() {
    if (!valid()) {
        return;
    }
    int value = 0;
    // Posting only when the count is not positive makes two sets in a row leave 1, which a single
    // take uses up.
    if (sem_getvalue(sem_, &value) == 0 && value <= 0) {
        sem_post(sem_);
    }
}

bool NamedEvent::tryTake() {
    if (!valid()) {
        return false;
    }
    while (sem_trywait(sem_) != 0) {
        if (errno != EINTR) {
            return false;
        }
    }
    return true;
}

bool NamedEvent::take(std::chrono::milliseconds timeout) {
    if (!valid()) {
        return false;
    }
    timespec deadline{};
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    const auto ms = timeout.count() > 0 ? timeout.count() : 0;
    deadline.tv_sec += static_cast<time_t>(ms / 1000);
    deadline.tv_nsec += static_cast<long>((ms % 1000) * 1'000'000);
    // sem_clockwait needs tv_nsec below one second: 1500 ms from 700,000,000 ns gives
    // 1,200,000,000, carried to 200,000,000 and another second.
    if (deadline.tv_nsec >= 1'000'000'000) {
        deadline.tv_sec += 1;
        deadline.tv_nsec -= 1'000'000'000;
    }
    // The deadline is absolute, so retrying after a signal does not lengthen the wait.
    while (sem_clockwait(sem_, CLOCK_MONOTONIC, &deadline) != 0) {
        if (errno != EINTR) {
            return false;
        }
    }
    return true;
}

bool NamedEvent::isSet() const {
    int value = 0;
    return valid() && sem_getvalue(sem_, &value) == 0 && value > 0;
}

void NamedEvent::close() {
    if (valid()) {
        sem_close(sem_);
        sem_ = SEM_FAILED;
    }
}

void unlinkEvent(const std::string& name) {
    sem_unlink(name.c_str());
}

}  // namespace sfm
