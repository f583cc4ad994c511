// The boot-loader upgrade family on the simulated board and the virtual clock: the KR3x04 member
// in full, what every member waits, the entry sweeps, the images the members refuse, failed
// packets and the repeated KR4x01 run.

#include "BootFlowTest.h"

#include "sim/FaultPlan.h"
#include "tools/ToolOperation.h"
#include "tools/flows/bootloader/UpgradeFlow.h"
#include "tools/runtime/RunLog.h"

#include <gtest/gtest.h>
#include <QTemporaryDir>

#include <functional>

namespace boottest {
namespace {

using bootloader::UpgradeMemberId;
using Owner = sim::ChipRom::Owner;

// Address and length are enough to compare the order of the packets; data and prefix are checked
// on Packet itself.
struct Sent {
    std::uint32_t address;
    std::uint32_t length;
    bool operator==(const Sent&) const = default;
};

std::vector<Sent> sent(const std::vector<Packet>& packets) {
    std::vector<Sent> out;
    for (const Packet& p : packets) {
        out.push_back({p.address, p.length});
    }
    return out;
}

// Gives the first occurrence, or -1 when the event never came. Callers use -1 both as proof of
// absence and as a value smaller than any real index.
std::ptrdiff_t indexOf(const std::vector<std::string>& events, const std::string& event) {
    const auto it = std::ranges::find(events, event);
    return it == events.end() ? -1 : it - events.begin();
}

// ---- KR3x04, step by step ---------------------------------------------------------------------------

TEST_F(BootFlowTest, TheKR3x04MemberFromEntryToReset) {
    // Known contents for the flash before the run, so that the cases without an erase can show
    // that nothing changed.
    const Bytes flash = Sample(0x8000, 77);
    const struct {
        const char* name;
        std::function<void(sim::ChipRom&, sim::SimBoard&)> script;
        std::size_t length;
        std::vector<std::string> boxes;
        // 34 reads are two sweeps of 17 tries. In the second sweep a power cycle goes before each
        // try, hence the 17 power-offs beside them.
        int idReads;
        int powerOffs;
        bool erased;
        // The image is split into a body of length - 8 bytes from address 0 and a 6-byte tail at
        // 0x6FFA; its last two bytes are not sent. 300 bytes give a body of 292 = 128 + 128 + 36
        // and a tail from offsets 292 to 297.
        std::vector<Sent> packets;
        // In order: 50 and 30 for the entry, 2000 for the erase, 5 for each whole packet, 10
        // before a short one, 20 with the tail and 10 for the checksum. The refused-packet case
        // keeps the 20 and lacks the last 10, because no checksum is read.
        std::vector<std::int64_t> waits;  // empty: not looked at
    } rows[] = {
        {"answers the first try: one entry, no power cycle, no 50 ms between tries",
         [](sim::ChipRom&, sim::SimBoard&) {},
         300,
         {"Upgrade is successful!|Upgrade"},
         1,
         0,
         true,
         {{0, 128}, {128, 128}, {256, 36}, {0x6FFA, 6}},
         {50, 30, 2000, 5, 5, 10, 20, 10}},
        {"never answers: 34 tries, nothing erased",
         [](sim::ChipRom& r, sim::SimBoard&) { r.failBootIdReads(1000); },
         300,
         {"Read ID failed!|Error"},
         34,
         17,
         false,
         {},
         {}},
        {"answers 0x7902: id error after both sweeps, nothing erased",
         [](sim::ChipRom& r, sim::SimBoard&) {
             // The family's own configuration with another identifier. A wrong answer does not end
             // the search, so both sweeps run to their end as they do with a silent chip.
             auto config = *sim::RomConfig::forFamily("KR3x04");
             config.bootId = 0x7902;
             r.configure(config);
         },
         300,
         {"id error!|Error"},
         34,
         17,
         false,
         {},
         {}},
        {"8-byte image: the tail alone, its checksum over 6 bytes compared",
         [](sim::ChipRom&, sim::SimBoard&) {},
         8,
         {"Upgrade is successful!|Upgrade"},
         1,
         0,
         true,
         {{0x6FFA, 6}},
         {50, 30, 2000, 20, 10}},
        {"136-byte image: one packet, then the tail; bytes 134 and 135 never sent",
         [](sim::ChipRom&, sim::SimBoard&) {},
         136,
         {"Upgrade is successful!|Upgrade"},
         1,
         0,
         true,
         {{0, 128}, {0x6FFA, 6}},
         {50, 30, 2000, 5, 20, 10}},
        {"a body of two whole packets: no 10 ms wait before a short one",
         [](sim::ChipRom&, sim::SimBoard&) {},
         264,
         {"Upgrade is successful!|Upgrade"},
         1,
         0,
         true,
         {{0, 128}, {128, 128}, {0x6FFA, 6}},
         {50, 30, 2000, 5, 5, 20, 10}},
        {"a refused body packet: the tail still goes, no checksum and no success",
         [](sim::ChipRom&, sim::SimBoard& b) {
             // The head picks the packet by its address: 0x00, then 0x0080. A refused transfer
             // does not reach the chip, so this packet is absent from the expected list, and the
             // 36-byte packet after it is not sent.
             b.faults().add(sim::Fault::failTransfer({0xBF, 0x00, 0x00, 0x80}));
         },
         300,
         {"Upgrade failed!|Error"},
         1,
         0,
         true,
         {{0, 128}, {0x6FFA, 6}},
         {50, 30, 2000, 5, 5, 20}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ChipOf("KR3x04");
        Rom().setFlash(0, flash);
        row.script(Rom(), *board());
        const Bytes image = Sample(row.length, 5);
        SetImage(image);
        ASSERT_EQ(Run(TOOL_OP_KR3x04_UPGRADE), FlowEnd::Ran);

        EXPECT_EQ(Boxes(), row.boxes);
        EXPECT_EQ(IdReads(), row.idReads);
        EXPECT_EQ(PowerOffs(), row.powerOffs);
        EXPECT_EQ(FramesStartingWith({0x61}) == 1, row.erased);
        const Bytes after = Rom().flash();
        if (!row.erased) {
            EXPECT_EQ(Bytes(after.begin(), after.begin() + 0x8000), flash) << "the flash as it was";
        }
        EXPECT_EQ(sent(Packets()), row.packets);
        for (const Packet& p : Packets()) {
            // The tail's chip address says nothing about its place in the image, so its offset is
            // counted from the end: 136 - 8 = 128 for the 136-byte image. A body packet's address
            // is its offset.
            const std::size_t from = p.address == 0x6FFA ? row.length - 8 : p.address;
            EXPECT_EQ(p.data, Bytes(image.begin() + from, image.begin() + from + p.length)) << p.address;
            EXPECT_FALSE(p.prefixed);
        }
        if (!row.waits.empty()) {
            EXPECT_EQ(Waits(), row.waits);
        }
        const bool success = row.boxes.front().starts_with("Upgrade is successful");
        // One condition decides both checks: a successful run reads the checksum once and starts
        // the application, and a failed one does neither.
        EXPECT_EQ(FramesStartingWith({0xCC}), success ? 1 : 0) << "the checksum read";
        EXPECT_EQ(Rom().owner() == Owner::Application, success) << "reset only after a match";
        const auto events = reporter_.Events();
        EXPECT_EQ(events.back(), "status shown:0");
        if (row.erased) {
            // A bar that was never hidden gives -1 and fails here, as does one hidden before the
            // message was shown.
            EXPECT_EQ(indexOf(events, "progress shown:0") > indexOf(events, "box:" + row.boxes.front()), true)
                << "the progress bar hidden at the end";
        }
        if (row.boxes.front() == "id error!|Error") {
            const auto statuses = Statuses();
            ASSERT_FALSE(statuses.empty());
            // Compared letter for letter as the flow writes it. It is the last status of this case
            // although no checksum read was sent, as the count of 0xCC frames above shows.
            EXPECT_EQ(statuses.back(), "Caculate checksum...");
        }
    }
}

// Without "Old Protocol" the chip checksum matches the image's bytes 0 .. len − 3; a chip that
// counts differently is reported with both sums and left in its boot loader.
TEST_F(BootFlowTest, DifferingChecksumsAreReportedPcFirstAndTheChipIsNotReset) {
    ChipOf("KR3x04");
    const Bytes image = Sample(300, 9);
    SetImage(image);
    // During the erase wait the line starts to damage the next frame: the first packet arrives with
    // its data byte 61 inverted, and the chip's checksum differs from the image's by 0xFF.
    clock_.callAfterMs(1000, [this] { Rom().damageNextFrame(); });
    ASSERT_EQ(Run(TOOL_OP_KR3x04_UPGRADE), FlowEnd::Ran);
    // Bytes 0 to 297 count: 292 of the body and 6 of the tail. The entry's 50 and 30 ms put the
    // erase wait at 80 to 2080 ms, so the damage set for 1000 ms hits the first packet. One
    // inverted byte flips all eight bits of the XOR: a sum of 0x3C would come back as 0xC3.
    const int pc = Xor(image, 0, 298);
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Compare checksum error, ChecksumPC: " + std::to_string(pc) +
                                                ", ChecksumFW: " + std::to_string(pc ^ 0xFF) +
                                                ", upgrade is failed!|Upgrade"});
    EXPECT_EQ(Rom().owner(), Owner::BootLoader);
}

TEST_F(BootFlowTest, WithOldProtocolEverythingButTheChecksumReadIsPrefixed) {
    ChipOf("KR3x04");
    SetImage(Sample(300));
    OptionSnapshot options;
    options.oldProtocol = true;
    SetOptions(options);
    ASSERT_EQ(Run(TOOL_OP_KR3x04_UPGRADE), FlowEnd::Ran);
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Upgrade is successful!|Upgrade"});
    const Bytes prefix{0xFA, 0xFA};
    // Passing false keeps the prefix in the comparison, where the default would look past it. For
    // the same reason the last count below would miss a checksum read that had a prefix.
    EXPECT_EQ(FramesStartingWith({0xFA, 0xFA, 0x90}, false), 1) << "the identifier read";
    EXPECT_EQ(FramesStartingWith({0xFA, 0xFA, 0x61}, false), 1) << "the erase";
    EXPECT_EQ(FramesStartingWith({0xFA, 0xFA, 0xBF}, false), 4) << "three packets and the tail";
    EXPECT_EQ(FramesStartingWith({0xFA, 0xFA, 0x07}, false), 1) << "the reset";
    EXPECT_EQ(FramesStartingWith({0xCC}, false), 1) << "the checksum read, unprefixed";
}

// On SPI the prefixed packets show the first-packet flag: a packet with it carries its address
// in an 0xAF header with its first byte, the others continue the stream. An image without a body
// sends its tail with the flag still set.
TEST_F(BootFlowTest, TheFirstPacketFlagOnSpiGoesWithTheFirstPacketOrTheTail) {
    const struct {
        std::size_t length;
        std::vector<std::uint32_t> headers;  // the addresses of the 0xAF headers
        // The header takes the packet's first byte with it, so a tail sent alone streams 6 - 1 = 5
        // bytes. With a body the first packet streams 128 - 1 = 127, and the tail streams its full
        // 6 because no header goes before it.
        std::vector<std::size_t> streamed;   // bytes in each stream of 0xAF pairs
    } rows[] = {
        {8, {0x6FFA}, {5}},
        {136, {0x0000}, {127, 6}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.length);
        ChipOf("KR3x04", {.iface = 1});
        SetImage(Sample(row.length));
        OptionSnapshot options;
        options.oldProtocol = true;
        SetOptions(options);
        ASSERT_EQ(Run(TOOL_OP_KR3x04_UPGRADE), FlowEnd::Ran);
        EXPECT_EQ(Boxes(), std::vector<std::string>{"Upgrade is successful!|Upgrade"});
        std::vector<std::uint32_t> headers;
        std::vector<std::size_t> streamed;
        for (const sim::BusFrame& f : Frames()) {
            // A header is a five-byte frame with the address in bytes 2 and 3, high byte first.
            if (f.bus == sim::BusFrame::Bus::Spi && f.written.size() == 5 && f.written[0] == 0xAF) {
                headers.push_back(static_cast<std::uint32_t>(f.written[2] << 8 | f.written[3]));
            } else if (f.bus == sim::BusFrame::Bus::SpiStream) {
                // Each data byte in the stream is paired with an 0xAF, so half the frame's length
                // is the number of data bytes.
                streamed.push_back(f.written.size() / 2);
            }
        }
        EXPECT_EQ(headers, row.headers);
        EXPECT_EQ(streamed, row.streamed);
    }
}

// The "PowerOn Boot" box of the KR3x04: the panel off 500 ms, on, 5 ms, in place of the status.
TEST_F(BootFlowTest, PowerOnBootCyclesThePanelBeforeTheSweeps) {
    ChipOf("KR3x04");
    SetImage(Sample(8));
    OptionSnapshot options;
    options.powerOnBoot = true;
    SetOptions(options);
    ASSERT_EQ(Run(TOOL_OP_KR3x04_UPGRADE), FlowEnd::Ran);
    EXPECT_EQ(PowerOffs(), 1);
    const auto waits = Waits();
    // The list must hold two waits before the range below is built. Only these two are compared,
    // since the search and the upgrade add their own after them.
    ASSERT_GE(waits.size(), 2u);
    EXPECT_EQ(std::vector<std::int64_t>(waits.begin(), waits.begin() + 2),
              (std::vector<std::int64_t>{500, 5}));
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Upgrade is successful!|Upgrade"});
    EXPECT_EQ(indexOf(Statuses(), "Enter work mode..."), -1);
}

// ---- The sweeps ---------------------------------------------------------------------------------------

TEST_F(BootFlowTest, TheSweepsFindALateOrStubbornBootLoader) {
    const struct {
        const char* name;
        const char* family;
        unsigned code;
        std::function<void(sim::ChipRom&)> script;
        // On a chip that ignores the register reset the 17 tries of the first sweep fail, so read
        // 18 is the first after a power cycle. The KR4x01 reads up to three times in a try, so its
        // fourth read opens the second try.
        int idReads;
        int powerOffs;
    } rows[] = {
        {"the identifier read fails once: found on the second try", "KR3x04", TOOL_OP_KR3x04_UPGRADE,
         [](sim::ChipRom& r) { r.failBootIdReads(1); }, 2, 0},
        {"a chip that ignores the register reset: found after the first power cycle", "KR3x04",
         TOOL_OP_KR3x04_UPGRADE, [](sim::ChipRom& r) { r.setIgnoresResetKey(true); }, 18, 1},
        {"NUC_MCU ignoring the register reset", "NUC_MCU", TOOL_OP_NUC_MCU_UPGRADE,
         [](sim::ChipRom& r) { r.setIgnoresResetKey(true); }, 18, 1},
        {"KR4x01: two silent reads, the third answers in the first try", "KR4x01", TOOL_OP_KR4x01_UPGRADE,
         [](sim::ChipRom& r) { r.failBootIdReads(2); }, 3, 0},
        {"KR4x01: three silent reads, found in the second try", "KR4x01", TOOL_OP_KR4x01_UPGRADE,
         [](sim::ChipRom& r) { r.failBootIdReads(3); }, 4, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ChipOf(row.family);
        row.script(Rom());
        SetImage(Sample(300));
        ASSERT_EQ(Run(row.code), FlowEnd::Ran);
        ASSERT_EQ(Boxes().size(), 1u);
        // Only the beginning is compared, because the KR4x01 adds the total time to its message.
        EXPECT_TRUE(Boxes().front().starts_with("Upgrade is successful!")) << Boxes().front();
        EXPECT_EQ(IdReads(), row.idReads);
        EXPECT_EQ(PowerOffs(), row.powerOffs);
    }
}

// The KR4x01 searches once, 17 tries of up to three reads, without a power cycle; the others end
// "Read ID failed!" with the byte delay the row gives.
TEST_F(BootFlowTest, ABootLoaderThatNeverAnswers) {
    const struct {
        const char* family;
        unsigned code;
        const char* upgradeDelay;
        int idReads;
        int powerOffs;
        // The board's byte delay after the run. Members that use the Upgrade Delay for it keep its
        // low 8 bits, so 300 becomes 44. The KR3404 and the KR4x01 end at 0 although they are
        // given 12, and the KR3x54 ends at 0 with an empty text.
        std::uint8_t byteDelay;
    } rows[] = {
        {"KR3x04", TOOL_OP_KR3x04_UPGRADE, "12", 34, 17, 12},
        {"NUC_MCU", TOOL_OP_NUC_MCU_UPGRADE, "300", 34, 17, 300 & 0xFF},
        {"KR3404", TOOL_OP_KR3404_UPGRADE, "12", 34, 17, 0},
        {"KR3x54", TOOL_OP_KR3x54_UPGRADE, "", 34, 17, 0},
        {"KR4x04", TOOL_OP_KR4x04_UPGRADE, "7", 34, 17, 7},
        {"KR4x01", TOOL_OP_KR4x01_UPGRADE, "12", 51, 0, 0},
        {"KR3x57", TOOL_OP_KR3x57_UPGRADE, "12", 34, 17, 12},
        // DownLoad: the first sweep's failed last read ends the search at once
        {"KR3x57", TOOL_OP_KR3x57_DOWNLOAD, "12", 17, 0, 12},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.family) + " " + FlowOf(row.code).name);
        ChipOf(row.family);
        Rom().failBootIdReads(1000);
        board()->setSettings([] {
            sim::BoardSettings s = board()->settings();
            // No row expects 99, so a run that left the byte delay untouched would fail the check
            // below.
            s.i2cByteDelay = 99;
            return s;
        }());
        SetImage(Sample(300));
        OptionSnapshot options;
        options.upgradeDelay = QString::fromLatin1(row.upgradeDelay);
        SetOptions(options);
        ASSERT_EQ(Run(row.code), FlowEnd::Ran);
        EXPECT_EQ(Boxes(), std::vector<std::string>{"Read ID failed!|Error"});
        EXPECT_EQ(IdReads(), row.idReads);
        EXPECT_EQ(PowerOffs(), row.powerOffs);
        EXPECT_EQ(board()->settings().i2cByteDelay, row.byteDelay);
        EXPECT_EQ(reporter_.Events().back(), "status shown:0");
    }
}

