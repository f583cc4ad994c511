// The ways into the chip's boot loader: a reset through a work-mode register or the reset pin,
// followed by the entry pattern inside the short window in which the boot loader listens.

#include "protocol/CComm.h"

#include "chip/ChipConstants.h"
#include "hidbridge.h"
#include "platform/Clock.h"
#include "protocol/ChipFrames.h"

#include <array>
#include <span>

using namespace comm_status;

namespace {

constexpr int kSoftResetGapMs = 30;
constexpr int kBootResetGapMs = 50;
constexpr int kBoot7905ResetGapMs = 60;
constexpr int kPatternGapMs = 1;

// The lead of each entry between the reset and the first pattern byte, added to the caller's delay.
constexpr int kLead7902Ms = 15;
constexpr int kLead7903Ms = 30;
constexpr int kLead7905Ms = 10;
constexpr int kLead7906Ms = 10;

// The caller's delay plus the entry's lead, kept wide: any int delay is accepted, and a sum of
// zero or less is no wait at all.
void waitBeforePattern(int delay, int leadMs) {
    platform::delayMs(static_cast<std::int64_t>(delay) + leadMs);
}

// The two pattern bytes, each as its own transfer on the object's interface; their results are
// not looked at.
void sendPatternBytes(CComm& comm) {
    for (std::uint8_t b : chip::kEntryPattern) {
        comm.Transfer(&b, 1, nullptr, 0);
    }
}

struct RegisterEntry {
    std::uint8_t resetRegister;
    int leadMs;
    bool spiPattern;  // the pattern also goes out on SPI
};

}  // namespace

// ---- Register resets ------------------------------------------------------------------------

bool CComm::SoftReset() {
    if (m_hDevice == 0) {
        return false;
    }
    std::uint8_t value = 0;
    if (ReadFactoryReg(chip::kFactoryModeRegister, &value) == kOk) {
        return false;
    }
    if (ReadReg(chip::kWorkModeRegister, &value) != kOk) {
        return false;
    }
    WriteReg(chip::kResetRegister, chip::kResetKey[0]);
    platform::delayMs(kSoftResetGapMs);
    return WriteReg(chip::kResetRegister, chip::kResetKey[1]) == kOk;
}

namespace {

// One behaviour behind slots 46 and 48 to 51: with check, only a chip that answers in work mode
// is reset (the reset key to its reset register); then, after the lead, the pattern.
bool enterBootByRegister(CComm& comm, int delay, bool check, const RegisterEntry& entry) {
    if (comm.m_hDevice == 0) {
        return false;
    }
    const bool sendsPattern =
        comm.m_nInterface == kInterfaceI2c || (comm.m_nInterface == kInterfaceSpi && entry.spiPattern);
    bool reset = true;
    if (check) {
        std::uint8_t value = 0;
        if (comm.ReadFactoryReg(chip::kFactoryModeRegister, &value) == kOk) {
            return false;
        }
        if (comm.ReadReg(chip::kWorkModeRegister, &value) != kOk) {
            return false;
        }
        const CommStatus first = comm.WriteReg(entry.resetRegister, chip::kResetKey[0]);
        platform::delayMs(kBootResetGapMs);
        const CommStatus second = comm.WriteReg(entry.resetRegister, chip::kResetKey[1]);
        reset = first == kOk && second == kOk;
    }
    if (reset && sendsPattern) {
        waitBeforePattern(delay, entry.leadMs);
        sendPatternBytes(comm);
    }
    return reset;
}

}  // namespace

bool CComm::EnterBoot7902(int delay, bool check) {
    return enterBootByRegister(*this, delay, check, {chip::kResetRegister, kLead7902Ms, false});
}

bool CComm::EnterBoot7903(int delay, bool check) {
    return enterBootByRegister(*this, delay, check, {chip::kResetRegister, kLead7903Ms, true});
}

bool CComm::EnterBoot7904(int delay, bool check) {
    return enterBootByRegister(*this, delay, check, {chip::kResetRegister, kLead7903Ms, true});
}

bool CComm::EnterBoot7907(int delay, bool check) {
    return enterBootByRegister(*this, delay, check, {chip::kResetRegister, kLead7903Ms, true});
}

bool CComm::EnterBoot7906(int delay, bool check) {
    return enterBootByRegister(*this, delay, check, {chip::kResetRegisterFC, kLead7906Ms, true});
}

bool CComm::EnterBoot7905(int delay) {
    if (m_hDevice == 0) {
        return false;
    }
    // These chips answer register 0 as a self-capacitance register or, in older firmware, as a
    // work-mode register; 0 there means the application runs and takes the reset.
    std::uint8_t value = 0xFF;
    if (ReadSCapReg(0, &value) != kOk && ReadReg(0, &value) != kOk) {
        return false;
    }
    if (value != 0) {
        return false;
    }
    const CommStatus first = WriteReg(chip::kResetRegisterBC, chip::kResetKey[0]);
    platform::delayMs(kBoot7905ResetGapMs);
    const CommStatus second = WriteReg(chip::kResetRegisterBC, chip::kResetKey[1]);
    const bool reset = first == kOk && second == kOk;
    if (reset && m_nInterface == kInterfaceI2c) {
        waitBeforePattern(delay, kLead7905Ms);
        sendPatternBytes(*this);
    }
    return reset;
}

// ---- Pin resets -----------------------------------------------------------------------------

namespace {

CommStatus enterBootByPins(CComm& comm, int delay, std::span<const std::uint8_t, 2> pattern) {
    CommStatus st = static_cast<CommStatus>(KV_Brodix_IO_Ctrl(comm.m_hDevice, 0, 1, 1));
    if (st != kOk) {
        return st;
    }
    const auto released = static_cast<CommStatus>(KV_Brodix_IO_Ctrl(comm.m_hDevice, 1, 1, 1));
    platform::delayMs(delay);
    if (released != kOk) {
        return released;
    }
    chipframe::i2c(comm, pattern.first<1>());
    platform::delayMs(kPatternGapMs);
    return chipframe::i2c(comm, pattern.last<1>());
}

}  // namespace

CommStatus CComm::EnterBootByPins(int delay) {
    if (m_hDevice == 0) {
        return kNoDevice;
    }
    return enterBootByPins(*this, delay, chip::kEntryPattern);
}

CommStatus CComm::EnterBootByPins50(int delay, int after) {
    if (m_hDevice == 0) {
        return kNoDevice;
    }
    const CommStatus st = enterBootByPins(*this, delay, chip::kOtpEntryPattern);
    platform::delayMs(after);
    return st;
}
