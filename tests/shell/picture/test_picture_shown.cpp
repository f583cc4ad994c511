// The picture page works out only the part of its scaled and turned picture that the area shows.
// Those pixels must be the very ones the whole scaled and turned bitmap holds, and the area must
// look as it does when that whole bitmap is drawn.

#include "CaseName.h"
#include "PictureTestSupport.h"

#include "shell/picture/DibOperations.h"
#include "shell/picture/PictureReadAhead.h"
#include "shell/picture/ShownPicture.h"
#include "shell/widgets/LiveArea.h"

#include <gtest/gtest.h>
#include <QFile>
#include <QImage>
#include <QPainter>

#include <atomic>
#include <cmath>
#include <limits>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace picturetest {
namespace {

// Table rows print as their names.
using testsupport::PrintTo;

// A 24-bit picture whose pixels all differ from their neighbours.
std::shared_ptr<const PackedDib> Patterned(int width, int height) {
    std::shared_ptr<PackedDib> dib = PackedDib::Create(width, height, 24);
    // EXPECT rather than ASSERT, because ASSERT can only be used in functions that return void.
    EXPECT_NE(dib, nullptr);
    // Rows of a DIB are padded to a multiple of four bytes: 37 pixels take 111 bytes, so the
    // stride is 112. Stepping by width * 3 would skew every row after the first.
    const auto stride = static_cast<std::size_t>(DibStride(static_cast<std::uint64_t>(width), 24));
    for (int r = 0; r < height; ++r) {
        for (int c = 0; c < width; ++c) {
            std::uint8_t* p = dib->Pixels().data() + static_cast<std::size_t>(r) * stride + c * 3;
            // Values wrap at 256. For column 1 of stored row 2 the three bytes are 9, 26 and 0x47.
            // A step of one column or one row changes the first byte by 7 or 1, so a pixel fetched
            // from next to the right place is noticed.
            p[0] = static_cast<std::uint8_t>(c * 7 + r);
            p[1] = static_cast<std::uint8_t>(r * 13 + (c >> 3));
            p[2] = static_cast<std::uint8_t>(0x40 + c + r * 3);
        }
    }
    return dib;
}

// Reads a pixel by its place on screen, where row 0 is the top. The bitmap stores its bottom row
// first, so for a height of 23 drawn row 0 is stored row 22.
std::uint32_t DrawnPixel(const PackedDib& dib, int drawnRow, int column) {
    const auto stride = static_cast<std::size_t>(DibStride(static_cast<std::uint64_t>(dib.Width()), 24));
    const std::uint8_t* p =
        dib.Pixels().data() + static_cast<std::size_t>(dib.Height() - 1 - drawnRow) * stride + column * 3;
    // The bytes lie in the order blue, green, red, and the result is laid out as QImage's
    // Format_RGB32 with the top byte set. Bytes 9, 26, 0x47 give 0xFF471A09.
    return 0xFF000000u | std::uint32_t{p[2]} << 16 | std::uint32_t{p[1]} << 8 | p[0];
}

// An angle of 0 is not the same as no angle: such a row still goes through RotateDib24 and Turned,
// and both have to agree on the size that comes out.
struct PartCase {
    std::string name;
    int width, height;
    float factor;
    std::optional<float> angle;  // not turned when empty
};

class ShownPartTable : public ::testing::TestWithParam<PartCase> {};

TEST_P(ShownPartTable, EveryPartHoldsThePixelsOfTheWholeBitmap) {
    const PartCase& c = GetParam();
    const auto picture = Patterned(c.width, c.height);
    // The whole-picture path: the scaled copy, then its turn.
    std::unique_ptr<PackedDib> whole;
    // The reference result. The turn is made from the scaled copy and not from the original, so
    // the order of the two operations is part of what is compared.
    ASSERT_TRUE(ScaleDib24(*picture, whole, c.factor));
    if (c.angle) {
        // The turn reads one bitmap while filling another, so the result replaces the scaled copy
        // only once it is complete.
        std::unique_ptr<PackedDib> turned;
        ASSERT_TRUE(RotateDib24(*whole, turned, *c.angle));
        whole = std::move(turned);
    }
    auto shown = ShownPicture::Scaled(picture, c.factor);
    ASSERT_TRUE(shown);
    if (c.angle) {
        shown = shown->Turned(*c.angle);
        ASSERT_TRUE(shown);
    }
    const int w = whole->Width();
    const int h = whole->Height();
    // The sizes are asserted before any part is asked for, because the rectangles below are worked
    // out from them and must lie inside both pictures.
    ASSERT_EQ(shown->Width(), w);
    ASSERT_EQ(shown->Height(), h);
    ASSERT_GT(w, 0);
    ASSERT_GT(h, 0);
    const std::unique_ptr<PackedDib> made = shown->Whole();
    ASSERT_NE(made, nullptr);
    // Compares the blocks themselves and not just the visible pixels, before the single parts are
    // tried.
    EXPECT_TRUE(std::ranges::equal(made->Block(), whole->Block()));

    // The whole, a window inside, each edge's row or column, the corners, and a window reaching
    // out of the picture's middle to its bottom-right corner.
    const std::vector<QRect> parts = {
        {0, 0, w, h},
        {w / 3, h / 4, (w + 1) / 2, (h + 2) / 3},
        {0, 0, w, 1},
        {0, h - 1, w, 1},
        {0, 0, 1, h},
        {w - 1, 0, 1, h},
        {0, 0, 1, 1},
        {w - 1, h - 1, 1, 1},
        {w / 2, h / 2, w - w / 2, h - h / 2},
    };
    // For a 37 x 23 picture the inner window starts at column 12, row 5 and is 19 wide and 8 high.
    // Its size is rounded up, so even a picture of one pixel gives a part of 1 x 1 and not an
    // empty one.
    for (const QRect& part : parts) {
        SCOPED_TRACE(testing::Message() << "part at " << part.x() << ", " << part.y() << " size "
                                        << part.width() << " x " << part.height());
        // Rows further apart than the part is wide, the gap left alone.
        const std::ptrdiff_t stride = part.width() + 3;
        // The filler has 0x12 in its top byte while a drawn pixel has 0xFF there, so a pixel left
        // unwritten cannot pass for a right one. It also marks the gap between rows.
        std::vector<std::uint32_t> pixels(static_cast<std::size_t>(stride * part.height()), 0x12345678u);
        shown->FillRgb32(part, pixels.data(), stride);
        // Reporting stops after five wrong pixels in a part, so a wholly wrong picture does not
        // flood the output.
        int wrong = 0;
        for (int r = 0; r < part.height() && wrong < 5; ++r) {
            for (int i = 0; i < part.width() && wrong < 5; ++i) {
                const std::uint32_t want = DrawnPixel(*whole, part.y() + r, part.x() + i);
                const std::uint32_t got = pixels[static_cast<std::size_t>(r * stride + i)];
                if (got != want) {
                    ++wrong;
                    ADD_FAILURE() << "drawn row " << part.y() + r << " column " << part.x() + i << ": "
                                  << std::hex << got << " instead of " << want;
                }
            }
            // The stride counts pixels, not bytes, and FillRgb32 must not write past the part's
            // width in any row. Otherwise it would overwrite neighbouring pixels when filling part
            // of a larger image.
            for (std::ptrdiff_t gap = part.width(); gap < stride; ++gap) {
                EXPECT_EQ(pixels[static_cast<std::size_t>(r * stride + gap)], 0x12345678u);
            }
        }
    }
}

// Angles are in radians, so 1.5707964 is a quarter turn, and negative ones turn the other way.
// Single rows, single columns and odd sizes are included because rounding and row padding matter
// most there.
INSTANTIATE_TEST_SUITE_P(
    Cases, ShownPartTable,
    ::testing::Values(PartCase{"odd_size_unscaled", 37, 23, 1.0f, std::nullopt},
                      PartCase{"odd_size_shrunk", 37, 23, 0.3f, std::nullopt},
                      PartCase{"odd_size_enlarged", 37, 23, 1.7f, std::nullopt},
                      PartCase{"enlarged_near_the_largest_zoom", 21, 13, 4.95f, std::nullopt},
                      PartCase{"turned_back_to_zero_keeps_its_square", 37, 23, 1.0f, 0.0f},
                      PartCase{"turned_a_little", 37, 23, 1.0f, 0.35f},
                      PartCase{"zoomed_and_turned_backwards", 37, 23, 2.3f, -2.5f},
                      PartCase{"shrunk_and_turned", 64, 48, 0.45f, 1.1f},
                      PartCase{"quarter_turn", 30, 17, 1.0f, 1.5707964f},
                      PartCase{"half_turn", 30, 17, 1.25f, 3.1415927f},
                      PartCase{"one_pixel", 1, 1, 1.0f, 0.7f}, PartCase{"one_row", 50, 1, 1.0f, 0.1f},
                      PartCase{"one_column_enlarged", 1, 40, 3.0f, -0.6f},
                      PartCase{"a_shipped_picture_zoomed_and_turned", 1024, 768, 1.35f, 0.35f}),
    [](const auto& p) { return p.param.name; });

// Without an angle the scaling itself must be refused. With an angle the scaling must succeed and
// the turn must be refused.
struct RefusalCase {
    std::string name;
    int width, height;
    float factor;
    std::optional<float> angle;
};

class ShownRefusalTable : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(ShownRefusalTable, IsRefusedWhereTheBitmapOperationsRefuse) {
    const RefusalCase& c = GetParam();
    const auto picture = Patterned(c.width, c.height);
    const auto shown = ShownPicture::Scaled(picture, c.factor);
    std::unique_ptr<PackedDib> scaled;
    const bool scales = ScaleDib24(*picture, scaled, c.factor);
    // Both ways have to agree on the scaling before the turn is looked at.
    ASSERT_EQ(shown.has_value(), scales);
    if (c.angle) {
        // The lines below dereference scaled and shown, which hold something only if the scaling
        // worked.
        ASSERT_TRUE(scales);
        std::unique_ptr<PackedDib> turned;
        EXPECT_FALSE(RotateDib24(*scaled, turned, *c.angle));
        EXPECT_FALSE(shown->Turned(*c.angle).has_value());
    } else {
        EXPECT_FALSE(scales);
    }
}

// NaN compares false with every number, so a plain test for "zero or less" would let it through;
// that is why it has rows of its own. Scaling 20000 x 20 by 15 would ask for 300000 x 300, or 90
// million pixels. The last row scales by 1 and passes that step, so there it is the turn that goes
// past the cap.
INSTANTIATE_TEST_SUITE_P(
    Cases, ShownRefusalTable,
    ::testing::Values(
        RefusalCase{"zero_factor", 8, 8, 0.0f, std::nullopt},
        RefusalCase{"negative_factor", 8, 8, -1.0f, std::nullopt},
        RefusalCase{"factor_not_a_number", 8, 8, std::numeric_limits<float>::quiet_NaN(), std::nullopt},
        RefusalCase{"infinite_factor", 8, 8, std::numeric_limits<float>::infinity(), std::nullopt},
        RefusalCase{"scaled_past_the_cap", 20000, 20, 15.0f, std::nullopt},
        RefusalCase{"angle_not_a_number", 8, 8, 1.0f, std::numeric_limits<float>::quiet_NaN()},
        RefusalCase{"infinite_angle", 8, 8, 1.0f, std::numeric_limits<float>::infinity()},
        RefusalCase{"turned_past_the_cap", 20000, 20, 1.0f, 0.5f}),
    [](const auto& p) { return p.param.name; });

// ---------------------------------------------------------------------------------------------
// The page's area, against the whole bitmap drawn where the page places it.

struct ViewCase {
    std::string name;
    int zoomSteps;             // chip zoom-in codes, 0.5 each
    std::vector<int> turns;    // chip turns, degrees
    // Made one after another, with the look checked after each.
    std::vector<QPoint> pans;  // drags of the picture, area pixels
};

class ShownAreaTable : public PicturePageTest, public ::testing::WithParamInterface<ViewCase> {};

TEST_P(ShownAreaTable, LooksAsTheWholeBitmapDrawnInPlace) {
    const ViewCase& c = GetParam();
    // One picture (no neighbour ever slides in), of an odd size, every pixel its own.
    QImage picture(101, 77, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            // Over 101 x 77 pixels red reaches 200 and green 228, so neither wraps, and the pair
            // alone tells every pixel apart.
            picture.setPixel(x, y, qRgb(x * 2, y * 3, (x * y) & 0xFF));
        }
    }
    // PNG keeps pixels exactly, so the page loads the very values set above. The file has to exist
    // before the page opens.
    ASSERT_TRUE(picture.save(PathOf("p.png")));
    OpenPage();
    page_->SetGestureSource(1);
    for (int i = 0; i < c.zoomSteps; ++i) {
        // The fifth code is 0x48, the one sent next, and the fourth value after the list of codes
        // and the step is the zoom step of 0.5.
        page_->SetGestureSettings({0x1C, 0x14, 0x10, 0x18, 0x48, 0x49, 0x81, 0x82}, 20, false, 0.5f, 10);
        SendCode(0x48);
    }
    for (int degrees : c.turns) {
        // A chip code carries no angle, so the rotation step is set to this turn's degrees before
        // each code. With a step of -10 the same code 0x81 turns the picture back.
        page_->SetGestureSettings({0x1C, 0x14, 0x10, 0x18, 0x48, 0x49, 0x81, 0x82}, 20, false, 0.5f, degrees);
        SendCode(0x81);
    }
    page_->SetGestureSource(0);
    // With a second picture a neighbour could appear beside this one when it is dragged, and the
    // expected image does not draw one.
    ASSERT_EQ(page_->PictureCount(), 1);
    auto* area = page_->findChild<LiveArea*>();
    ASSERT_NE(area, nullptr);

