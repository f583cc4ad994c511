// The update of the Brodix board's own firmware against the simulated board, with the main window
// handling the board's departures and arrivals as it does for the operator, on the virtual clock:
// the image's packets on the wire, the size limit, the file types the dialog offers, both 10 s
// waits, waits that only an arrival of the board after the command ends, packets the board turns
// down or does not confirm, and the temporary files of a HEX conversion gone on every path.

#include "HexTestSupport.h"
#include "MainWindowTestSupport.h"
#include "RecordingReporter.h"

#include "core/LinkGate.h"
#include "core/ProfileKeys.h"
#include "shell/FileDialog.h"
#include "shell/HexToBin.h"
#include "shell/MessageBox.h"
#include "shell/SharedEvents.h"
#include "sim/FaultPlan.h"
#include "sim/SimWorld.h"
#include "tools/CToolsDlg.h"
#include "tools/ToolOperation.h"
#include "tools/ToolsDlgTemplate.h"
#include "tools/flows/board/BridgeFirmwarePlan.h"
#include "tools/flows/board/BridgeFirmwareUpdate.h"
#include "tools/runtime/ToolWorker.h"

#include "hidbridge.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <mutex>
#include <thread>

using namespace std::chrono_literals;

namespace toolstest {
namespace {

constexpr std::uint8_t kEnter = 0x40;
constexpr std::uint8_t kPacket = 0x41;
constexpr std::uint8_t kExit = 0x42;

const std::string kEnterText = "Enter Update mode...";
const std::string kWaitText = "Wait for Brodix reset...";
const std::string kResetFailed = "Reset Brodix failed!";
const std::string kExitFailed = "Reset Brodix failed, Update Brodix firmware error!";
const std::string kPacketFailed = "Sending Brodix firmware data is error!";
const std::string kSuccess = "Updating Brodix FW is successful, the FW is updated to V2.4.";

QByteArray countingBytes(int count) {
    QByteArray bytes(count, '\0');
    for (int i = 0; i < count; ++i) {
        bytes[i] = static_cast<char>(i % 251);
    }
    return bytes;
}

std::vector<std::uint8_t> asVector(const QByteArray& bytes) {
    return {bytes.begin(), bytes.end()};
}

// bytes as Intel HEX: data records of 16 bytes from address 0, then the end record.
QByteArray intelHex(const QByteArray& bytes) {
    std::vector<std::string> records;
    for (int at = 0; at < bytes.size(); at += 16) {
        const QByteArray chunk = bytes.mid(at, 16);
        records.push_back(
            romflat_test::dataRecord(static_cast<std::uint32_t>(at), {chunk.begin(), chunk.end()}));
    }
    records.push_back(romflat_test::kEndRecord);
    return QByteArray::fromStdString(romflat_test::lines(records, "\r\n"));
}

// What the flow reported, each status text and box with the moment of the virtual clock it came.
class StampedReporter final : public RunReporter {
public:
    explicit StampedReporter(platform::Clock& clock) : m_clock(clock) {}

    struct Stamp {
        std::string what;  // "status:<text>", "box:<text>", "status shown" or "status hidden"
        std::int64_t atMs;
    };

    QMessageBox::StandardButton Box(const FlowBox& box, std::stop_token stop) override {
        stamp("box:" + box.text.toStdString());
        return inner.Box(box, stop);
    }
    std::optional<QString> AskFile(const FileDialogRequest& request, std::stop_token stop) override {
        return inner.AskFile(request, stop);
    }
    OptionSnapshot Options(std::stop_token stop) override { return inner.Options(stop); }
    void SetStatusText(const QString& text) override {
        stamp("status:" + text.toStdString());
        if (onStatus) {
            onStatus(text.toStdString());
        }
        inner.SetStatusText(text);
    }
    void ShowStatusText(bool shown) override {
        stamp(shown ? "status shown" : "status hidden");
        inner.ShowStatusText(shown);
    }
    void SetProgressRange(int lower, int upper) override { inner.SetProgressRange(lower, upper); }
    void SetProgressPos(int position) override { inner.SetProgressPos(position); }
    void ShowProgress(bool shown) override { inner.ShowProgress(shown); }
    void SetRepeatCountText(const QString& text) override { inner.SetRepeatCountText(text); }
    void EnableOpenResult(bool enabled) override { inner.EnableOpenResult(enabled); }
    void ImageChanged(const ImageBuffer& image) override { inner.ImageChanged(image); }

