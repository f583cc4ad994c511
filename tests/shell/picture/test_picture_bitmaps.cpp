/*
 * Checks the 24-bit bitmap blocks behind the picture page: their row layout and size cap, scaling,
 * rotation, copying, loading from files and the folder scan. Most transform tests follow one path:
 * MarkedDib builds a source whose pixels encode their own position, the operation runs, and
 * ExpectHeader and ExpectPixels compare the result with a table of source positions. Larger sizes
 * are compared with the same integer formulas recomputed pixel by pixel. Refusal tests pass in an
 * existing destination and require that the same object is still there afterwards. The file tests
 * work in a temporary folder owned by the fixture.
 */
#include "CaseName.h"
#include "shell/picture/DibOperations.h"
#include "shell/picture/PackedDib.h"
#include "shell/picture/PictureFiles.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace {

using Pixel = std::array<std::uint8_t, 3>;

// Table rows print as their names.
using testsupport::PrintTo;
constexpr Pixel kBlack = {0, 0, 0};

// A pixel that names where it came from: source row r, column c (memory order).
Pixel Marker(int r, int c) {
    // Adding 1 keeps small positions away from zero, and the fixed third byte means that no marker
    // equals kBlack. Positions repeat after 256: (399, 299) gives 144 and 44, the same bytes as
    // (143, 43).
    return {static_cast<std::uint8_t>(r + 1), static_cast<std::uint8_t>(c + 1), 0xA5};
}

// Worked out separately from DibStride, so the two check each other. Rows are padded to a multiple
// of 4 bytes: 5 pixels are 15 bytes, (15 + 3) / 4 = 4 words, 16 bytes.
std::size_t Stride24(int width) {
    return static_cast<std::size_t>((width * 3 + 3) / 4 * 4);
}

// A 24-bit block of width x height whose every pixel is its own marker.
std::unique_ptr<PackedDib> MarkedDib(int width, int height) {
    auto dib = PackedDib::Create(width, height, 24);
    EXPECT_NE(dib, nullptr);
    for (int r = 0; r < height; ++r) {
        for (int c = 0; c < width; ++c) {
            const Pixel p = Marker(r, c);
            // Writes the three bytes of each pixel and leaves the row padding as Create made it.
            std::copy(p.begin(), p.end(),
                      dib->Pixels().begin() + static_cast<long>(r * Stride24(width) + c * 3));
        }
    }
    return dib;
}

// Assumes 24-bit rows and checks no bounds, so r and c must lie inside the block. Row 0 is the
// first row in memory, which for a loaded picture is the bottom one.
Pixel PixelAt(const PackedDib& dib, int r, int c) {
    const std::uint8_t* p = dib.Pixels().data() + r * Stride24(dib.Width()) + c * 3;
    return {p[0], p[1], p[2]};
}

// Expected pixels, memory order: the source pixel each one shows, or nothing for black.
using Source = std::optional<std::pair<int, int>>;

// The sizes are asserted before anything is indexed. A failed ASSERT leaves this helper but not
// the calling test.
void ExpectPixels(const PackedDib& dib, const std::vector<std::vector<Source>>& expected) {
    ASSERT_EQ(dib.Height(), static_cast<int>(expected.size()));
    for (int r = 0; r < dib.Height(); ++r) {
        ASSERT_EQ(dib.Width(), static_cast<int>(expected[r].size()));
        for (int c = 0; c < dib.Width(); ++c) {
            const Source& s = expected[r][c];
            const Pixel want = s ? Marker(s->first, s->second) : kBlack;
            EXPECT_EQ(PixelAt(dib, r, c), want) << "pixel row " << r << " column " << c;
        }
    }
}

void ExpectHeader(const PackedDib& dib, int width, int height) {
    EXPECT_EQ(dib.Width(), width);
    EXPECT_EQ(dib.Height(), height);
    EXPECT_EQ(dib.BitCount(), 24u);
    EXPECT_EQ(dib.ImageSize(), Stride24(width) * height);
    // The block is header and pixels in one piece, while ImageSize counts the pixel rows alone.
    EXPECT_EQ(dib.Block().size(), PackedDib::kHeaderSize + Stride24(width) * height);
    const auto block = dib.Block();
    // Low bytes of three BITMAPINFOHEADER fields: the header size of 40, one colour plane, and
    // compression 0 for plain RGB.
    EXPECT_EQ(block[0], 40);
    EXPECT_EQ(block[12], 1);
    EXPECT_EQ(block[16], 0);
    // The padding at the end of every row is 0, whatever the memory held.
    for (int r = 0; r < height; ++r) {
        for (std::size_t b = static_cast<std::size_t>(width) * 3; b < Stride24(width); ++b) {
            EXPECT_EQ(dib.Pixels()[r * Stride24(width) + b], 0) << "row " << r << " padding byte " << b;
        }
    }
}

