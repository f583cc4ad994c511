#pragma once

#include <string>

namespace platform {

// A lock that at most one process of a program holds at a time: an exclusive flock on a file named
// after the program. The kernel drops the lock when the holder ends, however it ends, so a crashed
// instance never blocks the next start.
class SingleInstance {
public:
    enum class State {
        Acquired,       // this process holds the lock
        HeldElsewhere,  // another process (or another SingleInstance of this one) holds it
        Unavailable,    // the lock file could not be opened; errorCode() tells why
    };

    // Tries to take the lock file "<name>.lock" in folder (which must exist). Does not wait.
    SingleInstance(const std::string& folder, const std::string& name);
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    State state() const { return state_; }
    int errorCode() const { return error_; }
    const std::string& path() const { return path_; }

private:
    std::string path_;
    int fd_ = -1;
    State state_ = State::Unavailable;
    int error_ = 0;
};

}  // namespace platform
