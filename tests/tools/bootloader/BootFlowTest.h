#pragma once

// Common ground of the boot-loader flow tests: a chip of one family (a Corvana-framed chip with
// that family's mask ROM) on the simulated board at I2C 0x70 and as the SPI device, the board
// opened as the main window opens it, and the flows run once each as the worker runs them, with
// a recording page and the virtual clock.

#include "RecordingReporter.h"
#include "ToolsTestSupport.h"

#include "sim/chips/FramedChip.h"
#include "tools/runtime/ToolRun.h"

#include <cstdint>
#include <string>
#include <vector>

namespace boottest {

using Bytes = std::vector<std::uint8_t>;

// What the chip saw of one boot-loader packet (command 0xBF) on I2C.
struct Packet {
    std::uint32_t address = 0;  // 24 bits, or the 16-bit address with the sub-command byte beside it
    std::uint8_t sub = 0;
    std::uint32_t length = 0;
    bool prefixed = false;
    Bytes data;
};

class BootFlowTest : public toolstest::ToolsSimTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Puts a chip of the family on the bus and opens the board on the link; the clock's waits and
    // the chip's frames start empty.
    void ChipOf(const std::string& family, const toolstest::LinkStart& link = {});
    sim::ChipRom& Rom() { return target_->rom(); }

    void SetImage(const Bytes& bytes);
    void SetOptions(const OptionSnapshot& options) { reporter_.SetOptions(options); }

    // Runs the flow of the operation code once, as the worker runs it (no repetition).
    FlowEnd Run(unsigned code);
    FlowEnd Run(const FlowSpec& flow);

    // The boxes shown, as "text|caption".
    std::vector<std::string> Boxes() const { return reporter_.Events("box:"); }
    std::vector<std::string> Statuses() const { return reporter_.Events("status:"); }
    // The waits made on the clock, in order.
    std::vector<std::int64_t> Waits() const { return clock_.delays(); }
    std::int64_t TotalWaitMs() const { return clock_.totalDelayedMs(); }

    // The packets the chip received on I2C, in order.
    std::vector<Packet> Packets() const;
    // How often the chip was asked for its boot identifier.
    int IdReads() const;
    // The I2C frames written to the chip that begin with head (after a 0xFA 0xFA prefix when
    // skipPrefix).
    int FramesStartingWith(const Bytes& head, bool skipPrefix = true) const;
    std::vector<sim::BusFrame> Frames() const { return target_->frames(); }
    // How often the board switched the panel supply off.
    int PowerOffs() const;

    std::shared_ptr<sim::FramedChip> target_;
    toolstest::RecordingReporter reporter_;
    ImageBuffer image_;
};

// count bytes that differ from their neighbours, from seed.
Bytes Sample(std::size_t count, std::uint8_t seed = 1);
// The exclusive-or of bytes [from, to).
std::uint8_t Xor(const Bytes& bytes, std::size_t from, std::size_t to);
// The flow of the operation code in the boot-loader family.
const FlowSpec& FlowOf(unsigned code);

}  // namespace boottest
