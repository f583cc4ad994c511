#pragma once

#include "protocol/CComm.h"

#include <cstdint>
#include <span>

// The two flash areas a KR3x04 opens in flash mode, and the chip commands on one block of either.
enum class FlashArea {
    Main,  // 32 KB of program flash, addresses 0 to 0x7FFF
    Info,  // 1 KB of information flash, addresses 0 to 0x3FF (byte 6 holds the chip version)
};

inline constexpr std::uint32_t kMainFlashSize = 0x8000;
inline constexpr std::uint32_t kInfoFlashSize = 0x400;
// The flows move the flash in blocks of this size, the last one shorter when the length asks so.
inline constexpr std::uint32_t kFlashBlockSize = 256;

// "Main Memory" ticked chooses the main area.
constexpr FlashArea AreaOf(bool mainMemory) {
    return mainMemory ? FlashArea::Main : FlashArea::Info;
}

constexpr std::uint32_t AreaSize(FlashArea area) {
    return area == FlashArea::Main ? kMainFlashSize : kInfoFlashSize;
}

// One chip command each; 0 when the chip took it. A block that would pass the area's end is refused
// before anything is sent.
CommStatus EraseFlashArea(CComm& comm, FlashArea area);
CommStatus WriteFlashBlock(CComm& comm, FlashArea area, std::uint32_t address,
                           std::span<const std::uint8_t> data);
CommStatus ReadFlashBlock(CComm& comm, FlashArea area, std::uint32_t address, std::span<std::uint8_t> out);
