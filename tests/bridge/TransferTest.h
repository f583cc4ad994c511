#pragma once

// Common ground of the bus transfer tests: the four transfer exports behind one call, and a board
// with a register-file chip on both buses.

#include "BridgeTest.h"

#include "sim/chips/RegisterFileChip.h"

#include <array>
#include <ostream>
#include <string>

namespace bridgetest {

enum class Export { Iic, Spi, Orvex, Stream };

inline uint8_t commandOf(Export e) {
    switch (e) {
        case Export::Spi:
            return 0x20;
        case Export::Iic:
            return 0x21;
        case Export::Stream:
            return 0x22;
        case Export::Orvex:
            return 0x23;
    }
    return 0;
}

// One call of a transfer export. The stream takes wlen as its length and reads nothing.
struct Call {
    Export which = Export::Iic;
    uint16_t wlen = 0;
    uint16_t rlen = 0;
    uint8_t extra = 0;
    bool nullRd = false;
    bool nullWr = false;
};

inline int invoke(const Call& c, const uint8_t* wr, uint8_t* rd) {
    const uint8_t* w = c.nullWr ? nullptr : wr;
    uint8_t* r = c.nullRd ? nullptr : rd;
    switch (c.which) {
        case Export::Iic:
            return KV_IIC_IO(0, w, c.wlen, r, c.rlen);
        case Export::Spi:
            return KV_SPI_IO(0, w, c.wlen, r, c.rlen);
        case Export::Orvex:
            return KV_Orvex_IIC_IO(0, w, c.wlen, r, c.rlen, c.extra);
        case Export::Stream:
            return KV_SPI_Update_TP_FW(0, w, c.wlen);
    }
    return -1;
}

constexpr uint8_t kSentinel = 0xA5;
constexpr std::size_t kReadBuffer = 400;

class TransferTest : public BridgeTest {
protected:
    void SetUp() override {
        BridgeTest::SetUp();
        // Distinct values everywhere, so a byte out of place shows.
        for (std::size_t i = 0; i < wr.size(); ++i) {
            wr[i] = static_cast<uint8_t>(0x40 + 3 * i);
        }
        wr[0] = 0x20;  // the register the chip starts at
        freshChip();
        ASSERT_NE(open(), 0u);
        rd.fill(kSentinel);
    }

    // A new chip on both buses, every register different, nothing received yet.
    void freshChip() {
        board->detachAll();
        chip = std::make_shared<sim::RegisterFileChip>();
        std::array<uint8_t, sim::RegisterFileChip::kRegisters> regs;
        for (std::size_t i = 0; i < regs.size(); ++i) {
            regs[i] = static_cast<uint8_t>(i * 7 + 1);
        }
        chip->setRegisters(regs);
        board->attachI2c(0x70, chip);
        board->attachSpi(chip);
    }

    std::vector<uint8_t> written(std::size_t n) const {
        return {wr.begin(), wr.begin() + static_cast<std::ptrdiff_t>(n)};
    }

    // Replies of transfer commands the host has read so far.
    std::size_t transferRepliesRead() const {
        std::size_t n = 0;
        for (const auto& r : board->log().reports(sim::LogEntry::Kind::Reply)) {
            n += r[4] != sim::kKindTouchReady || sim::isFixedFormat(r) ? 1 : 0;
        }
        return n;
    }

    std::array<uint8_t, 520> wr{};
    std::array<uint8_t, kReadBuffer> rd{};
    std::shared_ptr<sim::RegisterFileChip> chip;
};

}  // namespace bridgetest
