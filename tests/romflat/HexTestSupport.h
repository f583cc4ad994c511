#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace romflat_test {

using Bytes = std::vector<std::uint8_t>;

// romflat's exit statuses as the shell sees them.
inline constexpr int kExitOk = 0;
inline constexpr int kExitBadLine = 255;
inline constexpr int kExitChecksum = 254;
inline constexpr int kExitOverflow = 253;
inline constexpr int kExitImageNotWritten = 252;

enum class Digits { Upper, Lower };

// One Intel HEX record line (without line end) with the standard checksum, which includes the type.
std::string record(std::uint8_t type, std::uint32_t address, const Bytes& data,
                   Digits digits = Digits::Upper);
// The same record with a checksum of the caller's choice.
std::string recordWithChecksum(std::uint8_t type, std::uint32_t address, const Bytes& data,
                               std::uint8_t checksum);
inline std::string dataRecord(std::uint32_t address, const Bytes& data) {
    return record(0, address, data);
}
inline const std::string kEndRecord = ":00000001FF";

// Joins lines with the given line end after each.
std::string lines(const std::vector<std::string>& records, const std::string& lineEnd = "\n");

// Data records of `chunk` bytes covering [begin, end), with byte n = n * 7 + 3 (mod 256).
std::vector<std::string> coverRecords(std::uint32_t begin, std::uint32_t end, std::uint32_t chunk = 16);
std::uint8_t patternByte(std::uint32_t address);

// An image of `length` erased (0xFF) bytes, with data placed into it.
Bytes erased(std::size_t length);
Bytes& put(Bytes& image, std::size_t address, const Bytes& data);

// A private folder under the system's temporary folder, removed with everything in it.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

void writeFile(const std::filesystem::path& path, const std::string& contents);
std::optional<Bytes> readFile(const std::filesystem::path& path);
std::vector<std::string> listFolder(const std::filesystem::path& path);

struct ConversionResult {
    int exitStatus = -1;
    std::optional<Bytes> image;  // empty when romflat left no image file
};

// Runs the real romflat program on hexText (written to a file in dir) with the image going to
// "out.bin" in dir.
ConversionResult convert(const ScratchDir& dir, const std::string& hexText);

// The same conversion through the parser library in this process, with the program's exit status.
ConversionResult convertInProcess(const std::string& hexText);

// While it lives, programs started from this process skip the sanitizer's leak check at exit,
// which costs most of a sanitized program's run time. Leaks in romflat stay covered by the tests
// that run it without this.
class ChildLeakChecksOff {
public:
    ChildLeakChecksOff();
    ~ChildLeakChecksOff();
    ChildLeakChecksOff(const ChildLeakChecksOff&) = delete;
    ChildLeakChecksOff& operator=(const ChildLeakChecksOff&) = delete;

private:
    std::optional<std::string> previous_;
};

// Runs a program and gives its exit status (-1 when it did not exit normally).
int runForStatus(const std::string& program, const std::vector<std::string>& arguments,
                 const std::filesystem::path& workingDirectory = {});

}  // namespace romflat_test
