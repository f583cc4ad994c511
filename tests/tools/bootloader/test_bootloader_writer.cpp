// The boot-loader writer by mode on the simulated board and the virtual clock: flash packets
// verified by one checksum (modes 0 and 1), OTP packets each verified by the running checksum and
// read back (mode 3), the entry and the identification.

#include "BootFlowTest.h"

#include "sim/FaultPlan.h"
#include "tools/ToolOperation.h"

#include <gtest/gtest.h>

namespace boottest {
namespace {

// The refused-pins case keys its fault on this board command, so it reaches the OTP entry only
// while the entry sets the pins through it.
constexpr std::uint8_t kPinsCommand = 0x14;

// A packet reduced to what these tests compare. The data bytes are left out because they are
// checked in the memory they end up in.
struct Sent {
    std::uint32_t address;
    std::uint32_t length;
    std::uint8_t sub;
    bool operator==(const Sent&) const = default;
};

class WriterTest : public BootFlowTest {
protected:
    // Masks the address to its low 16 bits, since the byte beside them is compared through sub; in
    // OTP mode that byte is the running checksum.
    std::vector<Sent> SentPackets() const {
        std::vector<Sent> out;
        for (const Packet& p : Packets()) {
            out.push_back({p.address & 0xFFFF, p.length, p.sub});
        }
        return out;
    }
};

// ---- Flash (modes 0 and 1) --------------------------------------------------------------------

TEST_F(WriterTest, TheFlashIsErasedWrittenInPacketsAndVerifiedOnce) {
    const struct {
        const char* name;
        std::size_t length;
        bool oldProtocol;
        std::vector<Sent> first;  // the first packets
        Sent last;
        std::vector<std::int64_t> waits;
        bool checksumRead;
    } rows[] = {
        // work mode 2000 ms, the soft reset's 30 ms, erase 2000 ms, 10 ms before the short
        // packet, 10 ms before the checksum
        {"200 bytes: 128, then 72 after 10 ms",
         200,
         false,
         {{0, 128, 0}},
         {128, 72, 0},
         {2000, 30, 2000, 10, 10},
         true},
        {"64 KB: the last packet at 0xFF80",
         65536,
         false,
         {{0, 128, 0}},
         {0xFF80, 128, 0},
         {2000, 30, 2000, 10},
         true},
        {"Old Protocol: reset and success without a checksum",
         200,
         true,
         {{0, 128, 0}},
         {128, 72, 0},
         {2000, 30, 2000, 10},
         false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ChipOf("KR3x05");
        const Bytes image = Sample(row.length, 8);
        SetImage(image);
        OptionSnapshot options;
        options.oldProtocol = row.oldProtocol;
        SetOptions(options);
        ASSERT_EQ(Run(TOOL_OP_KR3x05_UPDATE), FlowEnd::Ran);
        EXPECT_EQ(Boxes(), std::vector<std::string>{"Update is successful!|Update"});
        const auto packets = SentPackets();
        // Rounds up to whole packets: 200 bytes give 327 / 128 = 2, and 65,536 give 65,663 / 128 =
        // 512, the last of which starts at 511 * 128 = 0xFF80.
        ASSERT_EQ(packets.size(), (row.length + 127) / 128);
        EXPECT_EQ(packets.front(), row.first.front());
        EXPECT_EQ(packets.back(), row.last);
        EXPECT_EQ(Waits(), row.waits);
        EXPECT_EQ(FramesStartingWith({0xCC}) == 1, row.checksumRead);
        // A 0xFA 0xFA prefix is skipped by default, so one head finds the erase in the Old
        // Protocol row as well.
        EXPECT_EQ(FramesStartingWith({0x60}), 1) << "erase 0x60";
        const Bytes flash = Rom().flash();
        EXPECT_EQ(Bytes(flash.begin(), flash.begin() + static_cast<std::ptrdiff_t>(row.length)), image);
        EXPECT_EQ(Rom().owner(), sim::ChipRom::Owner::Application) << "reset after the check";
        EXPECT_FALSE(Rom().writeEnabled()) << "the common exit disables writes";
        EXPECT_EQ(board()->settings().i2cByteDelay, 0);
    }
}

TEST_F(WriterTest, TheIdentifierIsReadUpToThreeTimes150MsApart) {
    const struct {
        // How many identifier reads go unanswered. With 2 the third read succeeds and the erase's
        // 2000 ms follow the two pauses; with 3 the attempts are used up and the run ends in the
        // error box.
        int silentReads;
        std::vector<std::string> boxes;
        std::vector<std::int64_t> head;  // the waits up to the erase
    } rows[] = {
        {2, {"Update is successful!|Update"}, {2000, 30, 150, 150, 2000}},
        {3, {"Read ID failed!|Error"}, {2000, 30, 150, 150}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.silentReads);
        ChipOf("KR3x05");
        Rom().failBootIdReads(row.silentReads);
        SetImage(Sample(256));
        ASSERT_EQ(Run(TOOL_OP_KR3x05_UPDATE), FlowEnd::Ran);
        EXPECT_EQ(Boxes(), row.boxes);
        const auto waits = Waits();
        // Stops the test here, since the range built below would otherwise run past the end of the
        // list.
        ASSERT_GE(waits.size(), row.head.size());
        EXPECT_EQ(std::vector<std::int64_t>(waits.begin(), waits.begin() + row.head.size()), row.head);
        EXPECT_EQ(board()->settings().i2cByteDelay, 0);
    }
}

// ---- OTP (mode 3) ------------------------------------------------------------------------------

TEST_F(WriterTest, OtpPacketsCarryTheRunningChecksumAndTheReadBackReplacesTheImage) {
    ChipOf("KR3x57");
    const Bytes image = Sample(200, 12);
    SetImage(image);
    ASSERT_EQ(Run(TOOL_OP_KR3x57_OTP_WRITE), FlowEnd::Ran);
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Write OTP is successful!|Write OTP"});
    // The checksum runs on from byte 0 and does not start again with each packet: the second
    // packet carries the XOR of bytes 0 to 199, not of its own 72.
    EXPECT_EQ(SentPackets(),
              (std::vector<Sent>{{0, 128, Xor(image, 0, 128)}, {128, 72, Xor(image, 0, 200)}}));
    // The pattern's 1 ms gap; 30 ms after each packet, 10 ms before the short one.
    EXPECT_EQ(Waits(), (std::vector<std::int64_t>{1, 30, 10, 30}));
    EXPECT_EQ(FramesStartingWith({0xCC}, false), 2) << "a checksum read after each packet";
    EXPECT_EQ(FramesStartingWith({0xFA, 0xFA, 0x03, 0x00, 0x00, 0x00}, false), 1) << "one read of 200 bytes";
    EXPECT_EQ(FramesStartingWith({0x07}, false), 1) << "the reset, unprefixed on I2C";
    const Bytes otp = Rom().otp();
    EXPECT_EQ(Bytes(otp.begin(), otp.begin() + 200), image);
    EXPECT_EQ(Bytes(image_.data.begin(), image_.data.begin() + 200), image)
        << "the image holds the OTP's bytes";
    const auto statuses = Statuses();
    EXPECT_TRUE(std::ranges::none_of(statuses, [](const std::string& s) {
        return s.starts_with("Read OTP data");
    })) << "a status after a full 256-byte read only";
}

TEST_F(WriterTest, TheOtpEntryWaitsTheHiddenDelaysAndSkipsOnesOfZeroOrLess) {
    // The upgrade delay comes before the pattern's 1 ms gap and the erase delay after it, so "7"
    // and "12" give 7, 1, 12. The closing 30 follows the packet. An empty text adds no wait, just
    // like a negative one.
    const struct {
        const char* upgradeDelay;
        const char* eraseDelay;
        std::vector<std::int64_t> head;
    } rows[] = {
        {"7", "12", {7, 1, 12, 30}},
        {"", "-5", {1, 30}},
        {"-3", "", {1, 30}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.upgradeDelay) + "/" + row.eraseDelay);
        ChipOf("KR3x57");
        // 128 bytes fill one packet, so neither a second 30 ms nor the 10 ms before a short packet
        // enters the list, which is compared whole.
        SetImage(Sample(128));
        OptionSnapshot options;
        options.upgradeDelay = QString::fromLatin1(row.upgradeDelay);
        options.eraseDelay = QString::fromLatin1(row.eraseDelay);
        SetOptions(options);
        ASSERT_EQ(Run(TOOL_OP_KR3x57_OTP_WRITE), FlowEnd::Ran);
        EXPECT_EQ(Boxes(), std::vector<std::string>{"Write OTP is successful!|Write OTP"});
        EXPECT_EQ(Waits(), row.head);
    }
}

// Every failure of the OTP write ends in its message and the common exit: no reset, no success,
// and the image keeps the file's bytes unless the read-back equals them.
TEST_F(WriterTest, OtpWriteFailures) {
    const struct {
        const char* name;
        std::function<void(sim::ChipRom&, sim::SimBoard&, platform::VirtualClock&)> script;
        std::string box;
    } rows[] = {
        {"the pins refused: no OTP entry",
         [](sim::ChipRom&, sim::SimBoard& b, platform::VirtualClock&) {
             b.faults().add(sim::Fault::error(0x83, kPinsCommand, -1));
         },
         "Enter OTP mode failed!|ToolDlg"},
        {"a packet refused",
         [](sim::ChipRom&, sim::SimBoard& b, platform::VirtualClock&) {
             // The checksum byte stands between the command and the address, so it has to be
             // computed from the same sample as the image loaded below, or the head would not
             // match the first packet.
             b.faults().add(sim::Fault::failTransfer({0xBF, Xor(Sample(200, 12), 0, 128), 0x00, 0x00}));
         },
         "Write OTP failed!|Error"},
        {"the checksum read damaged on the line",
         [](sim::ChipRom& r, sim::SimBoard&, platform::VirtualClock& c) {
             // The first packet goes out at 1 ms and its wait lasts until 31 ms, so at 15 ms the
             // next frame on the line is the checksum read.
             c.callAfterMs(15, [&r] { r.damageNextFrame(); });
         },
         "Get checksum error, update is failed!|Write OTP"},
        {"the second packet damaged on the line",
         [](sim::ChipRom& r, sim::SimBoard&, platform::VirtualClock& c) {
             // The first packet's wait ends at 31 ms and the 10 ms before the short packet follow
             // the checksum read. 36 ms falls inside them, so the second packet is hit; one
             // inverted byte changes the XOR by 0xFF.
             c.callAfterMs(1 + 30 + 5, [&r] { r.damageNextFrame(); });
         },
         "Compare checksum error, ChecksumPC: " + std::to_string(Xor(Sample(200, 12), 0, 200)) +
             ", ChecksumFW: " + std::to_string(Xor(Sample(200, 12), 0, 200) ^ 0xFF) +
             ", write OTP is failed!|Write OTP"},
        {"the read-back refused",
         [](sim::ChipRom&, sim::SimBoard& b, platform::VirtualClock&) {
             b.faults().add(sim::Fault::failTransfer({0xFA, 0xFA, 0x03}));
         },
         "Read OTP data error!|Error"},
        {"a cell that does not take its byte: found by the read-back, before the image changes",
         [](sim::ChipRom& r, sim::SimBoard&, platform::VirtualClock&) {
             // Byte 150 belongs to the second packet. The expected box is the read-back's, not the
             // checksum's: the chip's sum agrees although the cell holds another value.
             r.setStuckByte(sim::ChipMemory::Area::Flash, 150, 0x00);
         },
         "Check data error, write OTP failed!|Write OTP"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ChipOf("KR3x57");
        const Bytes image = Sample(200, 12);
        // If the sample already held 0x00 at this place, the stuck cell would make no difference
        // and its case would prove nothing.
        ASSERT_NE(image[150], 0x00);
        SetImage(image);
        // Nothing has waited on the clock since ChipOf, so the times given to callAfterMs count
        // from the start of the run.
        row.script(Rom(), *board(), clock_);
        ASSERT_EQ(Run(TOOL_OP_KR3x57_OTP_WRITE), FlowEnd::Ran);
        EXPECT_EQ(Boxes(), std::vector<std::string>{row.box});
        EXPECT_EQ(FramesStartingWith({0x07}, false), 0) << "no reset";
        EXPECT_EQ(Bytes(image_.data.begin(), image_.data.begin() + 200), image) << "the image as loaded";
        EXPECT_EQ(board()->settings().i2cByteDelay, 0);
        // The refused pins end the run in the entry, before a packet is written, so these closing
        // steps are not asserted for that row.
        if (row.box != "Enter OTP mode failed!|ToolDlg") {
            EXPECT_EQ(reporter_.Events().back(), "status shown:0") << "the common exit";
            EXPECT_FALSE(Rom().writeEnabled());
        }
    }
}

}  // namespace
}  // namespace boottest
