// What the board's firmware update decides before it talks to the board: the dialog's file types
// by the board's version, and the packets of an image.

#include "tools/flows/board/BridgeFirmwarePlan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace bridgefw;

// Major and minor are each held against their own limit, not combined into one number: 1.9 is
// older than 2.7 yet gets binary files first, because its minor is above 7. The row with 0x82
// expects the same as 2.7, so bit 7 must not count towards the major.
TEST(BridgeFirmwarePlan, TheDialogOffersHexFilesFirstUpToVersion2Point7EachPartOnItsOwn) {
    const QString hexFirst = QStringLiteral("Hex files(*.hex)|*.hex|Binary files(*.bin)|*.bin||");
    const QString binFirst = QStringLiteral("Binary files(*.bin)|*.bin|Hex files(*.hex)|*.hex||");
    const struct {
        std::uint8_t major, minor;
        bool hex;
    } rows[] = {
        {2, 7, true},     {2, 8, false}, {1, 9, false},   {3, 0, false},
        {0, 0, true},     {1, 7, true},  {0x82, 7, true},  // bit 7 marks a version read from the board
        {0x83, 0, false},
    };
    for (const auto& row : rows) {
        // Prints the raw major, so the row with 0x82 shows up as "130.7" in a failure.
        SCOPED_TRACE(std::to_string(row.major) + "." + std::to_string(row.minor));
        const FileDialogRequest request = FirmwareFileRequest(row.major, row.minor);
        EXPECT_EQ(request.kind, FileDialogRequest::Kind::Open);
        EXPECT_EQ(request.filter, row.hex ? hexFirst : binFirst);
        EXPECT_EQ(request.defaultExtension, row.hex ? QStringLiteral("hex") : QStringLiteral("bin"));
        EXPECT_TRUE(request.initialName.isEmpty());
    }
}

// The lengths sit on both sides of each multiple of 50. The final packet is an end packet even
// when it is the only one, and it carries 1 to 50 bytes: 100 bytes make two packets, without an
// empty third.
TEST(BridgeFirmwarePlan, AnImageGoesAsOneEndPacketOrAsFirstMiddleAndEndPackets) {
    const auto first = [](std::size_t at) { return Packet{PacketPhase::First, at, 50}; };
    const auto middle = [](std::size_t at) { return Packet{PacketPhase::Middle, at, 50}; };
    const auto end = [](std::size_t at, std::size_t n) { return Packet{PacketPhase::End, at, n}; };
    const struct {
        std::size_t length;
        std::vector<Packet> packets;
    } rows[] = {
        {0, {}},
        {1, {end(0, 1)}},
        {50, {end(0, 50)}},
        {51, {first(0), end(50, 1)}},
        {100, {first(0), end(50, 50)}},
        {101, {first(0), middle(50), end(100, 1)}},
        {150, {first(0), middle(50), end(100, 50)}},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(PlanPackets(row.length), row.packets) << row.length;
    }

    // The largest image is 16384 bytes, or 327 full packets of 50 and 34 bytes left over.
    const std::vector<Packet> full = PlanPackets(kMaxImageBytes);
    ASSERT_EQ(full.size(), 328u) << "a first, 326 middle and an end packet";
    EXPECT_EQ(full.front(), first(0));
    // Covers indexes 1 to 326, whose offsets run from 50 to 16300; the end packet follows at
    // 16350.
    for (std::size_t i = 1; i + 1 < full.size(); ++i) {
        EXPECT_EQ(full[i], middle(i * 50));
    }
    EXPECT_EQ(full.back(), end(16350, 34));
}

}  // namespace
