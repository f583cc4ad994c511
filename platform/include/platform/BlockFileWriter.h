#pragma once

#include "platform/AtomicFile.h"

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

namespace platform {

// Writes a large file through an AtomicFile on a thread of its own, block by block, so whoever
// makes the blocks (formats a long text, on one thread or several) goes on with the next while the
// last is written. A fixed number of blocks exist: taking one waits while all are in use, so the
// makers are never more than that far ahead of the disk.
//
// The blocks are one piece of memory that the writer maps when it is made, in large pages where
// the system has them: a save of a few hundred megabytes then starts with a handful of page faults
// instead of thousands, which on a virtual machine cost as much as writing a hundred megabytes.
//
//     BlockFileWriter writer(path, 1 << 20);
//     if (!writer.open().ok()) ...
//     for (...) {
//         BlockFileWriter::Block block = writer.take();  // room for `capacity` bytes
//         ...fill block.bytes, setting block.size...
//         if (!writer.send(std::move(block)).ok()) ...   // a write failed: stop making more
//     }
//     writer.commit();  // or discard(), or just let it go
class BlockFileWriter {
public:
    // A part of the writer's memory: valid while the writer lives, so every block taken goes back
    // (sent or given back) before the writer goes.
    struct Block {
        char* bytes = nullptr;
        std::size_t size = 0;      // bytes filled
        std::size_t capacity = 0;  // bytes it holds
    };

    BlockFileWriter(std::filesystem::path destination, std::size_t blockCapacity, std::size_t blocks = 4);
    // Discards what was not committed.
    ~BlockFileWriter();
    BlockFileWriter(const BlockFileWriter&) = delete;
    BlockFileWriter& operator=(const BlockFileWriter&) = delete;

    // Checks the destination, creates the temporary file and starts the writing thread. open,
    // commit and discard are called on one thread; take, send and giveBack on any.
    FileWriteStatus open();
    // An empty block to fill, waiting while every block is in use. Any thread may take blocks.
    Block take();
    // Queues a block to be written after those sent before it; an empty one is only given back.
    // Several threads may send, the file then holds the blocks in the order the calls happened, so
    // they agree on that order among themselves. Returns the first failure of a write so far, if
    // any: nothing more is written then. NotOpen when not open.
    FileWriteStatus send(Block block);
    // Gives a block back unwritten.
    void giveBack(Block block);
    // Writes what is queued, then flushes the file and puts it in place (AtomicFile::commit). The
    // writer is done afterwards, whatever the result.
    FileWriteStatus commit();
    // Drops what is not written yet and removes the temporary file; the destination stays as it was.
    void discard();

private:
    void run();
    // Ends the thread once it has written what is queued, or at once when drop is set.
    void finish(bool drop);

    // The blocks' memory, mapped for the writer's life.
    struct Memory {
        explicit Memory(std::size_t bytes);
        ~Memory();
        Memory(const Memory&) = delete;
        Memory& operator=(const Memory&) = delete;

        void* mapping = nullptr;
        std::size_t mapped = 0;
        char* start = nullptr;  // the blocks, one after the other
    };

    AtomicFile file_;
    Memory memory_;

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Block> full_;
    std::vector<Block> free_;
    bool open_ = false;
    bool closing_ = false;
    bool dropping_ = false;
    FileWriteStatus status_{FileWriteError::NotOpen, 0};
    std::thread thread_;
};

}  // namespace platform