// The pin entry of the DownLoad member's second sweep waits d + 5 ms: 5 to 13 ms, then 4 to 1 ms,
// and nothing for tries 13 to 16.
TEST_F(BootFlowTest, TheDownloadsSecondSweepSkipsTheWaitsOfZeroOrLess) {
    ChipOf("KR3x57");
    auto config = *sim::RomConfig::forFamily("KR3x57");
    config.bootId = 0x7903;  // answers, but not as a KR3x57
    Rom().configure(config);
    SetImage(Sample(300));
    ASSERT_EQ(Run(TOOL_OP_KR3x57_DOWNLOAD), FlowEnd::Ran);
    EXPECT_EQ(Boxes(), std::vector<std::string>{"id error!|Error"});
    EXPECT_EQ(IdReads(), 34) << "the first sweep's wrong identifier lets the second run";
    // After each power cycle (off 50 ms) come the entry's wait when there is one and the pattern's
    // 1 ms gap, then 100 ms between tries.
    std::vector<std::int64_t> entryWaits;
    const auto waits = Waits();
    // A wait of 50 opens a power cycle, and the waits up to the next 100 or 50 belong to its try.
    // Two of them are the entry's wait and the pattern's gap, and the first is kept; a single one
    // is the gap alone. Counting tries from 0, try 9 gives 50, 4, 1, 100 and adds 4, while try 13
    // gives 50, 1, 100 and adds nothing.
    for (std::size_t i = 0; i < waits.size(); ++i) {
        if (waits[i] != 50) {
            continue;
        }
        std::vector<std::int64_t> tryWaits;
        for (std::size_t j = i + 1; j < waits.size() && waits[j] != 100 && waits[j] != 50; ++j) {
            tryWaits.push_back(waits[j]);
        }
        if (tryWaits.size() == 2) {
            entryWaits.push_back(tryWaits.front());
        }
    }
    // Thirteen waits for seventeen power cycles: the four missing ones are the tries where d + 5
    // is 0 or less.
    EXPECT_EQ(entryWaits, (std::vector<std::int64_t>{5, 6, 7, 8, 9, 10, 11, 12, 13, 4, 3, 2, 1}));
    // This also backs the loop above: 50 occurs once per power cycle and nowhere else, so it is a
    // reliable mark.
    EXPECT_EQ(std::ranges::count(waits, 50), 17);
}

