/*
 * Checks the byte layout shared by ArchiveWriter and ArchiveReader: first against literal bytes,
 * then by a round trip, and last by reads from data that ends too early.
 */
#include "platform/BinaryArchive.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(BinaryArchive, ValuesAreStoredLittleEndianInOrderWithNothingAdded) {
    platform::ArchiveWriter w;
    w.writeU32(0x11223344);
    w.writeU8(0xA5);
    w.writeU16(0xBEEF);
    w.writeI32(-2);
    const std::array<std::uint8_t, 3> raw{1, 2, 3};
    w.writeBytes(raw);
    // -2 is 0xFFFFFFFE in two's complement, so it is stored as FE FF FF FF. No length stands
    // before the three raw bytes.
    EXPECT_EQ(w.bytes(), (Bytes{0x44, 0x33, 0x22, 0x11, 0xA5, 0xEF, 0xBE, 0xFE, 0xFF, 0xFF, 0xFF, 1, 2, 3}));
}

TEST(BinaryArchive, ReaderGivesBackWhatTheWriterStored) {
    platform::ArchiveWriter w;
    w.writeU8(0);
    w.writeU32(0xFFFFFFFF);
    w.writeI32(-123456);
    w.writeU16(7);
    w.writeU8(0xFF);

    platform::ArchiveReader r(w.bytes());
    // Each variable starts with a value other than the one stored, so a read that leaves its
    // target untouched shows.
    std::uint8_t a = 1, e = 0;
    std::uint32_t b = 0;
    std::int32_t c = 0;
    std::uint16_t d = 0;
    // The operands of && run from left to right, so the reads follow the order of the writes.
    ASSERT_TRUE(r.readU8(a) && r.readU32(b) && r.readI32(c) && r.readU16(d) && r.readU8(e));
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 0xFFFFFFFFu);
    EXPECT_EQ(c, -123456);
    EXPECT_EQ(d, 7);
    EXPECT_EQ(e, 0xFF);
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(r.remaining(), 0u);
}

TEST(BinaryArchive, AReadPastTheEndFailsLeavesItsTargetAndStopsTheReader) {
    const Bytes data{0x10, 0x20, 0x30};
    const struct {
        const char* name;
        std::size_t available;
    } cases[] = {{"no data", 0}, {"one byte", 1}, {"three bytes", 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A 32-bit read needs four bytes, so three is the closest miss.
        platform::ArchiveReader r(std::span<const std::uint8_t>(data).first(c.available));
        std::uint32_t value = 0xCAFE;
        EXPECT_FALSE(r.readU32(value));
        EXPECT_EQ(value, 0xCAFEu);
        EXPECT_FALSE(r.ok());
        std::uint8_t next = 0x77;
        EXPECT_FALSE(r.readU8(next)) << "a failed reader reads nothing more, even what would fit";
        EXPECT_EQ(next, 0x77);
    }

    platform::ArchiveReader r(data);
    std::array<std::uint8_t, 4> block{9, 9, 9, 9};
    EXPECT_FALSE(r.readBytes(block));
    EXPECT_EQ(block, (std::array<std::uint8_t, 4>{9, 9, 9, 9})) << "a short block copies nothing";
}

}  // namespace