// S and B keep the expectation tables narrow: S(r, c) stands for a source pixel and B for a black
// one that no source pixel covers.
Source S(int r, int c) {
    return std::make_pair(r, c);
}
constexpr Source B = std::nullopt;

// ---------------------------------------------------------------------------------------------
// Stride and the size cap.

struct StrideCase {
    // The width is in pixels and the stride in bytes, both in 64 bits so that the largest case can
    // be written down.
    std::uint64_t width;
    unsigned bits;
    std::uint64_t stride;
};

TEST(PackedDibTest, StrideRoundsRowsToWholeWordsIn64Bits) {
    // The row's bits are rounded up to whole 32-bit words: 33 pixels at 1 bit need two words,
    // hence 8 bytes, and 5 pixels at 24 bits are 120 bits, hence four words or 16 bytes.
    const StrideCase cases[] = {
        {0, 24, 0},
        {1, 24, 4},
        {2, 24, 8},
        {3, 24, 12},
        {4, 24, 12},
        {5, 24, 16},
        {1, 8, 4},
        {5, 8, 8},
        {33, 1, 8},
        {7, 32, 28},
        // Far past 32 bits: width x 24 alone does not fit.
        {0x7FFFFFFF, 24, 6442450944},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DibStride(c.width, c.bits), c.stride) << c.width << " pixels at " << c.bits << " bits";
    }
}

TEST(PackedDibTest, ALargeBlockGivenBackServesTheNextOneThatFitsAndIsZeroedWhenAsked) {
    // Drops whatever earlier tests gave back, so that the only block available for reuse is the
    // one made here.
    PackedDib::ReleaseKeptBlocks();
    auto first = PackedDib::Create(1000, 500, 24);  // 1.5 MB
    ASSERT_NE(first, nullptr);
    // Dirties the memory. Without this, the zero check further down could pass on memory that was
    // zero all along.
    std::fill(first->Pixels().begin(), first->Pixels().end(), 0xAB);
    // Kept for comparing addresses; it is not read through after the block is given back.
    const std::uint8_t* memory = first->Pixels().data();
    first.reset();

    // A zoom step further: a larger picture, still within the first block.
    auto next = PackedDib::Create(1050, 520, 24);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->Pixels().data(), memory) << "no fresh memory for the next step";
    ExpectHeader(*next, 1050, 520);
    // The span must cover the new picture exactly and not the whole capacity of the reused memory.
    EXPECT_EQ(next->Pixels().size(), static_cast<std::size_t>(Stride24(1050)) * 520);
    EXPECT_TRUE(std::all_of(next->Pixels().begin(), next->Pixels().end(), [](std::uint8_t b) {
        return b == 0;
    })) << "a block asked for zeroed is zeroed";

    // Small blocks come from the heap as they are.
    auto small = PackedDib::Create(10, 10, 24);
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(small->Pixels().size(), static_cast<std::size_t>(Stride24(10)) * 10);
    // Leaves no kept memory behind for the tests that follow.
    PackedDib::ReleaseKeptBlocks();
}

TEST(PackedDibTest, SizesPastTheCapAreRefusedBeforeAnyAllocation) {
    const std::uint64_t stride = DibStride(4096, 24);
    // The largest row count under the cap. Together the next two checks pin the limit to a single
    // row: this many fit, one more does not.
    const std::uint64_t rowsThatFit = PackedDib::kMaxImageBytes / stride;
    EXPECT_EQ(DibImageBytes(4096, rowsThatFit, 24), stride * rowsThatFit);
    EXPECT_EQ(DibImageBytes(4096, rowsThatFit + 1, 24), std::nullopt);
    // Products that wrap round in 32 bits (65536 x 65536 x 3 is 0 modulo 2^32).
    EXPECT_EQ(DibImageBytes(65536, 65536, 24), std::nullopt);
    // A single row can be too much: 2^31 pixels at 3 bytes are about 6.4 billion bytes.
    EXPECT_EQ(DibImageBytes(std::uint64_t{1} << 31, 1, 24), std::nullopt);
    EXPECT_EQ(PackedDib::Create(65536, 65536, 24), nullptr);
    // A negative width must be caught as such, because converted to unsigned it would be an
    // enormous one.
    EXPECT_EQ(PackedDib::Create(-1, 4, 24), nullptr);
}

// ---------------------------------------------------------------------------------------------
// Scaling.

struct ScaleCase {
    // An empty table stands for an empty bitmap, which counts as a successful result and not as a
    // refusal.
    std::string name;
    int width, height;
    float factor;
    std::vector<std::vector<Source>> expected;
};

class ScaleDib24Table : public ::testing::TestWithParam<ScaleCase> {};

