/*
 * Cuts a bus transfer into numbered-by-kind reports, header first and data spread over the rest,
 * and checks fixed-format replies, which have no length byte.
 */
#include "TransferFraming.h"

#include <algorithm>

namespace hidbridge::transfer {

namespace {

constexpr std::uint8_t kFirst = 0;
constexpr std::uint8_t kContinuation = 1;

}  // namespace

Requests buildRequests(std::uint8_t command, std::span<const std::uint8_t> header,
                       std::span<const std::uint8_t> data) {
    // Bytes 5 to 62 of a report: the sequence byte, then what it carries.
    std::array<std::uint8_t, kMaxPayload> payload;
    Requests out;
    std::size_t at = 0;
    // The body runs before the test, so a request without data still yields one report with its
    // header.
    do {
        std::size_t n = 0;
        payload[n++] = out.count == 0 ? kFirst : kContinuation;
        if (out.count == 0) {
            std::copy(header.begin(), header.end(), payload.begin() + 1);
            n += header.size();
        }
        // With a 4-byte header the first report takes 58 - 1 - 4 = 53 data bytes and each
        // continuation 57. Of 512 bytes 459 remain, which need nine continuations: ten reports,
        // exactly kMaxRequests.
        const std::size_t take = std::min(kMaxPayload - n, data.size() - at);
        std::copy_n(data.begin() + static_cast<std::ptrdiff_t>(at), take,
                    payload.begin() + static_cast<std::ptrdiff_t>(n));
        n += take;
        at += take;
        out.reports[out.count++] = buildRequest(command, std::span(payload).first(n));
    } while (at < data.size() && out.count < kMaxRequests);
    return out;
}

bool fixedReplyIntact(const Report& reply) {
    return checksum(reply.data() + 1, kReportSize - 2) == reply[kReportSize - 1];
}

}  // namespace hidbridge::transfer
