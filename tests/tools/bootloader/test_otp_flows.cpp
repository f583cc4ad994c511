// The OTP flows on the simulated board and the virtual clock: the KR3x07's 20 KB written and read
// through the board's own OTP commands, and the KR3x57's OTP read through its boot loader.

#include "BootFlowTest.h"

#include "core/Records.h"
#include "sim/FaultPlan.h"
#include "sim/SimWorld.h"
#include "tools/ToolOperation.h"

#include <gtest/gtest.h>
#include <QTemporaryDir>

namespace boottest {
namespace {

constexpr std::uint8_t kOtpCommand = 0x24;
// This is 640 chunks of 32 bytes through the board's commands, or 80 blocks of 256 through the
// boot loader.
constexpr std::size_t kOtpBytes = 20480;
// Byte 3 of an OTP chunk in the board's reply (the chunk's data begin at byte 9).
constexpr std::size_t kReplyChunkByte3 = 12;

// One OTP request as the board logged it. Addresses count bytes, so neighbouring chunks are 32
// apart.
struct OtpRequest {
    std::uint8_t op;  // 0 write, 1 read
    std::uint8_t type;
    std::uint16_t address;
};

class OtpTest : public BootFlowTest {
protected:
    // A board of its own for every case: its OTP takes each chunk once.
    void FreshBoard(const std::string& family, const toolstest::LinkStart& link = {}) {
        // The reset comes first because a used OTP would refuse the next case's writes. The log is
        // cleared last, so that requests made while the board is opened do not enter the counts.
        sim::world().reset();
        ChipOf(family, link);
        board()->clearLog();
    }