// Each side becomes size x factor, truncated. The step is 1024 / factor, truncated, and
// destination index n shows source index (n x step) >> 10.
TEST_P(ScaleDib24Table, PicksTheFixedPointSourcePixel) {
    const ScaleCase& c = GetParam();
    const auto source = MarkedDib(c.width, c.height);
    std::unique_ptr<PackedDib> scaled;
    ASSERT_TRUE(ScaleDib24(*source, scaled, c.factor));
    ASSERT_NE(scaled, nullptr);
    // The width is read from the first row of the table, which does not exist when the result is
    // empty.
    const int width = c.expected.empty() ? 0 : static_cast<int>(c.expected[0].size());
    ExpectHeader(*scaled, width, static_cast<int>(c.expected.size()));
    ExpectPixels(*scaled, c.expected);
    // Row padding is zero.
    for (int r = 0; r < scaled->Height(); ++r) {
        for (std::size_t b = static_cast<std::size_t>(width) * 3; b < Stride24(width); ++b) {
            EXPECT_EQ(scaled->Pixels()[r * Stride24(width) + b], 0);
        }
    }
}

// For the doubled picture the step is 512, so column 3 gives 1536 >> 10 = 1. Half of 3 is 1.5 and
// leaves one pixel; 3 x 0.2 is 0.6 and leaves none. The names are used as test names, so they may
// hold just letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScaleDib24Table,
    ::testing::Values(
        // A 5-pixel row is 15 bytes, stored in 16.
        ScaleCase{
            "one_is_a_pixel_copy_with_fresh_stride",
            5,
            2,
            1.0f,
            {{S(0, 0), S(0, 1), S(0, 2), S(0, 3), S(0, 4)}, {S(1, 0), S(1, 1), S(1, 2), S(1, 3), S(1, 4)}}},
        ScaleCase{"half_of_3x3_is_the_first_pixel", 3, 3, 0.5f, {{S(0, 0)}}},
        ScaleCase{"double_fills_2x2_blocks",
                  3,
                  3,
                  2.0f,
                  {{S(0, 0), S(0, 0), S(0, 1), S(0, 1), S(0, 2), S(0, 2)},
                   {S(0, 0), S(0, 0), S(0, 1), S(0, 1), S(0, 2), S(0, 2)},
                   {S(1, 0), S(1, 0), S(1, 1), S(1, 1), S(1, 2), S(1, 2)},
                   {S(1, 0), S(1, 0), S(1, 1), S(1, 1), S(1, 2), S(1, 2)},
                   {S(2, 0), S(2, 0), S(2, 1), S(2, 1), S(2, 2), S(2, 2)},
                   {S(2, 0), S(2, 0), S(2, 1), S(2, 1), S(2, 2), S(2, 2)}}},
        // Size 4 x 0.75 = 3; step 1365 picks columns 0, 1, 2.
        ScaleCase{"three_quarters_drops_the_last_column",
                  4,
                  4,
                  0.75f,
                  {{S(0, 0), S(0, 1), S(0, 2)}, {S(1, 0), S(1, 1), S(1, 2)}, {S(2, 0), S(2, 1), S(2, 2)}}},
        // Step 1024 / 3 truncates to 341: column 3 gives 1023 >> 10 = 0, not the exact 1.
        ScaleCase{"triple_follows_the_truncated_step",
                  2,
                  1,
                  3.0f,
                  {{S(0, 0), S(0, 0), S(0, 0), S(0, 0), S(0, 1), S(0, 1)},
                   {S(0, 0), S(0, 0), S(0, 0), S(0, 0), S(0, 1), S(0, 1)},
                   {S(0, 0), S(0, 0), S(0, 0), S(0, 0), S(0, 1), S(0, 1)}}},
        ScaleCase{"too_small_leaves_an_empty_bitmap", 3, 3, 0.2f, {}}),
    [](const auto& p) { return p.param.name; });

TEST(ScaleDib24Test, EveryPixelOfALargerScaleShowsTheSourcePixelTheStepNames) {
    constexpr int kWidth = 37;
    constexpr int kHeight = 23;
    const auto source = MarkedDib(kWidth, kHeight);
    // Covers a plain copy, two enlargements and two reductions. The sides 37 and 23 are odd, so
    // most products with these factors have a fraction to truncate.
    for (const float factor : {1.0f, 1.2f, 2.5f, 0.7f, 0.33f}) {
        SCOPED_TRACE(factor);
        std::unique_ptr<PackedDib> scaled;
        ASSERT_TRUE(ScaleDib24(*source, scaled, factor));
        // The rule of the header, for every pixel: an enlarged picture repeats rows and columns.
        const auto step = static_cast<std::uint64_t>(1024.0f / factor);
        const auto width = static_cast<std::size_t>(static_cast<float>(kWidth) * factor);
        const auto height = static_cast<std::size_t>(static_cast<float>(kHeight) * factor);
        std::vector<std::vector<Source>> expected(height, std::vector<Source>(width));
        for (std::size_t r = 0; r < height; ++r) {
            for (std::size_t c = 0; c < width; ++c) {
                // The minimum keeps a rounded-up size from naming a row or column past the end of
                // the source.
                expected[r][c] = S(static_cast<int>(std::min<std::uint64_t>((r * step) >> 10, kHeight - 1)),
                                   static_cast<int>(std::min<std::uint64_t>((c * step) >> 10, kWidth - 1)));
            }
        }
        ExpectPixels(*scaled, expected);
    }
}

