// The pin-order editor: its layout, its placements and the order it stores, as plain code and as
// the dialog under the pointer.

#include "FwBuildTestSupport.h"

#include "core/Records.h"
#include "fwbuild/CPanelPage.h"
#include "fwbuild/PinOrderLayout.h"
#include "fwbuild/PinOrderModel.h"
#include "shell/MessageBox.h"

#include <gtest/gtest.h>
#include <QMouseEvent>

#include <climits>
#include <optional>
#include <string>
#include <vector>

namespace fwtest {
namespace {

using namespace pinorder;

// The editor's client area is 681 pixels high.
constexpr int kClientHeight = 681;

// The centre in whole pixels. Hits count strictly inside a box, so this lands in a box at least
// two pixels wide and high.
PixelPoint Inside(const PixelRect& r) {
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// Near the right edge: where dense boxes overlap their left neighbours, only the box itself.
PixelPoint RightPart(const PixelRect& r) {
    // Two pixels in from the right is still strictly inside, since a point on the edge itself
    // would miss.
    return {r.right - 2, (r.top + r.bottom) / 2};
}

// Pins on the chip's left or right edge share one left coordinate, so counting that coordinate
// gives the number of pins on the edge.
int CountAt(const std::vector<PinBox>& pins, int left) {
    int n = 0;
    for (const PinBox& pin : pins) {
        n += pin.rect.left == left ? 1 : 0;
    }
    return n;
}

// The same for Rx pins, which share a top coordinate above or below the chip.
int CountTop(const std::vector<PinBox>& pins, int top) {
    int n = 0;
    for (const PinBox& pin : pins) {
        n += pin.rect.top == top ? 1 : 0;
    }
    return n;
}

// ---- Layout -----------------------------------------------------------------------------------

struct LayoutCase {
    const char* name;
    Counts counts;
    int clientHeight;
    int left, right, above, below;  // pins on each edge of the chip
    int fontHeight;
    int cellWidth, cellHeight;
    int panelWidth, panelHeight;
    // Width of the drop box under a column: 25 in the cases with up to ten Rx, 22 in those with 11
    // and 79.
    int columnBoxWidth;
};

class PinOrderLayoutTest : public ::testing::TestWithParam<LayoutCase> {};

// Pins are 25 wide and 17 high. The left Tx pins start at 75, a pin's width outside the chip's
// left edge at 100, and the right ones at its right edge, 340. Rx pins start 17 above the chip's
// top or exactly at its bottom.
TEST_P(PinOrderLayoutTest, PinsCellsAndPanelFollowTheCounts) {
    const LayoutCase& c = GetParam();
    const PinOrderLayout layout = LayOutPinOrder(c.counts, c.clientHeight);
    EXPECT_EQ(CountAt(layout.txPins, 75), c.left);
    EXPECT_EQ(CountAt(layout.txPins, 340), c.right);
    EXPECT_EQ(CountTop(layout.rxPins, layout.chip.top - 17), c.above);
    EXPECT_EQ(CountTop(layout.rxPins, layout.chip.bottom), c.below);
    EXPECT_EQ(layout.pinFontHeight, c.fontHeight);
    EXPECT_EQ(layout.cellWidth, c.cellWidth);
    EXPECT_EQ(layout.cellHeight, c.cellHeight);
    EXPECT_EQ(layout.panelWidth, c.panelWidth);
    EXPECT_EQ(layout.panelHeight, c.panelHeight);
    EXPECT_EQ(layout.columnBoxWidth, c.columnBoxWidth);
    ASSERT_EQ(static_cast<int>(layout.rows.size()), c.counts.nTx);
    ASSERT_EQ(static_cast<int>(layout.columns.size()), c.counts.nRx);
    for (const PanelLine& column : layout.columns) {
        EXPECT_EQ(column.target.Width(), c.columnBoxWidth);
    }
}

// Pins are halved with the odd one going left or above: 15 gives 8 and 7. The panel is one cell
// more than the count each way, so 11 * 30 = 330 wide and 16 * 30 = 480 high. With 20 Tx the cells
// are 23 by 20, giving 11 * 23 = 253 and 21 * 20 = 420. With 79 of each, 80 * 20 = 1600 does not
// fit, and the height stops at 681 - 100 = 581.
INSTANTIATE_TEST_SUITE_P(
    Counts, PinOrderLayoutTest,
    ::testing::Values(
        LayoutCase{"Tx15Rx10", {15, 10}, kClientHeight, 8, 7, 5, 5, 12, 30, 30, 330, 480, 25},
        // The panel keeps 100 pixels of the client free: at 580 pixels high that is all it has.
        LayoutCase{"Tx15Rx10At580", {15, 10}, 580, 8, 7, 5, 5, 12, 30, 30, 330, 480, 25},
        LayoutCase{"Tx15Rx10At560", {15, 10}, 560, 8, 7, 5, 5, 12, 30, 30, 330, 460, 25},
        LayoutCase{"Tx20", {20, 10}, kClientHeight, 10, 10, 5, 5, 10, 23, 20, 253, 420, 25},
        LayoutCase{"Rx11", {15, 11}, kClientHeight, 8, 7, 6, 5, 12, 30, 30, 360, 480, 22},
        LayoutCase{"OnePinEach", {1, 1}, kClientHeight, 1, 0, 1, 0, 12, 30, 30, 60, 60, 25},
        LayoutCase{"AllASideHolds", {79, 79}, kClientHeight, 40, 39, 40, 39, 10, 23, 20, 1840, 581, 22}),
    [](const auto& p) { return std::string(p.param.name); });

// The figures can be followed by hand. Five Rx pins of 25 leave 115 of the chip's 240 pixels for
// six gaps of 19.17, so the first starts at 119. The panel is 480 high in a client of 681; half of
// the remaining 201 puts its top at 100. Row 1 lies one cell below that, at 130, and column 1 one
// cell in from 640, at 670.
TEST(PinOrderLayout, FifteenTxAndTenRxLandWhereTheDrawingPutsThem) {
    const PinOrderLayout layout = LayOutPinOrder({15, 10}, kClientHeight);
    EXPECT_EQ(layout.chip, (PixelRect{100, 190, 340, 490}));
    // Gaps in floating point, positions cut toward zero: 195 + 17.11 gives 212, 229 + 17.11 246.
    EXPECT_EQ(layout.txPins[0].rect, (PixelRect{75, 212, 100, 229}));
    EXPECT_EQ(layout.txPins[1].rect, (PixelRect{75, 246, 100, 263}));
    EXPECT_EQ(layout.txPins[8].rect, (PixelRect{340, 212, 365, 229})) << "the right edge starts again";
    EXPECT_EQ(layout.rxPins[0].rect, (PixelRect{119, 173, 144, 190}));
    EXPECT_EQ(layout.rxPins[5].rect, (PixelRect{119, 490, 144, 507}));
    EXPECT_EQ(layout.panelTop, 100);
    EXPECT_EQ(layout.panelBottom, 580);
    EXPECT_EQ(layout.panelLabelAt, (PixelPoint{795, 80}));
    EXPECT_EQ(layout.panelFrame, (PixelRect{640, 100, 970, 580}));
    EXPECT_EQ(layout.rows[0], (PanelLine{1, {645, 130}, {965, 130}, {600, 120, 630, 135}, {650, 120}}));
    EXPECT_EQ(layout.columns[0], (PanelLine{1, {670, 105}, {670, 575}, {660, 590, 685, 610}, {665, 560}}));
}

TEST(PinOrderLayout, ALoweredPanelStepsInWholePixels) {
    // 460 / 16 rows is 28 pixels a row, not 28.75.
    const PinOrderLayout layout = LayOutPinOrder({15, 10}, 560);
    // The panel is 460 high in 560, which leaves 50 above it. Row 15 then lies at 50 + 15 * 28 =
    // 470 and its box starts 10 higher, at 460; steps of 28.75 would have put the row at 481.
    EXPECT_EQ(layout.panelTop, 50);
    EXPECT_EQ(layout.rows[0].from.y, 78);
    EXPECT_EQ(layout.rows[14].from.y, 50 + 15 * 28);
    EXPECT_EQ(layout.rows[14].target, (PixelRect{600, 460, 630, 475}));
}

// The counts arrive unsigned, so a huge one such as UINT_MAX has to be cut to 79 before it becomes
// a signed number. Zero passes through.
TEST(PinOrderLayout, CountsAreClampedToWhatASideHolds) {
    EXPECT_EQ(ClampCounts(15, 10), (Counts{15, 10}));
    EXPECT_EQ(ClampCounts(79, 79), (Counts{79, 79}));
    EXPECT_EQ(ClampCounts(80, 81), (Counts{79, 79}));
    EXPECT_EQ(ClampCounts(UINT_MAX, 0), (Counts{79, 0}));
}

// The label is cut by characters, not bytes: the accented text has six characters in ten bytes and
// stays whole, while a cut at six bytes would lose two of them.
TEST(PinOrderLayout, TextsOfTheDrawing) {
    EXPECT_EQ(ChipLabel("KR37055"), "KR3705") << "six characters of a seven-character model";
    EXPECT_EQ(ChipLabel("KR3705"), "KR3705");
    EXPECT_EQ(ChipLabel(" "), " ");
    EXPECT_EQ(ChipLabel("KR\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"), "KR\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9");
    EXPECT_EQ(PinLabel(true, 3), "Tx3");
    EXPECT_EQ(PinLabel(false, 12), "Rx12");
    EXPECT_EQ(RowLabel(2), "R2");
    EXPECT_EQ(ColumnLabel(4), "C4");
    EXPECT_EQ(std::string(kTips),
              "Tips: \n1.Drag the chip pin to the panel related location to complete TP order;\n"
              "2.Double-click the panel location to cancel its related order.");
}

// ---- Placements -------------------------------------------------------------------------------

class PinOrderModelTest : public ::testing::Test {
protected:
    // Takes the place of a real paint. The model finds hits in the boxes given to StorePaint, so a
    // test has to call this before it drags anything.
    void paint(Counts counts = {15, 10}) {
        counts_ = counts;
        layout_ = LayOutPinOrder(counts, kClientHeight);
        model_.StorePaint(layout_);
    }
    // Pins, rows and columns are numbered from 1, as in their labels. at() throws for a number
    // past the layout instead of reading outside it.
    const PixelRect& txPin(int n) const { return layout_.txPins.at(static_cast<std::size_t>(n - 1)).rect; }
    const PixelRect& rxPin(int n) const { return layout_.rxPins.at(static_cast<std::size_t>(n - 1)).rect; }
    const PixelRect& row(int n) const { return layout_.rows.at(static_cast<std::size_t>(n - 1)).target; }
    const PixelRect& column(int n) const {
        return layout_.columns.at(static_cast<std::size_t>(n - 1)).target;
    }
    // A whole drag as three events. The press picks the pin and the release point decides the
    // target; both use the fixture's counts, which paint sets together with the layout.
    void drag(PixelPoint from, PixelPoint to) {
        model_.OnLButtonDown(counts_, from);
        model_.OnMouseMove(to);
        model_.OnLButtonUp(counts_, to);
    }

    Counts counts_;
    PinOrderLayout layout_;
    PinOrderModel model_;
};

TEST_F(PinOrderModelTest, PinsDroppedOnRowsAndColumnsGiveTheOrderAndTheQuestion) {
    paint();
    drag(Inside(txPin(3)), Inside(row(1)));
    drag(Inside(txPin(1)), Inside(row(2)));
    drag(Inside(txPin(2)), Inside(row(3)));
    drag(Inside(rxPin(1)), Inside(column(2)));

    EXPECT_EQ(model_.TxList(counts_), "TX3, TX1, TX2");
    EXPECT_EQ(model_.RxList(counts_), "RX1");
    EXPECT_EQ(model_.Question(counts_),
              "TP_Tx_Order: TX3, TX1, TX2\r\n\r\nTP_Rx_Order: RX1\r\n\r\nDo you want to save the TP order?");
    EXPECT_FALSE(model_.TxPin(3).free);
    EXPECT_TRUE(model_.TxPin(4).free);
    EXPECT_EQ(model_.TxTarget(1).label, "Tx3");
    EXPECT_EQ(model_.RxTarget(2).label, "Rx1");
    EXPECT_EQ(model_.Links(), 4);
    // A link holds the target, the pin and whether it is Tx. Index 3 is the fourth placement, Rx1
    // on column 2.
    EXPECT_EQ(model_.Link(3), (PinLink{2, 1, false}));
}

// Row 4 is filled before row 2, yet the list follows the rows, so Tx7 comes first. An empty Rx
// list does not hold back the question while a Tx pin is placed.
TEST_F(PinOrderModelTest, RowsAreListedInOrderWhateverTheOrderOfPlacing) {
    paint();
    drag(Inside(txPin(5)), Inside(row(4)));
    drag(Inside(txPin(7)), Inside(row(2)));
    EXPECT_EQ(model_.TxList(counts_), "TX7, TX5") << "rows without a pin give nothing";
    EXPECT_EQ(model_.RxList(counts_), "");
    EXPECT_EQ(model_.Question(counts_),
              "TP_Tx_Order: TX7, TX5\r\n\r\nTP_Rx_Order: \r\n\r\nDo you want to save the TP order?");
}

struct DropCase {
    const char* name;
    bool tx;
    int pin;
    bool ontoRow;
    int target;
    bool placed;
    // Kept apart from placed, because a pin that already has a row stays taken although the drop
    // adds no link.
    bool pinFreeAfter;
};

class PinOrderDropTest : public PinOrderModelTest, public ::testing::WithParamInterface<DropCase> {};

// Tx1 is put on row 1 first, which gives the taken-row case something to collide with and the last
// case a pin that is already placed. The link count is read after that, so the difference belongs
// to the drop under test.
TEST_P(PinOrderDropTest, APinGoesOnlyOnAnEmptyTargetOfItsKind) {
    paint();
    drag(Inside(txPin(1)), Inside(row(1)));  // row 1 is taken
    const DropCase& c = GetParam();
    const PixelRect& from = c.tx ? txPin(c.pin) : rxPin(c.pin);
    const PixelRect& to = c.ontoRow ? row(c.target) : column(c.target);
    const int links = model_.Links();
    drag(Inside(from), Inside(to));
    EXPECT_EQ(model_.Links(), links + (c.placed ? 1 : 0));
    EXPECT_EQ((c.tx ? model_.TxPin(c.pin) : model_.RxPin(c.pin)).free, c.pinFreeAfter);
    // The drag has to end whether or not the drop landed, or the label would go on following the
    // pointer.
    EXPECT_FALSE(model_.Dragging());
}

INSTANTIATE_TEST_SUITE_P(Drops, PinOrderDropTest,
                         ::testing::Values(DropCase{"TxOnRow", true, 2, true, 2, true, false},
                                           DropCase{"RxOnColumn", false, 2, false, 3, true, false},
                                           DropCase{"TxOnColumn", true, 2, false, 2, false, true},
                                           DropCase{"RxOnRow", false, 2, true, 2, false, true},
                                           DropCase{"TxOnTakenRow", true, 2, true, 1, false, true},
                                           // Tx1 is on row 1 already and cannot be dragged again.
                                           DropCase{"PlacedPinAgain", true, 1, true, 3, false, false}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(PinOrderModelTest, HitsCountOnlyStrictlyInsideTheLastPaintsBoxes) {
    // This model never received a paint, so even the centre of a real pin's box finds nothing.
    PinOrderModel unpainted;
    unpainted.OnLButtonDown({15, 10}, Inside(LayOutPinOrder({15, 10}, kClientHeight).txPins[0].rect));
    EXPECT_FALSE(unpainted.Dragging()) << "nothing painted, nothing to hit";

    paint();
    const PixelRect pin = txPin(1);
    for (PixelPoint edge : {PixelPoint{pin.left, pin.top + 5}, PixelPoint{pin.left + 5, pin.top},
                            PixelPoint{pin.right, pin.top + 5}, PixelPoint{pin.left + 5, pin.bottom}}) {
        // One point on each of the four edges: right and bottom are excluded just as left and top
        // are.
        model_.OnLButtonDown(counts_, edge);
        EXPECT_FALSE(model_.Dragging()) << edge.x << "," << edge.y;
    }
    // One pixel in from the corner is enough to start the drag. The release further down, on the
    // left edge of row 1, then places nothing and leaves Tx1 free.
    model_.OnLButtonDown(counts_, {pin.left + 1, pin.top + 1});
    EXPECT_TRUE(model_.Dragging());
    EXPECT_EQ(model_.DragText(), "Tx1");
    // On the target's edge the drop misses.
    model_.OnLButtonUp(counts_, {row(1).left, row(1).top + 5});
    EXPECT_EQ(model_.Links(), 0);
    EXPECT_TRUE(model_.TxPin(1).free);
}

TEST_F(PinOrderModelTest, TheDraggedLabelFollowsThePointer) {
    paint();
    EXPECT_EQ(model_.OnMouseMove({300, 300}), std::nullopt) << "no drag, nothing to draw";
    model_.OnLButtonDown(counts_, Inside(rxPin(4)));
    EXPECT_EQ(model_.DragText(), "Rx4");
    // The rectangle reaches 20 pixels left of and above the pointer, 40 to the right and 30 down:
    // (300, 300) gives 280, 280, 340, 330.
    EXPECT_EQ(model_.OnMouseMove({300, 300}), (PixelRect{280, 280, 340, 330}));
    EXPECT_EQ(model_.DragPoint(), (PixelPoint{300, 300}));
}

TEST_F(PinOrderModelTest, ADoubleClickFreesTheTargetAndItsPin) {
    paint();
    drag(Inside(txPin(3)), Inside(row(1)));
    drag(Inside(txPin(4)), Inside(row(2)));
    drag(Inside(rxPin(2)), Inside(column(1)));

    EXPECT_FALSE(model_.OnLButtonDblClk(counts_, Inside(row(5)))) << "an empty row";
    // True means a placement was taken off. The empty row before it returns false and changes
    // nothing.
    EXPECT_TRUE(model_.OnLButtonDblClk(counts_, Inside(row(1))));
    EXPECT_TRUE(model_.TxTarget(1).free);
    EXPECT_TRUE(model_.TxPin(3).free);
    EXPECT_EQ(model_.Links(), 2);
    // With the first of three links gone, Tx4 on row 2 moves from index 1 to index 0, so an index
    // must not be kept across a removal.
    EXPECT_EQ(model_.Link(0), (PinLink{2, 4, true})) << "later links move down";
    EXPECT_EQ(model_.TxList(counts_), "TX4");

    drag(Inside(txPin(3)), Inside(row(3)));
    EXPECT_FALSE(model_.TxPin(3).free) << "a freed pin can be placed again";
    EXPECT_TRUE(model_.OnLButtonDblClk(counts_, Inside(column(1))));
    EXPECT_TRUE(model_.RxPin(2).free);
    EXPECT_EQ(model_.RxList(counts_), "");
}

// No value at all, rather than an empty text, means there is nothing to ask. Placing a pin and
// taking it off again has to lead back to that state.
TEST_F(PinOrderModelTest, NoPinPlacedAsksNothing) {
    paint();
    EXPECT_EQ(model_.Question(counts_), std::nullopt);
    drag(Inside(txPin(1)), Inside(row(1)));
    model_.OnLButtonDblClk(counts_, Inside(row(1)));
    EXPECT_EQ(model_.Question(counts_), std::nullopt) << "placed and taken off again";
}

// The counts passed with an event narrow the painted boxes: fifteen pins are painted, but with a
// count of 2 the box of pin 3 is not hit.
TEST_F(PinOrderModelTest, TheEventsCountsDecideWhatCanBeHit) {
    paint();
    model_.OnLButtonDown({2, 10}, Inside(txPin(3)));
    EXPECT_FALSE(model_.Dragging()) << "pin 3 is past a count of 2";
    model_.OnLButtonDown(counts_, Inside(txPin(3)));
    model_.OnLButtonUp({15, 10}, Inside(row(3)));
    // A smaller count leaves row 3 out of the list without removing its link; with 15 again, Tx3
    // is back.
    EXPECT_EQ(model_.TxList({2, 10}), "") << "row 3 is past a count of 2";
    EXPECT_EQ(model_.TxList({15, 10}), "TX3");
}

TEST_F(PinOrderModelTest, CountsBeyondASideUseItsLastSlot) {
    // Both counts become 79, so the last pin and the last target carry that number.
    const Counts counts = ClampCounts(200, 80);
    paint(counts);
    ASSERT_EQ(layout_.txPins.size(), 79u);
    // Boxes overlap this densely; these points lie only in the last pin's and the last row's.
    const PixelRect pin = txPin(79);
    const PixelRect target = row(79);
    // The 581-pixel panel gives 581 / 80 = 7 whole pixels a row, less than the height of a row's
    // box, so a centre would lie in several. Two pixels above the bottom edge is past the end of
    // the boxes before it. Column boxes are 22 wide and 23 apart, so for them the centre will do.
    drag({pin.left + 5, pin.bottom - 2}, {target.left + 5, target.bottom - 2});
    drag(RightPart(rxPin(79)), Inside(column(79)));
    EXPECT_EQ(model_.TxList(counts), "TX79");
    EXPECT_EQ(model_.RxList(counts), "RX79");
    EXPECT_TRUE(model_.OnLButtonDblClk(counts, {target.left + 5, target.bottom - 2}));
    EXPECT_TRUE(model_.TxPin(79).free);
}

// ---- The dialog -------------------------------------------------------------------------------

class PanelPageTest : public FwBuildTest {
protected:
    // The handler and the counts are in place before the editor is made, and the first paint comes
    // after show, so the boxes exist when a test begins. The handler captures this fixture and
    // therefore has to be replaced before the fixture goes.
    void SetUp() override {
        FwBuildTest::SetUp();
        previous_ = SetMessageBoxHandler([this](const MessageBoxRequest& r) {
            questions_.push_back(r.text.toStdString());
            EXPECT_EQ(r.buttons, QMessageBox::Yes | QMessageBox::No);
            return answer_;
        });
        g_PanelConf.nTxNum = 15;
        g_PanelConf.nRxNum = 10;
        editor_ = std::make_unique<CPanelPage>(ConfHexFile(iniPath()), status_.Sink());
        editor_->show();
        paint();
    }
    // Undoes SetUp in reverse: the editor goes while the test's handler is still installed, then
    // the earlier handler returns, then the base cleans up.
    void TearDown() override {
        editor_.reset();
        SetMessageBoxHandler(previous_);
        FwBuildTest::TearDown();
    }
    // grab() draws the dialog at once, without waiting for the event loop, which lets it store its
    // boxes. layout_ is worked out from the same counts and height, so the tests aim at the boxes
    // just drawn.
    void paint() {
        editor_->grab();
        layout_ = LayOutPinOrder(ClampCounts(g_PanelConf.nTxNum, g_PanelConf.nRxNum), editor_->height());
    }
    // held is the button state after the event, as Qt reports it: left for a press or a move, none
    // for the release. sendEvent delivers synchronously, so the effect can be checked on the next
    // line and the event may live on the stack.
    void mouse(QEvent::Type type, PixelPoint at, Qt::MouseButtons held) {
        const QPointF local(at.x, at.y);
        QMouseEvent event(type, local, editor_->mapToGlobal(local), Qt::LeftButton, held, Qt::NoModifier);
        QCoreApplication::sendEvent(editor_.get(), &event);
    }
    // Paints again at the end, so the next drag aims at boxes for the counts then in force.
    void drag(PixelPoint from, PixelPoint to) {
        mouse(QEvent::MouseButtonPress, from, Qt::LeftButton);
        mouse(QEvent::MouseMove, to, Qt::LeftButton);
        mouse(QEvent::MouseButtonRelease, to, Qt::NoButton);
        paint();
    }
    void drag(const PixelRect& from, const PixelRect& to) { drag(Inside(from), Inside(to)); }
    const PixelRect& txPin(int n) const { return layout_.txPins.at(static_cast<std::size_t>(n - 1)).rect; }
    const PixelRect& rxPin(int n) const { return layout_.rxPins.at(static_cast<std::size_t>(n - 1)).rect; }
    const PixelRect& row(int n) const { return layout_.rows.at(static_cast<std::size_t>(n - 1)).target; }
    const PixelRect& column(int n) const {
        return layout_.columns.at(static_cast<std::size_t>(n - 1)).target;
    }

    MessageBoxHandler previous_;
    QMessageBox::StandardButton answer_ = QMessageBox::Yes;
    // Texts of the questions asked, in order; an empty list shows that closing asked nothing.
    std::vector<std::string> questions_;
    std::unique_ptr<CPanelPage> editor_;
    PinOrderLayout layout_;
};

TEST_F(PanelPageTest, ClosingWithYesWritesTheTxOrderThenTheRxOrder) {
    EXPECT_EQ(editor_->windowTitle(), QStringLiteral("TP Order"));
    EXPECT_EQ(editor_->height(), kClientHeight);
    // Written after the editor was made. The entry has to survive the closing, with the two orders
    // added behind it.
    writeIni("[Param]\r\nCHIP_VER=KR3705\r\n");
    drag(txPin(3), row(1));
    drag(txPin(1), row(2));
    drag(txPin(2), row(3));
    drag(rxPin(1), column(2));

    editor_->close();
    EXPECT_EQ(questions_,
              (std::vector<std::string>{
                  "TP_Tx_Order: TX3, TX1, TX2\r\n\r\nTP_Rx_Order: RX1\r\n\r\nDo you want to save the "
                  "TP order?"}));
    EXPECT_EQ(iniEntries(), (std::vector<IniDocument::Entry>{{"Param", "CHIP_VER", "KR3705"},
                                                             {"Param", "TP_TX_ORDER", "{TX3, TX1, TX2}"},
                                                             {"Param", "TP_RX_ORDER", "{RX1}"}}));
    EXPECT_FALSE(editor_->isVisible());
}

// Both keys are written together: without an Rx pin the Rx order is stored as empty braces, not
// left out.
TEST_F(PanelPageTest, TxPinsOnlyWriteAnEmptyRxOrder) {
    drag(txPin(2), row(1));
    editor_->close();
    EXPECT_EQ(iniEntries(), (std::vector<IniDocument::Entry>{{"Param", "TP_TX_ORDER", "{TX2}"},
                                                             {"Param", "TP_RX_ORDER", "{}"}}));
}

// Two ways to write nothing: answering No after the question, and closing without a pin, where no
// question comes. In both the ini file is not even created.
TEST_F(PanelPageTest, NoWhenAskedOrNoPinPlacedWritesNothing) {
    answer_ = QMessageBox::No;
    drag(txPin(2), row(1));
    editor_->close();
    EXPECT_EQ(questions_.size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(iniPath()));

    questions_.clear();
    editor_ = std::make_unique<CPanelPage>(ConfHexFile(iniPath()), status_.Sink());
    editor_->show();
    paint();
    EXPECT_TRUE(editor_->Model().TxPin(2).free) << "every opening starts afresh";
    editor_->close();
    EXPECT_TRUE(questions_.empty());
    EXPECT_FALSE(std::filesystem::exists(iniPath()));
}

TEST_F(PanelPageTest, CountsAreReadFromThePanelRecordAtEveryEvent) {
    g_PanelConf.nTxNum = 2;
    // The boxes are still those painted for 15 Tx in SetUp. Pin 2 and row 2 are within the new
    // count, so the drag works on them, and drag then paints for two pins.
    drag(txPin(2), row(2));
    EXPECT_EQ(editor_->Model().Links(), 1);
    // No paint follows this change, so the box of pin 2 is still there to press; the count alone
    // keeps it from being hit.
    g_PanelConf.nTxNum = 1;
    mouse(QEvent::MouseButtonPress, Inside(layout_.txPins.back().rect), Qt::LeftButton);
    EXPECT_FALSE(editor_->Model().Dragging()) << "pin 2 is past the count now";
    mouse(QEvent::MouseButtonRelease, Inside(layout_.txPins.back().rect), Qt::NoButton);
    editor_->close();
    // The link on row 2 is still stored and is enough to bring up the question, although the order
    // written leaves that row out.
    EXPECT_EQ(questions_.size(), 1u);
    EXPECT_EQ(ConfHexFile(iniPath()).Read("Param", "TP_TX_ORDER"), "{}") << "row 2 is past the count too";
}

TEST_F(PanelPageTest, ADoubleClickOnAPlacedRowTakesThePinOffAndStartsNoDrag) {
    drag(txPin(4), row(6));
    mouse(QEvent::MouseButtonDblClick, Inside(row(6)), Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, Inside(row(6)), Qt::NoButton);
    EXPECT_TRUE(editor_->Model().TxPin(4).free);
    EXPECT_EQ(editor_->Model().Links(), 0);

    // QWidget's own double-click handler calls the press handler, so without handling of its own
    // the dialog would start a drag here.
    mouse(QEvent::MouseButtonDblClick, Inside(txPin(4)), Qt::LeftButton);
    EXPECT_FALSE(editor_->Model().Dragging());
}

TEST_F(PanelPageTest, CountsOfEightyOrMoreDrawAndPlaceWithinTheSlots) {
    g_PanelConf.nTxNum = 80;
    g_PanelConf.nRxNum = 200;
    // The layout from SetUp is for 15 and 10 pins, so a fresh paint is needed before pin 79 can be
    // aimed at. Counts 80 and 200 both come out as 79.
    paint();
    ASSERT_EQ(layout_.rxPins.size(), 79u);
    drag(RightPart(rxPin(79)), Inside(column(79)));
    editor_->close();
    EXPECT_EQ(ConfHexFile(iniPath()).Read("Param", "TP_RX_ORDER"), "{RX79}");
}

}  // namespace
}  // namespace fwtest
