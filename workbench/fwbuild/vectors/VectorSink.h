#pragma once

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

// Writes the bytes as they are (no text mode, no character conversion) to a file that it creates,
// or empties when it exists.
class FileSink final : public VectorSink {
public:
    explicit FileSink(const std::filesystem::path& path);
    ~FileSink() override;
    FileSink(const FileSink&) = delete;
    FileSink& operator=(const FileSink&) = delete;

    bool IsOpen() const { return m_fd >= 0; }
    bool Write(std::span<const char> bytes) override;

    // Closes the file. False when it never opened, a write failed or closing failed; Error() then
    // gives the system's error number.
    bool Close();
    int Error() const { return m_error; }

private:
    int m_fd = -1;
    int m_error = 0;
};