TEST(ScaleDib24Test, RefusesWhatItCannotMakeAndKeepsTheDestination) {
    struct Refusal {
        const char* name;
        int width, height;
        float factor;
    };
    // One pixel at 20000 becomes 20000 x 20000, or 1.2 billion bytes. Three pixels at 1e9 are 3
    // billion columns, more than a signed 32-bit width can hold. A zero factor has no step at all,
    // and a negative one has no size.
    const Refusal cases[] = {
        {"past_the_cap", 1, 1, 20000.0f},
        {"past_a_header_field", 3, 1, 1.0e9f},
        {"zero_factor", 3, 3, 0.0f},
        {"negative_factor", 3, 3, -1.0f},
    };
    for (const auto& c : cases) {
        const auto source = MarkedDib(c.width, c.height);
        auto destination = MarkedDib(2, 2);
        // Remembers which object the destination holds. A refusal must return before replacing it,
        // so that a caller can go on showing the previous picture.
        const PackedDib* before = destination.get();
        EXPECT_FALSE(ScaleDib24(*source, destination, c.factor)) << c.name;
        EXPECT_EQ(destination.get(), before) << c.name;
    }
}

TEST(ScaleDib24Test, RefusesABlockTooShortForItsRows) {
    // An 8-bit block's rows are shorter than 24-bit rows of the same width.
    const auto eightBit = PackedDib::Create(16, 16, 8);
    ASSERT_NE(eightBit, nullptr);
    std::unique_ptr<PackedDib> destination;
    EXPECT_FALSE(ScaleDib24(*eightBit, destination, 1.0f));
    EXPECT_FALSE(RotateDib24(*eightBit, destination, 0.0f));
    // Both refusals left the empty pointer alone; no half-made result was stored.
    EXPECT_EQ(destination, nullptr);
}

// ---------------------------------------------------------------------------------------------
// Rotation.

constexpr float kQuarterTurn = 1.5707964f;  // pi / 2 in single precision
// Not exactly pi, so its sine is about -9e-8. Times 1024 and truncated that still gives 0, which
// is why the tables can list exact pixels.
constexpr float kHalfTurn = 3.1415927f;
constexpr float kEighthTurn = 0.7853982f;

struct RotateCase {
    std::string name;
    int width, height;
    float angle;
    // Always square: its row count is the side the rotated bitmap must have.
    std::vector<std::vector<Source>> expected;
};

class RotateDib24Table : public ::testing::TestWithParam<RotateCase> {};

// Runs each case twice, once into an empty pointer and once into an existing block of the right
// size, because the second path has no freshly zeroed memory to rely on for the black areas.
TEST_P(RotateDib24Table, TurnsAboutTheCentreIntoASquare) {
    const RotateCase& c = GetParam();
    const auto source = MarkedDib(c.width, c.height);
    std::unique_ptr<PackedDib> rotated;
    ASSERT_TRUE(RotateDib24(*source, rotated, c.angle));
    const int side = static_cast<int>(c.expected.size());
    ExpectHeader(*rotated, side, side);
    ExpectPixels(*rotated, c.expected);

    // The block of the step before, at the same size, is written over: every pixel of it, the
    // black margins included.
    auto before = PackedDib::Create(side, side, 24);
    for (int r = 0; r < side; ++r) {
        // Fills the pixel bytes of each row and leaves the padding at 0, since ExpectHeader
        // requires zero padding and nothing here asks the rotation to write it.
        std::fill_n(before->Pixels().begin() + static_cast<long>(r * Stride24(side)), side * 3, 0xEE);
    }
    const PackedDib* block = before.get();
    ASSERT_TRUE(RotateDib24(*source, before, c.angle));
    // With the size unchanged the same object is kept and overwritten, so repeated turns need no
    // new block.
    EXPECT_EQ(before.get(), block);
    ExpectHeader(*before, side, side);
    ExpectPixels(*before, c.expected);
}

