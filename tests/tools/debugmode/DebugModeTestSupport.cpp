/*
 * Runs debug-mode flows against a simulated chip on the board's I2C bus and gives tests the means
 * to judge the result. SetUp attaches the chip and registers the flows, then open brings up the
 * link, and runWith passes one request straight to RunToolOperation. The checks afterwards read
 * what the chip received, what the board logged and the state the link was left in.
 */
#include "DebugModeTestSupport.h"

#include "chip/ChipConstants.h"
#include "shell/CommTable.h"
#include "tools/flows/debugmode/DebugModeFlows.h"
#include "tools/runtime/RunLog.h"
#include "tools/runtime/ToolRun.h"

#include <QFile>

#include <memory>

namespace debugmodetest {

void DebugModeTest::SetUp() {
    ToolsSimTest::SetUp();
    ASSERT_TRUE(dir_.isValid());
    framed = std::make_shared<sim::FramedChip>(sim::FramedVariant::Corvana, nullptr);
    board()->attachI2c(chip::debug::kMonitorAddress, framed);
    registry_.Add(debugmode::DebugModeFlows());
    reporter_.SetFileAnswer(dumpPath());
    page({});
}

void DebugModeTest::TearDown() {
    framed.reset();
    ToolsSimTest::TearDown();
}

void DebugModeTest::open(const toolstest::LinkStart& link) {
    OpenBoard(link);
    // Set before the log is cleared, so byteDelays does not pick up requests made while opening.
    ASSERT_EQ(CurrentComm()->SetSlaveAddr(kHomeAddress), 0);
    board()->clearLog();
}

void DebugModeTest::family(const std::string& name) {
    // An unknown name fails the test here and leaves the chip's configuration as it was.
    const auto config = sim::RomConfig::forFamily(name);
    ASSERT_TRUE(config) << name;
    framed->rom().configure(*config);
}

void DebugModeTest::page(const Page& p) {
    OptionSnapshot options;
    options.mainMemory = p.mainMemory;
    options.oldProtocol = p.oldProtocol;
    // A repeat of 0 switches repetition off; 3 switches it on with the text "3".
    options.multiOperations = p.repeat > 0;
    options.repeatCount = QString::number(p.repeat);
    reporter_.SetOptions(options);
}

ImageBuffer DebugModeTest::run(unsigned code, const Bytes& image) {
    return runWith(reporter_, code, image);
}

ImageBuffer DebugModeTest::runWith(RunReporter& reporter, unsigned code, const Bytes& image) {
    RunRequest request;
    request.code = code;
    request.flow = registry_.Find(code);
    EXPECT_NE(request.flow, nullptr) << code;
    request.image = std::make_shared<ImageBuffer>();
    std::copy(image.begin(), image.end(), request.image->data.begin());
    request.image->length = static_cast<std::uint32_t>(image.size());
    request.resultFolder = dir_.path();
    RunToolOperation(request, reporter, std::stop_token{});
    // The flow works on this same buffer, so the copy returned includes whatever it wrote there.
    return *request.image;
}

std::vector<BlockFrame> DebugModeTest::blocks(std::uint8_t command, std::uint8_t complement) const {
    std::vector<BlockFrame> out;
    for (const sim::BusFrame& f : framed->frames()) {
        const Bytes& w = f.written;
        if (f.bus == sim::BusFrame::Bus::I2c && w.size() >= 6 && w[0] == command && w[1] == complement) {
            // Bytes 4 and 5 hold the length less one: 0x01 0xFF gives 512, and 0xFF 0xFF gives
            // 65536, which needs the 32-bit type.
            out.push_back({static_cast<std::uint16_t>(w[2] << 8 | w[3]),
                           static_cast<std::uint32_t>(w[4] << 8 | w[5]) + 1});
        }
    }
    return out;
}

bool DebugModeTest::received(const Bytes& frame) const {
    for (const sim::BusFrame& f : framed->frames()) {
        // The whole frame must match, on whichever bus it came.
        if (f.written == frame) {
            return true;
        }
    }
    return false;
}

std::vector<std::uint8_t> DebugModeTest::byteDelays() const {
    constexpr std::uint8_t kSetByteDelay = 0x08;
    std::vector<std::uint8_t> out;
    for (const sim::Report& r : board()->log().reports(sim::LogEntry::Kind::Request)) {
        if (r[4] == kSetByteDelay) {
            out.push_back(r[5]);
        }
    }
    return out;
}

// Compares the board's settings and the host's link record separately, as one could be restored
// without the other.
void DebugModeTest::expectLinkBack(std::uint8_t iface) const {
    EXPECT_EQ(board()->settings().interface, iface);
    EXPECT_EQ(board()->settings().slaveAddress, kHomeAddress);
    EXPECT_EQ(CurrentComm()->m_nInterface, iface);
    EXPECT_EQ(CurrentComm()->m_nSlaveAddr, kHomeAddress);
}

QString DebugModeTest::resultLog() const {
    QFile f(TestResultPath(dir_.path()));
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
}

Bytes DebugModeTest::sample(std::size_t n, unsigned seed) {
    Bytes out(n);
    for (std::size_t i = 0; i < n; ++i) {
        // Values stay within 0 to 250, so 0xFF never occurs; with seed 1, byte 0 is 1 and byte 256
        // is 270 % 251 = 19.
        out[i] = static_cast<std::uint8_t>((i * seed + (i >> 8) * 13 + 1) % 251);
    }
    return out;
}

}  // namespace debugmodetest
