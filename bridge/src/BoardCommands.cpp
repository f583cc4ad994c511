// Single-report configuration and board control commands.

#include "Exports.h"

#include <algorithm>

using namespace hidbridge;

namespace {

// The first byte given to request or buildRequest. The OTP handlers expect it back in byte 4 of
// the reply. Reading and writing OTP share kOtp and differ in the second payload byte.
enum Command : uint8_t {
    kGetVersion = 0x01,
    kSetInterface = 0x02,
    kGetInterface = 0x03,
    kSetSlaveAddr = 0x04,
    kGetSlaveAddr = 0x05,
    kSetI2cClock = 0x06,
    kGetI2cClock = 0x07,
    kSetByteDelay = 0x08,
    kGetByteDelay = 0x09,
    kSetWrDelay = 0x0A,
    kGetWrDelay = 0x0B,
    kSetSpi = 0x10,
    kGetSpi = 0x11,
    kSetCsMode = 0x12,
    kGetCsMode = 0x13,
    kSetPins = 0x14,
    kSetPower = 0x15,
    kSetVpp = 0x16,
    kSetLeds = 0x17,
    kSetTouchMode = 0x18,
    kGetTouchMode = 0x19,
    kSetTouchCycle = 0x1A,
    kGetTouchCycle = 0x1B,
    kOtp = 0x24,
    kDebugEntry = 0x25,
};

constexpr std::size_t kOtpRow = 32;
constexpr uint8_t kMaxDebugPattern = 53;

// Without a runtime nothing can be sent, and the caller gets the same status as for a failed
// write. The rt reference is held until the command has ended.
int ack(const Report& req) {
    auto rt = acquireRuntime();
    return rt ? ackCommand(*rt, req) : comm_status::kWriteUsbError;
}

int set1(uint8_t command, uint8_t value) {
    return ack(request(command, {value}));
}

// A query answered by one data byte.
int get1(uint8_t command, uint8_t* out) {
    // Tested before the runtime is acquired, so a call with a null pointer neither starts the
    // library nor sends anything.
    if (!out) {
        return comm_status::kInvalidParameter;
    }
    auto rt = acquireRuntime();
    if (!rt) {
        return comm_status::kWriteUsbError;
    }
    // The reply's data begins at byte 5, right after the command byte. The caller's variable is
    // written only inside the lambda, so it keeps its value when echoQuery does not run it.
    return echoQuery(*rt, request(command), 1, [out](const Report& r) { *out = r[5]; });
}

// A query answered by two data bytes.
int get2(uint8_t command, uint8_t* a, uint8_t* b) {
    // Both pointers are required; a caller interested in one of the values must still supply a
    // place for the other.
    if (!a || !b) {
        return comm_status::kInvalidParameter;
    }
    auto rt = acquireRuntime();
    if (!rt) {
        return comm_status::kWriteUsbError;
    }
    return echoQuery(*rt, request(command), 2, [a, b](const Report& r) {
        *a = r[5];
        *b = r[6];
    });
}

// Area byte of an OTP request: other areas than 0 to 2 go out as 0xFF.
uint8_t otpArea(uint8_t area) {
    // A wrong area is not refused here: area 3 still makes a request, sent with 0xFF, and the
    // reply decides the result.
    return area <= 2 ? area : 0xFF;
}

}  // namespace