// Side D = sqrt(W^2 + H^2) truncated, h = D >> 1; destination (j, i) shows source row
// (H >> 1) - (u >> 10), column (W >> 1) + (v >> 10) with u = s(i - h) + c(h - j),
// v = c(i - h) + s(j - h) and s, c the sine and cosine times 1024, truncated.
INSTANTIATE_TEST_SUITE_P(
    Cases, RotateDib24Table,
    ::testing::Values(
        // D = 5, s = 0, c = 1024: source (j, i - 1).
        RotateCase{"zero_centres_the_picture_with_black_margins",
                   3,
                   4,
                   0.0f,
                   {{B, S(0, 0), S(0, 1), S(0, 2), B},
                    {B, S(1, 0), S(1, 1), S(1, 2), B},
                    {B, S(2, 0), S(2, 1), S(2, 2), B},
                    {B, S(3, 0), S(3, 1), S(3, 2), B},
                    {B, B, B, B, B}}},
        // s = 1024, c = 0 (cos of the single-precision pi/2 is -4e-8): source (4 - i, j).
        RotateCase{"quarter_turn",
                   4,
                   4,
                   kQuarterTurn,
                   {{B, S(3, 0), S(2, 0), S(1, 0), S(0, 0)},
                    {B, S(3, 1), S(2, 1), S(1, 1), S(0, 1)},
                    {B, S(3, 2), S(2, 2), S(1, 2), S(0, 2)},
                    {B, S(3, 3), S(2, 3), S(1, 3), S(0, 3)},
                    {B, B, B, B, B}}},
        // s = -1024, c = 0: source (i, 4 - j).
        RotateCase{"quarter_turn_back",
                   4,
                   4,
                   -kQuarterTurn,
                   {{B, B, B, B, B},
                    {S(0, 3), S(1, 3), S(2, 3), S(3, 3), B},
                    {S(0, 2), S(1, 2), S(2, 2), S(3, 2), B},
                    {S(0, 1), S(1, 1), S(2, 1), S(3, 1), B},
                    {S(0, 0), S(1, 0), S(2, 0), S(3, 0), B}}},
        // s = 0, c = -1024: source (4 - j, 4 - i).
        RotateCase{"half_turn",
                   4,
                   4,
                   kHalfTurn,
                   {{B, B, B, B, B},
                    {B, S(3, 3), S(3, 2), S(3, 1), S(3, 0)},
                    {B, S(2, 3), S(2, 2), S(2, 1), S(2, 0)},
                    {B, S(1, 3), S(1, 2), S(1, 1), S(1, 0)},
                    {B, S(0, 3), S(0, 2), S(0, 1), S(0, 0)}}},
        // D = 2, s = c = 724. Pixel (0, 1) has v = -724, whose arithmetic shift is -1 (a
        // division would give 0): it shows column 0, not column 1.
        RotateCase{"eighth_turn_shifts_arithmetically", 2, 2, kEighthTurn, {{B, S(1, 0)}, {B, S(1, 1)}}}),
    [](const auto& p) { return p.param.name; });

TEST(RotateDib24Test, EveryPixelOfALargerTurnShowsTheSourcePixelItsOffsetsName) {
    // The sides come to 43, 65 and 70, which covers wide, tall and square sources and both odd and
    // even frames.
    for (const auto& [width, height] : {std::pair{37, 23}, std::pair{24, 61}, std::pair{50, 50}}) {
        for (const float angle : {0.05f, 0.6f, 1.3f, 2.2f, 3.0f, -0.4f, -2.7f, 5.5f}) {
            SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height) + " by " +
                         std::to_string(angle));
            const auto source = MarkedDib(width, height);
            std::unique_ptr<PackedDib> rotated;
            ASSERT_TRUE(RotateDib24(*source, rotated, angle));
            // The rule of the table above, for every pixel.
            const int side = rotated->Width();
            // The conversion truncates towards zero. For 0.6 it gives s = 578 and c = 845.
            const auto s = static_cast<std::int64_t>(std::sin(angle) * 1024.0f);
            const auto c = static_cast<std::int64_t>(std::cos(angle) * 1024.0f);
            const std::int64_t h = side >> 1;
            std::vector<std::vector<Source>> expected(static_cast<std::size_t>(side),
                                                      std::vector<Source>(static_cast<std::size_t>(side)));
            for (std::int64_t j = 0; j < side; ++j) {
                for (std::int64_t i = 0; i < side; ++i) {
                    // Traced for 37 x 23 turned by 0.6, with h = 21, at j = 0, i = 21: u = 845 x
                    // 21 = 17745 and v = 578 x -21 = -12138. The shifts give 17 and -12, so y = 11
                    // - 17 = -6 and x = 18 - 12 = 6.
                    const std::int64_t u = s * (i - h) + c * (h - j);
                    const std::int64_t v = c * (i - h) + s * (j - h);
                    const std::int64_t y = (height >> 1) - (u >> 10);
                    const std::int64_t x = (width >> 1) + (v >> 10);
                    // A position outside the source keeps its empty entry, which ExpectPixels
                    // reads as black. The pixel traced above, at y = -6, is one of these.
                    if (y >= 0 && y < height && x >= 0 && x < width) {
                        expected[static_cast<std::size_t>(j)][static_cast<std::size_t>(i)] =
                            S(static_cast<int>(y), static_cast<int>(x));
                    }
                }
            }
            ExpectPixels(*rotated, expected);
        }
    }
}

