#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <utility>

// The command waiting to be sent: at most one, since every new command replaces the last. Shared
// by the prompt (which puts) and the worker (which sends and, on a reply, removes); every access
// is under one lock.
class CommandMailbox {
public:
    void Put(std::string command) {
        std::lock_guard lock(mutex_);
        command_ = std::move(command);
    }

    // Runs use(command) under the lock when a command waits, so the command cannot change while it
    // is copied out. The command stays. Returns whether one waited.
    template <typename Use>
    bool WithCommand(Use&& use) {
        std::lock_guard lock(mutex_);
        if (!command_) {
            return false;
        }
        std::forward<Use>(use)(std::as_const(*command_));
        return true;
    }

    void Clear() {
        std::lock_guard lock(mutex_);
        command_.reset();
    }

private:
    std::mutex mutex_;
    std::optional<std::string> command_;
};
