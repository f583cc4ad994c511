/*
 * Computes the raw frame a simulated panel gives for the trims set in the chip's registers, so
 * changing a trim changes the next frame. plainTrims or pagedTrims first collects the trims
 * through the register reader it is given; rawFrame then turns them into one value for each
 * crossing of a tx and an rx channel.
 */
#include "sim/chips/CalibrationPanel.h"

#include <algorithm>

namespace sim {

namespace {

// The register maps of the trims. Plain map: one capacitance register per channel, two offsets
// (4 bits each, even channel low) per register. Paged map: 20 channels a page, one register each.
constexpr std::uint8_t kVoltageRegister = 0x0C;
// The distance to the next base limits the channels: 28 tx capacitances fit before 0x52 and 16 rx
// capacitances before 0x62.
constexpr std::uint8_t kPlainTxCap = 0x36;
constexpr std::uint8_t kPlainRxCap = 0x52;
constexpr std::uint8_t kPlainTxOffset = 0x62;
constexpr std::uint8_t kPlainRxOffset = 0x70;
constexpr std::uint8_t kPagedTxCap = 0x40;
constexpr std::uint8_t kPagedRxCap = 0x60;
constexpr std::uint8_t kPagedTxOffset = 0x80;
constexpr std::uint8_t kPagedRxOffset = 0xA0;
constexpr int kChannelsPerPage = 20;

// An entry of a per-channel list; 0 past its end.
int at(const std::vector<int>& values, int channel) {
    return static_cast<std::size_t>(channel) < values.size() ? values[static_cast<std::size_t>(channel)] : 0;
}

}  // namespace

// A bell-shaped curve that peaks at poleCap. With a voltageResponse of 100 and a poleWidth of 10
// it gives 100 at the pole, 50 at a distance of 10 and 20 at 20. poleWidth must not be 0, as the
// value at the pole would be 0 / 0.
int CalibrationPanel::response(int c) const {
    const double w2 = static_cast<double>(config_.poleWidth) * config_.poleWidth;
    const double d = c - config_.poleCap;
    return static_cast<int>(config_.voltageResponse * w2 / (w2 + d * d));
}

std::vector<std::uint16_t> CalibrationPanel::rawFrame(const PanelTrims& trims, int tx, int rx) const {
    // A negative channel count is taken as 0 and gives an empty frame.
    std::vector<std::uint16_t> frame(static_cast<std::size_t>(std::max(tx, 0) * std::max(rx, 0)), 0);
    for (int t = 0; t < tx; ++t) {
        for (int r = 0; r < rx; ++r) {
            // The offset term vanishes when the two offsets add up to 16 and the capacitance term
            // when the two capacitances add up to 64, for example 8 + 8 and 32 + 32. The voltage
            // acts through the rx capacitance alone.
            const int value = config_.level +
                              config_.perOffset * (at(trims.txOffset, t) + at(trims.rxOffset, r) - 16) +
                              config_.perCap * (at(trims.txCap, t) + at(trims.rxCap, r) - 64) -
                              trims.voltage * response(at(trims.rxCap, r)) + at(config_.txShift, t) +
                              at(config_.rxShift, r);
            // Clamped before narrowing, since -5 would otherwise wrap to 65531. The frame is
            // stored row by row, one row per tx channel.
            frame[static_cast<std::size_t>(t * rx + r)] =
                static_cast<std::uint16_t>(std::clamp(value, 0, 0xFFFF));
        }
    }
    return frame;
}

PanelTrims CalibrationPanel::plainTrims(const FactoryRead& factory, int tx, int rx) {
    const auto reg = [&factory](int base, int index) {
        const int r = base + index;
        // Registers past 0x7F are not read and count as 0.
        return r <= 0x7F ? factory(static_cast<std::uint8_t>(r)) : std::uint8_t{0};
    };
    const auto nibble = [&reg](int base, int channel) {
        const std::uint8_t pair = reg(base, channel / 2);
        // Two channels share a register: tx channel 5 is the high nibble of 0x62 + 2 = 0x64,
        // channel 4 its low nibble.
        return (channel & 1) ? pair >> 4 : pair & 0x0F;
    };
    PanelTrims trims;
    for (int t = 0; t < tx; ++t) {
        trims.txCap.push_back(reg(kPlainTxCap, t));
        trims.txOffset.push_back(nibble(kPlainTxOffset, t));
    }
    for (int r = 0; r < rx; ++r) {
        trims.rxCap.push_back(reg(kPlainRxCap, r));
        trims.rxOffset.push_back(nibble(kPlainRxOffset, r));
    }
    trims.voltage = factory(kVoltageRegister);
    return trims;
}

PanelTrims CalibrationPanel::pagedTrims(const PagedRead& paged, int tx, int rx) {
    const auto channel = [&paged](std::uint8_t base, int c) {
        // Channel 25 is on page 1 at base + 5, so its tx capacitance is register 0x45 there.
        return paged(static_cast<std::uint8_t>(c / kChannelsPerPage),
                     static_cast<std::uint8_t>(base + c % kChannelsPerPage));
    };
    PanelTrims trims;
    for (int t = 0; t < tx; ++t) {
        trims.txCap.push_back(channel(kPagedTxCap, t));
        trims.txOffset.push_back(channel(kPagedTxOffset, t));
    }
    for (int r = 0; r < rx; ++r) {
        trims.rxCap.push_back(channel(kPagedRxCap, r));
        trims.rxOffset.push_back(channel(kPagedRxOffset, r));
    }
    // The voltage is one value for the whole panel and is read from page 0 only.
    trims.voltage = paged(0, kVoltageRegister);
    return trims;
}

}  // namespace sim