TEST(RotateDib24Test, A300By400PictureFillsTheMiddleOfA500Square) {
    const auto source = MarkedDib(300, 400);
    std::unique_ptr<PackedDib> rotated;
    ASSERT_TRUE(RotateDib24(*source, rotated, 0.0f));
    // The diagonal of 300 x 400 is exactly 500, so nothing is lost to truncation here.
    EXPECT_EQ(rotated->Width(), 500);
    EXPECT_EQ(rotated->Height(), 500);
    // Source (r, c) lands at (r + 50, c + 100).
    EXPECT_EQ(PixelAt(*rotated, 50, 100), Marker(0, 0));
    EXPECT_EQ(PixelAt(*rotated, 449, 399), Marker(399, 299));
    // The next four pixels each lie one step outside a corner of the picture, above, left, below
    // and right, and show that it is neither shifted nor stretched.
    EXPECT_EQ(PixelAt(*rotated, 49, 100), kBlack);
    EXPECT_EQ(PixelAt(*rotated, 50, 99), kBlack);
    EXPECT_EQ(PixelAt(*rotated, 450, 399), kBlack);
    EXPECT_EQ(PixelAt(*rotated, 449, 400), kBlack);
}

TEST(RotateDib24Test, RefusesAFrameBeyondTheCapEvenWhenItsSquaresPass32Bits) {
    struct Refusal {
        const char* name;
        int width, height;
        float angle;
    };
    // The source bitmaps are small; it is the square frame that grows. A strip 60000 long needs a
    // frame of 60000 x 60000 x 3, about 10.8 billion bytes. The angle that is not a number has to
    // be refused before its sine is converted to an integer, which has no defined result.
    const Refusal cases[] = {
        // 46341 squared alone passes 2^31.
        {"diagonal_squares_wrap_32_bits", 46341, 1, 0.3f},
        {"long_strip", 1, 60000, 1.0f},
        {"angle_not_a_number", 3, 3, std::numeric_limits<float>::quiet_NaN()},
    };
    for (const auto& c : cases) {
        const auto source = MarkedDib(c.width, c.height);
        auto destination = MarkedDib(2, 2);
        const PackedDib* before = destination.get();
        EXPECT_FALSE(RotateDib24(*source, destination, c.angle)) << c.name;
        // The 2 x 2 destination survives as the same object, as it does for a refused scaling.
        EXPECT_EQ(destination.get(), before) << c.name;
    }
}

TEST(CopyDibTest, CopiesHeaderAndPixelsExactly) {
    const auto source = MarkedDib(5, 3);
    // Starts as a block of another size, so the copy has to change the dimensions and not just the
    // bytes.
    std::unique_ptr<PackedDib> copy = MarkedDib(1, 1);
    CopyDib(*source, copy);
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy.get(), source.get());
    // Compares header, pixels and padding in one go. Given both end iterators, std::equal also
    // fails when the lengths differ.
    EXPECT_TRUE(std::equal(copy->Block().begin(), copy->Block().end(), source->Block().begin(),
                           source->Block().end()));
}

// ---------------------------------------------------------------------------------------------
// Loading: every picture becomes a 24-bit block, bottom row first.

class LoadPictureTest : public ::testing::Test {
protected:
    QString PathOf(const QString& name) const { return dir_.filePath(name); }

    // The format is passed explicitly, so the ending of the name does not choose the encoder.
    void Save(const QImage& image, const QString& name, const char* format) const {
        ASSERT_TRUE(image.save(PathOf(name), format)) << name.toStdString();
    }

