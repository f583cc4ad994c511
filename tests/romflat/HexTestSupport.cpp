/*
 * Builds Intel HEX text for the tests and runs conversions on it, either through the romflat
 * program or through the parser library in this process. Record lines come from one shared builder
 * that also sums the bytes, so a correct and a deliberately wrong checksum differ only in the last
 * two digits. The expected images are made apart from that text, as erased bytes with data copied
 * in. A conversion by the program goes through files in a scratch folder, which has to outlive the
 * run.
 */
#include "HexTestSupport.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include <algorithm>

#include "platform/Process.h"
#include "romflat/HexParser.h"

namespace fs = std::filesystem;

namespace romflat_test {

namespace {

std::string hexByte(std::uint8_t value, Digits digits) {
    char text[3];
    std::snprintf(text, sizeof text, digits == Digits::Upper ? "%02X" : "%02x", value);
    return text;
}

// Gives the line up to but without its checksum, and hands back in sum the byte total modulo 256.
// Data may hold at most 255 bytes and the address must fit 16 bits, since the count and the
// address are cut to the record's fields.
std::string recordBody(std::uint8_t type, std::uint32_t address, const Bytes& data, Digits digits,
                       std::uint8_t& sum) {
    const auto count = static_cast<std::uint8_t>(data.size());
    const auto high = static_cast<std::uint8_t>(address >> 8);
    const auto low = static_cast<std::uint8_t>(address);
    std::string line =
        ":" + hexByte(count, digits) + hexByte(high, digits) + hexByte(low, digits) + hexByte(type, digits);
    sum = static_cast<std::uint8_t>(count + high + low + type);
    for (const std::uint8_t b : data) {
        line += hexByte(b, digits);
        sum = static_cast<std::uint8_t>(sum + b);
    }
    return line;
}

}  // namespace

std::string record(std::uint8_t type, std::uint32_t address, const Bytes& data, Digits digits) {
    std::uint8_t sum = 0;
    std::string line = recordBody(type, address, data, digits, sum);
    // The checksum brings the total to 0 modulo 256: address 0x0100 with bytes 02 00 30 sums to
    // 0x36, so the line ends in CA. A sum of 0 gives 0x100, which the cast turns into 00.
    return line + hexByte(static_cast<std::uint8_t>(0x100 - sum), digits);
}

std::string recordWithChecksum(std::uint8_t type, std::uint32_t address, const Bytes& data,
                               std::uint8_t checksum) {
    std::uint8_t sum = 0;
    return recordBody(type, address, data, Digits::Upper, sum) + hexByte(checksum, Digits::Upper);
}

std::string lines(const std::vector<std::string>& records, const std::string& lineEnd) {
    std::string text;
    for (const auto& r : records) {
        text += r + lineEnd;
    }
    return text;
}

// Neighbouring addresses differ by 7 modulo 256, so data shifted by a byte shows up: address 0
// gives 3, 1 gives 10, and 37 wraps to 6.
std::uint8_t patternByte(std::uint32_t address) {
    return static_cast<std::uint8_t>(address * 7 + 3);
}

std::vector<std::string> coverRecords(std::uint32_t begin, std::uint32_t end, std::uint32_t chunk) {
    std::vector<std::string> records;
    // The chunk must be above 0 or the loop never advances. The last record is cut at end: 0 to 20
    // in chunks of 16 gives records of 16 and 4 bytes.
    for (std::uint32_t a = begin; a < end; a += chunk) {
        Bytes data;
        for (std::uint32_t i = a; i < std::min(end, a + chunk); ++i) {
            data.push_back(patternByte(i));
        }
        records.push_back(dataRecord(a, data));
    }
    return records;
}

Bytes erased(std::size_t length) {
    return Bytes(length, 0xFF);
}

// Overwrites in place and never grows the image, so address plus data size must stay within it.
// The returned reference is the caller's own image.
Bytes& put(Bytes& image, std::size_t address, const Bytes& data) {
    std::copy(data.begin(), data.end(), image.begin() + static_cast<std::ptrdiff_t>(address));
    return image;
}

ScratchDir::ScratchDir() {
    std::string pattern = (fs::temp_directory_path() / "romflat-test-XXXXXX").string();
    // mkdtemp replaces the X's inside the string itself, so the path is taken from pattern only
    // after the call.
    if (::mkdtemp(pattern.data()) == nullptr) {
        std::abort();
    }
    path_ = pattern;
}

ScratchDir::~ScratchDir() {
    std::error_code ignored;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    fs::remove_all(path_, ignored);
}

void writeFile(const fs::path& path, const std::string& contents) {
    // Binary mode keeps the CR and LF bytes as the test wrote them. The stream closes on return,
    // so a program started afterwards sees the whole file.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << contents;
}

std::optional<Bytes> readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    // A folder can open as a stream on Linux, hence the second test. An existing empty file gives
    // an empty Bytes, not nullopt.
    if (!in || fs::is_directory(path)) {
        return std::nullopt;
    }
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> listFolder(const fs::path& path) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(path)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

ConversionResult convert(const ScratchDir& dir, const std::string& hexText) {
    writeFile(dir / "in.hex", hexText);
    ConversionResult result;
    result.exitStatus = runForStatus(ROMFLAT_PATH, {"in.hex", "out.bin"}, dir.path());
    result.image = readFile(dir / "out.bin");
    // Removed so that the next conversion in the same folder cannot pick up this image; removing a
    // missing file is no error here.
    fs::remove(dir / "out.bin");
    return result;
}

ConversionResult convertInProcess(const std::string& hexText) {
    romflat::HexParser parser;
    parser.feed(hexText);
    const romflat::ParseStatus status = parser.finish();
    ConversionResult result;
    // Keeps the low eight bits, as a process exit status does: a value of -1 would become 255.
    result.exitStatus = static_cast<int>(status) & 0xFF;
    if (status == romflat::ParseStatus::Ok) {
        result.image = Bytes(parser.image().begin(), parser.image().end());
    }
    return result;
}

ChildLeakChecksOff::ChildLeakChecksOff() {
    std::string options;
    if (const char* current = std::getenv("ASAN_OPTIONS")) {
        previous_ = current;
        // The setting goes last because the sanitizer lets a later option override an earlier one.
        // The old value is copied first, since setenv may invalidate the pointer from getenv.
        options = *previous_ + ":";
    }
    options += "detect_leaks=0";
    ::setenv("ASAN_OPTIONS", options.c_str(), 1);
}

ChildLeakChecksOff::~ChildLeakChecksOff() {
    // An unset variable is unset again rather than left empty, which is why previous_ is an
    // optional.
    if (previous_) {
        ::setenv("ASAN_OPTIONS", previous_->c_str(), 1);
    } else {
        ::unsetenv("ASAN_OPTIONS");
    }
}

int runForStatus(const std::string& program, const std::vector<std::string>& arguments,
                 const fs::path& workingDirectory) {
    const platform::ProcessResult r = platform::runProcess(program, arguments, workingDirectory.string());
    return r.state == platform::ProcessResult::State::Exited ? r.exitCode : -1;
}

}  // namespace romflat_test
