/*
 * Wraps single bridge calls in the checks the boot-loader flows need, so that a missing device
 * turns a step into a no-op or a failure result. The setters drop the bridge's result, while the
 * two reads report failure to their caller. Nothing is kept between calls; the link passed in
 * holds all the state.
 */
#include "tools/flows/bootloader/BootSteps.h"

#include "chip/ChipConstants.h"
#include "hidbridge.h"

#include <array>

namespace bootloader {

// Exclusive-or can be chained: 0x12 then 0x34 gives 0x26, so joining the results of packets gives
// the result of the whole image. No bytes give 0.
std::uint8_t XorOf(std::span<const std::uint8_t> bytes) {
    std::uint8_t sum = 0;
    for (const std::uint8_t b : bytes) {
        sum ^= b;
    }
    return sum;
}

bool PowerCycle(FlowContext& ctx, std::int64_t offMs) {
    LinkSession& link = ctx.Link();
    if (link.HasDevice()) {
        KV_Brodix_Power_Ctrl(link.Device(), 0);
    }
    const bool waited = ctx.Delay(offMs);
    // The handle is tested again, since the test before the wait says nothing about the link after
    // it.
    if (link.HasDevice()) {
        KV_Brodix_Power_Ctrl(link.Device(), 1);
    }
    return waited;
}

void SetByteDelay(LinkSession& link, std::uint8_t delay) {
    if (link.HasDevice()) {
        KV_Set_IIC_ByteDelay(link.Device(), delay);
    }
}

void SetPins(LinkSession& link, std::uint8_t a, std::uint8_t b, std::uint8_t c) {
    if (link.HasDevice()) {
        KV_Brodix_IO_Ctrl(link.Device(), a, b, c);
    }
}

void SetLeds(LinkSession& link, std::uint8_t a, std::uint8_t b, std::uint8_t c) {
    if (link.HasDevice()) {
        KV_Brodix_LED_Ctrl(link.Device(), a, b, c);
    }
}

void SendBootReset(LinkSession& link, bool prefixedOnI2c) {
    if (!link.HasDevice() || link.Comm() == nullptr) {
        return;
    }
    namespace boot = chip::boot;
    if (link.Comm()->m_nInterface == kInterfaceI2c) {
        const std::array<std::uint8_t, 3> prefixed{boot::kPrefix, boot::kPrefix, boot::kReset};
        // The reset byte stands last in the array, so last(1) yields the unprefixed frame from the
        // same storage.
        const std::span<const std::uint8_t> frame =
            prefixedOnI2c ? std::span<const std::uint8_t>(prefixed) : std::span(prefixed).last(1);
        KV_IIC_IO(link.Device(), frame.data(), static_cast<std::uint16_t>(frame.size()), nullptr, 0);
    } else {
        const std::uint8_t reset = boot::kReset;
        KV_SPI_IO(link.Device(), &reset, 1, nullptr, 0);
    }
}

std::optional<std::uint8_t> ReadOneByte(LinkSession& link) {
    if (!link.HasDevice() || link.Comm() == nullptr) {
        return std::nullopt;
    }
    std::uint8_t byte = 0;
    // Stays -1 when neither interface matches, so that case ends in nullopt like a failed
    // transfer.
    int st = -1;
    if (link.Comm()->m_nInterface == kInterfaceI2c) {
        st = KV_IIC_IO(link.Device(), nullptr, 0, &byte, 1);
    } else if (link.Comm()->m_nInterface == kInterfaceSpi) {
        st = KV_SPI_IO(link.Device(), nullptr, 0, &byte, 1);
    }
    if (st != 0) {
        return std::nullopt;
    }
    return byte;
}

bool ReadBootBlock(LinkSession& link, std::uint32_t offset, std::span<std::uint8_t> out) {
    namespace boot = chip::boot;
    // The offset goes out high byte first, 0x1234 as 0x12, 0x34. Only its low 16 bits fit the
    // frame, so callers must stay below 0x10000.
    const std::array<std::uint8_t, 6> frame{boot::kPrefix,
                                            boot::kPrefix,
                                            boot::kRead,
                                            0x00,
                                            static_cast<std::uint8_t>(offset >> 8),
                                            static_cast<std::uint8_t>(offset)};
    return link.HasDevice() && KV_IIC_IO(link.Device(), frame.data(), frame.size(), out.data(),
                                         static_cast<std::uint16_t>(out.size())) == 0;
}

}  // namespace bootloader
