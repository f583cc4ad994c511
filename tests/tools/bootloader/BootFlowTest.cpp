/*
 * Drives boot-loader flows against a simulated chip and turns the recorded bus traffic into values
 * a test can check. ChipOf must come first, since it builds the chip, attaches it to the board and
 * empties the logs; SetImage then fills the buffer that Run hands to the flow. The query methods
 * afterwards decode the frames and pin changes logged since then, and the free functions supply
 * test data and look up flows by code.
 */
#include "BootFlowTest.h"

#include "chip/ChipConstants.h"
#include "sim/SimWorld.h"
#include "tools/flows/bootloader/BootLoaderFlows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

namespace boottest {

namespace boot = chip::boot;

void BootFlowTest::SetUp() {
    ToolsSimTest::SetUp();
}

void BootFlowTest::TearDown() {
    target_.reset();
    ToolsSimTest::TearDown();
}

void BootFlowTest::ChipOf(const std::string& family, const toolstest::LinkStart& link) {
    auto b = board();
    b->faults().clear();
    b->detachI2c(0x70);
    target_ = std::make_shared<sim::FramedChip>(sim::FramedVariant::Corvana, nullptr);
    const auto config = sim::RomConfig::forFamily(family);
    // A failed assertion returns from this method only, leaving target_ set but neither configured
    // nor attached, so the caller carries on.
    ASSERT_TRUE(config) << family;
    target_->rom().configure(*config);
    b->attachI2c(0x70, target_);
    b->attachSpi(target_);
    b->attachI2c(chip::rom::kFlashModeAddress, target_->flashModePort());
    OpenBoard(link);
    // Cleared after OpenBoard so that traffic, pin changes and delays from opening do not count
    // towards the flow under test.
    target_->clearFrames();
    b->clearPinLog();
    clock_.clearDelays();
    reporter_.Clear();
}

void BootFlowTest::SetImage(const Bytes& bytes) {
    // Starting from a fresh buffer keeps the tail of a longer earlier image from surviving. The
    // bytes must fit in image_.data, as the copy has no bound.
    image_ = ImageBuffer{};
    image_.length = static_cast<std::uint32_t>(bytes.size());
    std::ranges::copy(bytes, image_.data.begin());
}

FlowEnd BootFlowTest::Run(unsigned code) {
    return Run(FlowOf(code));
}

FlowEnd BootFlowTest::Run(const FlowSpec& flow) {
    return RunFlow(flow, image_, nullptr, false, reporter_, {});
}

namespace {

// The frame without a leading 0xFA 0xFA.
std::span<const std::uint8_t> unprefixed(const sim::BusFrame& f, bool* prefixed = nullptr) {
    std::span<const std::uint8_t> w(f.written);
    const bool p = w.size() >= 3 && w[0] == boot::kPrefix && w[1] == boot::kPrefix;
    if (prefixed != nullptr) {
        *prefixed = p;
    }
    return p ? w.subspan(2) : w;
}

}  // namespace

std::vector<Packet> BootFlowTest::Packets() const {
    std::vector<Packet> out;
    for (const sim::BusFrame& f : target_->frames()) {
        if (f.bus != sim::BusFrame::Bus::I2c) {
            continue;
        }
        bool prefixed = false;
        const auto w = unprefixed(f, &prefixed);
        if (w.size() < 6 || w[0] != boot::kPacket) {
            continue;
        }
        // Both fields are big-endian: header bytes 01 02 00 01 00 after the command give 0x010200
        // and length 256, so the frame must hold 262 bytes or it is skipped.
        const std::uint32_t length = static_cast<std::uint32_t>(w[4] << 8 | w[5]);
        if (w.size() != 6 + length) {
            continue;
        }
        out.push_back({static_cast<std::uint32_t>(w[1] << 16 | w[2] << 8 | w[3]), w[1], length, prefixed,
                       Bytes(w.begin() + 6, w.end())});
    }
    return out;
}

int BootFlowTest::IdReads() const {
    return FramesStartingWith({boot::kReadId, 0, 0, 0});
}

// Counts frames from either bus, unlike Packets; an empty head matches every frame.
int BootFlowTest::FramesStartingWith(const Bytes& head, bool skipPrefix) const {
    int n = 0;
    for (const sim::BusFrame& f : target_->frames()) {
        const auto w = skipPrefix ? unprefixed(f) : std::span<const std::uint8_t>(f.written);
        if (w.size() >= head.size() && std::equal(head.begin(), head.end(), w.begin())) {
            ++n;
        }
    }
    return n;
}

int BootFlowTest::PowerOffs() const {
    const auto log = board()->pinLog();
    return static_cast<int>(std::ranges::count_if(log, [](const sim::PinChange& c) {
        return c.command == sim::PinChange::Command::Power && !c.power;
    }));
}

Bytes Sample(std::size_t count, std::uint8_t seed) {
    Bytes out(count);
    for (std::size_t i = 0; i < count; ++i) {
        // The i >> 8 term makes successive 256-byte blocks differ: with seed 0, byte 0 is 0 and
        // byte 256 is 1.
        out[i] = static_cast<std::uint8_t>(seed + i * 7 + (i >> 8));
    }
    return out;
}

// Covers from up to but excluding to; an empty range yields 0.
std::uint8_t Xor(const Bytes& bytes, std::size_t from, std::size_t to) {
    std::uint8_t x = 0;
    for (std::size_t i = from; i < to; ++i) {
        x ^= bytes[i];
    }
    return x;
}

const FlowSpec& FlowOf(unsigned code) {
    for (const FlowSpec& flow : bootloader::BootLoaderFlows()) {
        if (flow.code == code) {
            return flow;
        }
    }
    throw std::out_of_range("no boot-loader flow for the code");
}

}  // namespace boottest