    std::vector<OtpRequest> OtpRequests() const {
        std::vector<OtpRequest> out;
        for (const sim::Report& r : board()->log().reports(sim::LogEntry::Kind::Request)) {
            if (r[4] == kOtpCommand) {
                // The address travels low byte first: 992 arrives as 0xE0, 0x03. In the report the
                // type stands before the operation, the reverse of the struct's order.
                out.push_back({r[6], r[5], static_cast<std::uint16_t>(r[7] | r[8] << 8)});
            }
        }
        return out;
    }
    std::size_t Count(const std::vector<OtpRequest>& requests, std::uint8_t op) const {
        return static_cast<std::size_t>(
            std::ranges::count_if(requests, [op](const OtpRequest& r) { return r.op == op; }));
    }
};

// ---- KR3x07 OTP write --------------------------------------------------------------------------

TEST_F(OtpTest, TheKR3x07OtpWriteSendsAll640ChunksAndComparesTheImagesBytes) {
    const struct {
        const char* name;
        std::size_t length;
        std::function<void(sim::SimBoard&)> script;
        std::vector<std::string> boxes;
        std::size_t writes;
        std::size_t reads;
        std::array<std::uint8_t, 3> leds;
    } rows[] = {
        {"1,000 bytes: 640 chunks each way, a difference past byte 1,000 not compared",
         1000,
         [](sim::SimBoard& b) {
             sim::Fault f = sim::Fault::patch(kReplyChunkByte3, 0x5A, kOtpCommand);
             // skip lets that many OTP requests pass first. After 640 writes and 32 reads the 33rd
             // read is altered, at 32 * 32 = 1024; the altered byte is 1027, past the image's
             // 1,000.
             f.skip = 640 + 32;  // the read of the chunk at 1024
             b.faults().add(f);
         },
         {"Finish Writing OTP!|information"},
         640,
         640,
         {0, 1, 0}},
        {"1,000 bytes, a difference inside them",
         1000,
         [](sim::SimBoard& b) {
             sim::Fault f = sim::Fault::patch(kReplyChunkByte3, 0x5A, kOtpCommand);
             f.skip = 640 + 31;  // the read of the chunk at 992: byte 995
             b.faults().add(f);
         },
         {"Check data error, write OTP failed!|warning"},
         640,
         640,
         {1, 0, 0}},
        {"30,000 bytes: compared up to byte 20,479",
         30000,
         [](sim::SimBoard& b) {
             sim::Fault f = sim::Fault::patch(kReplyChunkByte3, 0x5A, kOtpCommand);
             // The last chunk starts at 639 * 32 = 20,448, so the altered byte is 20,451. It still
             // counts, although the image goes on beyond the end of the OTP.
             f.skip = 640 + 639;
             b.faults().add(f);
         },
         {"Check data error, write OTP failed!|warning"},
         640,
         640,
         {1, 0, 0}},
        {"a read refused: no compare, no success",
         1000,
         [](sim::SimBoard& b) {
             sim::Fault f = sim::Fault::error(0x83, kOtpCommand, -1);
             f.skip = 640 + 5;
             b.faults().add(f);
         },
         {"Read OTP error!|warning"},
         640,
         6,
         {1, 0, 0}},
        {"a chunk programmed before: the write ends there",
         1000,
         [](sim::SimBoard& b) { b.setOtpChunk(64, sim::OtpChunk{}); },
         {"Write OTP error!|warning"},
         3,
         0,
         {1, 0, 0}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        FreshBoard("KR3x07");
        const Bytes image = Sample(row.length, 31);
        SetImage(image);
        // What an earlier, longer image left in the buffer is written too.
        for (std::size_t i = row.length; i < kOtpBytes; ++i) {
            // The pattern is cut to one byte: index 1000 gives 3000 & 0xFF = 184. For the
            // 30,000-byte image the loop has nothing to fill.
            image_.data[i] = static_cast<std::uint8_t>(i * 3);
        }
        row.script(*board());
        ASSERT_EQ(Run(TOOL_OP_KR3x07_OTP_WRITE), FlowEnd::Ran);
        EXPECT_EQ(Boxes(), row.boxes);
        const auto requests = OtpRequests();
        // A refused request is logged too. The chunk at 64 is the third after 0 and 32, so that
        // case counts 3 writes; the read refused after five good ones makes 6 reads.
        EXPECT_EQ(Count(requests, 0), row.writes);
        EXPECT_EQ(Count(requests, 1), row.reads);
        ASSERT_GE(requests.size(), 2u);
        EXPECT_EQ(requests[0].type, 0) << "chunk 0 carries type 0";
        EXPECT_EQ(requests[0].address, 0);
        EXPECT_EQ(requests[1].type, 1) << "chunk 32 type 1";
        EXPECT_EQ(requests[1].address, 32);
        // The reads start after the last write, so the first read is at index row.writes, and it
        // repeats the types of the first writes. The case that ends while writing has no reads.
        if (row.reads >= 2) {
            EXPECT_EQ(requests[row.writes].type, 0);
            EXPECT_EQ(requests[row.writes + 1].type, 1);
        }
        // Looks at the OTP itself. The faults above alter the answer to a read and leave the
        // stored chunks as they were written, so this holds in the failing cases too, and it
        // includes the old bytes behind a short image.
        if (row.writes == 640) {
            const Bytes otp = board()->otp();
            EXPECT_EQ(Bytes(otp.begin(), otp.begin() + kOtpBytes),
                      Bytes(image_.data.begin(), image_.data.begin() + kOtpBytes));
        }
        EXPECT_EQ(board()->leds(), row.leds);
        const auto events = reporter_.Events();
        EXPECT_EQ(events.back(), "status:");
        EXPECT_NE(std::ranges::find(events, "range:0-640"), events.end());
    }
}

TEST_F(OtpTest, AnEmptyImageWritesNothing) {
    FreshBoard("KR3x07");
    SetImage({});
    ASSERT_EQ(Run(TOOL_OP_KR3x07_OTP_WRITE), FlowEnd::Ran);
    EXPECT_TRUE(reporter_.Events().empty());
    EXPECT_TRUE(OtpRequests().empty());
}

// ---- KR3x07 OTP read ---------------------------------------------------------------------------

TEST_F(OtpTest, TheKR3x07OtpReadOffersAll20480Bytes) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("otp.bin"));
    for (const bool fails : {false, true}) {
        SCOPED_TRACE(fails);
        FreshBoard("KR3x07");
        // Eight chunks get different values, 1, 33, 65 and so on up to 225, so chunks saved in the
        // wrong order would not match. The rest of the OTP is left unprogrammed.
        for (std::uint16_t at = 0; at < 256; at += 32) {
            sim::OtpChunk chunk;
            chunk.fill(static_cast<std::uint8_t>(at + 1));
            board()->setOtpChunk(at, chunk);
        }
        if (fails) {
            sim::Fault f = sim::Fault::error(0x83, kOtpCommand, -1);
            f.skip = 100;
            board()->faults().add(f);
        }
        reporter_.SetFileAnswer(path);
        ASSERT_EQ(Run(TOOL_OP_KR3x07_OTP_READ), FlowEnd::Ran);
        if (fails) {
            EXPECT_EQ(Boxes(), std::vector<std::string>{"Read OTP error!|warning"});
            EXPECT_EQ(board()->leds(), (std::array<std::uint8_t, 3>{1, 0, 0}));
            // The file saved by the first pass is still there, so it could say nothing about this
            // one.
            continue;
        }
        EXPECT_EQ(Boxes(), std::vector<std::string>{"Read OTP complete, do you want to save data?|Tool Dlg"});
        const QByteArray saved = toolstest::readFile(path);
        const Bytes otp = board()->otp();
        EXPECT_EQ(Bytes(saved.begin(), saved.end()), otp);
        EXPECT_EQ(board()->leds(), (std::array<std::uint8_t, 3>{0, 1, 0}));
        EXPECT_EQ(Count(OtpRequests(), 1), 640u);
    }
}

// ---- KR3x57 OTP read through the boot loader ------------------------------------------------------

TEST_F(OtpTest, TheKR3x57OtpReadThroughItsBootLoader) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("otp57.bin"));
    const struct {
        const char* name;
        std::uint8_t iface;
        const char* upgradeDelay;
        std::function<void(sim::ChipRom&, sim::SimBoard&)> script;
        std::vector<std::string> boxes;
        // The 5 ms of the pin reset, then the Upgrade Delay when there is one, then the pattern's
        // 1 ms gap.
        std::vector<std::int64_t> waits;
        // A complete read is 20,480 / 256 = 80 blocks. A refused block does not reach the chip and
        // is not counted: refusing the one at 0x0500 leaves the five from 0x0000 to 0x0400.
        int blockReads;
    } rows[] = {
        {"empty Upgrade Delay: no wait between the pin reset and the pattern",
         0,
         "",
         [](sim::ChipRom&, sim::SimBoard&) {},
         {"Read OTP data complete, do you want to save data?|Tool Dlg"},
         {5, 1},
         80},
        {"on SPI: read over I2C, SPI back afterwards",
         1,
         "8",
         [](sim::ChipRom&, sim::SimBoard&) {},
         {"Read OTP data complete, do you want to save data?|Tool Dlg"},
         {5, 8, 1},
         80},
        {"a boot loader that answers 0x7903",
         0,
         "",
         [](sim::ChipRom& r, sim::SimBoard&) {
             // Changes the identifier alone and keeps the rest of the chip's configuration. An
             // identifier that arrives but is wrong is not read again, so no 150 ms wait follows.
             auto config = r.config();
             config.bootId = 0x7903;
             r.configure(config);
         },
         {"ID failed!|Error"},
         {5, 1},
         0},
        {"no identifier: three reads, 150 ms after each failed one but the last",
         0,
         "",
         [](sim::ChipRom& r, sim::SimBoard&) { r.failBootIdReads(3); },
         {"Read ID failed!|Error"},
         {5, 1, 150, 150},
         0},
        {"a block refused",
         0,
         "",
         [](sim::ChipRom&, sim::SimBoard& b) {
             b.faults().add(sim::Fault::failTransfer({0xFA, 0xFA, 0x03, 0x00, 0x05, 0x00}));
         },
         {"Read data error!|warning"},
         {5, 1},
         5},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ChipOf("KR3x57", {.iface = row.iface, .clock = 3, .spiMode = 2});
        // The byte delay starts at a value other than 0, so the 0 expected after a failed
        // identifier search must have been set by the run.
        board()->setSettings([] {
            sim::BoardSettings s = board()->settings();
            s.i2cByteDelay = 9;
            return s;
        }());
        const Bytes otp = Sample(kOtpBytes, 41);
        // The sample goes into the flash area because the simulated chip serves this OTP read from
        // there.
        Rom().setFlash(0, otp);
        row.script(Rom(), *board());
        OptionSnapshot options;
        options.upgradeDelay = QString::fromLatin1(row.upgradeDelay);
        SetOptions(options);
        reporter_.SetFileAnswer(path);
        // Removes what an earlier row saved; otherwise the rows that expect no file would find the
        // old one.
        QFile::remove(path);
        ASSERT_EQ(Run(TOOL_OP_KR3x57_OTP_READ), FlowEnd::Ran);
        EXPECT_EQ(Boxes(), row.boxes);
        EXPECT_EQ(Waits(), row.waits);
        // These are I2C frames, so in the SPI row the 80 also show that the reading went over I2C.
        EXPECT_EQ(FramesStartingWith({0xFA, 0xFA, 0x03}, false), row.blockReads);
        if (row.blockReads == 80) {
            const QByteArray saved = toolstest::readFile(path);
            EXPECT_EQ(Bytes(saved.begin(), saved.end()), otp);
            EXPECT_EQ(board()->pinLog().back().pins, (std::array<std::uint8_t, 3>{1, 1, 1}));
        } else {
            EXPECT_FALSE(QFile::exists(path));
        }
        if (row.boxes.front() == "Read ID failed!|Error") {
            EXPECT_EQ(board()->settings().i2cByteDelay, 0);
        }
        // The link as the operator set it.
        const sim::BoardSettings settings = board()->settings();
        // The board's setting and the program's own record of the interface are separate values,
        // so both have to be back.
        EXPECT_EQ(settings.interface, row.iface);
        EXPECT_EQ(CurrentComm()->m_nInterface, row.iface);
        if (row.iface == 1) {
            EXPECT_EQ(settings.spiClock, 3);
            EXPECT_EQ(settings.spiMode, 2);
        }
    }
}

}  // namespace
}  // namespace boottest
