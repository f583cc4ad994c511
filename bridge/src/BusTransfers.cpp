// Transfers between the PC and the chip on I2C or SPI, through the board: one transaction of up to
// ten request reports and up to seven replies, one try.

#include "Exports.h"
#include "TransferFraming.h"

#include <algorithm>

using namespace hidbridge;
using namespace hidbridge::transfer;

namespace {

enum Command : uint8_t {
    kSpiTransfer = 0x20,
    kI2cTransfer = 0x21,
    kSpiFirmware = 0x22,
    kI2cFixedTransfer = 0x23,
};

// The board's sequence bytes of the first reply and of its continuations.
constexpr uint8_t kLastSequence = 1;

uint8_t high(std::size_t v) {
    return static_cast<uint8_t>(v >> 8);
}
uint8_t low(std::size_t v) {
    return static_cast<uint8_t>(v & 0xFF);
}

// Lengths and buffers the caller gave; the read length counts only with a place to read to.
bool argumentsValid(const uint8_t* wr, uint16_t wlen, uint16_t rlen) {
    return wlen <= kMaxWrite && rlen <= kMaxRead && (wlen > 0 || rlen > 0) && (wlen == 0 || wr);
}

int runOnce(const Requests& requests, std::size_t expected, const ReplyCheck& check) {
    auto rt = acquireRuntime();
    if (!rt) {
        return comm_status::kWriteUsbError;
    }
    return runTries(*rt, requests.span(), static_cast<uint8_t>(expected), 1, check);
}

// Echo replies of 0x20 and 0x21, in order: each must be intact, the echo of the command and carry
// sequence byte 0 or 1; their data go to rd one after the other. A set that brings fewer bytes than
// asked is not a success.
int checkEchoReplies(const ReplySlots::Snapshot& s, uint8_t command, std::size_t expected, uint8_t* rd,
                     std::size_t rlen) {
    std::size_t copied = 0;
    for (std::size_t i = 0; i < expected; ++i) {
        if (i >= s.count) {
            return comm_status::kResponseTimeout;
        }
        const Report& r = s.slots[i];
        if (!replyIntact(r)) {
            return comm_status::kChecksum;
        }
        if (r[4] != command) {
            return r[4] == kKindError ? errorReplyStatus(r) : comm_status::kReturnPacketError;
        }
        if (rlen == 0) {
            return comm_status::kOk;
        }
        if (replyDataLength(r) < 1 || r[5] > kLastSequence) {
            return comm_status::kReturnPacketError;
        }
        const std::size_t n = std::min(replyDataLength(r) - 1, rlen - copied);
        std::copy_n(r.begin() + 6, n, rd + copied);
        copied += n;
    }
    return copied == rlen ? comm_status::kOk : comm_status::kReturnPacketError;
}

// Fixed-format replies of 0x23: reply i carries bytes 60i to 60i+59 of the read.
int checkFixedReplies(const ReplySlots::Snapshot& s, std::size_t expected, uint8_t* rd, std::size_t rlen) {
    for (std::size_t i = 0; i < expected; ++i) {
        if (i >= s.count) {
            return comm_status::kResponseTimeout;
        }
        const Report& r = s.slots[i];
        if (!fixedReplyIntact(r)) {
            return comm_status::kChecksum;
        }
        if (r[2] != kFixedFormatEcho) {
            if (r[4] == kKindError) {
                return r[5] != comm_status::kOk ? r[5] : comm_status::kReturnPacketError;
            }
            return comm_status::kReturnPacketError;
        }
        if (rlen == 0) {
            return comm_status::kOk;
        }
        const std::size_t at = i * kFixedReplyData;
        const std::size_t n = std::min(kFixedReplyData, rlen - at);
        std::copy_n(r.begin() + kFixedDataOffset, n, rd + at);
    }
    return comm_status::kOk;
}

int echoTransfer(uint8_t command, const uint8_t* wr, uint16_t wlen, uint8_t* rd, uint16_t rlen) {
    if (!rd) {
        rlen = 0;
    }
    if (!argumentsValid(wr, wlen, rlen)) {
        return comm_status::kInvalidParameter;
    }
    const uint8_t header[] = {high(wlen), low(wlen), high(rlen), low(rlen)};
    const auto requests = buildRequests(command, header, std::span(wr, wlen));
    const std::size_t expected = replyCount(rlen, kEchoReplyData);
    return runOnce(requests, expected, [&](const ReplySlots::Snapshot& s) {
        return checkEchoReplies(s, command, expected, rd, rlen);
    });
}

}  // namespace

extern "C" {

int KV_IIC_IO(uint32_t, const uint8_t* wr, uint16_t wlen, uint8_t* rd, uint16_t rlen) {
    return echoTransfer(kI2cTransfer, wr, wlen, rd, rlen);
}

int KV_SPI_IO(uint32_t, const uint8_t* wr, uint16_t wlen, uint8_t* rd, uint16_t rlen) {
    return echoTransfer(kSpiTransfer, wr, wlen, rd, rlen);
}

int KV_Orvex_IIC_IO(uint32_t, const uint8_t* wr, uint16_t wlen, uint8_t* rd, uint16_t rlen, uint8_t extra) {
    if (!rd) {
        rlen = 0;
    }
    if (!argumentsValid(wr, wlen, rlen)) {
        return comm_status::kInvalidParameter;
    }
    // The extra byte takes the place of the read length's low byte.
    const uint8_t header[] = {high(wlen), low(wlen), high(rlen), extra};
    const auto requests = buildRequests(kI2cFixedTransfer, header, std::span(wr, wlen));
    // Each reply brings 60 bytes; all of them must be in before anything counts as read.
    const std::size_t expected = replyCount(rlen, kFixedReplyData);
    return runOnce(requests, expected,
                   [&](const ReplySlots::Snapshot& s) { return checkFixedReplies(s, expected, rd, rlen); });
}

int KV_SPI_Update_TP_FW(uint32_t, const uint8_t* data, uint16_t len) {
    if (!data || len == 0 || len > kMaxWrite) {
        return comm_status::kInvalidParameter;
    }
    const uint8_t header[] = {high(len), low(len)};
    const auto requests = buildRequests(kSpiFirmware, header, std::span(data, len));
    return runOnce(requests, 1, [](const ReplySlots::Snapshot& s) -> int {
        const Report& r = s.slots[0];
        if (!replyIntact(r)) {
            return comm_status::kChecksum;
        }
        if (r[4] == kSpiFirmware) {
            return comm_status::kOk;
        }
        return r[4] == kKindError ? errorReplyStatus(r) : comm_status::kReturnPacketError;
    });
}

}  // extern "C"
