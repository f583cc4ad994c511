/*
 * XORs the start of an image with bytes from a shift register that each call builds anew, so equal
 * seeds give equal key bytes.
 */
#include "tools/filetools/FirmwareScrambler.h"

#include "chip/ChipConstants.h"

#include <algorithm>

namespace {

class ScramblerRegister {
public:
    explicit ScramblerRegister(std::uint32_t seed) : m_state(seed & chip::kScramblerMask) {}

    std::uint8_t Next() {
        // Taken before the step, so image byte 0 meets the seed's own low byte: seed 0x1A5 gives
        // 0xA5.
        const auto out = static_cast<std::uint8_t>(m_state & 0xFF);
        const std::uint32_t feedback =
            ((m_state >> chip::kScramblerTapA) ^ (m_state >> chip::kScramblerTapB)) & 1U;
        m_state = (m_state >> 1) | (feedback << 16);
        return out;
    }

private:
    std::uint32_t m_state;
};

}  // namespace

void ScrambleImage(std::span<std::uint8_t> image, std::uint32_t seed) {
    ScramblerRegister r(seed);
    const std::size_t n = std::min(image.size(), chip::kScrambledBytes);
    for (std::size_t i = 0; i < n; ++i) {
        image[i] ^= r.Next();
    }
}