    // The moment of the n-th report (from 0) that is `what`; -1 when there is none.
    std::int64_t At(const std::string& what, int n = 0) const {
        std::lock_guard lock(m_mutex);
        for (const Stamp& s : m_stamps) {
            if (s.what == what && n-- == 0) {
                return s.atMs;
            }
        }
        return -1;
    }
    void Clear() {
        std::lock_guard lock(m_mutex);
        m_stamps.clear();
        inner.Clear();
    }

    RecordingReporter inner;
    // Called on the flow's thread with each status text, before the flow goes on.
    std::function<void(const std::string&)> onStatus;

private:
    void stamp(std::string what) {
        std::lock_guard lock(m_mutex);
        m_stamps.push_back({std::move(what), m_clock.nowMs()});
    }

    platform::Clock& m_clock;
    mutable std::mutex m_mutex;
    std::vector<Stamp> m_stamps;
};

class BridgeFirmwareUpdateTest : public shelltest::MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        CreateSharedEvents();
        ASSERT_TRUE(files_.isValid());
        ASSERT_TRUE(temp_.isValid());
        // Every temporary folder of the run (the conversion's and the converter's) lands here.
        previousTemp_ = qgetenv("TMPDIR");
        qputenv("TMPDIR", temp_.path().toLocal8Bit());
        SetRomflatPath(QStringLiteral(ROMFLAT_PATH));
        g_LinkConf.nInterface = 0;
        g_LinkConf.nClock = 0;
        g_LinkConf.nSlaveAddr = 0x70;
        g_LinkConf.nReadMode = 1;
    }
    void TearDown() override {
        worker_.reset();
        window_.reset();
        SetRomflatPath(QString());
        if (previousTemp_.isNull()) {
            qunsetenv("TMPDIR");
        } else {
            qputenv("TMPDIR", previousTemp_);
        }
        CloseSharedEvents();
        MainWindowTest::TearDown();
    }

    static std::shared_ptr<sim::SimBoard> board() { return sim::world().board(0); }

    // A table row's start: the window of the row before closed, a new simulated world, the board
    // opened again.
    void openFreshBoard() {
        window_.reset();
        worker_.reset();
        sim::world().reset();
        openBoard();
    }

    // The main window opens the board, which announces version major.minor.
    void openBoard(std::uint8_t major = 2, std::uint8_t minor = 3) {
        board()->setFirmwareVersion(major, minor);
        openWindow();
        ASSERT_TRUE(shelltest::waitUntil([] { return g_LinkConf.bOpened == 1; }));
        board()->clearLog();
    }

    QString file(const char* name, const QByteArray& bytes) {
        const QString path = files_.filePath(QString::fromLatin1(name));
        writeAt(path, bytes);
        return path;
    }
    static void writeAt(const QString& path, const QByteArray& bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }

    // Presses "Update Brodix FW..." as the page does: the flow runs on a worker of its own while
    // this thread handles the main window's events; the operator answers the dialog with `path`.
    void runUpdate(std::optional<QString> path) {
        reporter_.Clear();
        reporter_.inner.SetFileAnswer(std::move(path));
        if (!worker_) {
            worker_ = std::make_unique<ToolWorker>(reporter_, registry_);
            ASSERT_TRUE(worker_->Start());
        }
        ASSERT_TRUE(worker_->Post(TOOL_OP_BRIDGE_FW_UPDATE, ImageBuffer{}, files_.path()));
        ASSERT_TRUE(shelltest::waitUntil([this] { return worker_->Pending() == 0; }, 60s));
    }

