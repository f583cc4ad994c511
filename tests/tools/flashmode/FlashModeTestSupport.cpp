/*
 * Produces repeatable test data, wires one simulated chip to the board, runs a flow routine on it,
 * and turns what the simulator logged into short lists that tests can compare. Setup attaches the
 * same chip object at two addresses, so its frame log covers both. The frame, pin and request logs
 * accumulate across runs, so a test clears them just before the action it measures. The recording
 * view guards its state with one mutex and hands out copies.
 */
#include "FlashModeTestSupport.h"

#include "chip/ChipConstants.h"
#include "sim/SimWorld.h"
#include "tools/runtime/FlowSpec.h"
#include "tools/runtime/ToolRun.h"

namespace flashmodetest {

Bytes sample(std::size_t n, unsigned seed) {
    Bytes bytes(n);
    for (std::size_t i = 0; i < n; ++i) {
        // The second term shifts the pattern at each 256-byte step: with seed 0, byte 0 is 0 while
        // byte 256 is (1792 + 13) % 251 = 48, so swapped blocks show up in a comparison.
        bytes[i] = static_cast<std::uint8_t>((i * 7 + (i >> 8) * 13 + seed) % 251);
    }
    return bytes;
}

ImageBuffer imageOf(const Bytes& bytes) {
    ImageBuffer image;
    // The copy has no bounds check, so bytes must fit in the image's data.
    std::copy(bytes.begin(), bytes.end(), image.data.begin());
    image.length = static_cast<std::uint32_t>(bytes.size());
    return image;
}

void RecordingVersionView::ShowChipVersion(const ChipVersionReading& reading) {
    std::lock_guard lock(m_mutex);
    m_shown.push_back(reading);
}

int RecordingVersionView::ChipVersionSelection(std::stop_token) {
    std::lock_guard lock(m_mutex);
    return m_selection;
}

void RecordingVersionView::UncheckMainMemory() {
    std::lock_guard lock(m_mutex);
    ++m_unchecked;
}

void RecordingVersionView::SetSelection(int selection) {
    std::lock_guard lock(m_mutex);
    m_selection = selection;
}

std::vector<ChipVersionReading> RecordingVersionView::Shown() const {
    std::lock_guard lock(m_mutex);
    return m_shown;
}

int RecordingVersionView::Unchecked() const {
    std::lock_guard lock(m_mutex);
    return m_unchecked;
}

void FlashModeTest::SetUp() {
    ToolsSimTest::SetUp();
    kr3x04_ = std::make_shared<sim::FramedChip>(sim::FramedVariant::Corvana, nullptr);
    kr3x04_->rom().configure(*sim::RomConfig::forFamily("KR3x04"));
    board()->attachI2c(sim::kDefaultChipAddress, kr3x04_);
    board()->attachI2c(chip::rom::kFlashModeAddress, kr3x04_->flashModePort());
}

void FlashModeTest::TearDown() {
    kr3x04_.reset();
    ToolsSimTest::TearDown();
}

bool FlashModeTest::run(const std::function<void(FlowContext&)>& routine) {
    const FlowSpec flow{0, "test flow", routine, RepeatRule::BoxesShown, true};
    return RunFlow(flow, image_, nullptr, false, reporter_, {}) == FlowEnd::Ran;
}

std::vector<std::string> FlashModeTest::pinCommands() const {
    std::vector<std::string> out;
    for (const sim::PinChange& change : board()->pinLog()) {
        if (change.command == sim::PinChange::Command::Pins) {
            out.push_back("pins:" + std::to_string(change.pins[0]) + std::to_string(change.pins[1]) +
                          std::to_string(change.pins[2]));
        } else {
            out.push_back(std::string("power:") + (change.power ? "1" : "0"));
        }
    }
    return out;
}

std::vector<std::size_t> FlashModeTest::writtenBlocks(std::uint8_t command) const {
    std::vector<std::size_t> out;
    for (const sim::BusFrame& frame : kr3x04_->frames()) {
        // Six bytes precede the data in a write frame, so a frame of 262 bytes counts as a block
        // of 256.
        if (frame.written.size() > 6 && frame.written[0] == command) {
            out.push_back(frame.written.size() - 6);
        }
    }
    return out;
}

std::vector<std::size_t> FlashModeTest::readBlocks(std::uint8_t command) const {
    std::vector<std::size_t> out;
    for (const sim::BusFrame& frame : kr3x04_->frames()) {
        if (frame.written.size() == 6 && frame.written[0] == command) {
            // The address is sent high byte first: 0x01, 0x00 gives 256.
            out.push_back(static_cast<std::size_t>(frame.written[2]) << 8 | frame.written[3]);
        }
    }
    return out;
}

std::vector<int> FlashModeTest::byteDelaysSet() const {
    constexpr std::uint8_t kSetByteDelay = 0x08;
    std::vector<int> out;
    for (const sim::Report& report : board()->log().reports(sim::LogEntry::Kind::Request)) {
        // A command that is sent again after a refusal appears here again.
        if (report[4] == kSetByteDelay) {
            out.push_back(report[5]);
        }
    }
    return out;
}

void FlashModeTest::clearRecords() {
    kr3x04_->clearFrames();
    board()->clearPinLog();
    board()->clearLog();
    reporter_.Clear();
    clock_.clearDelays();
}

}  // namespace flashmodetest
