/*
 * Keeps the chip in flash mode for an object's lifetime: the constructor switches the link and
 * then drives the pins, and Leave restores the link before releasing them.
 */
#include "tools/flows/flashmode/FlashModeLink.h"

#include "chip/ChipConstants.h"
#include "hidbridge.h"

#include <array>

FlashModeEntry::FlashModeEntry(LinkSession& link, LinkSession::LeaveFrom leaveFrom) : m_link(link) {
    m_link.SwitchToI2c(chip::rom::kFlashModeAddress, leaveFrom, 2);
    if (!m_link.HasDevice()) {
        return;
    }
    // Only the second pin moves, high, low and high again, while the first stays 0 and the third
    // 1.
    for (const auto& pins : {std::array<std::uint8_t, 3>{0, 1, 1}, {0, 0, 1}, {0, 1, 1}}) {
        KV_Brodix_IO_Ctrl(m_link.Device(), pins[0], pins[1], pins[2]);
    }
}

FlashModeEntry::~FlashModeEntry() {
    Leave();
}

void FlashModeEntry::Leave() {
    if (m_bLeft) {
        // Makes a second call harmless, so an explicit Leave can set the order and the destructor
        // still runs.
        return;
    }
    m_bLeft = true;
    m_link.Restore();
    if (m_link.HasDevice()) {
        KV_Brodix_IO_Ctrl(m_link.Device(), 1, 1, 1);
    }
}
