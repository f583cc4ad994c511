// The tools page's long operations on a board that misbehaves, one row per operation and trouble,
// with the main window handling the board's departures and arrivals as it does for the operator.
// Each operation runs on the page's worker; the trouble is armed when the flow reports that its
// first block went through, so it lands in the middle of the transfer. A row that fails shows: no
// success or finish text, a last message that names what failed, the link and SPI settings as the
// operator set them with the hold released, the run ended within its operation's bound on the
// virtual clock, and nothing put in place that was not whole (no file beside the operator's, no
// temporary file, no firmware installed on the board that is not the image). A trouble the link
// absorbs (a reply sent three times) ends in the operation's success, with its work done.

#include "MainWindowTestSupport.h"
#include "RecordingReporter.h"
#include "ToolsTestSupport.h"

#include "chip/ChipConstants.h"
#include "core/LinkGate.h"
#include "shell/CommTable.h"
#include "shell/HexToBin.h"
#include "shell/SharedEvents.h"
#include "sim/FaultPlan.h"
#include "sim/SimWorld.h"
#include "sim/chips/FramedChip.h"
#include "tools/ToolFlows.h"
#include "tools/ToolOperation.h"
#include "tools/flows/fwconfig/FwConfigFlows.h"
#include "tools/runtime/ToolWorker.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <string>
#include <vector>

using namespace std::chrono_literals;

