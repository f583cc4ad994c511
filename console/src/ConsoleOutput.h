#pragma once

#include <cstdio>
#include <mutex>
#include <string_view>

// One output stream written from two threads: each write goes out whole and at once, so a reply
// never lands in the middle of a prompt.
class ConsoleOutput {
public:
    explicit ConsoleOutput(std::FILE* stream) : stream_(stream) {}

    void Write(std::string_view bytes) {
        std::lock_guard lock(mutex_);
        std::fwrite(bytes.data(), 1, bytes.size(), stream_);
        std::fflush(stream_);
    }

private:
    std::mutex mutex_;
    std::FILE* stream_;
};
