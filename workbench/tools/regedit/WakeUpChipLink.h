#pragma once

#include "tools/regedit/WakeUpTest.h"

#include <stop_token>

// The wake-up test's chip: the current protocol object's work-mode registers and the board's pins,
// each access inside a lease of the link gate. A wait for the gate ends on stop.
class WakeUpChipLink final : public WakeUpLink {
public:
    explicit WakeUpChipLink(std::stop_token stop) : m_stop(std::move(stop)) {}

    std::optional<CommStatus> ReadReg(std::uint8_t reg, std::uint8_t* value) override;
    std::optional<CommStatus> WriteReg(std::uint8_t reg, std::uint8_t value) override;
    // (0, 1, 1) on the pins, and (1, 1, 1) once that was taken; nothing without a device.
    bool WakePulse() override;

private:
    std::stop_token m_stop;
};