// ---- KR3404 pacing ------------------------------------------------------------------------------------

TEST_F(BootFlowTest, KR3404PacesItsFullPacketsWithTheUpgradeDelay) {
    // The delay is added to a fixed 5 ms while it is in range: 20 gives 25 and 1000 still gives
    // 1005. The 5000, the negative value and the empty text add nothing.
    const std::pair<const char*, std::int64_t> rows[] = {
        {"20", 25}, {"5000", 5}, {"-5", 5}, {"", 5}, {"1000", 1005}};
    for (const auto& [delay, pace] : rows) {
        SCOPED_TRACE(delay);
        ChipOf("KR3404");
        SetImage(Sample(300));
        OptionSnapshot options;
        options.upgradeDelay = QString::fromLatin1(delay);
        SetOptions(options);
        ASSERT_EQ(Run(TOOL_OP_KR3404_UPGRADE), FlowEnd::Ran);
        EXPECT_EQ(Boxes(), std::vector<std::string>{"Upgrade is successful!|Upgrade"});
        // 300 bytes hold two whole packets, and those are the ones paced. The short packet of 36
        // bytes keeps its 10 ms and the tail its 20, whatever the delay.
        EXPECT_EQ(Waits(), (std::vector<std::int64_t>{50, 10, 2000, pace, pace, 10, 20, 10}));
    }
}

