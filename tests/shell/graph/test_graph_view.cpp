/*
 * Exercises the graph view's parts without opening a window: recorded point traces, the picture
 * that accumulates them, layout arithmetic and the packet list. Points go into a GraphTraces, and
 * GraphCanvas::Update draws the ones past each trace's drawn index onto a picture it keeps, so the
 * order of Append, Update, EmptyAll and Discard decides what the pixels show. The cursor is
 * painted separately, straight onto a window image. The layout tests feed plain numbers to free
 * functions, and the list tests read rows back through Cells and the Qt model calls.
 */
#include "shell/graph/GraphCanvas.h"
#include "shell/graph/GraphLayout.h"
#include "shell/graph/GraphPacketList.h"
#include "shell/graph/GraphTraces.h"

#include <gtest/gtest.h>
#include <QImage>
#include <QPainter>

#include <string>

namespace {

// QImage::pixel returns alpha in the top byte, so these opaque values have to carry 0xFF there to
// compare equal.
constexpr QRgb kBlack = 0xFF000000;
constexpr QRgb kWhite = 0xFFFFFFFF;
constexpr QRgb kTrace0 = 0xFF0000FF;  // blue
constexpr QRgb kTrace1 = 0xFF00FF00;  // green
constexpr QRgb kGrid = 0xFF323232;

// An entry written as {} is a default GraphPoint, which the tests below use as the break that
// separates two strokes.
void Add(GraphTrace& trace, std::initializer_list<GraphPoint> points) {
    for (const GraphPoint& p : points) {
        trace.Append(p);
    }
}

// --- Traces ---------------------------------------------------------------------------------------

TEST(GraphTraces, AFullTraceStartsAgainWithTheNewPointAsItsFirst) {
    GraphTraces traces;
    GraphTrace& trace = traces[3];
    // Fills the trace exactly to its capacity; one append fewer and the restart checked below
    // would not happen yet.
    for (std::uint32_t i = 0; i < kGraphTraceCapacity; ++i) {
        trace.Append({static_cast<std::int32_t>(i % 100), 7});
    }
    // Pretends that a paint had almost caught up. Without a value other than 0 here, the later
    // check that drawn is reset would pass even if Append left it alone.
    trace.drawn = kGraphTraceCapacity - 1;
    ASSERT_EQ(trace.count, kGraphTraceCapacity);
    trace.Append({42, 43});
    EXPECT_EQ(trace.count, 1u);
    // A drawn index left near the capacity would lie far past the single remaining point, and the
    // next paint would start beyond the data.
    EXPECT_EQ(trace.drawn, 0u);
    EXPECT_EQ(trace.points[0], (GraphPoint{42, 43}));
}

// The configured maximum is capped at 11. The last case matters for the order of steps: 0xFFFFFFFF
// turned into an int before the comparison would become -1 and slip under the cap.
TEST(GraphTraces, SlotLoopsNeverPassTheElevenTraces) {
    const struct {
        std::uint32_t nMaxPoints;
        int expected;
    } cases[] = {{0, 0}, {1, 1}, {5, 5}, {11, 11}, {12, 11}, {0xFFFFFFFF, 11}};
    for (const auto& c : cases) {
        EXPECT_EQ(GraphSlotCount(c.nMaxPoints), c.expected) << c.nMaxPoints;
    }
}

// --- Persistent picture ---------------------------------------------------------------------------

TEST(GraphCanvas, StrokesAreJoinedWithinButNotAcrossABreak) {
    GraphTraces traces;
    // Two horizontal strokes with a break at index 2: one in row 10 from x 10 to 30, one in row 40
    // from x 30 to 50.
    Add(traces[0], {{10, 10}, {30, 10}, {}, {30, 40}, {50, 40}});
    GraphCanvas canvas;
    // The arguments are the drawing size, the frame size (4 pixels more on each side), the Rx and
    // Tx channel counts, the grid switch, the traces and how many of them to draw.
    canvas.Update(QSize(60, 60), QSize(68, 68), 10, 15, false, traces, 1);
    const QImage& picture = canvas.Picture();
    // Sampled halfway along each segment, well away from the white dots at its ends.
    EXPECT_EQ(picture.pixel(20, 10), kTrace0);
    EXPECT_EQ(picture.pixel(40, 40), kTrace0);
    EXPECT_EQ(picture.pixel(10, 10), kWhite) << "a point followed by another shows as a white dot";
    EXPECT_EQ(picture.pixel(30, 40), kWhite);
    // A line joining the strokes would run down column 30 from row 10 to row 40. The rows next to
    // both ends are left out because the dots may reach into them.
    for (int y = 12; y < 39; ++y) {
        EXPECT_EQ(picture.pixel(30, y), kBlack)
            << "no line from one stroke's end to the next one's start, y " << y;
    }
    // Five entries are held, yet drawn stops at index 4 and not at 5: the last point must be
    // visited again as the start of the next segment.
    EXPECT_EQ(traces[0].drawn, 4u) << "the next paint continues from the last point";
}

TEST(GraphCanvas, EachPaintAddsOnlyTheNewPointsToThePictureItKeeps) {
    GraphTraces traces;
    Add(traces[0], {{10, 10}, {30, 10}});
    GraphCanvas canvas;
    canvas.Update(QSize(60, 60), QSize(68, 68), 10, 15, false, traces, 1);

    // The traces are emptied but the picture is kept: what was drawn stays, the new line joins on.
    traces.EmptyAll();
    // Emptying the traces put the next point at index 0 again, so this pair forms a stroke of its
    // own in column 30.
    Add(traces[0], {{30, 20}, {30, 50}});
    canvas.Update(QSize(60, 60), QSize(68, 68), 10, 15, false, traces, 1);
    EXPECT_EQ(canvas.Picture().pixel(20, 10), kTrace0) << "earlier line kept";
    EXPECT_EQ(canvas.Picture().pixel(30, 35), kTrace0) << "new line added";

    // A single new point can only give a line if Update starts again from (30, 50), the point
    // where the previous paint stopped.
    Add(traces[0], {{50, 50}});
    canvas.Update(QSize(60, 60), QSize(68, 68), 10, 15, false, traces, 1);
    EXPECT_EQ(canvas.Picture().pixel(40, 50), kTrace0)
        << "continued from the last point of the previous paint";
    // This point was the last of its trace until now. With (50, 50) after it, it has to turn into
    // a white dot although an earlier paint had already reached it.
    EXPECT_EQ(canvas.Picture().pixel(30, 50), kWhite);

    canvas.Discard();
    // The traces are emptied too, so the following Update has nothing to draw and shows the fresh
    // picture alone.
    traces.EmptyAll();
    canvas.Update(QSize(60, 60), QSize(68, 68), 10, 15, false, traces, 1);
    EXPECT_EQ(canvas.Picture().pixel(20, 10), kBlack) << "a discarded picture starts black";
}

// Both traces hold a line, and the count passed to Update decides whether the second one reaches
// the picture. Recording does not depend on that count.
TEST(GraphCanvas, OnlyTheTracesAskedForAreDrawn) {
    for (int traceCount : {1, 2}) {
        SCOPED_TRACE(traceCount);
        GraphTraces traces;
        Add(traces[0], {{5, 5}, {25, 5}});
        Add(traces[1], {{5, 30}, {25, 30}});
        GraphCanvas canvas;
        canvas.Update(QSize(40, 40), QSize(48, 48), 10, 15, false, traces, traceCount);
        EXPECT_EQ(canvas.Picture().pixel(15, 5), kTrace0);
        EXPECT_EQ(canvas.Picture().pixel(15, 30), traceCount == 2 ? kTrace1 : kBlack);
        EXPECT_EQ(traces[1].count, 2u) << "recorded whether drawn or not";
    }
}

// Counts exact matches of the grid colour over the full height. The tests compare the count with
// loose bounds, so they do not depend on where in the pattern the first dot falls.
int GridPixelsInColumn(const QImage& image, int x) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y) {
        n += image.pixel(x, y) == kGrid ? 1 : 0;
    }
    return n;
}

