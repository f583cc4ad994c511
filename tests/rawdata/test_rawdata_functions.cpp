// The pure functions of the raw-data window: colour scales, touch peaks and their bell order, pass
// rates and lamps, status lines, layouts, differ catching, trim entry and the chip-type limits.

#include "rawdata/model/AcquisitionTiming.h"
#include "rawdata/model/CellColours.h"
#include "rawdata/model/ChipConfig.h"
#include "rawdata/model/ConfigLayout.h"
#include "rawdata/model/DifferCatch.h"
#include "rawdata/model/PassRates.h"
#include "rawdata/model/ScanFreq.h"
#include "rawdata/model/StatusLine.h"
#include "rawdata/model/TouchPeaks.h"
#include "rawdata/model/TrimEntry.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <optional>
#include <vector>

namespace {

using namespace rawdata;

// ---- Colour scales ---------------------------------------------------------------------------------

TEST(CellColours, ShadesFollowTheirScales) {
    // Each pair is the cell's background and its text colour. In these rows the text stays black
    // up to 255 steps and turns white from 256 steps on, where the background switches from fading
    // white to darkening.
    const Rgb w = kWhite;
    const Rgb k = kBlack;
    // The boundary rows fix the arithmetic. A differ step is 5 and is truncated, so 1279 gives 255
    // steps and 1280 gives 256. From there the dark level fits 255 - t / 2: 255 - 128 = 127 at t =
    // 256. At differ 3000, t is 600 and 255 - 300 = -45, which as a byte is 211; the bank shade
    // holds that same -45 at 0. An S-Cap step is 63, so -16128 gives 256 steps.
    const struct {
        const char* name;
        CellColours got;
        CellColours want;
    } rows[] = {
        {"differ 0: white", DifferShade(0), {w, k}},
        {"differ 5: one step of red", DifferShade(5), {Rgb{255, 254, 254}, k}},
        {"differ 4: no step yet", DifferShade(4), {Rgb{255, 255, 255}, k}},
        {"differ -1275: 255 steps of blue", DifferShade(-1275), {Rgb{0, 0, 255}, k}},
        {"differ 1279: 255 steps of red", DifferShade(1279), {Rgb{255, 0, 0}, k}},
        {"differ 1280: t = 256, dark red, white text", DifferShade(1280), {Rgb{127, 0, 0}, w}},
        {"differ -1280: dark blue", DifferShade(-1280), {Rgb{0, 0, 127}, w}},
        {"differ 3000: the dark level wraps", DifferShade(3000), {Rgb{211, 0, 0}, w}},
        {"S-Cap 63: one step", SCapShade(63), {Rgb{255, 254, 254}, k}},
        {"S-Cap -16128: s = 256", SCapShade(-16128), {Rgb{0, 0, 127}, w}},
        {"S-Cap noise 62.9: truncated to no step", SCapShade(62.9), {Rgb{255, 255, 255}, k}},
        {"S-Cap 0.0: white", SCapShade(0.0), {w, k}},
        {"bank 1280: as the plain view", BankDifferShade(1280), {Rgb{127, 0, 0}, w}},
        {"bank 3000: the dark level held at 0", BankDifferShade(3000), {Rgb{0, 0, 0}, w}},
        {"bank -3000", BankDifferShade(-3000), {Rgb{0, 0, 0}, w}},
    };
    for (const auto& row : rows) {
        // The trace names the row, since the failing comparison is the same line for the whole
        // table.
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.got, row.want);
    }
    // The extra parentheses are needed: the preprocessor does not treat braces as grouping, so the
    // commas inside them would split the macro's arguments.
    EXPECT_EQ(kTrimColour, (Rgb{20, 50, 180}));
    EXPECT_EQ(kRecordNodeCell, (CellColours{Rgb{0, 255, 0}, kBlack}));
}

// ---- Touch peaks -----------------------------------------------------------------------------------

struct Node {
    // The transmit channel is the first index of the matrix and the receive channel the second, so
    // row-major order means by tx, then by rx.
    int tx;
    int rx;
    std::int32_t value;
};