namespace toolstest {
namespace {

enum class Operation { FlashModeWrite, BootLoaderUpgrade, DebugModeWrite, FwConfigSet, BridgeBoardUpdate };

enum class Trouble {
    FailedTransfer,           // the chip does not acknowledge the transfer
    DroppedReply,             // the board never answers
    DroppedReplyInReadBack,   // the board never answers a read of the read-back
    LateReply,                // the board answers after the bridge stopped waiting
    RepeatedReply,            // the board sends its reply three times
    StalledWrite,             // the report never leaves the host
    DamagedChecksum,          // the reply's checksum is wrong
    WrongReplyKind,           // an acknowledgement comes where an echo belongs
    BoardRemovedMidTransfer,  // the board leaves the bus as the report arrives
    NoBoardPresent,           // the board is gone before the operation starts
    BootRomFailsIdReads,      // the chip's boot loader never answers its identifier
    BoardStaysAwayInUpdate,   // the board does not come back after entering its update mode
};

const char* nameOf(Operation op) {
    switch (op) {
        case Operation::FlashModeWrite:
            return "FlashModeWrite";
        case Operation::BootLoaderUpgrade:
            return "BootLoaderUpgrade";
        case Operation::DebugModeWrite:
            return "DebugModeWrite";
        case Operation::FwConfigSet:
            return "FwConfigSet";
        case Operation::BridgeBoardUpdate:
            return "BridgeBoardUpdate";
    }
    return "";
}

const char* nameOf(Trouble trouble) {
    switch (trouble) {
        case Trouble::FailedTransfer:
            return "FailedTransfer";
        case Trouble::DroppedReply:
            return "DroppedReply";
        case Trouble::DroppedReplyInReadBack:
            return "DroppedReplyInReadBack";
        case Trouble::LateReply:
            return "LateReply";
        case Trouble::RepeatedReply:
            return "RepeatedReply";
        case Trouble::StalledWrite:
            return "StalledWrite";
        case Trouble::DamagedChecksum:
            return "DamagedChecksum";
        case Trouble::WrongReplyKind:
            return "WrongReplyKind";
        case Trouble::BoardRemovedMidTransfer:
            return "BoardRemovedMidTransfer";
        case Trouble::NoBoardPresent:
            return "NoBoardPresent";
        case Trouble::BootRomFailsIdReads:
            return "BootRomFailsIdReads";
        case Trouble::BoardStaysAwayInUpdate:
            return "BoardStaysAwayInUpdate";
    }
    return "";
}

// How each operation is run and where its data moves.
struct OperationSetup {
    const char* family;          // the chip family the simulated chip plays
    LinkStart link;              // the link as the operator set it
    const char* dataMoving;      // the status the flow shows once its first block went through
    const char* readBackMoving;  // the same for the read-back (nullptr: no read-back)
    std::uint8_t command;        // the board command that carries the data
    int tries;                   // how often the bridge sends that command before it gives up
    // The longest the operation may take on the virtual clock, whatever goes wrong: its mandated
    // waits with every boot-loader entry try made.
    std::int64_t boundMs;
};

constexpr std::uint8_t kI2cTransfer = 0x21;
constexpr std::uint8_t kUpdatePacket = 0x41;
constexpr LinkStart kI2c{0, 1, 0};
constexpr LinkStart kSpi{1, 3, 2};

OperationSetup setupOf(Operation op) {
    switch (op) {
        case Operation::FlashModeWrite:
            // 300 ms after the erase, 10 ms per block read back, 150 + 500 ms around the power cycle.
            return {"KR3x04", kSpi, "Write flash, data number: 256...", "Checking data: 256...", kI2cTransfer,
                    1,        1'000};
        case Operation::BootLoaderUpgrade:
            // Both sweeps of 17 entry tries (3.84 s), or one entry and the 2 s after the erase.
            return {"KR3x04", kI2c, "Updating 128 bytes...", nullptr, kI2cTransfer, 1, 5'000};
        case Operation::DebugModeWrite:
            // 100 ms after the erase, 5 ms after each full block, 10 ms after the last.
            return {"KR3404", kSpi, "Write flash, data number: 256...", "Checking data: 256...", kI2cTransfer,
                    1,        200};
        case Operation::FwConfigSet:
            // The read's sweeps (3.84 s), or one entry, then the write's 2 s of work mode, 350 ms
            // around the erase, 100 ms before its end and 650 ms around the power cycle.
            return {"KR3x04", kI2c, "Write flash, data number: 128...", nullptr, kI2cTransfer, 1, 5'000};
        case Operation::BridgeBoardUpdate:
            // At most 10 s for the board to come back after each of the two mode commands.
            return {"KR3x04", kI2c, "Updating 50 Bytes...", nullptr, kUpdatePacket, 3, 20'000};
    }
    return {};
}

struct FaultRow {
    Operation op;
    Trouble trouble;
    const char* lastBox;  // "text|caption" of the message the run ends with
    // Another last message that is as right: the board's removal seen by the main window before
    // the flow met its next failed access, or after.
    const char* orLastBox = nullptr;
    bool absorbed = false;  // the link absorbs the trouble: the operation succeeds
};

const char* const kBoardRemoved = "The board was removed: the operation was stopped.|Error";
constexpr bool kAbsorbed = true;

const FaultRow kRows[] = {
    {Operation::FlashModeWrite, Trouble::FailedTransfer, "Write flash error!|warning"},
    {Operation::FlashModeWrite, Trouble::DroppedReply, "Write flash error!|warning"},
    // The read-back's failure and the comparison it leaves: no "Finish Downloading!" after them.
    {Operation::FlashModeWrite, Trouble::DroppedReplyInReadBack,
     "Check data error, write flash failed!|warning"},
    {Operation::FlashModeWrite, Trouble::LateReply, "Write flash error!|warning"},
    {Operation::FlashModeWrite, Trouble::RepeatedReply, "Finish Downloading!|information", nullptr,
     kAbsorbed},
    {Operation::FlashModeWrite, Trouble::StalledWrite, "Write flash error!|warning"},
    {Operation::FlashModeWrite, Trouble::DamagedChecksum, "Write flash error!|warning"},
    {Operation::FlashModeWrite, Trouble::WrongReplyKind, "Write flash error!|warning"},
    {Operation::FlashModeWrite, Trouble::BoardRemovedMidTransfer, kBoardRemoved,
     "Write flash error!|warning"},
    {Operation::FlashModeWrite, Trouble::NoBoardPresent, "Erase information flash failed!|warning"},

    {Operation::BootLoaderUpgrade, Trouble::FailedTransfer, "Upgrade failed!|Error"},
    {Operation::BootLoaderUpgrade, Trouble::DroppedReply, "Upgrade failed!|Error"},
    {Operation::BootLoaderUpgrade, Trouble::LateReply, "Upgrade failed!|Error"},
    {Operation::BootLoaderUpgrade, Trouble::RepeatedReply, "Upgrade is successful!|Upgrade", nullptr,
     kAbsorbed},
    {Operation::BootLoaderUpgrade, Trouble::StalledWrite, "Upgrade failed!|Error"},
    {Operation::BootLoaderUpgrade, Trouble::DamagedChecksum, "Upgrade failed!|Error"},
    {Operation::BootLoaderUpgrade, Trouble::WrongReplyKind, "Upgrade failed!|Error"},
    {Operation::BootLoaderUpgrade, Trouble::BoardRemovedMidTransfer, kBoardRemoved, "Upgrade failed!|Error"},
    {Operation::BootLoaderUpgrade, Trouble::NoBoardPresent, "Read ID failed!|Error"},
    {Operation::BootLoaderUpgrade, Trouble::BootRomFailsIdReads, "Read ID failed!|Error"},

    {Operation::DebugModeWrite, Trouble::FailedTransfer, "Write Flash error!|warning"},
    {Operation::DebugModeWrite, Trouble::DroppedReply, "Write Flash error!|warning"},
    {Operation::DebugModeWrite, Trouble::DroppedReplyInReadBack, "Read flash error!|warning"},
    {Operation::DebugModeWrite, Trouble::LateReply, "Write Flash error!|warning"},
    {Operation::DebugModeWrite, Trouble::RepeatedReply, "Finish writing flash !|information", nullptr,
     kAbsorbed},
    {Operation::DebugModeWrite, Trouble::StalledWrite, "Write Flash error!|warning"},
    {Operation::DebugModeWrite, Trouble::DamagedChecksum, "Write Flash error!|warning"},
    {Operation::DebugModeWrite, Trouble::WrongReplyKind, "Write Flash error!|warning"},
    {Operation::DebugModeWrite, Trouble::BoardRemovedMidTransfer, kBoardRemoved,
     "Write Flash error!|warning"},
    {Operation::DebugModeWrite, Trouble::NoBoardPresent, "Enter Debug Mode failed!|warning"},

    {Operation::FwConfigSet, Trouble::FailedTransfer, "Write flash error!|warning"},
    {Operation::FwConfigSet, Trouble::DroppedReply, "Write flash error!|warning"},
    {Operation::FwConfigSet, Trouble::LateReply, "Write flash error!|warning"},
    {Operation::FwConfigSet, Trouble::RepeatedReply, "Set FW Config is finished!|information", nullptr,
     kAbsorbed},
    {Operation::FwConfigSet, Trouble::StalledWrite, "Write flash error!|warning"},
    {Operation::FwConfigSet, Trouble::DamagedChecksum, "Write flash error!|warning"},
    {Operation::FwConfigSet, Trouble::WrongReplyKind, "Write flash error!|warning"},
    {Operation::FwConfigSet, Trouble::BoardRemovedMidTransfer, kBoardRemoved, "Write flash error!|warning"},
    {Operation::FwConfigSet, Trouble::NoBoardPresent, "Read ID failed!|Error"},
    {Operation::FwConfigSet, Trouble::BootRomFailsIdReads, "Read ID failed!|Error"},

    {Operation::BridgeBoardUpdate, Trouble::DroppedReply, "Sending Brodix firmware data is error!|Error"},
    {Operation::BridgeBoardUpdate, Trouble::LateReply, "Sending Brodix firmware data is error!|Error"},
    {Operation::BridgeBoardUpdate, Trouble::RepeatedReply,
     "Updating Brodix FW is successful, the FW is updated to V2.4.|Information", nullptr, kAbsorbed},
    {Operation::BridgeBoardUpdate, Trouble::StalledWrite, "Sending Brodix firmware data is error!|Error"},
    {Operation::BridgeBoardUpdate, Trouble::DamagedChecksum, "Sending Brodix firmware data is error!|Error"},
    {Operation::BridgeBoardUpdate, Trouble::WrongReplyKind, "Sending Brodix firmware data is error!|Error"},
    {Operation::BridgeBoardUpdate, Trouble::BoardRemovedMidTransfer, kBoardRemoved,
     "Sending Brodix firmware data is error!|Error"},
    {Operation::BridgeBoardUpdate, Trouble::NoBoardPresent,
     "Enter update mode failed, Update Brodix firmware error!|Error"},
    {Operation::BridgeBoardUpdate, Trouble::BoardStaysAwayInUpdate,
     "Reset Brodix failed, Update Brodix firmware error!|Error"},
};

// The fault the trouble puts on the board's reply or report of the operation's data command: hits
// the next one, every try of it.
sim::Fault faultOf(Trouble trouble, const OperationSetup& setup) {
    const std::uint8_t c = setup.command;
    const int n = setup.tries;
    switch (trouble) {
        case Trouble::FailedTransfer:
            return sim::Fault::failTransfer({}, 1, n);
        case Trouble::DroppedReply:
        case Trouble::DroppedReplyInReadBack:
            return sim::Fault::drop(c, n);
        case Trouble::LateReply:
            // Later than the bridge's reply wait of the tests (500 ms, real time).
            return sim::Fault::late(800ms, c, n);
        case Trouble::RepeatedReply:
            return sim::Fault::repeat(3, c, n);
        case Trouble::StalledWrite:
            return sim::Fault::stallWrite(c, n);
        case Trouble::DamagedChecksum:
            return sim::Fault::damageChecksum(c, n);
        case Trouble::WrongReplyKind:
            return sim::Fault::wrongKind(sim::kKindAck, c, n);
        case Trouble::BoardRemovedMidTransfer:
            return sim::Fault::removeMidTransfer(c);
        default:
            break;
    }
    return {};
}

bool armedMidTransfer(Trouble trouble) {
    return trouble != Trouble::NoBoardPresent && trouble != Trouble::BootRomFailsIdReads &&
           trouble != Trouble::BoardStaysAwayInUpdate;
}

bool saysItWorked(const std::string& box) {
    std::string lower = box;
    std::ranges::transform(lower, lower.begin(), [](unsigned char c) { return std::tolower(c); });
    return lower.find("success") != std::string::npos || lower.find("finish") != std::string::npos ||
           lower.find("complete") != std::string::npos;
}

QStringList entries(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

class ToolsFaultTable : public shelltest::MainWindowTest, public ::testing::WithParamInterface<FaultRow> {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        CreateSharedEvents();
        ASSERT_TRUE(files_.isValid());
        ASSERT_TRUE(temp_.isValid());
        // Every temporary folder of the run (the HEX conversion's) lands here.
        previousTemp_ = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(temp_.path()));
        SetRomflatPath(QStringLiteral(ROMFLAT_PATH));
        writeFile(files_.filePath(QStringLiteral("bridge.hex")), intelHex(countingBytes(500)));
    }
    void TearDown() override {
        worker_.reset();
        window_.reset();
        SetRomflatPath(QString());
        previousTemp_.isNull() ? qunsetenv("TMPDIR") : qputenv("TMPDIR", previousTemp_);
        CloseSharedEvents();
        MainWindowTest::TearDown();
    }

    static std::shared_ptr<sim::SimBoard> board() { return sim::world().board(0); }

    // A chip of the operation's family on the bus (at the chip address, as the SPI device and in
    // flash mode), then the main window opens the board on the operator's link.
    void openOn(const OperationSetup& setup) {
        chip_ = std::make_shared<sim::FramedChip>(sim::FramedVariant::Corvana, nullptr);
        chip_->rom().configure(*sim::RomConfig::forFamily(setup.family));
        board()->detachAll();
        board()->attachI2c(sim::kDefaultChipAddress, chip_);
        board()->attachSpi(chip_);
        board()->attachI2c(chip::rom::kFlashModeAddress, chip_->flashModePort());
        g_LinkConf.nInterface = setup.link.iface;
        g_LinkConf.nClock = setup.link.clock;
        g_LinkConf.nSpiMode = setup.link.spiMode;
        g_LinkConf.nSlaveAddr = sim::kDefaultChipAddress;
        g_LinkConf.nReadMode = 1;
        openWindow();
        ASSERT_TRUE(shelltest::waitUntil([] { return g_LinkConf.bOpened == 1; }));
    }

    // Posts the operation as its page does and waits for the worker to finish it.
    void run(Operation op) {
        worker_ = std::make_unique<ToolWorker>(reporter_, ToolFlows());
        ASSERT_TRUE(worker_->Start());
        OptionSnapshot options;
        // The flash-mode write goes to the 1 KB of information flash, the debug-mode write to the main.
        options.mainMemory = op == Operation::DebugModeWrite;
        reporter_.SetOptions(options);
        switch (op) {
            case Operation::FlashModeWrite:
                ASSERT_TRUE(worker_->Post(TOOL_OP_KR3x04_DOWNLOAD, imageOf(image_), files_.path()));
                break;
            case Operation::BootLoaderUpgrade:
                ASSERT_TRUE(worker_->Post(TOOL_OP_KR3x04_UPGRADE, imageOf(image_), files_.path()));
                break;
            case Operation::DebugModeWrite:
                ASSERT_TRUE(worker_->Post(TOOL_OP_KR3404_WRITE_FLASH, imageOf(image_), files_.path()));
                break;
            case Operation::FwConfigSet:
                ASSERT_TRUE(worker_->PostFlow(setConfig_, ImageBuffer{}, files_.path()));
                break;
            case Operation::BridgeBoardUpdate:
                // The operator picks a HEX file: it is converted in a temporary folder first.
                reporter_.SetFileAnswer(files_.filePath(QStringLiteral("bridge.hex")));
                ASSERT_TRUE(worker_->Post(TOOL_OP_BRIDGE_FW_UPDATE, ImageBuffer{}, files_.path()));
                break;
        }
        ASSERT_TRUE(shelltest::waitUntil([this] { return worker_->Pending() == 0; }, 120s));
    }

    // What a successful run of the operation leaves in the chip or the board.
    void expectWorkDone(Operation op) const {
        const std::vector<std::uint8_t> flash = chip_->rom().flash();
        switch (op) {
            case Operation::FlashModeWrite: {
                const std::vector<std::uint8_t> info = chip_->rom().info();
                EXPECT_TRUE(std::equal(image_.begin(), image_.end(), info.begin()));
                break;
            }
            case Operation::BootLoaderUpgrade:
                // The body from address 0; the trailer's tail block goes elsewhere.
                EXPECT_TRUE(std::equal(image_.begin(), image_.end() - 8, flash.begin()));
                break;
            case Operation::DebugModeWrite:
                EXPECT_TRUE(std::equal(image_.begin(), image_.end(), flash.begin()));
                break;
            case Operation::FwConfigSet:
                EXPECT_EQ(flash[fwconfig::kBlockAddress + 4], kFactoryId);
                EXPECT_EQ(flash[fwconfig::kBlockAddress + 5], static_cast<std::uint8_t>(~kFactoryId));
                break;
            case Operation::BridgeBoardUpdate:
                EXPECT_EQ(board()->installedImage(), bridgeImage());
                break;
        }
    }

    static std::vector<std::uint8_t> bridgeImage() {
        const QByteArray bytes = countingBytes(500);
        return {bytes.begin(), bytes.end()};
    }
    static ImageBuffer imageOf(const std::vector<std::uint8_t>& bytes) {
        ImageBuffer image;
        image.length = static_cast<std::uint32_t>(bytes.size());
        std::ranges::copy(bytes, image.data.begin());
        return image;
    }
    static std::vector<std::uint8_t> sample(std::size_t length) {
        std::vector<std::uint8_t> bytes(length);
        for (std::size_t i = 0; i < length; ++i) {
            bytes[i] = static_cast<std::uint8_t>(i * 7 + (i >> 8) + 3);
        }
        return bytes;
    }

    static constexpr std::uint8_t kFactoryId = 0x42;
    std::shared_ptr<sim::FramedChip> chip_;
    const std::vector<std::uint8_t> image_ = sample(1024);
    RecordingReporter reporter_;
    std::unique_ptr<ToolWorker> worker_;
    QTemporaryDir files_;
    QTemporaryDir temp_;
    QByteArray previousTemp_;
    const FlowSpec setConfig_{0, "CToolsTabFWConf::OnSet", [](FlowContext& ctx) {
                                  fwconfig::Changes changes;
                                  changes.factoryId = kFactoryId;
                                  fwconfig::SetConfig(ctx, fwconfig::Chip::KR3x04, changes);
                              }};
};

TEST_P(ToolsFaultTable, NothingThatFailedLooksFinished) {
    const FaultRow& row = GetParam();
    const OperationSetup setup = setupOf(row.op);
    openOn(setup);
    const sim::BoardSettings before = board()->settings();

    if (armedMidTransfer(row.trouble)) {
        // Armed on the flow's thread once the first block went through: the next data report
        // meets the trouble.
        auto armed = std::make_shared<std::atomic<bool>>(false);
        const sim::Fault fault = faultOf(row.trouble, setup);
        const char* armAt =
            row.trouble == Trouble::DroppedReplyInReadBack ? setup.readBackMoving : setup.dataMoving;
        reporter_.SetStatusHook([armed, fault, at = QString::fromLatin1(armAt)](const QString& text) {
            if (text == at && !armed->exchange(true)) {
                board()->faults().add(fault);
            }
        });
    }
    switch (row.trouble) {
        case Trouble::NoBoardPresent:
            sim::world().unplug(board());
            ASSERT_TRUE(shelltest::waitUntil([] { return g_LinkConf.bOpened == 0; }));
            break;
        case Trouble::BootRomFailsIdReads:
            chip_->rom().failBootIdReads(1'000'000);
            break;
        case Trouble::BoardStaysAwayInUpdate:
            board()->setReturnAfterEnteringUpdate(std::nullopt);
            break;
        default:
            break;
    }
    const QStringList inputs = entries(files_.path());
    const std::int64_t startedMs = clock_.nowMs();

    run(row.op);

    const std::int64_t tookMs = clock_.nowMs() - startedMs;
    const std::vector<std::string> boxes = reporter_.Events("box:");
    ASSERT_FALSE(boxes.empty()) << "a failure is never passed over in silence";
    if (row.absorbed) {
        EXPECT_EQ(boxes, std::vector<std::string>{row.lastBox});
        expectWorkDone(row.op);
    } else {
        for (const std::string& box : boxes) {
            EXPECT_FALSE(saysItWorked(box)) << box;
        }
        if (row.orLastBox != nullptr && boxes.back() == row.orLastBox) {
            SUCCEED() << "the flow met the removal before the main window saw it";
        } else {
            EXPECT_EQ(boxes.back(), row.lastBox) << ::testing::PrintToString(boxes);
        }
        if (row.op == Operation::BridgeBoardUpdate) {
            EXPECT_TRUE(board()->installedImage().empty()) << "no firmware installed that is not the image";
        }
    }
    EXPECT_LE(tookMs, setup.boundMs) << "virtual milliseconds";
    EXPECT_FALSE(TheLinkGate().HeldElsewhere()) << "the hold is released";

    // A board that left is opened again when it comes back, on the operator's link.
    board()->faults().clear();
    if (!board()->attached()) {
        ASSERT_TRUE(shelltest::waitUntil([] { return g_LinkConf.bOpened == 0; }))
            << "the window saw it leave";
        sim::world().plug(board());
    }
    ASSERT_TRUE(shelltest::waitUntil(
        [] { return g_LinkConf.bOpened == 1 && CurrentComm() != nullptr && CurrentComm()->m_hDevice != 0; }));
    EXPECT_TRUE(static_cast<bool>(TheLinkGate().Take(LinkGate::kChangeWait))) << "nobody holds the link";
    const sim::BoardSettings after = board()->settings();
    EXPECT_EQ(after.interface, before.interface);
    EXPECT_EQ(after.spiClock, before.spiClock);
    EXPECT_EQ(after.spiMode, before.spiMode);
    EXPECT_EQ(CurrentComm()->m_nInterface, g_LinkConf.nInterface);
    if (row.trouble != Trouble::BoardRemovedMidTransfer || setup.link.iface == kI2c.iface) {
        EXPECT_EQ(after.slaveAddress, before.slaveAddress);
        EXPECT_EQ(CurrentComm()->m_nSlaveAddr, g_LinkConf.nSlaveAddr);
    }
    // A board that left in the middle could be told nothing more: what the main window sets when it
    // opens the board again is the operator's link (interface and clock, then the address on I2C or
    // the SPI settings), not the pace a flow had set (the simulated board keeps it while away).
    if (row.trouble != Trouble::BoardRemovedMidTransfer) {
        EXPECT_EQ(after.i2cByteDelay, 0) << "the bridge back at full pace";
    }

    EXPECT_EQ(entries(files_.path()), inputs) << "nothing was put beside the operator's files";
    EXPECT_TRUE(entries(temp_.path()).isEmpty()) << "no temporary file stays behind";
}

INSTANTIATE_TEST_SUITE_P(EachOperationUnderEachTrouble, ToolsFaultTable, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<FaultRow>& p) {
                             return std::string(nameOf(p.param.op)) + "_" + nameOf(p.param.trouble);
                         });

}  // namespace
}  // namespace toolstest