TEST(GraphCanvas, DottedChannelGridIsDrawnErasedAndRedrawnForNewCounts) {
    GraphTraces traces;
    GraphCanvas canvas;
    const QSize size(60, 60);
    // With the frame as large as the drawing area there is no offset between them, and the lines
    // fall on plain multiples: 60 / 4 = 15 for Rx, 60 / 2 = 30 for Tx.
    const QSize frame(60, 60);
    canvas.Update(size, frame, 4, 2, true, traces, 1);
    for (int x : {15, 30, 45}) {
        EXPECT_GT(GridPixelsInColumn(canvas.Picture(), x), 5) << "Rx line at " << x;
        EXPECT_LT(GridPixelsInColumn(canvas.Picture(), x), 60) << "dotted, not solid, at " << x;
    }
    EXPECT_LE(GridPixelsInColumn(canvas.Picture(), 20), 1) << "at most where the Tx line crosses";
    int row = 0;
    for (int x = 0; x < 60; ++x) {
        row += canvas.Picture().pixel(x, 30) == kGrid ? 1 : 0;
    }
    EXPECT_GT(row, 5) << "Tx line at 30";

    // The picture is kept between paints, so a grid that is switched off has to be removed from it
    // actively.
    canvas.Update(size, frame, 4, 2, false, traces, 1);
    EXPECT_EQ(GridPixelsInColumn(canvas.Picture(), 15), 0) << "unchecked: erased";

    // Puts the grid for 4 channels back first, so that the next call finds old lines to remove.
    // With 3 channels the spacing becomes 60 / 3 = 20, which moves the lines from column 15 to
    // column 20.
    canvas.Update(size, frame, 4, 2, true, traces, 1);
    canvas.Update(size, frame, 3, 2, true, traces, 1);
    // One grid pixel may remain in this column, where the horizontal Tx line at row 30 crosses it.
    EXPECT_LE(GridPixelsInColumn(canvas.Picture(), 15), 1) << "the grid of the old counts is erased";
    EXPECT_GT(GridPixelsInColumn(canvas.Picture(), 20), 5) << "and the new one drawn";
}