    // Builds the expected look from the whole bitmap and the page's present offset, so it can be
    // called again after each pan. An ASSERT in here leaves only the lambda, not the test.
    const auto expectWholeBitmapLook = [&] {
        // Drawn twice: the second time from the part kept from the first.
        const QImage first = area->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QImage drawn = area->grab().toImage().convertToFormat(QImage::Format_RGB32);
        EXPECT_EQ(first, drawn);

        QImage expected(area->size(), QImage::Format_RGB32);
        // Where the picture does not reach, the area must be black.
        expected.fill(Qt::black);
        // The image made from this bitmap below borrows its pixels instead of copying them, so the
        // bitmap must stay in place until the drawing is done.
        const PackedDib* whole = page_->ShowDib();
        ASSERT_NE(whole, nullptr);
        {
            // The whole bitmap's rows are stored bottom-up: drawn through a vertical flip.
            const QImage rows(
                whole->Pixels().data(), whole->Width(), whole->Height(),
                static_cast<qsizetype>(DibStride(static_cast<std::uint64_t>(whole->Width()), 24)),
                QImage::Format_BGR888);
            // The painter ends with this block, before the expected image is read.
            QPainter painter(&expected);
            // The shift rounds down where a division would round towards zero. If the picture is 3
            // pixels wider than the area, -3 >> 1 is -2 while -3 / 2 is -1, which would put the
            // expected picture one pixel off.
            const int x = ((area->width() - whole->Width()) >> 1) + page_->Offset().x();
            const int y = ((area->height() - whole->Height()) >> 1) + page_->Offset().y();
            // The origin moves to the picture's bottom edge and the y axis is turned round, so
            // stored row 0 lands at the bottom. With y = 10 and a height of 77 it is drawn in row
            // 86.
            painter.translate(x, y + whole->Height());
            painter.scale(1.0, -1.0);
            painter.drawImage(0, 0, rows);
        }
        ASSERT_EQ(drawn.size(), expected.size());
        int wrong = 0;
        for (int y = 0; y < drawn.height() && wrong < 5; ++y) {
            for (int x = 0; x < drawn.width() && wrong < 5; ++x) {
                if (drawn.pixel(x, y) != expected.pixel(x, y)) {
                    ++wrong;
                    ADD_FAILURE() << "at " << x << ", " << y << ": " << std::hex << drawn.pixel(x, y)
                                  << " instead of " << expected.pixel(x, y);
                }
            }
        }
    };
    // The look before any pan is checked first, which also gives the first pan an earlier repaint
    // to build on.
    expectWholeBitmapLook();
    // After each pan, drawn from what the repaint before showed where the two meet.
    for (const QPoint& pan : c.pans) {
        page_->MovePicture(pan.x(), pan.y());
        SCOPED_TRACE(testing::Message()
                     << "after a pan to " << page_->Offset().x() << ", " << page_->Offset().y());
        expectWholeBitmapLook();
    }
}

