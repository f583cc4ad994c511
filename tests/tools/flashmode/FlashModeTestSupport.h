#pragma once

// Common ground of the flash-mode tests: the tools' test ground with a KR3x04 on the simulated
// board (its application at 0x70, its flash-mode side at 0x6A), flows run once through the
// runtime (hold, pinned link, restore) with a recording reporter, and the board's pin log read as
// the flows drive it.

#include "RecordingReporter.h"
#include "ToolsTestSupport.h"

#include "sim/chips/FramedChip.h"
#include "tools/ImageBuffer.h"
#include "tools/flows/flashmode/ChipVersion.h"
#include "tools/runtime/FlowContext.h"

#include <array>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace flashmodetest {

using Bytes = std::vector<std::uint8_t>;
using Pins = std::array<std::uint8_t, 3>;

// n bytes of a pattern that repeats neither every 256 bytes nor within a block.
Bytes sample(std::size_t n, unsigned seed);
ImageBuffer imageOf(const Bytes& bytes);

// A chip-version view that notes what the flows tell the page.
class RecordingVersionView final : public ChipVersionView {
public:
    void ShowChipVersion(const ChipVersionReading& reading) override;
    int ChipVersionSelection(std::stop_token stop) override;
    void UncheckMainMemory() override;

    void SetSelection(int selection);
    std::vector<ChipVersionReading> Shown() const;
    int Unchecked() const;

private:
    mutable std::mutex m_mutex;
    std::vector<ChipVersionReading> m_shown;
    int m_selection = -1;
    int m_unchecked = 0;
};

class FlashModeTest : public toolstest::ToolsSimTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Runs routine once as the worker runs a flow that uses the link; true when it ran to its end.
    bool run(const std::function<void(FlowContext&)>& routine);

    // The pin and supply commands since the last clearPinLog, as "pins:011", "power:0".
    std::vector<std::string> pinCommands() const;
    // The data lengths of the flash writes (command) the chip received, in order.
    std::vector<std::size_t> writtenBlocks(std::uint8_t command) const;
    // The reads (command) the chip received, as their addresses.
    std::vector<std::size_t> readBlocks(std::uint8_t command) const;
    // The I2C byte delays set on the board since its log was last cleared, in order.
    std::vector<int> byteDelaysSet() const;
    // Clears the chip's frames, the board's pin and report logs, the reporter and the clock's waits.
    void clearRecords();

    std::shared_ptr<sim::FramedChip> kr3x04_;
    toolstest::RecordingReporter reporter_;
    ImageBuffer image_;
};

}  // namespace flashmodetest