TEST(GraphCanvas, CursorCrossesTheWholeAreaThroughTheNewestPoint) {
    GraphTraces traces;
    // Trace points are relative to the area, whose corner is at (10, 10) in the window. The newest
    // point (30, 25) therefore appears at (40, 35) and the one before it at (30, 30).
    Add(traces[0], {{20, 20}, {30, 25}});
    Add(traces[1], {{5, 5}, {}});
    QImage window(100, 100, QImage::Format_RGB32);
    window.fill(Qt::black);
    {
        // The inner scope ends the painter before the image is read.
        QPainter painter(&window);
        GraphCanvas::DrawCursor(painter, QRect(10, 10, 60, 50), traces, 2);
    }
    EXPECT_EQ(window.pixel(10, 35), kTrace0) << "horizontal line from the area's left edge";
    // An area 60 wide from x 10 has its last column at 69, so this is the outermost pixel the line
    // may touch.
    EXPECT_EQ(window.pixel(69, 35), kTrace0) << "to its right edge";
    EXPECT_EQ(window.pixel(40, 10), kTrace0) << "vertical line through the point";
    EXPECT_EQ(window.pixel(75, 35), kBlack) << "nothing outside the area";
    EXPECT_EQ(window.pixel(30, 30), kWhite) << "the point before the newest";
    EXPECT_EQ(window.pixel(15, 15), kBlack) << "a trace whose newest point is a break has no cursor";
}

// --- Layout ---------------------------------------------------------------------------------------

TEST(GraphLayout, ControlColumnStartsAtAboutEightyPercent) {
    EXPECT_EQ(GraphColumnLeft(1000), 800);
    // The division comes first: 999 / 5 truncates to 199, and 4 x 199 is 796. Multiplying first
    // would give 799.
    EXPECT_EQ(GraphColumnLeft(999), 796);
    EXPECT_EQ(GraphColumnLeft(0), 0);
}

// Mode 0 takes width to height from the channel counts, mode 1 from the coordinate maxima, here
// 320 / 640. A zero in the pair in use gives 0.0, which GraphDrawRect in turn reads as leave the
// shape free.
TEST(GraphLayout, PanelProportionOfEitherScreenMode) {
    PanelConf panel;
    panel.nRxNum = 10;
    panel.nTxNum = 15;
    panel.nMaxX = 320;
    panel.nMaxY = 640;
    panel.nScreenMode = 0;
    EXPECT_DOUBLE_EQ(GraphPanelRatio(panel), 10.0 / 15.0);
    panel.nScreenMode = 1;
    EXPECT_DOUBLE_EQ(GraphPanelRatio(panel), 0.5);
    panel.nMaxY = 0;
    EXPECT_EQ(GraphPanelRatio(panel), 0.0) << "no proportion from a zero maximum";
    panel.nScreenMode = 0;
    panel.nTxNum = 0;
    EXPECT_EQ(GraphPanelRatio(panel), 0.0) << "no proportion from a zero channel count";
}

