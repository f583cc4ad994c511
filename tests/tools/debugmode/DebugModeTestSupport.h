#pragma once

// Common ground of the debug-mode flow tests: the tools test ground with a framed chip at the debug
// monitor's address playing a chip family, the debug-mode flows run on the test's thread through
// the runtime (repetitions and log included), and what the chip and the board saw.

#include "../RecordingReporter.h"
#include "../ToolsTestSupport.h"

#include "sim/FaultPlan.h"
#include "sim/chips/FramedChip.h"
#include "tools/runtime/FlowSpec.h"

#include <QTemporaryDir>

#include <cstdint>
#include <string>
#include <vector>

namespace debugmodetest {

using Bytes = std::vector<std::uint8_t>;

// How the page stands when a flow runs.
struct Page {
    bool mainMemory = true;
    bool oldProtocol = false;
    int repeat = 0;  // "Multi operations" count; 0: the box clear
};

// One block frame as the chip received it: the command pair, the address with its area bit and the
// count, as sent (word forms in words).
struct BlockFrame {
    std::uint16_t address = 0;
    std::uint32_t count = 0;
    friend bool operator==(const BlockFrame&, const BlockFrame&) = default;
};

class DebugModeTest : public toolstest::ToolsSimTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Opens the board as the main window does, with the operator's slave address kHomeAddress, so
    // a restored link shows apart from the debug monitor's address.
    static constexpr std::uint8_t kHomeAddress = 0x72;
    void open(const toolstest::LinkStart& link = {});

    // The chip plays the family (a name of sim::RomConfig::forFamily).
    void family(const std::string& name);
    void page(const Page& page);

    // Runs the operation's debug-mode flow as the worker runs a posted operation, on this thread; the
    // run's image afterwards.
    ImageBuffer run(unsigned code, const Bytes& image = {});
    // The flow for code with a reporter of the test's own (options that change between reads).
    ImageBuffer runWith(RunReporter& reporter, unsigned code, const Bytes& image = {});

    // Block frames the chip received that begin with the command pair.
    std::vector<BlockFrame> blocks(std::uint8_t command, std::uint8_t complement) const;
    // True when the chip received exactly these bytes as one write.
    bool received(const Bytes& frame) const;
    // The byte delays the board was given, in order.
    std::vector<std::uint8_t> byteDelays() const;
    // The link is as OpenBoard left it: board and protocol object.
    void expectLinkBack(std::uint8_t iface = 0) const;

    std::vector<std::string> boxes() const { return reporter_.Events("box:"); }
    QString resultLog() const;
    QString dumpPath() const { return dir_.filePath(QStringLiteral("dump.bin")); }

    static Bytes sample(std::size_t n, unsigned seed = 7);

    std::shared_ptr<sim::FramedChip> framed;
    toolstest::RecordingReporter reporter_;
    FlowRegistry registry_;
    QTemporaryDir dir_;
};

}  // namespace debugmodetest
