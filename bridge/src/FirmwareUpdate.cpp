// Replacing the board's own firmware: enter the loader, send the image in packets, leave it.

#include "Exports.h"

#include <algorithm>

using namespace hidbridge;

namespace {

constexpr uint8_t kEnterUpdate = 0x40;
constexpr uint8_t kUpdatePacket = 0x41;
constexpr uint8_t kExitUpdate = 0x42;
constexpr uint32_t kMaxPacket = 57;

int modeCommand(uint8_t command) {
    auto rt = acquireRuntime();
    return rt ? ackCommand(*rt, request(command)) : comm_status::kWriteUsbError;
}

int SendFwPacket(const uint8_t* data, uint32_t n, uint8_t phase) {
    if (n == 0 || n > kMaxPacket || !data) {
        return comm_status::kInvalidParameter;
    }
    auto rt = acquireRuntime();
    if (!rt) {
        return comm_status::kWriteUsbError;
    }
    uint8_t payload[1 + kMaxPacket];
    payload[0] = phase;
    std::copy_n(data, n, payload + 1);
    const Report req = buildRequest(kUpdatePacket, std::span(payload, n + 1));
    return runTriesUntilTaken(*rt, std::span(&req, 1), 1, 3, [phase](const ReplySlots::Snapshot& s) {
        const Report& r = s.slots[0];
        if (!replyIntact(r)) {
            // It may be the very confirmation of the packet, damaged on its way.
            return OnceVerdict{comm_status::kChecksum, false};
        }
        if (r[4] == kKindError) {
            return OnceVerdict{errorReplyStatus(r), true};
        }
        if (r[4] == kUpdatePacket && replyDataLength(r) >= 1) {
            // An echo naming another phase confirms some other packet, not this one.
            return r[5] == phase ? OnceVerdict{comm_status::kOk, false}
                                 : OnceVerdict{comm_status::kReturnPacketError, true};
        }
        // Not an answer to this packet at all (a stray reply of another request may come first):
        // whether the board took the packet is unknown.
        return OnceVerdict{comm_status::kReturnPacketError, false};
    });
}

}  // namespace

extern "C" {

int KV_Enter_Update_Brodix_FW_Mode(void) {
    return modeCommand(kEnterUpdate);
}
int KV_Exit_Update_Brodix_FW_Mode(void) {
    return modeCommand(kExitUpdate);
}
int KV_Send_Update_Brodix_FW_FirstPacket(const uint8_t* data, uint32_t n) {
    return SendFwPacket(data, n, 0);
}
int KV_Send_Update_Brodix_FW_MidPacket(const uint8_t* data, uint32_t n) {
    return SendFwPacket(data, n, 1);
}
int KV_Send_Update_Brodix_FW_EndPacket(const uint8_t* data, uint32_t n) {
    return SendFwPacket(data, n, 2);
}

}  // extern "C"
