#pragma once

// The simulated board of the flash-mode benchmarks: a KR3x04 on I2C at 0x70 with its flash-mode
// port beside it, the board opened through the bridge.

#include "chip/ChipConstants.h"
#include "hidbridge.h"
#include "sim/SimBoard.h"
#include "sim/SimWorld.h"
#include "sim/chips/FramedChip.h"

#include <cstdint>
#include <cstdlib>
#include <memory>

struct SimKr3x04Board {
    std::shared_ptr<sim::SimBoard> board;  // null when there is no simulated board
    std::shared_ptr<sim::FramedChip> chip;
    std::uint32_t token = 0;  // 0 when the board did not open
};

inline SimKr3x04Board OpenSimulatedKr3x04() {
    setenv("HIDBRIDGE_BACKEND", "sim", 1);
    Hidbridge_Start();
    SimKr3x04Board rig{sim::world().board(0), nullptr, 0};
    if (!rig.board) {
        return rig;
    }
    rig.board->detachAll();
    rig.chip = std::make_shared<sim::FramedChip>(sim::FramedVariant::Corvana, nullptr);
    rig.chip->rom().configure(*sim::RomConfig::forFamily("KR3x04"));
    rig.board->attachI2c(0x70, rig.chip);
    rig.board->attachI2c(chip::rom::kFlashModeAddress, rig.chip->flashModePort());
    KV_OpenDevice(0, &rig.token);
    return rig;
}
