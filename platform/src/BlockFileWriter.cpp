#include "platform/BlockFileWriter.h"

#include <algorithm>
#include <string_view>
#include <system_error>
#include <utility>

namespace platform {

BlockFileWriter::BlockFileWriter(std::filesystem::path destination, std::size_t blockCapacity,
                                 std::size_t blocks)
    : file_(std::move(destination)) {
    for (std::size_t i = 0; i < std::max<std::size_t>(blocks, 1); ++i) {
        free_.push_back({std::make_unique<char[]>(blockCapacity), 0, blockCapacity});
    }
}

BlockFileWriter::~BlockFileWriter() {
    discard();
}

FileWriteStatus BlockFileWriter::open() {
    discard();
    const FileWriteStatus opened = file_.open();
    std::lock_guard lock(mutex_);
    status_ = opened;
    if (status_.ok()) {
        closing_ = dropping_ = false;
        try {
            thread_ = std::thread([this] { run(); });
            open_ = true;
        } catch (const std::system_error& e) {
            status_ = {FileWriteError::CreateFailed, e.code().value()};
        }
    }
    if (!status_.ok()) {
        file_.discard();
    }
    return status_;
}

void BlockFileWriter::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return dropping_ || closing_ || !full_.empty(); });
        if (dropping_ || full_.empty()) {
            return;
        }
        Block block = std::move(full_.front());
        full_.pop_front();
        FileWriteStatus written = status_;
        if (written.ok()) {
            lock.unlock();
            written = file_.write(std::string_view(block.bytes.get(), block.size));
            lock.lock();
        }
        if (!written.ok()) {
            status_ = written;
        }
        block.size = 0;
        free_.push_back(std::move(block));
        changed_.notify_all();
    }
}

BlockFileWriter::Block BlockFileWriter::take() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return !free_.empty(); });
    Block block = std::move(free_.back());
    free_.pop_back();
    return block;
}

void BlockFileWriter::giveBack(Block block) {
    block.size = 0;
    {
        std::lock_guard lock(mutex_);
        free_.push_back(std::move(block));
    }
    changed_.notify_all();
}

FileWriteStatus BlockFileWriter::send(Block block) {
    if (block.size == 0) {
        giveBack(std::move(block));
        std::lock_guard lock(mutex_);
        return open_ ? status_ : FileWriteStatus{FileWriteError::NotOpen, 0};
    }
    std::lock_guard lock(mutex_);
    if (!open_) {
        block.size = 0;
        free_.push_back(std::move(block));
        changed_.notify_all();
        return {FileWriteError::NotOpen, 0};
    }
    full_.push_back(std::move(block));
    changed_.notify_all();
    return status_;
}

void BlockFileWriter::finish(bool drop) {
    {
        std::lock_guard lock(mutex_);
        open_ = false;
        closing_ = true;
        dropping_ = dropping_ || drop;
    }
    changed_.notify_all();
    if (thread_.joinable()) {
        thread_.join();
    }
    std::lock_guard lock(mutex_);
    // Every block back where take() finds one.
    while (!full_.empty()) {
        full_.front().size = 0;
        free_.push_back(std::move(full_.front()));
        full_.pop_front();
    }
    changed_.notify_all();
}

FileWriteStatus BlockFileWriter::commit() {
    {
        std::lock_guard lock(mutex_);
        if (!open_) {
            return {FileWriteError::NotOpen, 0};
        }
    }
    finish(false);
    const FileWriteStatus result = status_.ok() ? file_.commit() : status_;
    discard();
    return result;
}

void BlockFileWriter::discard() {
    finish(true);
    file_.discard();
    std::lock_guard lock(mutex_);
    status_ = {FileWriteError::NotOpen, 0};
}

}  // namespace platform