// Builds a matrix from the few nodes that matter to a case. The indexes are used unchecked and
// must lie within the matrix; a node named twice keeps its last value.
std::unique_ptr<RawMatrix> MatrixOf(std::initializer_list<Node> nodes) {
    auto m = std::make_unique<RawMatrix>();
    // Nodes that are not listed keep the cleared value. The expected series depend on that value
    // not being above 80, or unlisted neighbours would show up as bars.
    ClearMatrix(*m);
    for (const Node& n : nodes) {
        (*m)[n.tx][n.rx] = n.value;
    }
    return m;
}

// Copies the found series into plain vectors, so that one comparison covers their number, their
// lengths and the order of their values. Only the first s.count entries are read; whatever the
// others hold does not matter.
std::vector<std::vector<std::int32_t>> SeriesOf(const TouchSeries& s) {
    std::vector<std::vector<std::int32_t>> out;
    for (int i = 0; i < s.count; ++i) {
        const auto v = s.Values(i);
        out.emplace_back(v.begin(), v.end());
    }
    return out;
}

TEST(TouchPeaks, APeakIsANodeAboveTheThresholdWithNoGreaterNeighbour) {
    const std::int32_t threshold = TouchThreshold(8);
    // An ASSERT, because the rows below are built around 500: a largest value of 500 must give no
    // series while 501 gives one.
    ASSERT_EQ(threshold, 500);
    const struct {
        const char* name;
        std::unique_ptr<RawMatrix> differ;
        // The expected values are the peak's neighbourhood read row by row, not sorted. In the
        // second row (4,4), (4,6), (5,4), (5,5) and (6,6) give 120, 81, 90, 700, 200, and the 80
        // at (4,5) drops out because the limit is exclusive. A node two steps away, such as the 99
        // at (2,2) in the corner case, is never part of it.
        std::vector<std::vector<std::int32_t>> series;
    } rows[] = {
        {"the largest differ equals the threshold: no series", MatrixOf({{5, 5, 500}, {5, 6, 300}}), {}},
        {"a peak in the middle: its 3 x 3 neighbourhood, values above 80 only",
         MatrixOf({{4, 4, 120}, {4, 5, 80}, {4, 6, 81}, {5, 4, 90}, {5, 5, 700}, {6, 6, 200}}),
         {{120, 81, 90, 700, 200}}},
        {"a corner peak: 4 nodes, itself included",
         MatrixOf({{0, 0, 600}, {0, 1, 90}, {1, 0, 85}, {1, 1, 95}, {2, 2, 99}}),
         {{600, 90, 85, 95}}},
        {"an edge peak: 6 nodes",
         MatrixOf({{0, 4, 90}, {0, 5, 600}, {0, 6, 90}, {1, 4, 90}, {1, 5, 90}, {1, 6, 90}, {2, 5, 99}}),
         {{90, 600, 90, 90, 90, 90}}},
        {"only the peak itself above 80: one bar", MatrixOf({{3, 3, 501}, {3, 4, 80}}), {{501}}},
        {"a greater neighbour: not a peak", MatrixOf({{3, 3, 600}, {4, 4, 601}}), {{600, 601}}},
        {"two equal neighbours above the threshold: two series",
         MatrixOf({{3, 3, 600}, {3, 4, 600}}),
         {{600, 600}, {600, 600}}},
        {"four touches: the first three in row-major order",
         MatrixOf({{0, 9, 510}, {2, 0, 520}, {5, 5, 530}, {7, 1, 540}}),
         {{510}, {520}, {530}}},
        {"outside the used channels nothing counts", MatrixOf({{10, 0, 900}, {0, 10, 900}}), {}},
    };
    // By reference, since a row owns its matrix through a unique_ptr and cannot be copied.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh result for each row, so a row that expects no series cannot pass or fail on what
        // the row before it found.
        TouchSeries s;
        // With 10 x 10 used channels the indexes run from 0 to 9, which is why the 900s at (10,0)
        // and (0,10) are not peaks. The null pointer stands for no finished noise test. With four
        // touches the last one, 540, is the largest and is still the one dropped: position
        // decides, not size.
        FindTouchPeaks(*row.differ, 10, 10, threshold, nullptr, s);
        EXPECT_EQ(SeriesOf(s), row.series);
    }
}