    // The requests of command `command` the board took.
    static std::vector<sim::Report> requests(std::uint8_t command) {
        std::vector<sim::Report> out;
        for (const sim::Report& r : board()->log().reports(sim::LogEntry::Kind::Request)) {
            if (r[4] == command) {
                out.push_back(r);
            }
        }
        return out;
    }
    // The update commands in the order the board took them: "enter", "packet <phase>:<count>", "exit".
    static std::vector<std::string> updateCommands() {
        std::vector<std::string> out;
        for (const sim::Report& r : board()->log().reports(sim::LogEntry::Kind::Request)) {
            if (r[4] == kEnter) {
                out.push_back("enter");
            } else if (r[4] == kExit) {
                out.push_back("exit");
            } else if (r[4] == kPacket) {
                out.push_back("packet " + std::to_string(r[5]) + ":" + std::to_string(r[3] - 6));
            }
        }
        return out;
    }
    std::vector<std::string> boxes() const { return reporter_.inner.Events("box:"); }
    bool temporaryFilesGone() const {
        return QDir(temp_.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty();
    }

    FlowRegistry registry_{BridgeBoardFlows()};
    StampedReporter reporter_{clock_};
    std::unique_ptr<ToolWorker> worker_;
    QTemporaryDir files_;
    QTemporaryDir temp_;
    QByteArray previousTemp_;
};

std::vector<std::string> packetsOf(std::size_t length) {
    std::vector<std::string> out;
    for (const bridgefw::Packet& p : bridgefw::PlanPackets(length)) {
        out.push_back("packet " + std::to_string(static_cast<int>(p.phase)) + ":" + std::to_string(p.count));
    }
    return out;
}

TEST(BridgeBoardFlows, TheUpdateRunsUnderTheLinkWithItsBoxesShown) {
    ASSERT_EQ(BridgeBoardFlows().size(), 1u);
    EXPECT_EQ(BridgeBoardFlows().front().code, TOOL_OP_BRIDGE_FW_UPDATE);
    EXPECT_TRUE(BridgeBoardFlows().front().usesLink);
    EXPECT_EQ(BridgeBoardFlows().front().repeat, RepeatRule::BoxesShown);
}

// Whole updates: the packets on the wire, the image the board installs, the version it then
// announces in the success box, the statuses and the progress.
TEST_F(BridgeFirmwareUpdateTest, TheImageGoesInPacketsOf50AndTheNewVersionIsReported) {
    openBoard();
    const struct {
        int length;
        std::vector<std::string> packets;
        const char* version;
    } rows[] = {
        {50, {"packet 2:50"}, "V2.4"},
        {51, {"packet 0:50", "packet 2:1"}, "V2.4"},
        {100, {"packet 0:50", "packet 2:50"}, "V2.4"},
        {16384, packetsOf(16384), "V2.4"},
        {0, {}, "V2.3"},  // nothing sent: the board installs nothing and keeps its version
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.length);
        board()->setFirmwareVersion(2, 3);
        board()->clearLog();
        const QByteArray image = countingBytes(row.length);
        runUpdate(file("image.bin", image));

        std::vector<std::string> expected{"enter"};
        expected.insert(expected.end(), row.packets.begin(), row.packets.end());
        expected.push_back("exit");
        EXPECT_EQ(updateCommands(), expected);
        if (row.length == 16384) {
            EXPECT_EQ(row.packets.size(), 328u);
            EXPECT_EQ(row.packets[1], "packet 1:50");
            EXPECT_EQ(row.packets.back(), "packet 2:34");
        }
        EXPECT_FALSE(board()->inUpdateMode());
        if (row.length > 0) {
            EXPECT_EQ(board()->installedImage(), asVector(image));
        }
        EXPECT_EQ(boxes(), std::vector<std::string>{std::string("Updating Brodix FW is successful, the FW is "
                                                                "updated to ") +
                                                    row.version + ".|Information"});
        EXPECT_EQ(reporter_.inner.Boxes().back().icon, QMessageBox::Information);

        const std::vector<std::string> statuses = reporter_.inner.Events("status:");
        ASSERT_GE(statuses.size(), 4u);
        EXPECT_EQ(statuses.front(), kEnterText);
        EXPECT_EQ(statuses[1], kWaitText);
        EXPECT_EQ(statuses[statuses.size() - 2], kWaitText);
        // Once the board is back the status says what the box says.
        EXPECT_EQ(statuses.back() + "|Information", boxes().back());
        EXPECT_EQ(statuses.size(), 4 + row.packets.size());
        if (!row.packets.empty()) {
            EXPECT_EQ(statuses[2], "Updating " + std::to_string(std::min(50, row.length)) + " Bytes...");
            EXPECT_EQ(statuses[statuses.size() - 3], "Updating " + std::to_string(row.length) + " Bytes...");
            EXPECT_EQ(reporter_.inner.Events("pos:").back(), std::to_string(row.length));
        }
        EXPECT_EQ(reporter_.inner.Events("range:"),
                  std::vector<std::string>{"0-" + std::to_string(row.length)});
        EXPECT_EQ(reporter_.inner.Events("progress shown:"), (std::vector<std::string>{"1", "0"}));
        EXPECT_EQ(reporter_.inner.Events("status shown:"), (std::vector<std::string>{"1", "0"}));
        EXPECT_EQ(reporter_.At("status hidden"), reporter_.At("status:" + kEnterText))
            << "a board that comes back at once is not waited for";
        EXPECT_TRUE(temporaryFilesGone());
    }
}