// The small steps leave most of the earlier view in sight and go in several directions, so each
// side in turn has to be filled anew. The drag by 500 takes the picture out of sight, so the next
// repaint has no visible picture to carry over.
INSTANTIATE_TEST_SUITE_P(
    Cases, ShownAreaTable,
    ::testing::Values(ViewCase{"as_loaded", 0, {}, {}}, ViewCase{"zoomed_past_the_area", 7, {}, {}},
                      ViewCase{"zoomed_and_turned", 5, {17}, {}},
                      ViewCase{"turned_back_to_zero", 0, {10, -10}, {}},
                      ViewCase{"dragged_off_the_left_edge", 0, {}, {{-150, 30}}},
                      ViewCase{
                          "zoomed_turned_and_dragged_to_the_bottom_right", 6, {33}, {{120, 0}, {40, 90}}},
                      ViewCase{"zoomed_and_dragged_off_the_top_left", 7, {}, {{-300, -200}}},
                      ViewCase{"dragged_out_of_sight_and_back", 0, {}, {{500, 0}, {-480, 0}}},
                      ViewCase{"zoomed_turned_and_dragged_in_small_steps_every_way",
                               6,
                               {21},
                               {{13, -7}, {-11, 12}, {0, 25}, {-30, 0}, {17, 17}, {-19, -23}}}),
    [](const auto& p) { return p.param.name; });