TEST(TouchPeaks, SignalToNoiseComesFromAFinishedNoiseTestOnly) {
    // In row-major order (1,1) comes first, so its ratio belongs in snr[0] and that of (6,6) in
    // snr[1].
    const auto differ = MatrixOf({{1, 1, 600}, {6, 6, 700}});
    auto noise = std::make_unique<NoiseMatrix>();
    ClearMatrix(*noise);
    (*noise)[1][1] = 4.0f;  // (6, 6) has a noise of 0.0
    TouchSeries s;
    // Seeded with a value that neither peak would produce, so an entry that was left alone can be
    // told from one that was written.
    s.snr = {7.5f, 7.5f, 7.5f};
    FindTouchPeaks(*differ, 10, 10, 500, nullptr, s);
    EXPECT_EQ(s.snr, (std::array<float, 3>{7.5f, 7.5f, 7.5f})) << "no finished noise test: kept";
    FindTouchPeaks(*differ, 10, 10, 500, noise.get(), s);
    // 600 / 4.0 = 150 for the first peak. The second has noise 0.0 and gets 0 instead of a
    // division by zero. There is no third peak, so its entry keeps the old 7.5.
    EXPECT_EQ(s.snr, (std::array<float, 3>{150.0f, 0.0f, 7.5f}));
}

// The values are taken in ascending order and placed from the outside in, left and right in turn:
// for 1 to 5, 1 goes far left, 2 far right, 3 and 4 inside them and 5 in the middle. The input
// order therefore makes no difference, as the first two rows show, and duplicates are all kept.
TEST(TouchPeaks, BellOrderPutsTheLargestInTheMiddle) {
    const struct {
        std::vector<std::int32_t> in;
        std::vector<std::int32_t> out;
    } rows[] = {
        {{1, 2, 3, 4, 5}, {1, 3, 5, 4, 2}},
        {{5, 4, 3, 2, 1}, {1, 3, 5, 4, 2}},
        {{700, 90, 120}, {90, 700, 120}},
        {{2, 1, 2, 1}, {1, 2, 2, 1}},
        {{42}, {42}},
        {{}, {}},
    };
    for (const auto& row : rows) {
        // The output is given the input's length before the call, which for the last row means an
        // empty buffer.
        std::vector<std::int32_t> out(row.in.size());
        BellOrder(row.in, out);
        EXPECT_EQ(out, row.out);
    }
}

// ---- Pass rates and lamps ----------------------------------------------------------------------------