    void WriteBytes(const QString& name, const QByteArray& bytes) const {
        QFile file(PathOf(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Also holds for an empty array, where 0 bytes are written; Touch below depends on that.
        ASSERT_EQ(file.write(bytes), bytes.size());
    }

    QTemporaryDir dir_;
};

// Blue, green, red as a block stores them.
Pixel Bgr(QRgb rgb) {
    // Turns a colour written as red, green, blue into the order PixelAt returns, so expectations
    // can be given as ordinary QRgb values.
    return {static_cast<std::uint8_t>(qBlue(rgb)), static_cast<std::uint8_t>(qGreen(rgb)),
            static_cast<std::uint8_t>(qRed(rgb))};
}

TEST_F(LoadPictureTest, ConvertsEveryKindOfPictureTo24BitRowsBottomUp) {
    // 2 x 2 pictures; top row first, as they are drawn.
    const QRgb red = qRgb(255, 0, 0), lime = qRgb(0, 255, 0), blue = qRgb(0, 0, 255);

    QImage indexed(2, 2, QImage::Format_Indexed8);
    indexed.setColorTable({red, lime, blue, qRgb(10, 20, 30)});
    // For an indexed image setPixel takes a colour table index, not a colour: the top row is red
    // and blue, the bottom row lime and the dark fourth entry.
    indexed.setPixel(0, 0, 0);
    indexed.setPixel(1, 0, 2);
    indexed.setPixel(0, 1, 1);
    indexed.setPixel(1, 1, 3);
    Save(indexed, "indexed.png", "PNG");

    // Equal channels make the grey value the same as each channel, so the loaded pixel must repeat
    // it three times.
    QImage grey(2, 2, QImage::Format_Grayscale8);
    grey.setPixel(0, 0, qRgb(10, 10, 10));
    grey.setPixel(1, 0, qRgb(60, 60, 60));
    grey.setPixel(0, 1, qRgb(120, 120, 120));
    grey.setPixel(1, 1, qRgb(250, 250, 250));
    Save(grey, "grey.png", "PNG");

    // Alpha is 255 everywhere, so the colours have to come through unchanged, with no blending
    // involved.
    QImage alpha(2, 2, QImage::Format_ARGB32);
    alpha.setPixel(0, 0, qRgba(1, 2, 3, 255));
    alpha.setPixel(1, 0, qRgba(40, 50, 60, 255));
    alpha.setPixel(0, 1, qRgba(70, 80, 90, 255));
    alpha.setPixel(1, 1, qRgba(200, 210, 220, 255));
    Save(alpha, "alpha.png", "PNG");

    // One bit per pixel, where index 1 is white: the picture is a small checkerboard.
    QImage mono(2, 2, QImage::Format_Mono);
    mono.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    mono.setPixel(0, 0, 1);
    mono.setPixel(1, 0, 0);
    mono.setPixel(0, 1, 0);
    mono.setPixel(1, 1, 1);
    Save(mono, "mono.bmp", "BMP");

    // Copied from a fixture because Qt reads GIF but has no writer for it. If the copy fails, the
    // load below fails.
    QFile::copy(QStringLiteral(PICTURE_FIXTURES "/indexed-2x2.gif"), PathOf("indexed.gif"));

    struct Case {
        const char* name;
        std::array<QRgb, 4> topLeftTopRightBottomLeftBottomRight;
    };
    const Case cases[] = {
        {"indexed.png", {red, blue, lime, qRgb(10, 20, 30)}},
        {"grey.png", {qRgb(10, 10, 10), qRgb(60, 60, 60), qRgb(120, 120, 120), qRgb(250, 250, 250)}},
        {"alpha.png", {qRgb(1, 2, 3), qRgb(40, 50, 60), qRgb(70, 80, 90), qRgb(200, 210, 220)}},
        {"mono.bmp", {qRgb(255, 255, 255), qRgb(0, 0, 0), qRgb(0, 0, 0), qRgb(255, 255, 255)}},
        {"indexed.gif", {red, blue, lime, red}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<PackedDib> dib;
        ASSERT_TRUE(LoadPictureDib(PathOf(QString::fromLatin1(c.name)), dib));
        ExpectHeader(*dib, 2, 2);
        const auto& px = c.topLeftTopRightBottomLeftBottomRight;
        // Memory row 0 is the bottom row of the picture, so it is compared with entries 2 and 3,
        // and memory row 1 with the top entries 0 and 1.
        EXPECT_EQ(PixelAt(*dib, 0, 0), Bgr(px[2]));
        EXPECT_EQ(PixelAt(*dib, 0, 1), Bgr(px[3]));
        EXPECT_EQ(PixelAt(*dib, 1, 0), Bgr(px[0]));
        EXPECT_EQ(PixelAt(*dib, 1, 1), Bgr(px[1]));
    }
}

TEST_F(LoadPictureTest, AnUpperCaseEndingLoadsLikeALowerCaseOne) {
    QImage photo(8, 8, QImage::Format_RGB32);
    photo.fill(qRgb(200, 100, 50));
    Save(photo, "PHOTO.JPG", "JPEG");
    std::unique_ptr<PackedDib> dib;
    ASSERT_TRUE(LoadPictureDib(PathOf("PHOTO.JPG"), dib));
    ExpectHeader(*dib, 8, 8);
    const Pixel p = PixelAt(*dib, 4, 4);
    // JPEG is lossy, hence the tolerance. The order is blue, green, red, so 50 comes first.
    EXPECT_NEAR(p[0], 50, 3);
    EXPECT_NEAR(p[1], 100, 3);
    EXPECT_NEAR(p[2], 200, 3);
}

TEST_F(LoadPictureTest, AFailedLoadKeepsThePreviousBitmap) {
    QImage small(4, 4, QImage::Format_RGB32);
    small.fill(Qt::green);
    Save(small, "real.png", "PNG");
    // The same good PNG bytes under an ending that is not accepted: the refusal has to come from
    // the name, since the content could be decoded.
    QFile::copy(PathOf("real.png"), PathOf("real.tif"));
    // The PNG signature is correct and the data after it is not, so the failure comes during
    // decoding and not from a missing signature.
    WriteBytes("broken.png", QByteArray("\x89PNG\r\n\x1a\n not really", 20));
    ASSERT_TRUE(QDir(dir_.path()).mkdir(QStringLiteral("folder.png")));

    // A BMP header announcing 30000 x 30000 at 24 bits (2.7 GB) and no pixels.
    QByteArray huge(54, '\0');
    const auto put32 = [&huge](int offset, std::uint32_t value) {
        for (int i = 0; i < 4; ++i) {
            huge[offset + i] = static_cast<char>(value >> (8 * i));
        }
    };
    huge[0] = 'B';
    huge[1] = 'M';
    // The header is consistent in itself, with a file size of 54, pixels from offset 54 and a
    // 40-byte info header, so it is the announced size that has to be refused.
    put32(2, 54);
    put32(10, 54);
    put32(14, 40);
    put32(18, 30000);
    put32(22, 30000);
    huge[26] = 1;
    huge[28] = 24;
    WriteBytes("huge.bmp", huge);
    // Named like pictures but no regular files: opening the FIFO would wait for a writer for ever.
    ASSERT_EQ(::mkfifo(QFile::encodeName(PathOf("fifo.jpg")).constData(), 0600), 0);
    // A link shows whether the check looks at the target: the link's own name and type say nothing
    // about the FIFO behind it.
    ASSERT_TRUE(QFile::link(PathOf("fifo.jpg"), PathOf("link-to-fifo.png")));

    for (const char* name : {"real.tif", "broken.png", "folder.png", "huge.bmp", "missing.jpg", "fifo.jpg",
                             "link-to-fifo.png"}) {
        // Each name gets a fresh destination, so one wrongly accepted file cannot disturb the
        // check of the next.
        auto dib = MarkedDib(3, 3);
        const PackedDib* before = dib.get();
        EXPECT_FALSE(LoadPictureDib(PathOf(QString::fromLatin1(name)), dib)) << name;
        EXPECT_EQ(dib.get(), before) << name;
        // The reading step on its own must reject the same names, and without blocking on the
        // FIFO.
        EXPECT_TRUE(ReadPicture(PathOf(QString::fromLatin1(name))).isNull()) << name;
    }
}

// ---------------------------------------------------------------------------------------------
// The folder scan.

class ScanPictureFolderTest : public LoadPictureTest {
protected:
    // Empty files are enough because the scan goes by name; nothing is decoded there.
    void Touch(const QString& name) const { WriteBytes(name, QByteArray()); }
    // Turns the absolute paths back into names relative to the test folder, so the expected lists
    // do not depend on where that folder is.
    QStringList Names(const QStringList& paths) const {
        QStringList names;
        for (const QString& p : paths) {
            names.append(QDir(dir_.path()).relativeFilePath(p));
        }
        return names;
    }
};

TEST_F(ScanPictureFolderTest, ListsPatternByPatternIgnoringLetterCase) {
    for (const char* name : {"b.png", "a.JPG", "c.gif", "d.bmp", "e.jpg", "notes.txt", "x.jpeg", "g.Png"}) {
        Touch(QString::fromLatin1(name));
    }
    // A folder named like a picture is listed with the rest, which is why seven entries are
    // expected. It is the load that refuses it.
    ASSERT_TRUE(QDir(dir_.path()).mkdir(QStringLiteral("f.png")));
    // An entry from before must be gone afterwards: the scan replaces the list and does not append
    // to it.
    QStringList pictures{QStringLiteral("left over")};
    EXPECT_EQ(ScanPictureFolder(dir_.path(), pictures), 7);
    // The pattern order is jpg, png, bmp, gif, and names are sorted within each group without
    // regard to case, so g.Png follows f.png. The .jpeg and .txt files match no pattern.
    EXPECT_EQ(Names(pictures), (QStringList{"a.JPG", "e.jpg", "b.png", "f.png", "g.Png", "d.bmp", "c.gif"}));
    EXPECT_TRUE(QFileInfo(pictures[0]).isAbsolute());
}

TEST_F(ScanPictureFolderTest, StopsAt200WithTheFirstPatternFirst) {
    for (int i = 0; i < 120; ++i) {
        // Three digits with leading zeros make the order by name the same as the order by number.
        // The PNG files are created first, so creation order cannot explain the JPEG files leading
        // the list.
        Touch(QStringLiteral("p%1.png").arg(i, 3, 10, QLatin1Char('0')));
    }
    for (int i = 0; i < 100; ++i) {
        Touch(QStringLiteral("j%1.jpg").arg(i, 3, 10, QLatin1Char('0')));
    }
    QStringList pictures;
    // There are 220 candidates. All 100 JPEG files are taken, and the 100 places left go to p000
    // to p099; the last 20 PNG files are cut off.
    EXPECT_EQ(ScanPictureFolder(dir_.path(), pictures), 200);
    ASSERT_EQ(pictures.size(), 200);
    const QStringList names = Names(pictures);
    EXPECT_EQ(names[0], "j000.jpg");
    EXPECT_EQ(names[99], "j099.jpg");
    EXPECT_EQ(names[100], "p000.png");
    EXPECT_EQ(names[199], "p099.png");
}

TEST_F(ScanPictureFolderTest, AMissingFolderHasNoPictures) {
    QStringList pictures{QStringLiteral("left over")};
    // An absent folder gives the same answer as an empty one, a count of 0, and the old entry is
    // still cleared.
    EXPECT_EQ(ScanPictureFolder(PathOf("absent"), pictures), 0);
    EXPECT_TRUE(pictures.isEmpty());
}

}  // namespace
