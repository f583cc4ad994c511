#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace sim {

// A panel whose raw counts answer the chip's trims, for the PC-driven calibration: every node's
// count rises with the offsets and capacitances of its Tx and Rx channels and falls with the chip
// voltage, by an amount that peaks at one Rx capacitance (the pole). So a voltage step moves the
// differ most at the pole, and a calibration run converges, or fails, as the test chooses.
//
//   raw(t, r) = level + perOffset * (txOffset[t] + rxOffset[r] - 16)
//                     + perCap * (txCap[t] + rxCap[r] - 64)
//                     - voltage * response(rxCap[r]) + txShift[t] + rxShift[r]
//   response(c) = voltageResponse * width^2 / (width^2 + (c - poleCap)^2)
//
// clamped to 0..65535. A framed chip with a panel set (FramedChip::setCalibrationPanel) serves its
// scans from it in place of the scenario; without one nothing changes.
struct CalibrationPanelConfig {
    int level = 8500;
    int perOffset = 300;
    int perCap = 10;
    int poleCap = 24;
    int poleWidth = 8;
    int voltageResponse = 300;
    // Per-channel departures from the level (missing entries are 0).
    std::vector<int> txShift;
    std::vector<int> rxShift;
};

// The trims a framed chip holds, as the panel reads them.
struct PanelTrims {
    std::vector<int> txCap, rxCap, txOffset, rxOffset;
    int voltage = 0;
};

class CalibrationPanel {
public:
    explicit CalibrationPanel(CalibrationPanelConfig config) : config_(std::move(config)) {}

    const CalibrationPanelConfig& config() const { return config_; }

    // The response to one voltage step at Rx capacitance c.
    int response(int c) const;
    // tx x rx counts, row by row.
    std::vector<std::uint16_t> rawFrame(const PanelTrims& trims, int tx, int rx) const;

    // The trims of a framed chip read from its register file: factory(reg) for the plain register
    // map, or paged(page, reg) for the paged one (page 0 being the factory registers).
    using FactoryRead = std::function<std::uint8_t(std::uint8_t reg)>;
    using PagedRead = std::function<std::uint8_t(std::uint8_t page, std::uint8_t reg)>;
    static PanelTrims plainTrims(const FactoryRead& factory, int tx, int rx);
    static PanelTrims pagedTrims(const PagedRead& paged, int tx, int rx);

private:
    CalibrationPanelConfig config_;
};

}  // namespace sim
