/*
 * Writes a file on a background thread while callers fill the next blocks. A block goes from free_
 * to a caller by take(), into full_ by send(), and back to free_ once the thread has written it,
 * so a slow disk holds callers up in take() instead of growing memory. The mutex guards both
 * lists, the flags and the status, and one condition variable serves both directions. Sending
 * needs a successful open(); commit() or discard() ends the thread.
 */
#include "platform/BlockFileWriter.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <new>
#include <string_view>
#include <system_error>
#include <utility>

#if defined(__SANITIZE_ADDRESS__)
#define TACTILAB_BLOCK_GUARDS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TACTILAB_BLOCK_GUARDS 1
#endif
#endif
#ifdef TACTILAB_BLOCK_GUARDS
#include <sanitizer/asan_interface.h>
#endif

namespace platform {

namespace {

// Under the address sanitizer the blocks lie apart, the bytes between them marked as not to be
// touched, so the test build catches a block filled past its capacity as it would on the heap.
#ifdef TACTILAB_BLOCK_GUARDS
constexpr std::size_t kGuard = 64;
#else
constexpr std::size_t kGuard = 0;
#endif

// The size of a large page on the machines this runs on; where there is none the mapping is only
// a little larger than it needs to be.
constexpr std::size_t kLargePage = 2u << 20;

// At least one block, or take() would wait forever.
std::size_t BlockCount(std::size_t blocks) {
    return std::max<std::size_t>(blocks, 1);
}

// From one block's start to the next one's.
std::size_t Stride(std::size_t blockCapacity) {
    return blockCapacity + kGuard;
}

// The bytes of all blocks together.
std::size_t MemoryFor(std::size_t blockCapacity, std::size_t blocks) {
    // Divides rather than multiplies, so the check cannot overflow itself; the factor 4 leaves
    // room for the slack added when mapping.
    if (blockCapacity > std::numeric_limits<std::size_t>::max() / 4 / BlockCount(blocks)) {
        throw std::bad_alloc();
    }
    return BlockCount(blocks) * Stride(blockCapacity);
}

}  // namespace

BlockFileWriter::Memory::Memory(std::size_t bytes) {
    // mmap refuses a length of zero.
    bytes = std::max<std::size_t>(bytes, 1);
    // Room to start the blocks on a large page's boundary, so the kernel can back them with large
    // pages (a hint it may ignore).
    const std::size_t slack = bytes >= kLargePage ? kLargePage : 0;
    mapped = bytes + slack;
    mapping = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping == MAP_FAILED) {
        mapping = nullptr;
        throw std::bad_alloc();
    }
    const auto address = reinterpret_cast<std::uintptr_t>(mapping);
    // Rounds up to the next boundary: with 2 MiB of slack, an address ending in 0x123000 moves to
    // one ending in 0x200000. The shift is always less than the slack, so the blocks still fit.
    const std::uintptr_t aligned =
        slack == 0 ? address : (address + slack - 1) & ~(std::uintptr_t{slack} - 1);
    start = static_cast<char*>(mapping) + (aligned - address);
    if (slack != 0) {
        ::madvise(start, bytes, MADV_HUGEPAGE);
    }
}

BlockFileWriter::Memory::~Memory() {
    if (mapping != nullptr) {
#ifdef TACTILAB_BLOCK_GUARDS
        // The marks belong to addresses, so a later mapping at the same place would inherit them.
        ASAN_UNPOISON_MEMORY_REGION(mapping, mapped);
#endif
        ::munmap(mapping, mapped);
    }
}

BlockFileWriter::BlockFileWriter(std::filesystem::path destination, std::size_t blockCapacity,
                                 std::size_t blocks)
    : file_(std::move(destination)), memory_(MemoryFor(blockCapacity, blocks)) {
    for (std::size_t i = 0; i < BlockCount(blocks); ++i) {
        char* block = memory_.start + i * Stride(blockCapacity);
#ifdef TACTILAB_BLOCK_GUARDS
        ASAN_POISON_MEMORY_REGION(block + blockCapacity, kGuard);
#endif
        free_.push_back({block, 0, blockCapacity});
    }
}

BlockFileWriter::~BlockFileWriter() {
    discard();
}

FileWriteStatus BlockFileWriter::open() {
    // Joins the thread of an earlier round; assigning to a joinable std::thread would terminate
    // the program.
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
        // Closing alone does not end the loop while blocks are queued: with two left, both are
        // written first. Dropping ends it at once and leaves them to finish().
        if (dropping_ || full_.empty()) {
            return;
        }
        Block block = std::move(full_.front());
        full_.pop_front();
        // After a failed write the remaining blocks skip the file but still return to free_, so no
        // caller hangs in take().
        FileWriteStatus written = status_;
        if (written.ok()) {
            // Unlocked during the write, so callers can take and send blocks meanwhile.
            lock.unlock();
            written = file_.write(std::string_view(block.bytes, block.size));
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

// Waits while no block is free. A caller must not hold them all and ask for another unless a
// different thread returns one.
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

// The status covers earlier blocks only, as this one is merely queued; its own failure shows in a
// later send() or in commit().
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

// Stops the thread, after the queue is written or, with drop, without waiting for that. Harmless
// when no thread runs.
void BlockFileWriter::finish(bool drop) {
    {
        std::lock_guard lock(mutex_);
        open_ = false;
        closing_ = true;
        dropping_ = dropping_ || drop;
    }
    // The lock is released by now, because run() needs it to see the flags and return; joining
    // while holding it would deadlock.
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
    // The thread has been joined, so file_ and status_ have no other user here. The file takes its
    // place only if every block was written.
    const FileWriteStatus result = status_.ok() ? file_.commit() : status_;
    // Resets status_ to NotOpen, hence the result saved before it.
    discard();
    return result;
}

void BlockFileWriter::discard() {
    // Comes first, so the thread is no longer writing when the file is closed.
    finish(true);
    file_.discard();
    std::lock_guard lock(mutex_);
    status_ = {FileWriteError::NotOpen, 0};
}

}  // namespace platform
