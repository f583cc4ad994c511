#pragma once

#include "sim/BusDevice.h"

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace sim {

// What the board finds at chip::rom::kFlashModeAddress: a chip's flash-mode side, reached through
// a function the chip hands out (see FramedChip::flashModePort). It answers only while the chip is
// in flash mode; otherwise, and once the chip is gone, the address does not acknowledge.
class FlashModePort final : public BusDevice {
public:
    using Transfer =
        std::function<std::optional<std::vector<std::uint8_t>>(std::span<const std::uint8_t>, std::size_t)>;

    explicit FlashModePort(Transfer transfer) : transfer_(std::move(transfer)) {}

    std::optional<std::vector<std::uint8_t>> i2cTransfer(std::span<const std::uint8_t> write,
                                                         std::size_t readLength) override {
        return transfer_(write, readLength);
    }

private:
    const Transfer transfer_;
};

// The flash-mode port of `chip`: its transfers go to chip->flashModeTransfer while the chip lives.
template <class Chip>
std::shared_ptr<BusDevice> makeFlashModePort(std::weak_ptr<Chip> chip) {
    return std::make_shared<FlashModePort>(
        [chip = std::move(chip)](std::span<const std::uint8_t> w,
                                 std::size_t n) -> std::optional<std::vector<std::uint8_t>> {
            if (auto c = chip.lock()) {
                return c->flashModeTransfer(w, n);
            }
            return std::nullopt;
        });
}

}  // namespace sim