// The file is checked whole before the board is touched; a HEX file is converted in a folder of
// the flow's own, which is gone afterwards whatever happened, and the operator's files stay as
// they were.
TEST_F(BridgeFirmwareUpdateTest, TheFileIsCheckedBeforeTheBoardIsTouched) {
    openBoard();
    const QByteArray operatorsBin("the operator's own file");
    const struct {
        const char* name;
        const char* fileName;
        QByteArray content;
        bool folder;
        std::vector<std::string> boxes;
        bool updated;
    } rows[] = {
        {"16,384 bytes", "full.bin", countingBytes(16384), false, {}, true},
        {"16,385 bytes",
         "over.bin",
         countingBytes(16385),
         false,
         {"File size is larger than 16K Bytes!|Error"},
         false},
        {"a HEX file of 300 bytes", "fw.HEX", intelHex(countingBytes(300)), false, {}, true},
        {"a HEX file of more than 16 KB",
         "big.hex",
         intelHex(countingBytes(16400)),
         false,
         {"File size is larger than 16K Bytes!|Error"},
         false},
        {"a HEX file that is none",
         "bad.hex",
         QByteArray("not a hex file\r\n"),
         false,
         {"hex to bin Error!|Error"},
         false},
        {"a missing file", "", QByteArray(), false, {"Open file failed!|Error"}, false},
        {"a folder", "", QByteArray(), true, {"Open file failed!|Error"}, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        board()->clearLog();
        QString path;
        if (row.folder) {
            path = files_.filePath(QStringLiteral("folder.bin"));
            ASSERT_TRUE(QDir().mkpath(path));
        } else if (*row.fileName == '\0') {
            path = files_.filePath(QStringLiteral("missing.bin"));
        } else {
            path = file(row.fileName, row.content);
        }
        // A file of the operator's named as the converter names its image, beside the HEX file.
        const QString stemBin = files_.filePath(
            QString::fromLatin1(row.fileName).section(QLatin1Char('.'), 0, 0) + QStringLiteral(".BIN"));
        writeAt(stemBin, operatorsBin);
        runUpdate(path);

        std::vector<std::string> expectedBoxes = row.boxes;
        if (row.updated) {
            expectedBoxes.push_back("Updating Brodix FW is successful, the FW is updated to V" +
                                    std::to_string(board()->firmwareVersion().first) + "." +
                                    std::to_string(board()->firmwareVersion().second) + ".|Information");
            EXPECT_EQ(requests(kEnter).size(), 1u);
        } else {
            EXPECT_TRUE(updateCommands().empty()) << "no update command was sent";
            EXPECT_FALSE(board()->inUpdateMode());
        }
        EXPECT_EQ(boxes(), expectedBoxes);
        EXPECT_TRUE(temporaryFilesGone());
        QFile kept(stemBin);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), operatorsBin);
        if (std::string(row.name) == "a HEX file of 300 bytes") {
            EXPECT_EQ(board()->installedImage(), asVector(countingBytes(300)));
        }
    }
}