extern "C" {

int KV_Get_BrodixFirmware_Version(uint32_t, uint8_t* major, uint8_t* minor) {
    return get2(kGetVersion, major, minor);
}

// The value goes out as given, as in the other setters here: no range is checked on the host side.
int KV_SetInterface(uint32_t, uint8_t iface) {
    return set1(kSetInterface, iface);
}
int KV_GetInterface(uint32_t, uint8_t* iface) {
    return get1(kGetInterface, iface);
}
int KV_SetSlaveAddr(uint32_t, uint8_t address) {
    return set1(kSetSlaveAddr, address);
}
int KV_GetSlaveAddr(uint32_t, uint8_t* address) {
    return get1(kGetSlaveAddr, address);
}
int KV_I2C_Conf(uint32_t, uint8_t clock) {
    return set1(kSetI2cClock, clock);
}
int KV_GetI2CConf(uint32_t, uint8_t* clock) {
    return get1(kGetI2cClock, clock);
}
int KV_Set_IIC_ByteDelay(uint32_t, uint8_t delay) {
    return set1(kSetByteDelay, delay);
}
int KV_Get_IIC_ByteDelay(uint32_t, uint8_t* delay) {
    return get1(kGetByteDelay, delay);
}

int KV_Set_IIC_WR_Delay(uint32_t, uint16_t delay) {
    // Low byte first: a delay of 0x1234 goes out as 0x34, 0x12.
    return ack(request(kSetWrDelay, {static_cast<uint8_t>(delay & 0xFF), static_cast<uint8_t>(delay >> 8)}));
}

int KV_Get_IIC_WR_Delay(uint32_t, uint16_t* delay) {
    if (!delay) {
        return comm_status::kInvalidParameter;
    }
    auto rt = acquireRuntime();
    if (!rt) {
        return comm_status::kWriteUsbError;
    }
    // Puts the two bytes together in the order the setter sends them: 0x34 in byte 5 and 0x12 in
    // byte 6 give 0x1234.
    return echoQuery(*rt, request(kGetWrDelay), 2,
                     [delay](const Report& r) { *delay = static_cast<uint16_t>(r[5] | (r[6] << 8)); });
}

int KV_SPIConf(uint32_t, uint8_t clock, uint8_t mode) {
    return ack(request(kSetSpi, {clock, mode}));
}
int KV_GetSPIConf(uint32_t, uint8_t* clock, uint8_t* mode) {
    return get2(kGetSpi, clock, mode);
}
int KV_SPI_CS_ModeConf(uint32_t, uint8_t mode) {
    return set1(kSetCsMode, mode);
}
int KV_Get_SPI_CS_ModeConf(uint32_t, uint8_t* mode) {
    return get1(kGetCsMode, mode);
}
int KV_Brodix_IO_Ctrl(uint32_t, uint8_t a, uint8_t b, uint8_t c) {
    return ack(request(kSetPins, {a, b, c}));
}
int KV_Brodix_Power_Ctrl(uint32_t, uint8_t on) {
    return set1(kSetPower, on);
}
int KV_Brodix_VPP_Ctrl(uint32_t, uint8_t level) {
    return set1(kSetVpp, level);
}
int KV_Brodix_LED_Ctrl(uint32_t, uint8_t a, uint8_t b, uint8_t c) {
    return ack(request(kSetLeds, {a, b, c}));
}
int KV_SetReadTouchMode(uint32_t, uint8_t mode) {
    return set1(kSetTouchMode, mode);
}
int KV_GetReadTouchMode(uint32_t, uint8_t* mode) {
    return get1(kGetTouchMode, mode);
}
int KV_SetReadTouchCycle(uint32_t, uint8_t cycle) {
    return set1(kSetTouchCycle, cycle);
}
int KV_GetReadTouchCycle(uint32_t, uint8_t* cycle) {
    return get1(kGetTouchCycle, cycle);
}

// The caller must supply 32 readable bytes; there is no length argument to check them against.
int KV_OTP_Write(uint32_t, const uint8_t* data, uint16_t address, uint8_t area) {
    if (!data) {
        return comm_status::kInvalidParameter;
    }
    auto rt = acquireRuntime();
    if (!rt) {
        return comm_status::kWriteUsbError;
    }
    // Area, 0 for a write, the address with its low byte first, then the row: 36 bytes in all.
    // Address 0x0120 goes out as 0x20, 0x01.
    uint8_t payload[4 + kOtpRow] = {otpArea(area), 0, static_cast<uint8_t>(address & 0xFF),
                                    static_cast<uint8_t>(address >> 8)};
    std::copy_n(data, kOtpRow, payload + 4);
    const Report req = buildRequest(kOtp, payload);
    return runTries(*rt, std::span(&req, 1), 1, 1, [](const ReplySlots::Snapshot& s) -> int {
        const Report& r = s.slots[0];
        // Integrity comes first, because the kind and error code of a damaged reply mean nothing.
        // After that an echo of the command is success, an error reply gives its own status, and
        // any other kind is unexpected.
        if (!replyIntact(r)) {
            return comm_status::kChecksum;
        }
        if (r[4] == kOtp) {
            return comm_status::kOk;
        }
        return r[4] == kKindError ? errorReplyStatus(r) : comm_status::kReturnPacketError;
    });
}

int KV_OTP_Read(uint32_t, uint8_t* data, uint16_t address, uint8_t area) {
    if (!data) {
        return comm_status::kInvalidParameter;
    }
    auto rt = acquireRuntime();
    if (!rt) {
        return comm_status::kWriteUsbError;
    }
    // The same command with 1 in the second byte asks for a read, and the request ends after the
    // address.
    const Report req = request(
        kOtp, {otpArea(area), 1, static_cast<uint8_t>(address & 0xFF), static_cast<uint8_t>(address >> 8)});
    return runTries(*rt, std::span(&req, 1), 1, 1, [data](const ReplySlots::Snapshot& s) -> int {
        const Report& r = s.slots[0];
        if (!replyIntact(r)) {
            return comm_status::kChecksum;
        }
        if (r[4] == kKindError) {
            return errorReplyStatus(r);
        }
        // An echoed command is not enough: a value above 1 in byte 5 also makes the reply
        // unexpected.
        if (r[4] != kOtp || r[5] > 1) {
            return comm_status::kReturnPacketError;
        }
        // The row is whole or not at all: a short reply would leave stale bytes behind.
        if (r[3] < 9 + kOtpRow) {
            // The limit is 9 + 32 = 41, so a reply with 40 in byte 3 is refused and data stays
            // untouched.
            return comm_status::kReturnPacketError;
        }
        // Copies reply bytes 9 to 40; the caller's buffer must have room for all 32.
        std::copy_n(r.begin() + 9, kOtpRow, data);
        return comm_status::kOk;
    });
}

int KV_ENTER_DEBUG_MODE(uint32_t, const uint8_t* data, uint8_t n, uint8_t b, uint8_t c, uint8_t d) {
    // The upper limit protects the fixed payload array below. A null data is accepted when n is 0,
    // and the request then carries no pattern.
    if (n > kMaxDebugPattern || (n > 0 && !data)) {
        return comm_status::kInvalidParameter;
    }
    auto rt = acquireRuntime();
    if (!rt) {
        return comm_status::kWriteUsbError;
    }
    // Sized for the longest pattern: 2 + 53 + 3 = 58 bytes. The array is not cleared, so only the
    // part filled below may be sent.
    uint8_t payload[2 + kMaxDebugPattern + 3];
    payload[0] = 0;
    payload[1] = n;
    if (n > 0) {
        std::copy_n(data, n, payload + 2);
    }
    // The three values follow the pattern directly, wherever it ends. With n = 4 the pattern fills
    // bytes 2 to 5, b, c and d land in 6, 7 and 8, and the span covers n + 5 = 9 bytes. With n =
    // 53 it covers the whole array.
    payload[2 + n] = b;
    payload[3 + n] = c;
    payload[4 + n] = d;
    return ackCommand(*rt, buildRequest(kDebugEntry, std::span(payload, n + 5u)));
}

}  // extern "C"
