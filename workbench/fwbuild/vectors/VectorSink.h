#pragma once

#include "platform/AtomicFile.h"

#include <cstdint>
#include <filesystem>
#include <span>

// Where the bytes of a vector file go, in order. A conversion hands them over in pieces of some
// kilobytes and keeps no more than that, so a file of hundreds of megabytes needs no more memory
// than a small one.
class VectorSink {
public:
    virtual ~VectorSink() = default;

    // Takes the next bytes. False when they could not be kept: the conversion then writes nothing
    // more and ends with an error.
    virtual bool Write(std::span<const char> bytes) = 0;
};

// Keeps nothing and counts what it was given.
class CountingSink final : public VectorSink {
public:
    bool Write(std::span<const char> bytes) override {
        m_bytes += bytes.size();
        return true;
    }
    std::uint64_t Bytes() const { return m_bytes; }

private:
    std::uint64_t m_bytes = 0;
};

// Writes the bytes as they are (no text mode, no character conversion) to a temporary file beside
// the destination, which takes the destination's place only on Commit: a conversion that stops or
// fails leaves no partial vector file (one would look complete to a tester) and an older file as it
// was. A destination that exists and is no regular file (a folder, FIFO, device) is refused before
// anything is written, so it is never opened and cannot block the writer.
class FileSink final : public VectorSink {
public:
    explicit FileSink(std::filesystem::path path);
    // Discards what was not committed.
    ~FileSink() override = default;
    FileSink(const FileSink&) = delete;
    FileSink& operator=(const FileSink&) = delete;

    // Checks the destination and makes the temporary file.
    platform::FileWriteStatus Open();
    // False once anything failed (or before a successful Open).
    bool Write(std::span<const char> bytes) override;
    // Puts the file in place. Not ok when it never opened, a write failed or the rename failed;
    // the destination then stays as it was. The sink is done afterwards.
    platform::FileWriteStatus Commit();
    // Drops what was written; the destination stays as it was.
    void Discard() { m_file.discard(); }

    // The first failure, or ok.
    platform::FileWriteStatus Status() const { return m_status; }

private:
    platform::AtomicFile m_file;
    platform::FileWriteStatus m_status{platform::FileWriteError::NotOpen, 0};
};
