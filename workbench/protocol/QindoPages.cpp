/*
 * Translates a trim kind, channel and chip class into a page, a register and a flag for shared
 * registers. The trim kind picks the base register, the class picks the paging scheme, and the
 * channel's position within its page is added to the base. Nothing is read or written here;
 * switching to the page is left to the caller.
 */
#include "protocol/QindoPages.h"

#include "chip/ChipConstants.h"

namespace qindopages {

namespace {

namespace reg = chip::plain;

constexpr std::uint8_t kWideTx = 40;  // Tx channels on the first page of classes 0 and 1
constexpr std::uint8_t kWideRx = 30;  // Rx channels likewise
constexpr std::uint8_t kNarrow = 20;  // channels a page for classes 2 and 3

std::uint8_t baseOf(Trim trim) {
    switch (trim) {
        case Trim::TxOrder:
            return reg::kTxOrderBase;
        case Trim::TxCap:
            return reg::kTxCapBase;
        case Trim::RxCap:
            return reg::kRxCapBase;
        case Trim::TxOffset:
            return reg::kTxOffsetBase;
        case Trim::RxOffset:
            return reg::kRxOffsetBase;
    }
    return 0;
}

bool isOffset(Trim trim) {
    return trim == Trim::TxOffset || trim == Trim::RxOffset;
}

bool isRx(Trim trim) {
    return trim == Trim::RxCap || trim == Trim::RxOffset;
}

}  // namespace

Place placeOf(Trim trim, std::uint8_t channel, std::uint32_t chipClass) {
    const std::uint8_t base = baseOf(trim);
    if (chipClass == 2 || chipClass == 3) {
        std::uint8_t page = 0;
        std::uint8_t first = 0;
        // Tested from the highest page down, so the first match is the right one. Channel 45 gives
        // page 0x70, first 40 and register base + 5.
        if (channel >= 3 * kNarrow) {
            page = reg::kPage30;
            first = 3 * kNarrow;
        } else if (channel >= 2 * kNarrow) {
            page = reg::kPage70;
            first = 2 * kNarrow;
        } else if (channel >= kNarrow) {
            page = reg::kPage60;
            first = kNarrow;
        }
        return {page, static_cast<std::uint8_t>(base + (channel - first)), false};
    }
    const std::uint8_t width = isRx(trim) ? kWideRx : kWideTx;
    const bool paged = channel >= width;
    // Numbering restarts on the second page. For TxOffset, channel 43 becomes index 3 and register
    // base + 1 on page 0x50, shared with channel 42.
    const auto index = static_cast<std::uint8_t>(paged ? channel - width : channel);
    const auto offset = static_cast<std::uint8_t>(isOffset(trim) ? index / 2 : index);
    return {paged ? reg::kPage50 : std::uint8_t{0}, static_cast<std::uint8_t>(base + offset), isOffset(trim)};
}

}  // namespace qindopages