TEST(GraphLayout, DrawingAreaIsTheLargestPanelShapeCentredInTheSpace) {
    // The panel shape is fitted to the whole space first and the margin of 6 comes off each side
    // afterwards. For ratio 10 / 15 in 800 x 600 that is 400 x 600 at x 200, then 388 x 588 at
    // (206, 6). A width of 401 is halved to 200 and laid out on both sides of the centre, which
    // makes it 400.
    const struct {
        const char* name;
        double ratio;
        QRect available;
        bool fullScreen;
        QRect draw;
    } cases[] = {
        {"tall panel in a wide space", 10.0 / 15.0, QRect(0, 0, 800, 600), false, QRect(206, 6, 388, 588)},
        {"wide panel in a wide space", 2.0, QRect(0, 0, 800, 600), false, QRect(6, 106, 788, 388)},
        {"full screen: no margin", 10.0 / 15.0, QRect(0, 0, 800, 600), true, QRect(200, 0, 400, 600)},
        {"odd width halves truncate", 401.0 / 600.0, QRect(0, 0, 800, 600), true, QRect(200, 0, 400, 600)},
        {"no proportion: the whole space", 0.0, QRect(0, 0, 640, 480), false, QRect(6, 6, 628, 468)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(GraphDrawRect(c.available, c.ratio, c.fullScreen), c.draw);
    }
}

TEST(GraphLayout, PointLabelSitsBesideTheAreaOrInsideItsCornerOnANarrowScreen) {
    const QRect draw(206, 6, 388, 588);  // right edge 594, frame 4 pixels out
    // The frame ends at 594 + 4 = 598 and the label starts 5 pixels further, at 603; its top is
    // the frame's top, 6 - 4 = 2.
    EXPECT_EQ(GraphLabelRect(draw, false, 1920), QRect(603, 2, 150, 15));
    // 603 + 150 is exactly 753. One pixel less and the label moves inside, ending at 598 with 5
    // pixels added to its width: 598 - 155 = 443.
    EXPECT_EQ(GraphLabelRect(draw, false, 753), QRect(603, 2, 150, 15)) << "just wide enough";
    EXPECT_EQ(GraphLabelRect(draw, false, 752), QRect(443, 2, 155, 15));
    // Here the frame lies 1 pixel out instead of 4, so the label ends at 401 and starts at 401 -
    // 155 = 246, with its top at -1.
    EXPECT_EQ(GraphLabelRect(QRect(0, 0, 400, 300), true, 401), QRect(246, -1, 155, 15)) << "full screen";
    // A text larger than 150 x 15 (the largest positions in a large font): as large as it needs.
    const QSize text(171, 17);
    EXPECT_EQ(GraphLabelRect(draw, false, 1920, text), QRect(603, 2, 171, 17));
    // The same limits move with the text: 603 + 171 = 774 still fits, and on 773 the label becomes
    // 176 wide and starts at 598 - 176 = 422.
    EXPECT_EQ(GraphLabelRect(draw, false, 774, text), QRect(603, 2, 171, 17)) << "just wide enough";
    EXPECT_EQ(GraphLabelRect(draw, false, 773, text), QRect(422, 2, 176, 17));
    EXPECT_EQ(GraphLabelRect(draw, false, 1920, QSize(80, 12)), QRect(603, 2, 150, 15)) << "a small text";
}

TEST(GraphLayout, GridCellsDivideTheFrameByTheChannelCounts) {
    // 98 / 3 truncates to 32. A count of 0 leaves that side undivided, so the cell is as large as
    // the frame.
    EXPECT_EQ(GraphGridCell(QSize(68, 98), 4, 3), QSize(17, 32));
    EXPECT_EQ(GraphGridCell(QSize(68, 98), 0, 0), QSize(68, 98));
}

// --- Packet list ----------------------------------------------------------------------------------

TEST(GraphPacketList, HoldsAtMostTenThousandAndOneRowsNewestFirst) {
    GraphPacketList list;
    // The bound is inclusive, which makes 10001 rows, one more than kMaxRows. The last text added
    // carries the number 10000 and has to be in row 0.
    for (int i = 0; i <= GraphPacketList::kMaxRows; ++i) {
        list.AddPacketRow("0x" + std::to_string(i) + " ");
    }
    EXPECT_EQ(list.RowCount(), 10001);
    EXPECT_EQ(list.Cells(0)[0], "0x10000 ");
    // The limit is tested before a row goes in: 10001 rows are over it, so the list is emptied and
    // the new row stands alone.
    list.AddPacketRow("0xaa ");
    ASSERT_EQ(list.RowCount(), 1) << "emptied before the 10002nd row";
    EXPECT_EQ(list.Cells(0)[0], "0xaa ");
}

TEST(GraphPacketList, LayoutsShowTheTextWholeOrOneByteAColumn) {
    GraphPacketList list;
    list.AddPacketRow("0xaa 0x01 ");
    EXPECT_EQ(list.columnCount(), 2);
    EXPECT_EQ(list.headerData(0, Qt::Horizontal).toString(), "Data");
    EXPECT_EQ(list.headerData(1, Qt::Horizontal).toString(), "time");
    // The whole-text layout keeps the trailing blank, while the byte-per-column layout below shows
    // each byte without it.
    EXPECT_EQ(list.data(list.index(0, 0)).toString(), "0xaa 0x01 ");
    EXPECT_EQ(list.data(list.index(0, 1)).toString(), "");

    list.SetAnalyzeLayout(true);
    EXPECT_EQ(list.RowCount(), 0) << "a layout change empties the list";
    EXPECT_EQ(list.columnCount(), 64);
    EXPECT_EQ(list.headerData(0, Qt::Horizontal).toString(), "D01");
    EXPECT_EQ(list.headerData(63, Qt::Horizontal).toString(), "D64");
    std::string longText;
    for (int i = 0; i < 70; ++i) {
        // Seventy entries from 0x10 to 0x79, numbered in decimal digits, so the 64th reads 10 + 63
        // = 73.
        longText += "0x" + std::to_string(10 + i) + " ";
    }
    list.AddPacketRow(longText);
    EXPECT_EQ(list.data(list.index(0, 0)).toString(), "0x10");
    EXPECT_EQ(list.data(list.index(0, 63)).toString(), "0x73") << "the 64th byte in the last column";
    EXPECT_EQ(list.Cells(0).size(), 64u) << "bytes past the 64th have no column";
}

TEST(GraphPacketList, RowsTakenTogetherEndAsRowsTakenOneByOne) {
    // From an empty list, and across the limit where the list is emptied.
    for (const int held : {0, GraphPacketList::kMaxRows - 1}) {
        SCOPED_TRACE(held);
        GraphPacketList together;
        GraphPacketList oneByOne;
        for (int i = 0; i < held; ++i) {
            together.AddPacketRow("0x" + std::to_string(i) + " ");
            oneByOne.AddPacketRow("0x" + std::to_string(i) + " ");
        }
        std::vector<std::string> rows;
        for (int i = 0; i < 5; ++i) {
            rows.push_back("0xaa 0x0" + std::to_string(i) + " ");
            oneByOne.AddPacketRow(rows.back());
        }
        together.AddPacketRows(rows);
        ASSERT_EQ(together.RowCount(), oneByOne.RowCount());
        EXPECT_EQ(together.Cells(0)[0], "0xaa 0x04 ") << "the last one on top";
        for (int row = 0; row < together.RowCount(); ++row) {
            // Compares every remaining row and not just the top one, so a batch inserted in the
            // wrong order would show.
            EXPECT_EQ(together.Cells(row), oneByOne.Cells(row)) << row;
        }
    }
    GraphPacketList paused;
    paused.SetPaused(true);
    paused.AddPacketRows({"0x01 ", "0x02 "});
    EXPECT_EQ(paused.RowCount(), 0);
}

TEST(GraphPacketList, PausedListTakesNoRows) {
    GraphPacketList list;
    list.SetPaused(true);
    list.AddPacketRow("0x01 ");
    EXPECT_EQ(list.RowCount(), 0);
    list.SetPaused(false);
    list.AddPacketRow("0x01 ");
    // One row and not two: what arrived during the pause was dropped, not held back for later.
    EXPECT_EQ(list.RowCount(), 1);
}

}  // namespace
