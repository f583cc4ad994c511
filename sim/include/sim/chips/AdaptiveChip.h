#pragma once

#include "sim/BusDevice.h"
#include "sim/chips/FramedChip.h"
#include "sim/chips/PlainChip.h"
#include "sim/scenario/Scenario.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace sim {

// The chip of the default simulated board: one touch controller that answers whichever protocol
// the workbench speaks, so the demo shows fingers whatever protocol is chosen. It holds one model
// per personality (framed Corvana, Velmar and KZT chips, a plain register-map chip) and hands each
// transfer to the current one. The current personality changes only on a frame that no other
// personality's host sends:
//   - a read-only transfer, or a frame starting with anything but a framed command byte: plain,
//     except a read-only transfer while the framed personality hands out ADC pages (it stays);
//   - a paged frame (0xC3/0xE3 family, read of 2 or checked write of 4 bytes): KZT;
//   - a factory frame 0xF3 (read with the read bit, or checked write): Corvana;
//   - a touch report read (0xF9): Kzt when its length is not the 46 bytes of a Corvana report,
//     else Corvana unless the chip answers as Corvana or Velmar already;
//   - another framed command (0xF2, 0xF5, 0xFC read of 2 or write of 4), or the ADC mode frame
//     (0x01 and a mode byte), while plain: Corvana.
// The entry-pattern bytes and everything else go to the current personality, as does every frame
// while the current personality's ROM (boot loader, ROM loader, debug monitor, or the moments
// after a reset) holds the chip. Velmar's frames are those of Corvana byte for byte (only the
// check of their replies differs), so it cannot be told apart: it answers through
// pinnedTo(Velmar), which the default board puts at a slave address of its own, and on SPI in an
// SPI mode of its own (pinSpiMode). Pin and supply changes reach every personality; the board's
// debug-mode entry, firmware streams, the interrupt line and the flash-mode port are the current
// one's.
//
// Each personality keeps its own ROM and memory; setFamily makes all of them play one chip family
// (RomConfig::forFamily), each keeping the reset register of its protocol where the family uses
// the ordinary one.
class AdaptiveChip : public BusDevice, public std::enable_shared_from_this<AdaptiveChip> {
public:
    enum class Personality { Corvana, Velmar, Kzt, Plain };

    explicit AdaptiveChip(std::shared_ptr<const Scenario> scenario = defaultScenario());

    Personality personality() const;
    std::shared_ptr<FramedChip> framed(FramedVariant variant) const;
    std::shared_ptr<PlainChip> plain() const;

    // A chip that takes the sleep command and stays awake, whatever protocol speaks to it.
    void setIgnoresSleep(bool ignores);

    // This chip, answering always as `personality` (to attach at another slave address).
    std::shared_ptr<BusDevice> pinnedTo(Personality personality);
    // The current personality's flash-mode side, to attach at chip::rom::kFlashModeAddress.
    std::shared_ptr<BusDevice> flashModePort();

    void setFamily(const RomConfig& family);
    // Every personality's ROM, to script them alike.
    void forEachRom(const std::function<void(ChipRom&)>& f) const;
    // On SPI, where there is no address to tell them apart, the chip answers always as
    // `personality` while the board's SPI mode is `spiMode`.
    void pinSpiMode(std::uint8_t spiMode, Personality personality);

    std::optional<std::vector<std::uint8_t>> i2cTransfer(std::span<const std::uint8_t> write,
                                                         std::size_t readLength) override;
    std::vector<std::uint8_t> spiTransfer(std::span<const std::uint8_t> write,
                                          std::size_t readLength) override;
    bool spiFirmwareStream(std::span<const std::uint8_t> data) override;
    void onPins(std::uint8_t a, std::uint8_t b, std::uint8_t c) override;
    void onPower(bool on) override;
    void onVpp(std::uint8_t level) override;
    void onCsMode(std::uint8_t mode) override;
    void onSpiMode(std::uint8_t mode) override;
    void onDebugModeEntry(std::span<const std::uint8_t> pattern, std::uint8_t b, std::uint8_t c,
                          std::uint8_t d) override;
    bool interruptAsserted() override;
    std::optional<std::int64_t> nextInterruptCheckMs() override;

    // The personality a frame asks for, given the current one.
    static Personality classify(std::span<const std::uint8_t> write, std::size_t readLength,
                                Personality current);

private:
    class Pinned;
    BusDevice& select(std::span<const std::uint8_t> write, std::size_t readLength);
    // The personality is framed and gives ADC pages to reads with nothing written.
    bool givesAdcPages(Personality personality) const;
    BusDevice& model(Personality personality) const;
    BusDevice& pin(Personality personality);
    BusDevice& current() const;
    ChipRom& romOf(Personality personality) const;
    template <typename F>
    void forEach(F f) const;

    const std::shared_ptr<FramedChip> corvana_;
    const std::shared_ptr<FramedChip> velmar_;
    const std::shared_ptr<FramedChip> kzt_;
    const std::shared_ptr<PlainChip> plain_;

    // Each personality's own reset register, kept when a family uses the ordinary one.
    std::array<std::uint8_t, 4> baseResetRegister_{};

    mutable std::mutex mutex_;
    Personality current_ = Personality::Corvana;
    std::uint8_t spiMode_ = 0;
    std::optional<std::pair<std::uint8_t, Personality>> spiPin_;
};

}  // namespace sim
