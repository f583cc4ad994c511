/*
 * Builds request reports and checks replies with one checksum rule, taken over bytes 1 to L-1, so
 * both directions agree on the framing.
 */
#include "Report.h"

#include <algorithm>

namespace hidbridge {

std::uint8_t checksum(const std::uint8_t* data, std::uint32_t len) {
    const std::uint32_t n = len % 256;
    std::uint8_t x = 0;
    for (std::uint32_t i = 0; i < n; ++i) {
        x ^= data[i];
    }
    return static_cast<std::uint8_t>(x + 1);
}

Report buildRequest(std::uint8_t command, std::span<const std::uint8_t> payload) {
    Report r;
    r.fill(0xFF);
    const std::size_t n = std::min(payload.size(), kMaxPayload);
    r[0] = kReportId;
    r[3] = static_cast<std::uint8_t>(kMinChecksumIndex + n);
    // A 2-byte payload gives L = 7: the checksum covers bytes 1 to 6 and lands in byte 7. A
    // payload cut to 58 bytes gives L = 63, the last byte.
    r[4] = command;
    std::copy_n(payload.begin(), n, r.begin() + 5);
    r[r[3]] = checksum(r.data() + 1, r[3] - 1u);
    return r;
}

bool replyIntact(const Report& reply) {
    const std::size_t l = reply[3];
    // L comes from the board, so it is bounded before it serves as a length and an index.
    if (l < kMinChecksumIndex || l > kMaxChecksumIndex) {
        return false;
    }
    return checksum(reply.data() + 1, static_cast<std::uint32_t>(l - 1)) == reply[l];
}

}  // namespace hidbridge