TEST(PassRates, CountNodesOutsideTheLimitsAndLightTheLamps) {
    const struct {
        const char* name;
        std::int32_t outsideValue;  // at node (0, 0); every other node is 8000
        // The percentage the rate has to reach for the lamp to light: 99.0 lights it at 90 but not
        // at 100.
        int range;
        float rate;
        std::uint8_t lamp;
    } rows[] = {
        {"all inside, range 100", 8000, 100, 100.0f, 1},
        {"all inside, range 90", 8000, 90, 100.0f, 1},
        {"a value equal to the maximum is inside", 9500, 100, 100.0f, 1},
        {"a value equal to the minimum is inside", 7000, 100, 100.0f, 1},
        {"1 of 100 above: 99.0, range 100", 9501, 100, 99.0f, 0},
        {"1 of 100 below: 99.0, range 90", 6999, 90, 99.0f, 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        auto m = std::make_unique<RawMatrix>();
        // 8000 lies within the limits 7000 to 9500 used below, so only the node at (0,0) can
        // change the rate: one bad node among 10 x 10 leaves 99 percent.
        for (auto& r : *m) {
            r.fill(8000);
        }
        (*m)[0][0] = row.outsideValue;
        (*m)[10][10] = 0;  // outside the used channels
        // Both limits count as inside. The 0 at (10,10) is below the minimum and would lower every
        // row's rate if the count went past the used channels.
        const float rate = PassRate(*m, 10, 10, 7000, 9500);
        EXPECT_FLOAT_EQ(rate, row.rate);
        // The lamp is worked out from the computed rate rather than from row.rate, so the two
        // functions are tested as a chain.
        EXPECT_EQ(PassLampState(rate, row.range), row.lamp);
    }
    EXPECT_EQ(PassLampState(89.9f, 90), 0);
    // -1 is below 90 and lights the lamp all the same, so a negative rate has to be recognised
    // before it is compared with the range.
    EXPECT_EQ(PassLampState(-1.0f, 90), 1) << "a rate below 0 is no rate";
}

// ---- Status lines ------------------------------------------------------------------------------------

TEST(StatusLines, PageStatusShowsTheTextedCodesAndEditsShow14Normally) {
    // The flag is false for a normal line and true for an error. Here only code 0 is normal on the
    // page, while an edit also shows 14 as normal.
    EXPECT_EQ(PageStatusLine(0), (StatusLine{"Comm OK.", false}));
    EXPECT_EQ(PageStatusLine(7), (StatusLine{"Wait Response Timeout!", true}));
    EXPECT_EQ(PageStatusLine(14), (StatusLine{"Device Opened!", true}));
    EXPECT_EQ(PageStatusLine(15), (StatusLine{"Device Closed!", true}));
    // A code without a text gives no line at all on the page, which differs from an empty line:
    // the caller has nothing to show.
    EXPECT_EQ(PageStatusLine(16), std::nullopt);
    EXPECT_EQ(PageStatusLine(0x81), std::nullopt);
    EXPECT_EQ(EditStatusLine(0), (StatusLine{"Comm OK.", false}));
    EXPECT_EQ(EditStatusLine(14), (StatusLine{"Device Opened!", false}));
    EXPECT_EQ(EditStatusLine(12), (StatusLine{"Comm Error!", true}));
    // An edit does produce a line for an unknown code, with the number in decimal: 0x81 is 129.
    EXPECT_EQ(EditStatusLine(0x81), (StatusLine{"Unknown Error (code 129)!", true}));
}

// ---- Layouts -----------------------------------------------------------------------------------------

using C = ConfigControl;

TEST(ConfigLayouts, ResizeDownAndUpPlaceTheControlsAsTheirTablesSay) {
    // A window 1000 wide with a right column of 360 puts that column at x = 640; the grids on the
    // left end at 636, which leaves a gap of 4 for the vertical splitter.
    const ConfigLayout resize = ResizeLayout(1000, 600, 360, 300);
    const struct {
        const char* name;
        // Optional, because a layout holds a rectangle only for the controls it places. In the Up
        // rows the raw grid's top and height add up to 584, that is H - 16, where the status strip
        // begins. With 20 self-capacitance rows, 22 rows of 20 pixels are 440, so the grid starts
        // at 600 - 440 = 160.
        std::optional<LayoutRect> got;
        LayoutRect want;
    } rows[] = {
        {"resize: static 1001", resize.At(C::ConfPageStatic), {484, 568, 32, 32}},
        {"resize: tab control", resize.At(C::TabControl), {640, 286, 360, 300}},
        {"resize: differ grid", resize.At(C::DifferGrid), {0, 0, 636, 252}},
        {"resize: Return", resize.At(C::ReturnButton), {360, 254, 60, 20}},
        {"resize: Up", resize.At(C::UpButton), {460, 254, 50, 20}},
        {"resize: Down", resize.At(C::DownButton), {540, 254, 50, 20}},
        {"resize: Start RawData", resize.At(C::StartButton), {650, 256, 100, 20}},
        {"resize: Refresh Base", resize.At(C::RefreshButton), {750, 256, 100, 20}},
        {"resize: raw grid", resize.At(C::RawGrid), {0, 279, 636, 300}},
        {"resize: noise grid", resize.At(C::NoiseGrid), {640, 16, 360, 238}},
        {"resize: progress bar", resize.At(C::ProgressBar), {0, 584, 640, 16}},
        {"resize: header", resize.header, {640, 0, 360, 16}},
        {"Down, 10 Tx at H 600: differ grid 260 high",
         DownLayout(600, 636, 10).At(C::DifferGrid),
         {0, 0, 636, 260}},
        {"Down, 10 Tx at H 600: raw grid at 285, 308 high",
         DownLayout(600, 636, 10).At(C::RawGrid),
         {0, 285, 636, 308}},
        {"Down, 10 Tx: the buttons under the differ grid",
         DownLayout(600, 636, 10).At(C::UpButton),
         {456, 262, 50, 20}},
        {"Down, 40 Tx: at most H - 30", DownLayout(600, 636, 40).At(C::DifferGrid), {0, 0, 636, 570}},
        {"Up, 40 Tx at H 600: differ grid 5 high",
         UpLayout(600, 636, 40, 0, 41).At(C::DifferGrid),
         {0, 0, 636, 5}},
        {"Up, 40 Tx at H 600: raw grid at 30, 554 high",
         UpLayout(600, 636, 40, 0, 41).At(C::RawGrid),
         {0, 30, 636, 554}},
        {"Up, 10 Tx: 280 for the raw grid", UpLayout(600, 636, 10, 0, 11).At(C::RawGrid), {0, 320, 636, 264}},
        {"Up, self-capacitance with 7 rows: half the height",
         UpLayout(600, 636, 10, 1, 7).At(C::RawGrid),
         {0, 300, 636, 284}},
        {"Up, self-capacitance with 20 rows: its rows and two more",
         UpLayout(600, 636, 10, 1, 20).At(C::RawGrid),
         {0, 160, 636, 424}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Must stop the test here: the next line dereferences the optional, which is undefined
        // when it is empty.
        ASSERT_TRUE(row.got.has_value());
        EXPECT_EQ(*row.got, row.want);
    }
    // No rectangle means that the control stays where it is, so a caller must check before it
    // moves anything.
    EXPECT_FALSE(DownLayout(600, 636, 10).At(C::TabControl)) << "Down leaves the right column";
    EXPECT_FALSE(DownLayout(600, 636, 10).header);
}

TEST(ConfigLayouts, DragsFollowTheMouseAndKeepFiftyPixelsFromTheEdges) {
    const LayoutRect G{0, 279, 636, 300};
    const LayoutRect header{640, 0, 360, 16};
    // The splitter is dragged to y = 200. The raw grid's top moves to 227 while its bottom stays
    // at 279 + 300 = 579, which gives the height 352; the tab control likewise runs from 277 to
    // 579.
    const ConfigLayout h = HorizontalDragLayout(1000, 600, G, header, 200);
    EXPECT_EQ(h.At(C::DifferGrid), (LayoutRect{0, 0, 636, 198}));
    EXPECT_EQ(h.At(C::RawGrid), (LayoutRect{0, 227, 636, 352}));
    EXPECT_EQ(h.At(C::StartButton), (LayoutRect{646, 199, 100, 20}));
    EXPECT_EQ(h.At(C::NoiseGrid), (LayoutRect{640, 16, 360, 231}));
    EXPECT_EQ(h.At(C::TabControl), (LayoutRect{640, 277, 360, 302}));
    // Dragging to x = 500 changes only the widths of the two grids, to 500 - 4 = 496. The raw grid
    // keeps its top and height, and the right column stays at 640.
    const ConfigLayout v = VerticalDragLayout(1000, 600, G, 500);
    EXPECT_EQ(v.header, (LayoutRect{640, 0, 360, 16}));
    EXPECT_EQ(v.At(C::DifferGrid), (LayoutRect{0, 0, 496, 252}));
    EXPECT_EQ(v.At(C::RawGrid), (LayoutRect{0, 279, 496, 300}));
    EXPECT_EQ(v.At(C::NoiseGrid), (LayoutRect{640, 16, 360, 233}));

    const struct {
        int x;
        int y;
        // True where a drag must not go. The 50 pixels are exclusive on both sides: 49 and 951 are
        // guarded while 50 and 950 are allowed, and for the height 551 is guarded while 550 is
        // not.
        bool guard;
    } guards[] = {{500, 30, true},   {500, 50, false}, {49, 300, true},  {951, 300, true},
                  {950, 300, false}, {500, 551, true}, {500, 550, false}};
    for (const auto& g : guards) {
        EXPECT_EQ(InDragGuard(1000, 600, g.x, g.y), g.guard) << g.x << "," << g.y;
    }
    // A narrower margin than the guard: x = 3 is outside and 4 is inside, but on the right 996 =
    // 1000 - 4 is already outside.
    EXPECT_TRUE(OutsideDragArea(1000, 600, 3, 300));
    EXPECT_FALSE(OutsideDragArea(1000, 600, 4, 300));
    EXPECT_TRUE(OutsideDragArea(1000, 600, 996, 300));

    // The band lies around the raw grid's top edge at 279. Its far edges are exclusive: y = 280
    // and x = 635 still hit, y = 281 and x = 636 do not.
    EXPECT_TRUE(HorizontalSplitterBand(G).Contains(100, 277));
    EXPECT_TRUE(HorizontalSplitterBand(G).Contains(635, 280));
    EXPECT_FALSE(HorizontalSplitterBand(G).Contains(100, 281));
    EXPECT_FALSE(HorizontalSplitterBand(G).Contains(636, 279));
    // This band fills the gap to the right of the grid, from x = 636, and ends before y = 300.
    EXPECT_TRUE(VerticalSplitterBand(G, 600).Contains(636, 0));
    EXPECT_TRUE(VerticalSplitterBand(G, 600).Contains(639, 299));
    EXPECT_FALSE(VerticalSplitterBand(G, 600).Contains(639, 300));

    // The header is 360 wide and split in half: 640 + 180 = 820 is the first pixel of the second
    // field. Its height of 16 covers y = 0 to 15, so y = 16 hits nothing.
    EXPECT_EQ(HitHeader(header, 640, 5), HeaderField::TouchPos);
    EXPECT_EQ(HitHeader(header, 819, 5), HeaderField::TouchPos);
    EXPECT_EQ(HitHeader(header, 820, 5), HeaderField::Noise);
    EXPECT_EQ(HitHeader(header, 999, 15), HeaderField::Noise);
    EXPECT_EQ(HitHeader(header, 820, 16), HeaderField::None);
    EXPECT_EQ(ChartArea(1000, 600, 636, 300), (LayoutRect{640, 16, 360, 233}));
    EXPECT_EQ(StatusStrip(1000, 600), (LayoutRect{0, 584, 1000, 16}));
}

// ---- Differ catching ----------------------------------------------------------------------------------

TEST(DifferCatch, TheFirstNodeBeyondACheckedLimitCatches) {
    const struct {
        const char* name;
        bool minCheck;
        bool maxCheck;
        std::int32_t minimum;
        std::int32_t maximum;
        std::int32_t differ;
        bool caught;
    } rows[] = {
        {"minimum -50: -51 caught", true, false, -50, 0, -51, true},
        {"minimum -50: -50 not", true, false, -50, 0, -50, false},
        {"maximum 200: 201 caught", false, true, 0, 200, 201, true},
        {"maximum 200: 200 not", false, true, 0, 200, 200, false},
        {"an unchecked side is not compared", false, true, -50, 200, -1000, false},
        {"both sides", true, true, -20, 200, -21, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        CatchState s;
        // Setting the range also arms the catch, provided at least one side is checked.
        SetCatchRange(s, row.minCheck, row.maxCheck, row.minimum, row.maximum);
        EXPECT_TRUE(s.catching);
        EXPECT_EQ(s.countLimit, 1);
        // The limits themselves do not catch: a minimum of -50 needs -51 or less, a maximum of 200
        // needs 201 or more.
        EXPECT_EQ(CatchNode(s, row.differ), row.caught);
        // A catch disarms the state by itself, and a node within the limits leaves it armed for
        // the next one.
        EXPECT_EQ(s.catching, !row.caught);
        // Where the maximum is checked, 100000 would be caught if the state were still armed. The
        // rows without a catch get 0, which lies within each of their checked limits.
        EXPECT_FALSE(CatchNode(s, row.caught ? 100000 : 0)) << "after a catch nothing more is compared";
    }
    CatchState s;
    EXPECT_EQ(s.countLimit, 1) << "the limit is there before the first arming";
    SetCatchRange(s, false, false, -50, 200);
    EXPECT_FALSE(s.catching) << "no check set: nothing armed";
}

// ---- Trim entry ----------------------------------------------------------------------------------------

TEST(TrimEntry, ATypedTrimIsReadAsANumberAndKeptWithinZeroToTheMaximum) {
    const struct {
        const char* text;
        // The trim's upper limit, which depends on the chip type and so differs between rows.
        std::uint8_t maximum;
        std::uint8_t value;
    } rows[] = {
        {"300", 63, 63},         {"", 63, 0},       {"abc", 63, 0}, {"12", 63, 12},
        {" 12x", 63, 12},        {"+7", 63, 7},     {"-5", 63, 0},  {"-1", 255, 0},
        {"255", 255, 255},       {"256", 255, 255}, {"63", 63, 63}, {"99999999999", 15, 15},
        {"-99999999999", 15, 0},
    };
    for (const auto& row : rows) {
        // The number has to be clamped before it is narrowed to a byte: -1 would otherwise become
        // 255 and 256 would become 0. The eleven-digit rows do not fit in 32 bits and must still
        // end at the maximum or at 0 according to their sign. Text without a leading number reads
        // as 0.
        EXPECT_EQ(TrimFromText(row.text, row.maximum), row.value) << '"' << row.text << '"';
    }
    // The plain reader does not clamp, so negative values come through.
    EXPECT_EQ(ReadCellNumber("-300"), -300);
    // Leading blanks are skipped and reading stops at the first character after the digits, so the
    // result is 42 and not 427.
    EXPECT_EQ(ReadCellNumber("\t 42 7"), 42);
}

// ---- Chip types, periods and waits -----------------------------------------------------------------------

TEST(ChipTypes, ATypeSetsItsLimitsAndClassAndLowersGainAndVoltage) {
    const struct {
        const char* name;
        std::uint8_t type;
        std::uint8_t gain;
        std::uint8_t voltage;
        // The class is the return value of the call and is not the type number: types 0, 1 and 9
        // all give 0.
        std::uint32_t chipClass;
        std::uint8_t capMax, offsetMax, gainMax, voltageMax;
        std::uint8_t gainAfter, voltageAfter;
    } rows[] = {
        {"4 to 0 with gain 25 and voltage 6", 0, 25, 6, 0, 63, 15, 15, 3, 15, 3},
        {"type 1", 1, 25, 2, 0, 127, 15, 31, 3, 25, 2},
        {"type 5: class 2, offsets up to 63", 5, 7, 0, 2, 255, 63, 31, 7, 7, 0},
        {"type 6: class 3", 6, 7, 0, 3, 255, 63, 31, 7, 7, 0},
        {"type 9: limits unchanged, class 0", 9, 7, 0, 0, 255, 15, 31, 7, 7, 0},
        {"gain 0xBF to type 0: the high bits kept, the low five clamped", 0, 0xBF, 0, 0, 63, 15, 15, 3, 0xAF,
         0},
        {"gain 0xA3 to type 0: within the maximum, unchanged", 0, 0xA3, 0, 0, 63, 15, 15, 3, 0xA3, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ChipConfig c;  // type 4: 255, 15, 31, 7
        c.gain = row.gain;
        c.voltage = row.voltage;
        // The call stores the type, sets the limits and then lowers gain and voltage to them. Only
        // the low five bits of the gain are compared: 0xBF holds 31 there, which becomes 15, and
        // the high bits 0xA0 stay, giving 0xAF. Type 9 has no limits of its own and keeps those
        // the configuration started with, but it is still stored as the chip type.
        EXPECT_EQ(ApplyChipType(c, row.type), row.chipClass);
        EXPECT_EQ(c.chipType, row.type);
        EXPECT_EQ(c.capMax, row.capMax);
        EXPECT_EQ(c.offsetMax, row.offsetMax);
        EXPECT_EQ(c.gainMax, row.gainMax);
        EXPECT_EQ(c.voltageMax, row.voltageMax);
        EXPECT_EQ(c.gain, row.gainAfter);
        EXPECT_EQ(c.voltage, row.voltageAfter);
    }
}

TEST(ChipTypes, StartUpLimitsDifferFromTheTypeTableForTypes1And3AndUnknownTypes) {
    const struct {
        std::uint8_t type;
        std::uint8_t capMax, gainMax, voltageMax;
    } rows[] = {{0, 63, 15, 3},  {2, 63, 15, 3},  {1, 127, 15, 3}, {3, 127, 15, 3},
                {4, 255, 31, 7}, {5, 255, 31, 7}, {9, 255, 31, 7}};
    for (const auto& row : rows) {
        ChipConfig c;
        // The type's own limits go in first, so the start-up limits have something to replace: for
        // type 1 the gain maximum goes from 31 to 15.
        ApplyChipType(c, row.type);
        // 42 is not an offset maximum that the type table gives in the rows above, so a write to
        // this field would be noticed.
        c.offsetMax = 42;
        ApplyStartupLimits(c);
        // The type is a byte, which a stream prints as a character; the cast makes the message
        // show its number.
        EXPECT_EQ(c.capMax, row.capMax) << int(row.type);
        EXPECT_EQ(c.gainMax, row.gainMax) << int(row.type);
        EXPECT_EQ(c.voltageMax, row.voltageMax) << int(row.type);
        EXPECT_EQ(c.offsetMax, 42) << "the offset maximum stays";
    }
}

TEST(ChipTypes, ATabSelectionSetsTheClassOfItsPage) {
    const struct {
        int item;
        std::uint8_t type;
        // Empty means that the selection sets no class. This has to differ from 0, which is a
        // valid class.
        std::optional<std::uint32_t> chipClass;
    } rows[] = {{0, 4, 0u},
                {0, 5, 2u},
                {1, 6, 3u},
                {1, 0, 0u},
                {2, 5, 1u},
                {2, 0, 1u},
                {-1, 5, std::nullopt},
                {3, 4, std::nullopt}};
    for (const auto& row : rows) {
        // The first two tabs take the class from the chip type (5 gives 2, 6 gives 3), the tab at
        // index 2 gives 1 for both types tried, and an index outside 0 to 2 gives none.
        EXPECT_EQ(ChipClassOfTab(row.item, row.type), row.chipClass) << row.item << " " << int(row.type);
    }
}

TEST(ScanFreq, TheRegisterHoldsTheIndexPlusTheTypesOffset) {
    const struct {
        std::uint8_t type;
        std::uint8_t index;
        // Empty for a type that has no register value to write, as type 7 here; reading back still
        // gives an index for it, 0.
        std::optional<std::uint8_t> written;
        std::uint8_t read;       // the register value read back
        std::uint8_t readIndex;  // the index it gives
    } rows[] = {
        {5, 2, 11, 11, 2}, {4, 0, 3, 0, 253},          {0, 4, 5, 5, 4},     {3, 0, 1, 1, 0},
        {6, 7, 7, 7, 7},   {7, 2, std::nullopt, 9, 0}, {2, 255, 0, 0, 255},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(int(row.type));
        // The offset is 9 for type 5, 3 for type 4, 1 for types 0, 2 and 3, and 0 for type 6. The
        // sum is a byte and wraps: for type 2, 255 + 1 gives 0.
        EXPECT_EQ(ScanFreqRegister(row.type, row.index), row.written);
        // Reading subtracts the same offset, again as a byte: type 4 with a register of 0 gives 0
        // - 3 = 253. A caller must therefore expect an index far beyond the usual ones.
        EXPECT_EQ(ScanFreqIndex(row.type, row.read), row.readIndex);
    }
}

TEST(AcquisitionTiming, PeriodsAndPauses) {
    // For 0 and 2 the period grows with the second argument, at 15 ms for each unit: 10 gives 150
    // and 80 gives 1200. With 1 as the first argument the same 10 gives only 20 ms.
    EXPECT_EQ(AcquisitionPeriod(0, 10), std::chrono::milliseconds(150));
    EXPECT_EQ(AcquisitionPeriod(2, 80), std::chrono::milliseconds(1200));
    EXPECT_EQ(AcquisitionPeriod(1, 10), std::chrono::milliseconds(20));
    // Of the values tried only 2 needs the longer pause; 0 and 3 share the 500 ms.
    EXPECT_EQ(ChipOperationPause(0), std::chrono::milliseconds(500));
    EXPECT_EQ(ChipOperationPause(2), std::chrono::milliseconds(1200));
    EXPECT_EQ(ChipOperationPause(3), std::chrono::milliseconds(500));
}

}  // namespace