// ---------------------------------------------------------------------------------------------
// The neighbours read ahead.

namespace readahead {

// Counts the readings, and those made on the thread that asks.
struct CountingReader {
    // The counters are shared, so a copy of the reader held elsewhere adds to the numbers the test
    // looks at. They are atomic because readings may run on another thread.
    std::shared_ptr<std::atomic<int>> reads = std::make_shared<std::atomic<int>>(0);
    std::shared_ptr<std::atomic<int>> readsHere = std::make_shared<std::atomic<int>>(0);
    // The thread that creates the reader, which in these tests is the one that calls Take. Copies
    // carry the same id along.
    std::thread::id here = std::this_thread::get_id();

    PagePicture operator()(const QString& path) const {
        ++*reads;
        if (std::this_thread::get_id() == here) {
            ++*readsHere;
        }
        return ReadPagePicture(path);
    }
};

class ReadAheadTest : public PicturePageTest {};

TEST_F(ReadAheadTest, APictureReadAheadIsTakenWithoutReadingWhileItsFileStaysAsItWas) {
    MakePictures({"a.png", "b.png", "c.png"});
    const CountingReader reader;
    PictureReadAhead ahead(reader);
    ahead.Start({PathOf("a.png"), PathOf("b.png")});

    // Taken straight after Start, when the reading may still be under way. The later check for no
    // readings on this thread means Take has to get that reading and not make its own.
    const PagePicture a = ahead.Take(PathOf("a.png"));
    ASSERT_FALSE(a.screen.isNull());
    ASSERT_NE(a.dib, nullptr);
    EXPECT_EQ(a.screen.format(), QImage::Format_RGB32);
    // The same as reading it now.
    const PagePicture now = ReadPagePicture(PathOf("a.png"));
    // The picture compared with is read directly and not through the counting reader, so it does
    // not show up in the counts.
    EXPECT_EQ(a.screen, now.screen);
    EXPECT_TRUE(std::ranges::equal(a.dib->Block(), now.dib->Block()));
    EXPECT_EQ(*reader.readsHere, 0);

    // A file changed since is read again, here; so is one never read ahead.
    QImage other(kPictureWidth, kPictureHeight, QImage::Format_RGB32);
    other.fill(Qt::white);
    ASSERT_TRUE(other.save(PathOf("b.png")));
    // The white pixel shows that the new contents came back and not the reading made before the
    // file changed.
    EXPECT_EQ(ahead.Take(PathOf("b.png")).screen.pixel(0, 0), qRgb(255, 255, 255));
    EXPECT_EQ(*reader.readsHere, 1);
    EXPECT_FALSE(ahead.Take(PathOf("c.png")).screen.isNull());
    EXPECT_EQ(*reader.readsHere, 2);

    // A file gone is read again, and that fails as it would have.
    ASSERT_TRUE(QFile::remove(PathOf("a.png")));
    const PagePicture gone = ahead.Take(PathOf("a.png"));
    EXPECT_TRUE(gone.screen.isNull());
    EXPECT_EQ(gone.dib, nullptr);
    EXPECT_EQ(*reader.readsHere, 3);
    // Two readings ahead, of a and b, and three here: b after its change, c, and a after its
    // removal.
    EXPECT_EQ(*reader.reads, 5);
}

TEST_F(ReadAheadTest, StartingAgainKeepsTheReadingsStillWantedAndForgetsTheOthers) {
    MakePictures({"a.png", "b.png", "c.png", "d-bad.png"});
    const CountingReader reader;
    PictureReadAhead ahead(reader);
    ahead.Start({PathOf("a.png"), PathOf("b.png")});
    // b is in both lists and must not be read twice, while a is no longer wanted.
    ahead.Start({PathOf("b.png"), PathOf("c.png"), PathOf("d-bad.png")});
    EXPECT_FALSE(ahead.Take(PathOf("b.png")).screen.isNull());
    EXPECT_FALSE(ahead.Take(PathOf("c.png")).screen.isNull());
    // A picture that cannot be read is read ahead as a failure, as reading it later would fail.
    EXPECT_TRUE(ahead.Take(PathOf("d-bad.png")).screen.isNull());
    EXPECT_EQ(*reader.readsHere, 0);
    // The second Start dropped a, so it is read here although it had been read ahead once.
    EXPECT_FALSE(ahead.Take(PathOf("a.png")).screen.isNull());
    EXPECT_EQ(*reader.readsHere, 1);
    // One reading ahead for each of the four files, and a once more here. Reading b again at the
    // second Start would make it six.
    EXPECT_EQ(*reader.reads, 5);
    ahead.Clear();
    // After Clear nothing is left to take, so even b, handed over without a reading here before,
    // is read on this thread.
    EXPECT_FALSE(ahead.Take(PathOf("b.png")).screen.isNull());
    EXPECT_EQ(*reader.readsHere, 2);
}

}  // namespace readahead
}  // namespace
}  // namespace picturetest
