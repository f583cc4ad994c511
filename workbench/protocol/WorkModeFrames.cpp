/*
 * Reads and writes single work-mode registers through the protocol object's Transfer, guarding
 * each frame with an exclusive-or check byte. The rule passed in must match the chip variant, or
 * reads fail with a checksum status.
 */
#include "protocol/WorkModeFrames.h"

#include "chip/ChipConstants.h"

#include <array>

namespace workmode {

namespace {
std::uint8_t seed(CheckRule rule) {
    return rule == CheckRule::WithCommand ? chip::kWorkCommand : 0;
}
}  // namespace

CommStatus read(CComm& comm, CheckRule rule, std::uint8_t reg, std::uint8_t* value) {
    if (comm.m_hDevice == 0) {
        return comm_status::kNoDevice;
    }
    const auto r = static_cast<std::uint8_t>(reg + chip::kWorkReadOffset);
    const std::array<std::uint8_t, 2> command{chip::kWorkCommand, r};
    std::array<std::uint8_t, 2> reply{};
    const CommStatus st = comm.Transfer(command.data(), 2, reply.data(), 2);
    if (st != comm_status::kOk) {
        return st;
    }
    // The check covers the register byte as sent, offset included. Register 0x3C goes out as 0x7C,
    // so value 1 needs check 0x81 with the command and 0x7D without. On a mismatch value isn't
    // written.
    if (reply[1] != (seed(rule) ^ r ^ reply[0])) {
        return comm_status::kChecksum;
    }
    *value = reply[0];
    return comm_status::kOk;
}

CommStatus write(CComm& comm, CheckRule rule, std::uint8_t reg, std::uint8_t value) {
    if (comm.m_hDevice == 0) {
        return comm_status::kNoDevice;
    }
    const std::array<std::uint8_t, 4> frame{chip::kWorkCommand, reg, value,
                                            static_cast<std::uint8_t>(seed(rule) ^ reg ^ value)};
    return comm.Transfer(frame.data(), 4, nullptr, 0);
}

}  // namespace workmode