// The dialog's file types follow the board's version; any answer but OK ends without a word and
// without touching the board.
TEST_F(BridgeFirmwareUpdateTest, TheDialogFollowsTheBoardsVersionAndCancelEndsSilently) {
    const QString hexFirst = QStringLiteral("Hex files(*.hex)|*.hex|Binary files(*.bin)|*.bin||");
    const QString binFirst = QStringLiteral("Binary files(*.bin)|*.bin|Hex files(*.hex)|*.hex||");
    const struct {
        std::uint8_t major, minor;
        QString filter;
    } rows[] = {{2, 7, hexFirst}, {2, 8, binFirst}, {1, 9, binFirst}, {3, 0, binFirst}};
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.major) + "." + std::to_string(row.minor));
        window_.reset();
        worker_.reset();
        openBoard(row.major, row.minor);
        runUpdate(std::nullopt);
        const std::vector<FileDialogRequest> asked = reporter_.inner.FileRequests();
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].filter, row.filter);
        EXPECT_TRUE(boxes().empty());
        EXPECT_TRUE(reporter_.inner.Events("status").empty());
        EXPECT_TRUE(updateCommands().empty());
    }
}

// Both waits run their 10 s on the virtual clock when the board stays away, and end the moment it
// is back otherwise. "Reset Brodix failed!" never leads to a success message.
TEST_F(BridgeFirmwareUpdateTest, BothWaitsRunTenSecondsOnTheVirtualClock) {
    const struct {
        const char* name;
        std::optional<std::int64_t> backAfterEnter;
        std::optional<std::int64_t> backAfterExit;
        std::vector<std::string> boxes;
        std::vector<std::string> commands;
        std::int64_t firstWait;   // from the first "Wait for Brodix reset..." to the second
        std::int64_t secondWait;  // from the second to what ended it
        std::string secondEnd;
    } rows[] = {
        {"back after 9.999 s both times",
         9999,
         9999,
         {kSuccess},
         {"enter", "packet 2:20", "exit"},
         9999,
         9999,
         "box:" + kSuccess},
        {"stays away after leaving",
         0,
         std::nullopt,
         {kExitFailed},
         {"enter", "packet 2:20", "exit"},
         0,
         10000,
         "box:" + kExitFailed},
        {"stays away after entering",
         std::nullopt,
         0,
         {kResetFailed, kExitFailed},
         {"enter"},
         10000,
         10000,
         "box:" + kExitFailed},
        {"back after entering only once the wait ran out",
         12000,
         0,
         {kResetFailed},
         {"enter"},
         10000,
         2000,
         "status hidden"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        openFreshBoard();
        board()->setReturnAfterEnteringUpdate(row.backAfterEnter);
        board()->setReturnAfterLeavingUpdate(row.backAfterExit);
        runUpdate(file("image.hex", intelHex(countingBytes(20))));

        std::vector<std::string> texts;
        for (const FlowBox& box : reporter_.inner.Boxes()) {
            texts.push_back(box.text.toStdString());
        }
        EXPECT_EQ(texts, row.boxes);
        EXPECT_EQ(updateCommands(), row.commands);
        const std::int64_t firstWaitStart = reporter_.At("status:" + kWaitText, 0);
        const std::int64_t secondWaitStart = reporter_.At("status:" + kWaitText, 1);
        ASSERT_GE(firstWaitStart, 0);
        ASSERT_GE(secondWaitStart, 0);
        EXPECT_EQ(firstWaitStart, reporter_.At("status:" + kEnterText));
        EXPECT_EQ(secondWaitStart - firstWaitStart, row.firstWait);
        EXPECT_EQ(reporter_.At(row.secondEnd) - secondWaitStart, row.secondWait);
        EXPECT_TRUE(temporaryFilesGone());
    }
}

// An enter command the board never takes ends the update at once: no wait, no packet, no exit.
TEST_F(BridgeFirmwareUpdateTest, AFailedEnterCommandEndsBeforeAnyWait) {
    openBoard();
    board()->faults().add(sim::Fault::failWrite(kEnter, 3));
    runUpdate(file("image.hex", intelHex(countingBytes(20))));
    EXPECT_EQ(boxes(),
              std::vector<std::string>{"Enter update mode failed, Update Brodix firmware error!|Error"});
    EXPECT_EQ(reporter_.inner.Events("status:"), std::vector<std::string>{kEnterText});
    EXPECT_TRUE(updateCommands().empty());
    EXPECT_FALSE(board()->inUpdateMode());
    EXPECT_EQ(reporter_.inner.Events("status shown:"), (std::vector<std::string>{"1", "0"}));
    EXPECT_TRUE(temporaryFilesGone());
}

// Closing the page while the update waits for the board ends the wait at once: no box, and the
// temporary files gone.
TEST_F(BridgeFirmwareUpdateTest, StopEndsAWaitForTheBoardAtOnce) {
    openBoard();
    board()->setReturnAfterEnteringUpdate(std::nullopt);
    clock_.setAutoAdvance(false);
    reporter_.inner.SetFileAnswer(file("image.hex", intelHex(countingBytes(20))));
    worker_ = std::make_unique<ToolWorker>(reporter_, registry_);
    ASSERT_TRUE(worker_->Start());
    ASSERT_TRUE(worker_->Post(TOOL_OP_BRIDGE_FW_UPDATE, ImageBuffer{}, files_.path()));
    ASSERT_TRUE(shelltest::waitUntil([this] { return reporter_.At("status:" + kWaitText) >= 0; }));
    const std::int64_t before = clock_.nowMs();
    worker_->Stop();
    EXPECT_EQ(clock_.nowMs(), before);
    EXPECT_TRUE(boxes().empty());
    EXPECT_EQ(updateCommands(), std::vector<std::string>{"enter"});
    EXPECT_TRUE(temporaryFilesGone());
    clock_.setAutoAdvance(true);
}

// A wait for the board ends on its arrival after the command only: not on the gate being let go by
// a records change, a touch-ready signal, another thread's attempt at the gate, or another HID
// device that arrives meanwhile.
TEST_F(BridgeFirmwareUpdateTest, NothingButTheBoardsArrivalEndsAWait) {
    openBoard();
    board()->setReturnAfterEnteringUpdate(5000);
    // 1 s into the first wait, on the GUI thread as the window's own work would come.
    bool scheduled = false;
    reporter_.onStatus = [&](const std::string& text) {
        if (text != kWaitText || std::exchange(scheduled, true)) {
            return;
        }
        clock_.callAfterMs(1000, [] {
            auto pending = std::make_shared<platform::PendingWork>();
            QMetaObject::invokeMethod(
                qApp,
                [pending] {
                    { const GateLease change = TheLinkGate().BeginRecordsChange(); }
                    g_hTouchEvent->set();
                    std::thread([] { const GateLease lease = TheLinkGate().Take(); }).join();
                    sim::world().addPanel();
                },
                Qt::QueuedConnection);
        });
    };
    const std::size_t devicesBefore = sim::world().presentDevices().size();
    runUpdate(file("image.bin", countingBytes(20)));
    EXPECT_EQ(updateCommands(), (std::vector<std::string>{"enter", "packet 2:20", "exit"}));
    EXPECT_EQ(reporter_.At("status:Updating 20 Bytes...") - reporter_.At("status:" + kWaitText), 5000);
    EXPECT_EQ(boxes(), std::vector<std::string>{kSuccess + "|Information"});
    EXPECT_EQ(sim::world().presentDevices().size(), devicesBefore + 1) << "the other device did arrive";
}

// A packet the board turns down is sent again, three times at most; a packet it does not confirm
// in the end, or whose fate is unknown (no reply, a damaged one: it is not sent again, the board
// may hold it already), ends the update: no exit command, the board still in its update mode, the
// progress bar and the status hidden, the temporary files gone.
TEST_F(BridgeFirmwareUpdateTest, APacketTheBoardDoesNotConfirmEndsWithoutTheExitCommand) {
    // The board's answer to the second packet, which it leaves undone: an echo of another phase.
    const sim::Report otherPhase = sim::makeReply(kPacket, std::vector<std::uint8_t>{7});
    const auto secondPacket = [](sim::Fault f) {
        f.skip = 1;
        return f;
    };
    const struct {
        const char* name;
        sim::Fault fault;
        std::vector<std::string> commands;
        bool updated;
    } rows[] = {
        {"turned down once, then taken",
         secondPacket(sim::Fault::refuse(otherPhase, kPacket)),
         {"enter", "packet 0:50", "packet 1:50", "packet 1:50", "packet 1:50", "packet 2:50", "exit"},
         true},
        {"turned down three times",
         secondPacket(sim::Fault::refuse(otherPhase, kPacket, -1)),
         {"enter", "packet 0:50", "packet 1:50", "packet 1:50", "packet 1:50"},
         false},
        {"an error reply three times",
         secondPacket(sim::Fault::refuse(sim::makeError(sim::board_error::kBadChecksum), kPacket, -1)),
         {"enter", "packet 0:50", "packet 1:50", "packet 1:50", "packet 1:50"},
         false},
        {"no reply", secondPacket(sim::Fault::drop(kPacket)), {"enter", "packet 0:50", "packet 1:50"}, false},
        {"a damaged reply",
         secondPacket(sim::Fault::damageChecksum(kPacket)),
         {"enter", "packet 0:50", "packet 1:50"},
         false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        openFreshBoard();
        board()->faults().add(row.fault);
        const QByteArray image = countingBytes(200);
        runUpdate(file("image.HEX", intelHex(image)));

        EXPECT_EQ(updateCommands(), row.commands);
        if (row.updated) {
            EXPECT_EQ(boxes(), std::vector<std::string>{kSuccess + "|Information"});
            EXPECT_EQ(board()->installedImage(), asVector(image));
            EXPECT_FALSE(board()->inUpdateMode());
        } else {
            EXPECT_EQ(boxes(), std::vector<std::string>{kPacketFailed + "|Error"});
            EXPECT_EQ(reporter_.inner.Boxes().back().icon, QMessageBox::Critical);
            EXPECT_TRUE(board()->inUpdateMode());
            EXPECT_EQ(reporter_.inner.Events("status:").back(), "Updating 50 Bytes...");
        }
        EXPECT_EQ(reporter_.inner.Events("progress shown:"), (std::vector<std::string>{"1", "0"}));
        EXPECT_EQ(reporter_.inner.Events("status shown:"), (std::vector<std::string>{"1", "0"}));
        EXPECT_TRUE(temporaryFilesGone());
    }
}

// The tools page's button runs the update through the page's worker, with the window's dialog and
// boxes: what the workbench shows on the simulated board.
TEST_F(BridgeFirmwareUpdateTest, TheToolsPageButtonUpdatesTheSimulatedBoard) {
    openBoard();
    std::vector<std::string> shown;
    std::vector<std::string> behind;  // the page's status text and bar behind each box
    CToolsDlg* onPage = nullptr;
    const MessageBoxHandler previousHandler = SetMessageBoxHandler([&](const MessageBoxRequest& r) {
        shown.push_back(r.text.toStdString() + "|" + r.caption.toStdString());
        if (onPage != nullptr) {
            const auto* status = onPage->Control<QLabel>(toolsdlg::IDC_STATUS);
            const auto* bar = onPage->Control<QProgressBar>(toolsdlg::IDC_PROGRESS);
            behind.push_back((status->isHidden() ? "hidden \"" : "shown \"") + status->text().toStdString() +
                             "\", bar " + (bar->isHidden() ? "hidden" : "shown"));
        }
        return QMessageBox::Ok;
    });
    const QString path = file("bridge.bin", countingBytes(120));
    const FileDialogChooser previousChooser =
        SetFileDialogChooser([&](const FileDialogRequest&) { return std::optional<QString>(path); });
    {
        CToolsDlg page;
        page.Create(134, nullptr);
        onPage = &page;
        page.Control<QPushButton>(toolsdlg::IDC_UPDATE_BRIDGE_FW)->click();
        ASSERT_TRUE(shelltest::waitUntil([&] { return !shown.empty(); }, 30s));
        EXPECT_EQ(shown, std::vector<std::string>{"Updating Brodix FW is successful, the FW is updated to "
                                                  "V2.4.|Information"});
        // Not "Wait for Brodix reset..." once the board is back: the status says what the box says.
        EXPECT_EQ(behind, std::vector<std::string>{"shown \"Updating Brodix FW is successful, the FW is "
                                                   "updated to V2.4.\", bar hidden"});
        EXPECT_EQ(board()->installedImage(), asVector(countingBytes(120)));
        ASSERT_TRUE(
            shelltest::waitUntil([&] { return page.Control<QLabel>(toolsdlg::IDC_STATUS)->isHidden(); }));
        EXPECT_TRUE(page.Control<QProgressBar>(toolsdlg::IDC_PROGRESS)->isHidden());
        EXPECT_EQ(g_LinkConf.nFwMinor, 4) << "the main window read the new version at the arrival";
    }
    onPage = nullptr;
    SetMessageBoxHandler(previousHandler);
    SetFileDialogChooser(previousChooser);
}

}  // namespace
}  // namespace toolstest
