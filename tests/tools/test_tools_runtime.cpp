// The flow runtime on the simulated board and the virtual clock, through flows that exist for
// these tests: the worker and its repeated runs with their own log and image, the link session
// (pinned object, switch, restore on every way out), the hold on the link, the shared steps (blocks,
// read-back, comparison, dump offer) and cooperative stop.

#include "RecordingReporter.h"
#include "ToolsTestSupport.h"
#include "WaitFor.h"

#include "core/LinkGate.h"
#include "shell/CommTable.h"
#include "sim/FaultPlan.h"
#include "tools/ToolOperation.h"
#include "tools/ToolText.h"
#include "tools/runtime/FlowSteps.h"
#include "tools/runtime/RunLog.h"
#include "tools/runtime/ToolWorker.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <climits>
#include <thread>

using namespace std::chrono_literals;

namespace toolstest {
namespace {

// ---- Texts the page reads -------------------------------------------------------------------------

TEST(ToolText, TheLeadingDecimalIntegerOfACount) {
    const std::pair<const char*, int> rows[] = {
        {"", 0},
        {"0", 0},
        {"-3", -3},
        {"abc", 0},
        {"1", 1},
        {"3abc", 3},
        {" 7", 7},
        {"+4", 4},
        {"12 3", 12},
        {"99999999999", INT_MAX},
        {"-99999999999", INT_MIN},
    };
    for (const auto& [text, value] : rows) {
        EXPECT_EQ(LeadingDecimal(QString::fromLatin1(text)), value) << '"' << text << '"';
    }
}

TEST(ToolText, TheLeadingDecimalNumberOfABox) {
    const std::pair<const char*, double> rows[] = {
        {"", 0.0},       {"abc", 0.0},     {"5", 5.0},   {"5mm", 5.0},   {" 2.5", 2.5},
        {"+0.75", 0.75}, {"-1.5e1x", -15}, {"2e", 2.0},  {"3.e2", 300},  {".5", 0.5},
        {".", 0.0},      {"-", 0.0},       {"1,5", 1.0}, {"1e999", 0.0}, {"0x10", 0.0},
    };
    for (const auto& [text, value] : rows) {
        EXPECT_DOUBLE_EQ(LeadingDecimalNumber(QString::fromLatin1(text)), value) << '"' << text << '"';
    }
}

TEST(ToolText, HowOftenARunRepeats) {
    const struct {
        bool multi;
        const char* count;
        int repetitions;
    } rows[] = {{false, "3", 1},  {true, "", 1},  {true, "0", 1},    {true, "-3", 1},
                {true, "abc", 1}, {true, "1", 1}, {true, "3abc", 3}, {true, "1000", 1000}};
    for (const auto& row : rows) {
        OptionSnapshot options;
        options.multiOperations = row.multi;
        options.repeatCount = QString::fromLatin1(row.count);
        EXPECT_EQ(options.Repetitions(), row.repetitions) << row.multi << " \"" << row.count << '"';
    }
}

TEST(ToolText, OnlyTheLastThreeLettersOfANameMakeItHex) {
    const std::pair<const char*, bool> rows[] = {{"a.hex", true},      {"a.HEX", true}, {"fwhex", true},
                                                 {"x.hex.bin", false}, {"hex", true},   {"he", false},
                                                 {"a.Hex", true}};
    for (const auto& [name, hex] : rows) {
        EXPECT_EQ(NameEndsInHex(QString::fromLatin1(name)), hex) << name;
    }
    EXPECT_EQ(SplitAtLastSeparator(QStringLiteral("/a/b/c.bin")).folder, QStringLiteral("/a/b/"));
    EXPECT_EQ(SplitAtLastSeparator(QStringLiteral("/a/b/c.bin")).name, QStringLiteral("c.bin"));
    EXPECT_EQ(SplitAtLastSeparator(QStringLiteral("c.bin")).folder, QString());
}

// ---- Shared steps ---------------------------------------------------------------------------------

TEST(FlowSteps, BlocksWithTheShorterLastOne) {
    const struct {
        std::uint32_t total;
        std::uint32_t size;
        std::vector<std::uint32_t> lengths;
    } rows[] = {{300, 256, {256, 44}}, {600, 256, {256, 256, 88}}, {512, 256, {256, 256}},
                {0, 256, {}},          {200, 128, {128, 72}},      {10, 0, {}}};
    for (const auto& row : rows) {
        std::vector<std::uint32_t> lengths;
        std::uint32_t next = 0;
        const auto blocks = SplitIntoBlocks(row.total, row.size);
        for (const Block& b : blocks) {
            EXPECT_EQ(b.offset, next);
            next += b.length;
            lengths.push_back(b.length);
        }
        EXPECT_EQ(lengths, row.lengths) << row.total << "/" << row.size;
        if (!blocks.empty()) {
            EXPECT_TRUE(blocks.back().last);
        }
    }
}

// A flow context without a link, on a recording reporter.
struct BareContext {
    explicit BareContext(bool repeating = false, RepeatRule rule = RepeatRule::BoxesShown) {
        FlowContext::Setup setup;
        setup.reporter = &reporter;
        setup.image = &image;
        setup.log = &log;
        setup.repeating = repeating;
        setup.repeat = rule;
        setup.stop = stop.get_token();
        ctx.emplace(setup);
    }
    RecordingReporter reporter;
    ImageBuffer image;
    RunLog log;
    std::stop_source stop;
    std::optional<FlowContext> ctx;
};

TEST(FlowSteps, SuccessNeedsEveryBlockWrittenReadBackAndEqual) {
    std::vector<std::uint8_t> image(600);
    for (std::size_t i = 0; i < image.size(); ++i) {
        image[i] = static_cast<std::uint8_t>(i * 7);
    }
    const struct {
        const char* name;
        int failWriteAt;  // block index, -1 none
        int failReadAt;
        int differAt;  // byte index, -1 none
        bool verified;
    } rows[] = {
        {"all good", -1, -1, -1, true},
        {"second block not written", 1, -1, -1, false},
        {"last block not read", -1, 2, -1, false},
        {"a byte differs at 0x1F5", -1, -1, 0x1F5, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        BareContext bare;
        FlowContext& ctx = *bare.ctx;
        int index = 0;
        const WriteOutcome write =
            WriteBlocks(ctx, image, 256, [&](const Block&, auto) { return index++ != row.failWriteAt; });
        if (row.failWriteAt >= 0) {
            EXPECT_FALSE(write.written);
            ASSERT_TRUE(write.failed);
            EXPECT_EQ(*write.failed, (Block{256, 256, false}));
            EXPECT_EQ(index, 2) << "the writing ended at the failed block";
            continue;
        }
        ASSERT_TRUE(write.written);
        index = 0;
        const ReadOutcome read = ReadBlocks(ctx, 600, 256, [&](const Block& b, std::span<std::uint8_t> out) {
            std::copy_n(image.begin() + b.offset, b.length, out.begin());
            if (row.differAt >= 0 && static_cast<std::uint32_t>(row.differAt) >= b.offset &&
                static_cast<std::uint32_t>(row.differAt) < b.offset + b.length) {
                out[row.differAt - b.offset] ^= 0x5A;
            }
            return index++ != row.failReadAt;
        });
        if (row.failReadAt >= 0) {
            EXPECT_FALSE(read.dump) << "no dump, so nothing to compare or offer";
            EXPECT_EQ(*read.failed, (Block{512, 88, true}));
            continue;
        }
        ASSERT_TRUE(read.dump);
        const CompareOutcome compare = CompareReadBack(*write.written, *read.dump, image);
        EXPECT_EQ(compare.verified.has_value(), row.verified);
        if (row.differAt >= 0) {
            ASSERT_TRUE(compare.difference);
            EXPECT_EQ(*compare.difference,
                      (Difference{0x1F5, image[0x1F5], static_cast<std::uint8_t>(image[0x1F5] ^ 0x5A)}));
        }
    }
}

TEST(FlowSteps, BoxesBecomeLogLinesOnlyForARepeatedFlowThatLogsThem) {
    QTemporaryDir dir;
    const struct {
        bool repeating;
        RepeatRule rule;
        bool logged;
    } rows[] = {{false, RepeatRule::BoxesLogged, false},
                {true, RepeatRule::BoxesLogged, true},
                {true, RepeatRule::BoxesShown, false},
                {false, RepeatRule::BoxesShown, false}};
    for (const auto& row : rows) {
        BareContext bare(row.repeating, row.rule);
        const QString path = TestResultPath(dir.path());
        ASSERT_TRUE(bare.log.Open(path));
        bare.ctx->Message({QStringLiteral("Erase Flash failed!"), QStringLiteral("warning"),
                           QMessageBox::Critical, QMessageBox::Ok});
        bare.ctx->Message({QStringLiteral("Enter debug mode failed!"), QStringLiteral("ToolDlg"),
                           QMessageBox::Warning, QMessageBox::Ok},
                          QStringLiteral("Enter Debug Mode failed!"));
        bare.log.Close();
        if (row.logged) {
            EXPECT_EQ(readFile(path), "Erase Flash failed!\r\nEnter Debug Mode failed!\r\n");
            EXPECT_TRUE(bare.reporter.Boxes().empty());
        } else {
            EXPECT_EQ(readFile(path), "");
            EXPECT_EQ(bare.reporter.Events("box:"),
                      (std::vector<std::string>{"Erase Flash failed!|warning",
                                                "Enter debug mode failed!|ToolDlg"}));
        }
    }
}

// The box that says a flow got to its end stands over a page that reads so: a bar the flow shows
// at the end of its range, a status text it shows saying what the box says. What the flow hid, or
// never used, stays as it was.
TEST(FlowSteps, AFinishedBoxStandsOverABarAtItsEndAndItsOwnText) {
    const FlowBox finished{QStringLiteral("Finish Downloading!"), QStringLiteral("information"),
                           QMessageBox::Information, QMessageBox::Ok};
    const struct {
        const char* name;
        std::function<void(FlowContext&)> before;  // the flow up to its end
        bool repeatingLogged;
        bool stopped;
        std::vector<std::string> then;  // what the page is told from the end on
    } rows[] = {
        {"bar and text shown, the last block short of the end",
         [](FlowContext& ctx) {
             ctx.ShowProgress(true);
             ctx.ShowStatus(true);
             ctx.ProgressRange(0, 0x7860);
             ctx.Progress(0x7800);
             ctx.Status(QStringLiteral("Checking data..."));
         },
         false,
         false,
         {"pos:30816", "status:Finish Downloading!", "box:Finish Downloading!|information"}},
        {"a text written and never hidden: the page shows it",
         [](FlowContext& ctx) { ctx.Status(QStringLiteral("Wait for Brodix reset...")); },
         false,
         false,
         {"status:Finish Downloading!", "box:Finish Downloading!|information"}},
        {"bar and text hidden and cleared first",
         [](FlowContext& ctx) {
             ctx.ShowProgress(true);
             ctx.ShowStatus(true);
             ctx.ProgressRange(0, 600);
             ctx.Progress(512);
             ctx.ShowProgress(false);
             ctx.ShowStatus(false);
             ctx.Progress(0);
             ctx.Status(QString());
         },
         false,
         false,
         {"box:Finish Downloading!|information"}},
        {"a bar shown without a range of this flow's",
         [](FlowContext& ctx) { ctx.ShowProgress(true); },
         false,
         false,
         {"box:Finish Downloading!|information"}},
        {"a flow that never used either",
         [](FlowContext&) {},
         false,
         false,
         {"box:Finish Downloading!|information"}},
        {"a repetition that logs its boxes",
         [](FlowContext& ctx) {
             ctx.ShowProgress(true);
             ctx.ProgressRange(0, 300);
             ctx.Progress(256);
             ctx.Status(QStringLiteral("Checking data..."));
         },
         true,
         false,
         {"pos:300", "status:Finish Downloading!"}},
        {"told to stop",
         [](FlowContext& ctx) {
             ctx.ShowProgress(true);
             ctx.ProgressRange(0, 300);
             ctx.Status(QStringLiteral("Checking data..."));
         },
         false,
         true,
         {}},
    };
    QTemporaryDir dir;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        BareContext bare(row.repeatingLogged, RepeatRule::BoxesLogged);
        ASSERT_TRUE(bare.log.Open(TestResultPath(dir.path())));
        row.before(*bare.ctx);
        if (row.stopped) {
            bare.stop.request_stop();
        }
        const std::size_t from = bare.reporter.Events().size();
        bare.ctx->Finished(finished);
        bare.log.Close();
        const std::vector<std::string> events = bare.reporter.Events();
        EXPECT_EQ(std::vector<std::string>(events.begin() + static_cast<std::ptrdiff_t>(from), events.end()),
                  row.then);
        EXPECT_EQ(readFile(TestResultPath(dir.path())), row.repeatingLogged ? "Finish Downloading!\r\n" : "");
    }
}

// A question that says the read is complete stands over the bar at its end and says so itself.
TEST(FlowSteps, TheOfferOfAWholeDumpStandsOverTheBarAtItsEnd) {
    BareContext bare;
    FlowContext& ctx = *bare.ctx;
    bare.reporter.SetBoxAnswer([](const FlowBox&, std::stop_token) { return QMessageBox::No; });
    ctx.ShowProgress(true);
    ctx.ShowStatus(true);
    ctx.ProgressRange(0, 640);
    const ReadOutcome read = ReadBlocks(ctx, 640 * 32, 32, [&](const Block& block, std::span<std::uint8_t>) {
        // The OTP reads move the bar to the chunk they start, so the last one leaves it at 639.
        ctx.Progress(static_cast<int>(block.offset / 32));
        return true;
    });
    ASSERT_TRUE(read.dump);
    const std::size_t from = bare.reporter.Events().size();
    EXPECT_EQ(OfferChipDump(ctx, *read.dump, QStringLiteral("Read OTP complete, do you want to save data?")),
              DumpOfferResult::Declined);
    const std::vector<std::string> events = bare.reporter.Events();
    EXPECT_EQ(std::vector<std::string>(events.begin() + static_cast<std::ptrdiff_t>(from), events.end()),
              (std::vector<std::string>{"pos:640", "status:Read OTP complete, do you want to save data?",
                                        "box:Read OTP complete, do you want to save data?|Tool Dlg"}));
}

// ---- The worker on the simulated board -------------------------------------------------------------

class ToolRuntimeTest : public ToolsSimTest {
protected:
    void SetUp() override {
        ToolsSimTest::SetUp();
        ASSERT_TRUE(resultDir_.isValid());
        registry_.Add(DemoFlows());
    }
    void TearDown() override {
        worker_.reset();
        ToolsSimTest::TearDown();
    }