// ---- Images the members refuse, and failed packets ---------------------------------------------------

TEST_F(BootFlowTest, ImagesTooShortForTheTailOrReachingItAreRefusedBeforeTheChipIsTouched) {
    const struct {
        const char* family;
        unsigned code;
        // The limits follow from a body of length - 8 bytes. With 0x7002 the body ends at 0x6FF9,
        // just below the tail at 0x6FFA, and one byte more would overlap it; for the KR4x01,
        // 0xFF08 - 8 = 0xFF00 in the same way. The KR3x57 accepts 7 bytes, so the minimum of 8
        // does not hold for the whole family.
        std::size_t length;
        const char* refusal;  // nullptr: accepted
    } rows[] = {
        {"KR3x04", TOOL_OP_KR3x04_UPGRADE, 7,
         "The file is too short: an upgrade image holds at least 8 bytes, this one 7!|Error"},
        {"KR3x04", TOOL_OP_KR3x04_UPGRADE, 1,
         "The file is too short: an upgrade image holds at least 8 bytes, this one 1!|Error"},
        {"KR3x04", TOOL_OP_KR3x04_UPGRADE, 0x7003,
         "The file is too long: its data would reach the tail block at 0x6FFA!|Error"},
        {"KR3x04", TOOL_OP_KR3x04_UPGRADE, 0x7002, nullptr},
        {"KR4x01", TOOL_OP_KR4x01_UPGRADE, 0xFF09,
         "The file is too long: its data would reach the tail block at 0xFF00!|Error"},
        {"KR4x01", TOOL_OP_KR4x01_UPGRADE, 0xFF08, nullptr},
        {"KR3x57", TOOL_OP_KR3x57_UPGRADE, 7, nullptr},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.family) + " " + std::to_string(row.length));
        ChipOf(row.family);
        SetImage(Sample(row.length));
        ASSERT_EQ(Run(row.code), FlowEnd::Ran);
        if (row.refusal != nullptr) {
            EXPECT_EQ(Boxes(), std::vector<std::string>{row.refusal});
            // Frames, pins and waits are checked separately, because an entry by pins or by power
            // could disturb the chip without sending a frame.
            EXPECT_TRUE(Frames().empty()) << "nothing sent";
            EXPECT_TRUE(board()->pinLog().empty()) << "no pins, no power";
            EXPECT_TRUE(Waits().empty());
        } else {
            ASSERT_EQ(Boxes().size(), 1u);
            EXPECT_TRUE(Boxes().front().starts_with("Upgrade is successful!")) << Boxes().front();
        }
    }
}

