// The ADC test mode of a chip in factory mode: the mode switch and the page reads.

#include "protocol/CComm.h"

#include "chip/ChipConstants.h"
#include "protocol/ChipFrames.h"

#include <array>

using namespace comm_status;
namespace adc = chip::adc;

namespace {

constexpr std::size_t kPageHeader = 6;  // three leading bytes, frame, segment, page

// Reads four bits as two's complement: 7 stays 7, 8 becomes -8 and 15 becomes -1.
std::int32_t signedNibble(std::uint8_t n) {
    return n > 7 ? static_cast<std::int32_t>(n) - 16 : n;
}

}  // namespace

CommStatus CComm::SetAdcMode(std::uint8_t a, std::uint8_t b) {
    const CommStatus st = chipframe::i2cLink(*this);
    if (st != kOk) {
        return st;
    }
    if (b < adc::kLowestRate || b > adc::kHighestRate) {
        return kInvalidParameter;
    }
    // Only the low two bits of a are kept and land in bits 4 and 5: a = 2 adds 0x20, and a = 5 is
    // cut to 1 and adds 0x10. b goes in unshifted.
    const auto mode = static_cast<std::uint8_t>(adc::kModeMarker | (a & 0x03) << 4 | b);
    return chipframe::i2c(*this, std::array{adc::kModeCommand, mode});
}

CommStatus CComm::ReadAdcPage(std::uint8_t* frame, std::uint8_t* segment, std::uint8_t* page,
                              std::int32_t* nibbles, std::uint32_t* bytes) {
    if (m_hDevice == 0) {
        return kNoDevice;
    }
    std::array<std::uint8_t, adc::kPageLength> buffer{};
    const CommStatus st = chipframe::i2c(*this, {}, buffer);
    if (st != kOk) {
        return st;
    }
    *frame = buffer[3];
    *segment = buffer[4];
    *page = buffer[5];
    // Each data byte is delivered twice, whole and as two signed halves, high half first: 0xF3
    // gives 243 in bytes, then -1 and 3 in nibbles. So nibbles needs twice the room of bytes.
    for (std::size_t i = 0; i < adc::kPageData; ++i) {
        const std::uint8_t b = buffer[kPageHeader + i];
        bytes[i] = b;
        nibbles[2 * i] = signedNibble(static_cast<std::uint8_t>(b >> 4));
        nibbles[2 * i + 1] = signedNibble(static_cast<std::uint8_t>(b & 0x0F));
    }
    return kOk;
}
