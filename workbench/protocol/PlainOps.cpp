/*
 * Carries out mode changes, nibble trims, scan waits and calibration as sequences of single
 * register accesses through ReadReg and WriteReg of comm. A value is used only after its read has
 * succeeded, and a failed access ends the operation. switchMode and calibrate judge the chip by
 * the same masked field of the mode register, and the polling loops wait before each read. toWords
 * stands apart and only converts bytes in memory.
 */
#include "protocol/PlainOps.h"

#include "chip/ChipConstants.h"
#include "platform/Clock.h"

using namespace comm_status;

namespace plainops {

namespace {

constexpr int kScanPolls = 20;
constexpr int kScanPollMs = 8;

std::uint8_t modeField(std::uint8_t value) {
    return value & chip::plain::kModeFieldMask;
}

}  // namespace

CommStatus switchMode(CComm& comm, std::uint8_t target) {
    if (comm.m_nInterface != kInterfaceI2c) {
        return kCommError;
    }
    std::uint8_t value = 0;
    CommStatus st = comm.ReadReg(chip::plain::kModeRegister, &value);
    if (st != kOk) {
        return st;
    }
    // Only the field is compared, so when it already matches, nothing is written and the other
    // bits may still differ from target.
    if (modeField(value) == modeField(target)) {
        return kOk;
    }
    // target is written whole, not merged with the value just read, so it must also carry the
    // wanted bits outside the field.
    st = comm.WriteReg(chip::plain::kModeRegister, target);
    if (st != kOk) {
        return st;
    }
    st = comm.ReadReg(chip::plain::kModeRegister, &value);
    if (st != kOk) {
        return st;
    }
    return modeField(value) == modeField(target) ? kOk : kCommError;
}

CommStatus setNibble(CComm& comm, std::uint8_t reg, std::uint8_t channel, std::uint8_t value) {
    std::uint8_t current = 0;
    const CommStatus st = comm.ReadReg(reg, &current);
    if (st != kOk) {
        return st;
    }
    // The neighbour's nibble is kept from the read. With current 0xA5 and value 3, an odd channel
    // gives 0x35 and an even one 0xA3; the upper bits of value are dropped.
    const auto updated = (channel & 1) ? static_cast<std::uint8_t>(((value & 0x0F) << 4) | (current & 0x0F))
                                       : static_cast<std::uint8_t>((current & 0xF0) | (value & 0x0F));
    return comm.WriteReg(reg, updated);
}

CommStatus getNibble(CComm& comm, std::uint8_t reg, std::uint8_t channel, std::uint8_t* value) {
    std::uint8_t current = 0;
    const CommStatus st = comm.ReadReg(reg, &current);
    // After a failed read *value keeps what the caller had in it.
    if (st == kOk) {
        *value = (channel & 1) ? static_cast<std::uint8_t>(current >> 4)
                               : static_cast<std::uint8_t>(current & 0x0F);
    }
    return st;
}

CommStatus pollScan(CComm& comm, std::uint8_t reg, bool (*done)(std::uint8_t)) {
    for (int poll = 0; poll < kScanPolls; ++poll) {
        // The wait precedes the read, so even the first poll gives the chip 8 ms; a scan that
        // never finishes takes at least 160 ms.
        platform::delayMs(kScanPollMs);
        std::uint8_t value = 0;
        if (const CommStatus st = comm.ReadReg(reg, &value); st != kOk) {
            return CComm::FoldFailure(st);
        }
        if (done(value)) {
            return kOk;
        }
    }
    return kCommError;
}

CommStatus calibrate(CComm& comm, int polls, int intervalMs, bool endsInFactory, std::uint8_t* done,
                     const std::stop_token& stop) {
    const CommStatus started = comm.WriteReg(chip::plain::kCommandRegister, chip::plain::kCommandCalibrate);
    if (started != kOk) {
        return started;
    }
    // Counting from 1 makes poll == polls the last round and poll >= 2 the second.
    for (int poll = 1; poll <= polls; ++poll) {
        // A stop only ends the waiting; no command is sent to the chip to cancel the calibration
        // already started.
        if (!platform::delayMs(intervalMs, stop)) {
            return kOk;
        }
        std::uint8_t value = 0;
        const CommStatus st = comm.ReadReg(chip::plain::kModeRegister, &value);
        if (st != kOk) {
            if (poll == polls) {
                *done = 0;
            }
            return st;
        }
        if (modeField(value) == chip::plain::kModeWork) {
            *done = 1;
            return kOk;
        }
        // The chip reads factory mode until it has taken the command, so that mode counts as the
        // end only once the first poll has passed.
        if (endsInFactory && poll >= 2 && modeField(value) == chip::plain::kModeFactory) {
            *done = 3;
            return kOk;
        }
    }
    // kOk is also the result when no end was seen, so the caller must preset *done to tell this
    // from a finished calibration.
    return kOk;
}

void toWords(const std::uint8_t* data, std::uint32_t n, std::uint32_t* out) {
    // An odd last byte is ignored: n = 5 gives two words. The bytes 0x01, 0x2C give 300.
    for (std::uint32_t k = 0; k < n / 2; ++k) {
        out[k] = static_cast<std::uint32_t>(data[2 * k]) * 256 + data[2 * k + 1];
    }
}

}  // namespace plainops