// A failed tail block is never followed by a verification: not even when its six bytes XOR to 0,
// which leaves the chip's checksum equal to the image's.
TEST_F(BootFlowTest, AFailedTailEndsWithoutVerificationOrSuccess) {
    ChipOf("KR3x04");
    Bytes image = Sample(300, 3);
    // Makes the six tail bytes cancel out. A chip that missed the tail then holds the same sum as
    // the whole image, and a checksum compare would report success, so the run has to end on the
    // failed transfer itself.
    image[297] = static_cast<std::uint8_t>(image[292] ^ image[293] ^ image[294] ^ image[295] ^ image[296]);
    ASSERT_EQ(Xor(image, 292, 298), 0);
    SetImage(image);
    // The head ends in the tail's address 0x6FFA, so the erase and the body packets go through and
    // the tail alone is refused.
    board()->faults().add(sim::Fault::failTransfer({0xBF, 0x00, 0x6F, 0xFA}));
    ASSERT_EQ(Run(TOOL_OP_KR3x04_UPGRADE), FlowEnd::Ran);
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Upgrade failed!|Error"});
    EXPECT_EQ(FramesStartingWith({0xCC}), 0) << "no checksum read";
    EXPECT_EQ(FramesStartingWith({0x07}), 0) << "no reset";
    EXPECT_EQ(Rom().owner(), Owner::BootLoader);
}