    ToolWorker& worker() {
        if (!worker_) {
            worker_ = std::make_unique<ToolWorker>(reporter_, registry_);
            EXPECT_TRUE(worker_->Start());
        }
        return *worker_;
    }
    static ImageBuffer imageOf(const QByteArray& bytes) {
        ImageBuffer image;
        std::copy(bytes.begin(), bytes.end(), image.data.begin());
        image.length = static_cast<std::uint32_t>(bytes.size());
        return image;
    }
    void repeat(int times) {
        OptionSnapshot options;
        options.multiOperations = times > 0;
        options.repeatCount = QString::number(times);
        reporter_.SetOptions(options);
    }
    void post(unsigned code, const ImageBuffer& image = {}) {
        ASSERT_TRUE(worker().Post(code, image, resultDir_.path()));
    }
    bool idle() {
        return testsupport::waitFor([this] { return worker().Pending() == 0; }, 10s);
    }
    std::vector<std::uint8_t> registers(std::size_t n) const {
        const auto all = chip_->registers();
        return {all.begin(), all.begin() + static_cast<std::ptrdiff_t>(n)};
    }
    QString resultPath() const { return TestResultPath(resultDir_.path()); }

    RecordingReporter reporter_;
    FlowRegistry registry_;
    std::unique_ptr<ToolWorker> worker_;
    QTemporaryDir resultDir_;
};

TEST_F(ToolRuntimeTest, AWriteGoesOutInBlocksIsReadBackComparedAndOnlyThenReportsSuccess) {
    OpenBoard();
    const QByteArray bytes = countingBytes(40);
    clock_.clearDelays();
    post(TOOL_OP_KR3x04_DOWNLOAD, imageOf(bytes));
    ASSERT_TRUE(idle());
    EXPECT_EQ(registers(40), std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
    EXPECT_EQ(reporter_.Events("box:"), (std::vector<std::string>{"Demo write successful!|information"}));
    EXPECT_EQ(reporter_.Events("status:"),
              (std::vector<std::string>{"Write demo, data number: 16...", "Write demo, data number: 32...",
                                        "Write demo, data number: 40...", "Start read demo...", ""}));
    EXPECT_EQ(clock_.delays(), (std::vector<std::int64_t>{5, 5, 10}))
        << "5 ms after each full block, 10 after the last";
    EXPECT_EQ(board()->pins(), (std::array<std::uint8_t, 3>{1, 1, 1}));
    EXPECT_EQ(board()->settings().slaveAddress, 0x70) << "the address is back";
    EXPECT_EQ(CurrentComm()->m_nSlaveAddr, 0x70);
}

TEST_F(ToolRuntimeTest, TheLinkIsRestoredOnEveryWayOut) {
    const struct {
        const char* name;
        LinkStart start;
        const char* end;  // "success", "write fails", "stopped"
    } rows[] = {
        {"I2C, success", {0, 1, 0}, "success"},
        {"SPI, success", {1, 3, 2}, "success"},
        {"I2C, a block not written", {0, 1, 0}, "write fails"},
        {"SPI, a block not written", {1, 3, 2}, "write fails"},
        {"SPI, stopped", {1, 3, 2}, "stopped"},
        {"I2C, stopped", {0, 2, 0}, "stopped"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        OpenBoard(row.start);
        const sim::BoardSettings before = board()->settings();
        chip_->clearRecords();
        reporter_.Clear();
        const std::string end = row.end;
        if (end == "write fails") {
            sim::Fault nack = sim::Fault::error(sim::board_error::kI2cWriteNack, 0x21);
            nack.skip = 1;
            board()->faults().add(nack);
            post(TOOL_OP_KR3x04_DOWNLOAD, imageOf(countingBytes(40)));
            ASSERT_TRUE(idle());
            EXPECT_EQ(reporter_.Events("box:"),
                      (std::vector<std::string>{"Demo write error! Addr:16|warning"}));
        } else if (end == "stopped") {
            clock_.setAutoAdvance(false);
            post(TOOL_OP_KR3674_WRITE_FLASH);
            ASSERT_TRUE(testsupport::waitFor([&] { return !reporter_.Events("status:").empty(); }, 5s));
            worker_->Stop();
            worker_.reset();
            clock_.setAutoAdvance(true);
        } else {
            post(TOOL_OP_KR3x04_DOWNLOAD, imageOf(countingBytes(40)));
            ASSERT_TRUE(idle());
        }
        board()->faults().clear();
        EXPECT_FALSE(chip_->transfers().empty()) << "the flow talked to the chip at its own address";
        const sim::BoardSettings after = board()->settings();
        EXPECT_EQ(after.interface, before.interface);
        EXPECT_EQ(after.slaveAddress, before.slaveAddress);
        EXPECT_EQ(CurrentComm()->m_nInterface, before.interface);
        EXPECT_EQ(CurrentComm()->m_nSlaveAddr, before.slaveAddress);
        if (row.start.iface == 1) {
            EXPECT_EQ(after.spiClock, 3);
            EXPECT_EQ(after.spiMode, 2);
            EXPECT_EQ(after.i2cClock, 2) << "the I2C clock the flow ran with";
        }
    }
}

TEST_F(ToolRuntimeTest, WhileAFlowHoldsTheLinkNoOtherThreadGetsIt) {
    OpenBoard();
    clock_.setAutoAdvance(false);
    post(TOOL_OP_KR3674_WRITE_FLASH);
    ASSERT_TRUE(testsupport::waitFor([&] { return !reporter_.Events("status:").empty(); }, 5s));
    bool takenDuring = true;
    std::thread([&] { takenDuring = static_cast<bool>(TheLinkGate().Take(10ms)); }).join();
    EXPECT_FALSE(takenDuring);
    worker_->Stop();
    bool takenAfter = false;
    std::thread([&] { takenAfter = static_cast<bool>(TheLinkGate().Take(10ms)); }).join();
    EXPECT_TRUE(takenAfter);
    clock_.setAutoAdvance(true);
}

TEST_F(ToolRuntimeTest, AReopenOrProtocolChangeDuringAFlowEndsItAndTheRunWithItsMessage) {
    const struct {
        LinkLostReason reason;
        const char* box;
    } rows[] = {
        {LinkLostReason::BoardReopened, "The board was opened again: the operation was stopped.|Error"},
        {LinkLostReason::ProtocolChanged, "The protocol was changed: the operation was stopped.|Error"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.box);
        OpenBoard({1, 3, 2});
        reporter_.Clear();
        repeat(3);
        clock_.setAutoAdvance(false);
        post(TOOL_OP_KR3674_WRITE_FLASH);
        ASSERT_TRUE(testsupport::waitFor([&] { return !reporter_.Events("status:").empty(); }, 5s));
        {
            // What the device handling or the settings dialog does on the GUI thread: it waits
            // until the flow has let go.
            const GateLease change = TheLinkGate().BeginLinkChange(row.reason);
            ASSERT_TRUE(change);
            EXPECT_EQ(board()->settings().interface, 1) << "the flow restored the link before it let go";
            EXPECT_EQ(board()->settings().slaveAddress, 0x70);
        }
        ASSERT_TRUE(idle());
        clock_.setAutoAdvance(true);
        EXPECT_EQ(reporter_.Events("box:"), (std::vector<std::string>{row.box}));
        EXPECT_EQ(reporter_.Events("count:"), (std::vector<std::string>{"1/3\r\n", "3"}))
            << "no further repetition";
        EXPECT_EQ(readFile(resultPath()), "1/3\r\n");
    }
}

TEST_F(ToolRuntimeTest, ARepeatedRunLogsEachRepetitionAndItsFlowsMessages) {
    OpenBoard();
    repeat(3);
    post(TOOL_OP_KR4x01_DOWNLOAD, imageOf(countingBytes(32)));
    ASSERT_TRUE(idle());
    EXPECT_EQ(readFile(resultPath()), readFile(QStringLiteral(TOOLS_FIXTURES "/TestResult-3.txt")));
    EXPECT_EQ(reporter_.Events("count:"), (std::vector<std::string>{"1/3\r\n", "2/3\r\n", "3/3\r\n", "3"}));
    EXPECT_EQ(reporter_.Events("box:"),
              (std::vector<std::string>{"Multi operations finish!|Multi Operation"}));
    EXPECT_EQ(reporter_.Events("open result:"), (std::vector<std::string>{"1"}));
    // The box that says the run finished stands over its end: the count at the total, the last
    // repetition's bar and status text hidden.
    const std::vector<std::string> events = reporter_.Events();
    const auto box = std::find(events.begin(), events.end(), "box:Multi operations finish!|Multi Operation");
    const std::vector<std::string> before(events.begin(), box);
    ASSERT_FALSE(before.empty());
    EXPECT_EQ(before.back(), "count:3");
    const auto lastOf = [&](const std::string& prefix) {
        const auto it = std::find_if(before.rbegin(), before.rend(),
                                     [&](const std::string& e) { return e.starts_with(prefix); });
        return it == before.rend() ? std::string() : *it;
    };
    EXPECT_EQ(lastOf("progress shown:"), "progress shown:0");
    EXPECT_EQ(lastOf("status shown:"), "status shown:0");
}

TEST_F(ToolRuntimeTest, RepetitionAndLogFollowTheRuleOfTheFlow) {
    OpenBoard();
    const struct {
        const char* name;
        unsigned code;
        int times;  // 0: "Multi operations" clear
        std::vector<std::string> boxes;
        const char* log;  // nullptr: no log file
    } rows[] = {
        {"one run, no log", TOOL_OP_KR4x01_DOWNLOAD, 1, {"Demo write successful!|information"}, nullptr},
        {"box clear, no log", TOOL_OP_KR4x01_DOWNLOAD, 0, {"Demo write successful!|information"}, nullptr},
        {"a flow that shows its boxes",
         TOOL_OP_KR3x04_DOWNLOAD,
         2,
         {"Demo write successful!|information", "Demo write successful!|information",
          "Multi operations finish!|Multi Operation"},
         "1/2\r\n2/2\r\nMulti operations finish!\r\n"},
        {"an operation without a flow",
         TOOL_OP_KR3x57_OTP_READ,
         2,
         {"Multi operations finish!|Multi Operation"},
         "1/2\r\n2/2\r\nMulti operations finish!\r\n"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        QFile::remove(resultPath());
        reporter_.Clear();
        repeat(row.times);
        post(row.code, imageOf(countingBytes(32)));
        ASSERT_TRUE(idle());
        EXPECT_EQ(reporter_.Events("box:"), row.boxes);
        if (row.log == nullptr) {
            EXPECT_FALSE(QFileInfo::exists(resultPath()));
            EXPECT_TRUE(reporter_.Events("count:").empty());
        } else {
            EXPECT_EQ(readFile(resultPath()), row.log);
        }
    }
}

TEST_F(ToolRuntimeTest, ARunKeepsItsLogUntilItEnds) {
    OpenBoard();
    repeat(2);
    QByteArray firstRunsLog;
    reporter_.SetBoxAnswer([&](const FlowBox& box, std::stop_token) {
        if (box.text == QStringLiteral("Multi operations finish!") && firstRunsLog.isEmpty()) {
            firstRunsLog = readFile(resultPath());
        }
        return QMessageBox::Ok;
    });
    post(TOOL_OP_KR4x01_DOWNLOAD, imageOf(countingBytes(16)));
    post(TOOL_OP_KR4x01_READ_FLASH);
    ASSERT_TRUE(idle());
    EXPECT_EQ(
        firstRunsLog,
        "1/2\r\nDemo write successful!\r\n2/2\r\nDemo write successful!\r\nMulti operations finish!\r\n");
    EXPECT_EQ(readFile(resultPath()),
              "1/2\r\nRead demo complete!\r\n2/2\r\nRead demo complete!\r\nMulti operations finish!\r\n");
}

TEST_F(ToolRuntimeTest, ALogThatCannotBeCreatedRunsNothing) {
    OpenBoard();
    repeat(2);
    ASSERT_TRUE(
        worker().Post(TOOL_OP_KR4x01_DOWNLOAD, imageOf(countingBytes(16)), resultDir_.filePath("no/such")));
    ASSERT_TRUE(idle());
    const std::string path = resultDir_.filePath("no/such/TestResult.txt").toStdString();
    EXPECT_EQ(reporter_.Events("box:"),
              (std::vector<std::string>{"Open log file " + path + " failure!|test"}));
    EXPECT_TRUE(chip_->transfers().empty());
}

TEST_F(ToolRuntimeTest, AFlowPostedWithoutACodeRunsOnceUnderTheHold) {
    OpenBoard();
    repeat(3);
    ASSERT_TRUE(worker().PostFlow(DemoFlows()[0], imageOf(countingBytes(16)), resultDir_.path()));
    ASSERT_TRUE(idle());
    EXPECT_EQ(reporter_.Events("box:"), (std::vector<std::string>{"Demo write successful!|information"}));
    EXPECT_TRUE(reporter_.Events("count:").empty());
    EXPECT_FALSE(QFileInfo::exists(resultPath()));
}

TEST_F(ToolRuntimeTest, ALogLandsInTheRunsFolderHoweverLongItsPath) {
    repeat(2);
    QString folder = resultDir_.path();
    while (folder.size() <= 300) {
        folder += QStringLiteral("/a-rather-long-folder-name");
    }
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(worker().Post(TOOL_OP_KR3x57_OTP_READ, ImageBuffer{}, folder));
    ASSERT_TRUE(idle());
    EXPECT_EQ(readFile(TestResultPath(folder)), "1/2\r\n2/2\r\nMulti operations finish!\r\n");
}

TEST_F(ToolRuntimeTest, ARunWorksOnItsOwnImageAndHandsTheChangesBack) {
    OpenBoard();
    repeat(2);
    ImageBuffer image = imageOf(countingBytes(41));
    post(TOOL_OP_KR4x01_DOWNLOAD, image);
    image.length = 0;  // what the page loads next does not reach the posted run
    ASSERT_TRUE(idle());
    // The first repetition padded the odd length; the second found it padded and wrote it again.
    const auto transfers = chip_->transfers();
    std::size_t written = 0;
    for (const auto& t : transfers) {
        if (t.readLength == 0) {
            written += t.written.size() - 1;
        }
    }
    EXPECT_EQ(written, 2u * 42u);
    ASSERT_TRUE(reporter_.LastImage());
    EXPECT_EQ(reporter_.LastImage()->length, 42u);
    EXPECT_EQ(reporter_.LastImage()->data[41], 0xFF);

    // A flow that leaves its image alone hands nothing back.
    reporter_.Clear();
    post(TOOL_OP_KR4x01_DOWNLOAD, imageOf(countingBytes(40)));
    ASSERT_TRUE(idle());
    EXPECT_TRUE(reporter_.Events("image:").empty());
}

TEST_F(ToolRuntimeTest, AChipDumpIsOfferedOnlyWhenEveryBlockWasRead) {
    OpenBoard();
    std::array<std::uint8_t, sim::RegisterFileChip::kRegisters> values{};
    for (std::size_t i = 0; i < values.size(); ++i) {
        values[i] = static_cast<std::uint8_t>(255 - i);
    }
    chip_->setRegisters(values);
    const QString dump = resultDir_.filePath("dump.bin");
    const struct {
        const char* name;
        QMessageBox::StandardButton answer;
        QString path;
        bool readFails;
        std::vector<std::string> boxes;
        bool saved;
    } rows[] = {
        {"saved",
         QMessageBox::Yes,
         dump,
         false,
         {"Read demo complete, do you want to save data?|Tool Dlg"},
         true},
        {"declined",
         QMessageBox::No,
         dump,
         false,
         {"Read demo complete, do you want to save data?|Tool Dlg"},
         false},
        {"not creatable",
         QMessageBox::Yes,
         resultDir_.path(),
         false,
         {"Read demo complete, do you want to save data?|Tool Dlg", "Create file failed!|Error"},
         false},
        {"a block not read", QMessageBox::Yes, dump, true, {"Demo read error!|warning"}, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        QFile::remove(dump);
        reporter_.Clear();
        reporter_.SetBoxAnswer([&](const FlowBox&, std::stop_token) { return row.answer; });
        reporter_.SetFileAnswer(row.path);
        if (row.readFails) {
            sim::Fault nack = sim::Fault::error(sim::board_error::kI2cReadNack, 0x21);
            nack.skip = 2;
            board()->faults().add(nack);
        }
        post(TOOL_OP_KR3x04_READ_FLASH);
        ASSERT_TRUE(idle());
        board()->faults().clear();
        EXPECT_EQ(reporter_.Events("box:"), row.boxes);
        EXPECT_EQ(QFileInfo::exists(dump), row.saved);
        if (row.saved) {
            EXPECT_EQ(readFile(dump),
                      QByteArray(reinterpret_cast<const char*>(values.data()), kDemoReadLength));
            ASSERT_EQ(reporter_.FileRequests().size(), 1u);
            const FileDialogRequest request = reporter_.FileRequests()[0];
            EXPECT_EQ(request.kind, FileDialogRequest::Kind::Save);
            EXPECT_EQ(request.filter, QStringLiteral("BIN files (*.bin)|*.bin||"));
            EXPECT_EQ(request.defaultExtension, QStringLiteral("bin"));
            EXPECT_TRUE(request.overwritePrompt);
        }
    }
}

TEST_F(ToolRuntimeTest, AReadBackThatDiffersIsReportedAndNeverASuccess) {
    OpenBoard();
    // The read's first reply carries another first byte than the chip holds.
    sim::Fault patch = sim::Fault::patch(6, 0xEE, 0x21);
    patch.skip = 1;
    board()->faults().add(patch);
    post(TOOL_OP_KR3x04_DOWNLOAD, imageOf(countingBytes(16)));
    ASSERT_TRUE(idle());
    EXPECT_EQ(reporter_.Events("box:"),
              (std::vector<std::string>{"Demo check error! Addr:0x0,Ori:0x0, Act:0xee|warning"}));
}

TEST_F(ToolRuntimeTest, StopEndsAFlowWithinOneBridgeTryAndRestoresTheLink) {
    // A try long enough that a second one stands out from whatever a loaded machine adds.
    HB_Timings timings;
    Hidbridge_GetTimings(&timings);
    timings.replyWaitMs = 2000;
    Hidbridge_SetTimings(&timings);
    const auto oneTry = std::chrono::milliseconds(timings.replyWaitMs);
    const struct {
        const char* name;
        bool inTransfer;  // the chip's replies are lost: the flow sits in a bridge try
    } rows[] = {{"in a wait", false}, {"in a bridge try", true}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        OpenBoard({1, 3, 2});
        reporter_.Clear();
        if (row.inTransfer) {
            board()->faults().add(sim::Fault::drop(0x21, -1));
        } else {
            clock_.setAutoAdvance(false);
        }
        post(TOOL_OP_KR3674_WRITE_FLASH);
        ASSERT_TRUE(testsupport::waitFor([&] { return !reporter_.Events("status:").empty(); }, 5s));
        board()->clearLog();
        const auto start = std::chrono::steady_clock::now();
        worker_->Stop();
        const auto took = std::chrono::steady_clock::now() - start;
        worker_.reset();
        clock_.setAutoAdvance(true);
        board()->faults().clear();
        // The bridge cannot cut short a try it has begun, but no other begins (one may have been on
        // its way as the stop came); then the few commands of the restore.
        EXPECT_LE(ChipTransfersLogged(), 1u);
        EXPECT_LT(took, 2 * oneTry) << "a second try was waited out";
        EXPECT_EQ(board()->settings().interface, 1);
        EXPECT_EQ(board()->settings().slaveAddress, 0x70);
        EXPECT_EQ(board()->settings().spiClock, 3);
        EXPECT_TRUE(reporter_.Events("box:").empty()) << "a stopped flow says nothing";
    }
}

}  // namespace
}  // namespace toolstest
