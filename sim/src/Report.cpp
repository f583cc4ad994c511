/*
 * Builds and checks the simulated device's reports in two framings. In one, byte 3 holds the index
 * of the checksum; in the other, the checksum sits in the last byte. Both use the same sum, and
 * the builders fill in everything else before they seal.
 */
#include "sim/Report.h"

namespace sim {

std::uint8_t xorChecksum(std::span<const std::uint8_t> bytes) {
    std::uint8_t x = 0;
    for (auto b : bytes) {
        x ^= b;
    }
    // The 1 is added modulo 256: no bytes give 1, and 0x01, 0x02 give 0x03 + 1 = 0x04.
    return static_cast<std::uint8_t>(x + 1);
}

bool checksumValid(const Report& report) {
    // The sum covers byte 1 up to the byte before the checksum, leaving out the report id. The
    // index comes from the report, so its range is tested before use.
    const std::size_t l = report[3];
    if (l < kMinChecksumIndex || l > kMaxChecksumIndex) {
        return false;
    }
    return xorChecksum(std::span(report).subspan(1, l - 1)) == report[l];
}

// Needs a valid index in byte 3, which is not checked here.
void seal(Report& report) {
    const std::size_t l = report[3];
    report[l] = xorChecksum(std::span(report).subspan(1, l - 1));
}

Report makeReply(std::uint8_t kind, std::span<const std::uint8_t> data) {
    Report r;
    r.fill(0xFF);
    r[0] = kReportId;
    // Data beyond the room before the highest checksum index is cut off.
    const std::size_t n = data.size() > kMaxChecksumIndex - kMinChecksumIndex
                              ? kMaxChecksumIndex - kMinChecksumIndex
                              : data.size();
    r[3] = static_cast<std::uint8_t>(kMinChecksumIndex + n);
    r[4] = kind;
    for (std::size_t i = 0; i < n; ++i) {
        r[5 + i] = data[i];
    }
    seal(r);
    return r;
}

Report makeError(std::uint8_t code) {
    const std::uint8_t data[] = {code};
    return makeReply(kKindError, data);
}

Report makeFixedFormatError(std::uint8_t code) {
    Report r = makeError(code);
    // Comes second because this sum also covers the bytes that makeError() wrote.
    sealFixedFormat(r);
    return r;
}

std::uint8_t fixedFormatChecksum(const Report& report) {
    // Fill bytes count too, so a change to any byte from 1 on calls for sealing again.
    return xorChecksum(std::span(report).subspan(1, kReportSize - 2));
}

void sealFixedFormat(Report& report) {
    report[kReportSize - 1] = fixedFormatChecksum(report);
}

Report makeFixedFormatReply(std::span<const std::uint8_t> data) {
    Report r;
    r.fill(0xFF);
    r[0] = kReportId;
    r[2] = kFixedFormatEcho;
    const std::size_t n = data.size() < kFixedDataSize ? data.size() : kFixedDataSize;
    for (std::size_t i = 0; i < n; ++i) {
        r[kFixedDataOffset + i] = data[i];
    }
    sealFixedFormat(r);
    return r;
}

Report makeTouchReady(std::uint8_t value) {
    const std::uint8_t data[] = {value};
    return makeReply(kKindTouchReady, data);
}

}  // namespace sim