TEST_F(BootFlowTest, TheKR3x57MembersAfterARefusedPacket) {
    const struct {
        unsigned code;
        // Two messages in this order, where the KR3x04 shows one. The second appears without a
        // checksum read, as the count of 0xCC frames below shows, so it follows from the refused
        // packet and not from a compare.
        std::vector<std::string> boxes;
    } rows[] = {
        {TOOL_OP_KR3x57_UPGRADE,
         {"Upgrade failed!|Error", "Upgrade data is not equal to the original file data!|Upgrade"}},
        {TOOL_OP_KR3x57_DOWNLOAD,
         {"Download failed!|Error", "Download data is not equal to the original file data!|Download"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(FlowOf(row.code).name);
        ChipOf("KR3x57");
        SetImage(Sample(300));
        // The prefix is part of the head because these members send it although the test sets no
        // option. Address 0x0080 is the second packet's, so one packet arrives before the refusal.
        board()->faults().add(sim::Fault::failTransfer({0xFA, 0xFA, 0xBF, 0x00, 0x00, 0x80}));
        ASSERT_EQ(Run(row.code), FlowEnd::Ran);
        EXPECT_EQ(Boxes(), row.boxes);
        EXPECT_EQ(sent(Packets()), (std::vector<Sent>{{0, 128}})) << "the loop ends at the refused packet";
        EXPECT_EQ(FramesStartingWith({0x04}), 1) << "writes disabled after the loop";
        EXPECT_FALSE(Rom().writeEnabled());
        EXPECT_EQ(FramesStartingWith({0xCC}), 0);
    }
}

// ---- KR4x01 in a repeated run -------------------------------------------------------------------------

TEST_F(BootFlowTest, ARepeatedKR4x01RunLogsItsMessagesInsteadOfShowingThem) {
    const struct {
        const char* name;
        std::function<void(sim::ChipRom&)> script;
        std::size_t length;
        // The complete contents expected in the log file: the message without its caption, then CR
        // LF. The 2110 ms can be compared exactly because the run takes its time from the virtual
        // clock.
        const char* line;
    } rows[] = {
        {"success", [](sim::ChipRom&) {}, 8, "Upgrade is successful! Total time is:2110 ms\r\n"},
        {"no identifier", [](sim::ChipRom& r) { r.failBootIdReads(1000); }, 8, "Read ID failed!\r\n"},
        {"empty image", [](sim::ChipRom&) {}, 0, "File does not exist!\r\n"},
    };
    QTemporaryDir dir;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ChipOf("KR4x01");
        row.script(Rom());
        SetImage(Sample(row.length));
        RunLog log;
        const QString path = TestResultPath(dir.path());
        ASSERT_TRUE(log.Open(path));
        // Called directly because Run makes a single run without a log; here the log and the true
        // make it a repeated one. The empty stop token can never ask for a stop.
        ASSERT_EQ(RunFlow(FlowOf(TOOL_OP_KR4x01_UPGRADE), image_, &log, true, reporter_, {}), FlowEnd::Ran);
        // Closed before the file is read back, so that the log holds nothing back from the
        // comparison.
        log.Close();
        EXPECT_TRUE(Boxes().empty());
        EXPECT_EQ(toolstest::readFile(path).toStdString(), row.line);
    }
}

}  // namespace
}  // namespace boottest
