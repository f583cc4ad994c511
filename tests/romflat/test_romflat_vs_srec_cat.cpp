// romflat against srecord's srec_cat, an independent Intel HEX reader: for every file both accept,
// the images must be equal byte for byte; files srec_cat accepts but that do not fit the flat
// 64 KiB image (data beyond it, address records) romflat must refuse.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "HexTestSupport.h"

namespace fs = std::filesystem;
using namespace romflat_test;

namespace {

// srec_cat's image of the same file: filled with 0xFF from address 0 to the end of the data, the
// later of two records at one address winning.
std::optional<Bytes> srecCatImage(const ScratchDir& dir, const std::string& hexName) {
    const std::string out = "srec.bin";
    const int status = runForStatus(
        SREC_CAT_PATH,
        {"-disable-sequence-warnings", "-contradictory-bytes=ignore", "-redundant-bytes=ignore", hexName,
         "-Intel", "-fill", "0xFF", "0x0000", "-maximum-addr", hexName, "-Intel", "-o", out, "-Binary"},
        dir.path());
    if (status != 0) {
        return std::nullopt;
    }
    auto image = readFile(dir / out);
    fs::remove(dir / out);
    return image;
}

struct Generated {
    std::string description;
    std::string text;
};

// A random HEX file that fits the image: records of random size and place, some overlapping the
// previous one, some ending exactly at 64 KiB; digits and line ends in upper, lower and mixed
// forms.
Generated generate(std::uint32_t seed) {
    std::mt19937 rng(seed);
    auto uniform = [&rng](std::uint32_t lo, std::uint32_t hi) {
        return std::uniform_int_distribution<std::uint32_t>(lo, hi)(rng);
    };
    const std::string lineEnds[] = {"\n", "\r\n"};
    const std::uint32_t lineEndStyle = uniform(0, 2);  // LF, CR LF, or mixed
    const std::uint32_t digitStyle = uniform(0, 2);    // upper, lower, or mixed
    const std::uint32_t records = uniform(1, 120);
    const bool endRecord = uniform(0, 9) != 0;

    std::string text;
    auto emit = [&](const std::string& line) {
        text += line + lineEnds[lineEndStyle < 2 ? lineEndStyle : uniform(0, 1)];
    };
    std::uint32_t previous = 0;
    std::uint32_t previousLength = 1;
    for (std::uint32_t i = 0; i < records; ++i) {
        const std::uint32_t length = uniform(0, 7) == 0 ? uniform(1, 255) : uniform(1, 32);
        std::uint32_t address = 0;
        switch (uniform(0, 5)) {
            case 0:  // ends exactly at 64 KiB
                address = 65536 - length;
                break;
            case 1:  // overlaps the previous record
                address = std::min(65536 - length, previous + uniform(0, previousLength - 1));
                break;
            case 2:  // continues the previous record, as linkers write
                address = std::min(65536 - length, previous + previousLength);
                break;
            default:
                address = uniform(0, 65536 - length);
                break;
        }
        Bytes data(length);
        for (auto& b : data) {
            b = static_cast<std::uint8_t>(uniform(0, 255));
        }
        const Digits digits = digitStyle == 0   ? Digits::Upper
                              : digitStyle == 1 ? Digits::Lower
                              : uniform(0, 1)   ? Digits::Upper
                                                : Digits::Lower;
        emit(record(0, address, data, digits));
        previous = address;
        previousLength = length;
    }
    if (endRecord) {
        emit(digitStyle == 1 ? ":00000001ff" : kEndRecord);
    }
    return {"seed " + std::to_string(seed), text};
}

std::vector<Generated> fixedFiles() {
    return {
        {"one full 64 KiB image", lines(coverRecords(0, 65536, 32)) + kEndRecord + "\n"},
        {"a 255-byte record ending at 64 KiB",
         lines({dataRecord(65536 - 255, Bytes(255, 0xA5)), kEndRecord})},
        {"data only at the top, CR LF", lines({dataRecord(0xFFFE, {1, 2}), kEndRecord}, "\r\n")},
        {"the later of two overlapping records wins",
         lines({dataRecord(0x100, Bytes(64, 0x11)), dataRecord(0x120, Bytes(8, 0x22)),
                dataRecord(0x0F8, Bytes(16, 0x33)), kEndRecord})},
    };
}

void expectSameImage(const ConversionResult& ours, const std::optional<Bytes>& theirs) {
    ASSERT_TRUE(theirs.has_value()) << "srec_cat refused the file";
    ASSERT_EQ(ours.exitStatus, kExitOk);
    ASSERT_TRUE(ours.image.has_value());
    ASSERT_EQ(ours.image->size(), theirs->size());
    EXPECT_TRUE(*ours.image == *theirs)
        << "first difference at "
        << std::mismatch(ours.image->begin(), ours.image->end(), theirs->begin()).first - ours.image->begin();
}

TEST(RomflatAgainstSrecCat, ProgramImagesAreEqual) {
    ScratchDir dir;
    ChildLeakChecksOff fastChildren;
    for (const auto& file : fixedFiles()) {
        SCOPED_TRACE(file.description);
        const ConversionResult ours = convert(dir, file.text);
        expectSameImage(ours, srecCatImage(dir, "in.hex"));
    }
}

// Many generated files, so the parser library stands in for the program (whose file reading the
// cases above and the piece tests of the parser cover).
TEST(RomflatAgainstSrecCat, GeneratedFilesGiveEqualImages) {
    ScratchDir dir;
    for (std::uint32_t seed = 1; seed <= 30; ++seed) {
        const Generated file = generate(seed);
        SCOPED_TRACE(file.description);
        writeFile(dir / "in.hex", file.text);
        expectSameImage(convertInProcess(file.text), srecCatImage(dir, "in.hex"));
    }
}

TEST(RomflatAgainstSrecCat, FilesBeyondTheFlatImageAreRefused) {
    const Bytes sixteen(16, 0x5A);
    const struct {
        const char* name;
        std::string text;
        int exitStatus;
    } cases[] = {
        {"a record crossing 64 KiB", lines({dataRecord(0xFFF8, sixteen), kEndRecord}), kExitOverflow},
        {"a 255-byte record one byte past 64 KiB",
         lines({dataRecord(65537 - 255, Bytes(255, 1)), kEndRecord}), kExitOverflow},
        {"an extended linear address record",
         lines({record(4, 0, {0x00, 0x01}), dataRecord(0x0010, sixteen), kEndRecord}), kExitChecksum},
        {"a leading extended linear address of 0, as many tools write",
         lines({record(4, 0, {0x00, 0x00}), dataRecord(0x0000, sixteen), kEndRecord}), kExitChecksum},
        {"an extended segment address record",
         lines({record(2, 0, {0x10, 0x00}), dataRecord(0x0000, sixteen), kEndRecord}), kExitChecksum},
        {"a start linear address record",
         lines({dataRecord(0x0000, sixteen), record(5, 0, {0x00, 0x00, 0x01, 0x00}), kEndRecord}),
         kExitChecksum},
        {"a start segment address record",
         lines({dataRecord(0x0000, sixteen), record(3, 0, {0x00, 0x00, 0x01, 0x00}), kEndRecord}),
         kExitChecksum},
    };
    ScratchDir dir;
    ChildLeakChecksOff fastChildren;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ConversionResult ours = convert(dir, c.text);
        EXPECT_TRUE(srecCatImage(dir, "in.hex").has_value()) << "srec_cat should accept the file";
        EXPECT_EQ(ours.exitStatus, c.exitStatus);
        EXPECT_FALSE(ours.image.has_value());
    }
}

TEST(RomflatAgainstSrecCat, ToolchainFileWithAddressRecordsIsRefused) {
    ScratchDir dir;
    const fs::path fixture = fs::path(FIXTURES_DIR) / "linear_address_records.hex";
    fs::copy_file(fixture, dir / "in.hex");
    EXPECT_TRUE(srecCatImage(dir, "in.hex").has_value());
    EXPECT_EQ(runForStatus(ROMFLAT_PATH, {"in.hex", "out.bin"}, dir.path()), kExitChecksum);
    EXPECT_FALSE(fs::exists(dir / "out.bin"));
}

}  // namespace
