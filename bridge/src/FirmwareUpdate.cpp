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
    // A try is repeated, with the same bytes, only while the packet could not be written.
    const Report req = buildRequest(kUpdatePacket, std::span(payload, n + 1));
    return runTriesUntilSent(*rt, std::span(&req, 1), 1, 3, [phase](const ReplySlots::Snapshot& s) -> int {
        const Report& r = s.slots[0];
        if (!replyIntact(r)) {
            return comm_status::kChecksum;
        }
        if (r[4] == kUpdatePacket) {
            return replyDataLength(r) >= 1 && r[5] == phase ? comm_status::kOk
                                                            : comm_status::kReturnPacketError;
        }
        return r[4] == kKindError ? errorReplyStatus(r) : comm_status::kReturnPacketError;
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
