// What the configuration window draws and shows is drawn as before, at less cost: the 3-D edges
// filled as the one-pixel lines they are, and the grids' column header sized and painted as Qt's
// own header is, whatever its titles, font and widths. The grids' columns show every figure whole.

#include "ImageDifference.h"
#include "rawdata/ui/ConfigPaint.h"
#include "rawdata/ui/MatrixGridModel.h"
#include "rawdata/ui/MatrixGridView.h"
#include "shell/widgets/ItemTextFit.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QHeaderView>
#include <QPainter>
#include <QScrollBar>
#include <QTableView>

#include <numeric>
#include <string>
#include <vector>

namespace rawdata {
namespace {

// The edges as one-pixel pen strokes draw them: each side a line from corner to corner.
void StrokedEdge(QPainter& p, const QRect& rect, EdgeStyle style, unsigned sides) {
    if (rect.width() <= 0 || rect.height() <= 0) {
        return;
    }
    // The strokes go down in table order, left, top, right, bottom, so where two sides of
    // different colour meet the later one owns the corner: the top right pixel takes the right
    // side's colour and the bottom left one the bottom's. DrawEdge's fills have to end with the
    // same owners.
    const auto ring = [&](const QRect& r, const QColor& topLeft, const QColor& bottomRight) {
        const int l = r.left();
        const int t = r.top();
        // The last pixel inside the rectangle, not one past it: left 3 and width 40 give 42.
        const int rr = r.left() + r.width() - 1;
        const int b = r.top() + r.height() - 1;
        const struct {
            unsigned side;
            const QColor& colour;
            QLine line;
        } lines[] = {{kEdgeLeft, topLeft, QLine(l, t, l, b)},
                     {kEdgeTop, topLeft, QLine(l, t, rr, t)},
                     {kEdgeRight, bottomRight, QLine(rr, t, rr, b)},
                     {kEdgeBottom, bottomRight, QLine(l, b, rr, b)}};
        for (const auto& line : lines) {
            // The sides are bits of one mask, so a side that is not asked for leaves its pixels
            // alone, including the corner it would otherwise have painted over.
            if (sides & line.side) {
                p.setPen(line.colour);
                p.drawLine(line.line);
            }
        }
    };
    const QColor light{227, 227, 227};
    const QColor darkShadow{105, 105, 105};
    const QColor shadow{160, 160, 160};
    const QColor highlight{255, 255, 255};
    if (style == EdgeStyle::Bump) {
        ring(rect, light, darkShadow);
        // On very small rectangles this inner ring turns inside out and still paints. For
        // QRect(10, 10, 2, 2) it has width 0, so left is 11 and right is 10: its lines run
        // backwards over all four pixels, and only (11, 11) keeps the shadow colour while the
        // other three end as highlight. The two by two case holds DrawEdge to that result.
        ring(rect.adjusted(1, 1, -1, -1), shadow, highlight);
    } else {
        ring(rect, shadow, highlight);
    }
}

struct EdgeCase {
    const char* id;
    EdgeStyle style;
    unsigned sides;
    QRect rect;
};

class EdgeTest : public ::testing::TestWithParam<EdgeCase> {};

TEST_P(EdgeTest, FilledEdgesArePixelForPixelTheStrokedOnes) {
    const EdgeCase& c = GetParam();
    QImage filled(60, 40, QImage::Format_RGB32);
    filled.fill(QColor(30, 60, 90));
    // Both images start from the same background, a colour none of the edges uses, so a pixel that
    // only one of the two routines touches shows up as a difference.
    QImage stroked = filled;
    {
        // The block ends the painter before the images are compared; an image should not be read
        // while a painter is still active on it.
        QPainter p(&filled);
        DrawEdge(p, c.rect, c.style, c.sides);
    }
    {
        QPainter p(&stroked);
        StrokedEdge(p, c.rect, c.style, c.sides);
    }
    EXPECT_EQ(FirstDifference(filled, stroked), "");
}

// Besides whole and partial edges, the cases cover rectangles too small for two rings. The last
// rectangle spans -5 to 74 across and -6 to 53 down, so both of its rings lie outside the 60 by 40
// image and the background has to stay as it was.
INSTANTIATE_TEST_SUITE_P(
    Edges, EdgeTest,
    ::testing::Values(
        EdgeCase{"BumpAllSides", EdgeStyle::Bump, kEdgeAll, QRect(3, 4, 40, 20)},
        EdgeCase{"SunkenAllSides", EdgeStyle::SunkenInner, kEdgeAll, QRect(3, 4, 40, 20)},
        EdgeCase{"BumpTopAndRight", EdgeStyle::Bump, kEdgeTop | kEdgeRight, QRect(5, 5, 50, 16)},
        EdgeCase{"SunkenLeftAndBottom", EdgeStyle::SunkenInner, kEdgeLeft | kEdgeBottom, QRect(5, 5, 50, 16)},
        EdgeCase{"BumpTwoByTwo", EdgeStyle::Bump, kEdgeAll, QRect(10, 10, 2, 2)},
        EdgeCase{"BumpOneByOne", EdgeStyle::Bump, kEdgeAll, QRect(10, 10, 1, 1)},
        EdgeCase{"SunkenOneByOne", EdgeStyle::SunkenInner, kEdgeAll, QRect(10, 10, 1, 1)},
        EdgeCase{"BumpOnePixelHigh", EdgeStyle::Bump, kEdgeAll, QRect(4, 10, 30, 1)},
        EdgeCase{"BumpPartlyOutside", EdgeStyle::Bump, kEdgeAll, QRect(-5, -6, 80, 60)}),
    [](const ::testing::TestParamInfo<EdgeCase>& param) { return std::string(param.param.id); });

// A grid and, beside it, a table view with Qt's own header, set up as the grid sets up its own, on
// the same titles, font and widths.
class GridHeaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        model_.SetFirstColumn(QStringLiteral("RawData"), 65);
        for (int c = 1; c <= 12; ++c) {
            model_.AppendColumn(QStringLiteral("R%1").arg(c), 50);
        }
        model_.SetRowCount(30);
        view_.SetGridModel(&model_);
        view_.resize(500, 300);
        view_.show();
        // Both views read the one model, so a change of title or column reaches the grid and the
        // reference together. Font, widths and size belong to each view and are carried over by
        // Plain().
        plain_.setModel(&model_);
        plain_.verticalHeader()->hide();
        plain_.horizontalHeader()->setHighlightSections(false);
        plain_.horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
        plain_.show();
        QApplication::processEvents();
    }

    // Qt's header, with the grid's font, widths and size.
    QHeaderView* Plain() {
        // Copied anew at every call, because the tests change the grid between comparisons. The
        // widths come from the grid's columns and not from the model, since the grid may make a
        // column wider than the model asks for.
        plain_.setFont(view_.font());
        plain_.resize(view_.size());
        for (int c = 0; c < model_.columnCount(); ++c) {
            plain_.setColumnWidth(c, view_.columnWidth(c));
        }
        QApplication::processEvents();
        return plain_.horizontalHeader();
    }

    MatrixGridModel model_;
    MatrixGridView view_;
    QTableView plain_;
};

TEST_F(GridHeaderTest, ItsSizeHintIsQtsOwnThroughResizesTitlesFontsAndColumns) {
    // The steps build on each other on the same grid: the title of two lines is measured again in
    // the larger font, and the removal at the end also takes away the column of three lines. A
    // size hint kept from an earlier step would fail at the next one.
    const struct {
        const char* step;
        std::function<void()> apply;
    } steps[] = {
        {"as made", [] {}},
        {"after resizes of the grid",
         [this] {
             view_.resize(420, 200);
             QApplication::processEvents();
             view_.resize(610, 340);
         }},
        {"a title of two lines", [this] { model_.SetFirstColumn(QStringLiteral("Raw\nData"), 65); }},
        {"a larger font",
         [this] {
             QFont font = view_.font();
             font.setPointSize(font.pointSize() + 6);
             view_.setFont(font);
         }},
        {"columns added", [this] { model_.AppendColumn(QStringLiteral("Total\nAvr\nAll"), 80); }},
        {"columns removed", [this] { model_.RemoveColumnsAfterFirst(); }},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.step);
        step.apply();
        QApplication::processEvents();
        EXPECT_EQ(view_.horizontalHeader()->sizeHint(), Plain()->sizeHint());
    }
}

TEST_F(GridHeaderTest, ItPaintsAsQtsOwnAlsoAfterItsTitlesAndFontChange) {
    // Events are processed before Plain() copies the grid's state, so that pending layout work is
    // done by then. Each header is grabbed as a widget of its own, which keeps the cells below out
    // of the comparison.
    const auto expectSame = [this] {
        QApplication::processEvents();
        QHeaderView* plain = Plain();
        EXPECT_EQ(FirstDifference(view_.horizontalHeader()->grab().toImage(), plain->grab().toImage()), "");
    };
    expectSame();
    // Painted again from what it kept: the same.
    view_.resize(520, 260);
    expectSame();
    model_.SetFirstColumn(QStringLiteral("Differ"), 65);
    expectSame();
    QFont font = view_.font();
    font.setBold(true);
    view_.setFont(font);
    expectSame();
}

// A grid of a title column and six figure columns: every figure column can show "65535.50" at its
// widest and shows figures (the same in each of them) as the test sets them.
class GridColumnsTest : public ::testing::Test {
protected:
    // The source behind the cells. WidestTexts announces what a column must have room for, while
    // Text gives what it shows now; changing shown to something longer than the announced
    // "65535.50" is how a test makes a figure outgrow its column.
    struct Figures : GridCellSource {
        QString Text(int column, int) const override { return column == 0 ? QStringLiteral("1") : shown; }
        CellColours Colours(int, int) const override { return {}; }
        QStringList WidestTexts(int column) const override {
            return column == 0 ? QStringList{QStringLiteral("80")} : QStringList{QStringLiteral("65535.50")};
        }
        QString shown = QStringLiteral("1.00");
    };

    void SetUp() override {
        model_.SetSource(&figures_);
        // The title column narrower than its title wants, the figure columns wider than their
        // figures need.
        model_.SetFirstColumn(QStringLiteral("Noise"), 10);
        for (int c = 1; c <= 6; ++c) {
            model_.AppendColumn(QString::number(c), 120);
        }
        model_.SetRowCount(3);
        // Without a vertical scroll bar the viewport is the grid's width less its two frame edges,
        // which is what SetRoom counts on.
        view_.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view_.SetGridModel(&model_);
        view_.show();
        QApplication::processEvents();
    }

    // The width each column needs for its title and its widest figure, and the width it wants.
    int Least(int c) const {
        // The largest of three lower bounds: the header's minimum section, the title, and the
        // widest announced figure measured in the grid's own font. They are measured, not written
        // down, so the expectations hold in whatever font the test runs with.
        const QHeaderView& header = *view_.horizontalHeader();
        return std::max(
            {header.minimumSectionSize(), controls::SectionTitleWidth(header, c),
             controls::CellTextWidth(view_, c == 0 ? QStringLiteral("80") : QStringLiteral("65535.50"))});
    }
    int Wanted(int c) const { return std::max(model_.ColumnAt(c).width, Least(c)); }
    int Total(const std::function<int(int)>& width) const {
        int total = 0;
        for (int c = 0; c < model_.columnCount(); ++c) {
            total += width(c);
        }
        return total;
    }
    // The grid with room pixels for its columns.
    void SetRoom(int room) {
        view_.resize(room + 2 * view_.frameWidth(), 120);
        QApplication::processEvents();
        // An ASSERT in a helper leaves only the helper; the calling test goes on, with the failure
        // recorded.
        ASSERT_EQ(view_.viewport()->width(), room);
    }
    int RightEdge() const {
        const int last = model_.columnCount() - 1;
        return view_.columnViewportPosition(last) + view_.columnWidth(last);
    }

    Figures figures_;
    MatrixGridModel model_;
    MatrixGridView view_;
};

TEST_F(GridColumnsTest, ColumnsShowTheirWidestFiguresAndFitTheWidthOnlyWhereAllOfThemCan) {
    const int least = Total([this](int c) { return Least(c); });
    const int wanted = Total([this](int c) { return Wanted(c); });
    // The cases need space between the two sums: were they equal, the room halfway would not force
    // any column to narrow.
    ASSERT_LT(least, wanted);
    enum class Widths { Wanted, Fitted };
    // One grid goes through the cases in turn, so each also starts from the widths the one before
    // left. The last two differ by a single pixel of room: at least the columns are fitted, at
    // least - 1 they must go back from fitted to their wanted widths.
    const struct {
        const char* name;
        bool fit;
        int room;
        Widths widths;
        bool scrolls;
    } cases[] = {
        {"not fitted: each column as wide as it wants, the grid scrolls", false, least, Widths::Wanted, true},
        {"room for what every column wants", true, wanted + 20, Widths::Wanted, false},
        {"room for every widest figure: narrowed, all in the grid", true, (least + wanted) / 2,
         Widths::Fitted, false},
        {"room for every widest figure just so", true, least, Widths::Fitted, false},
        {"no room for every widest figure: as wide as they want, the grid scrolls", true, least - 1,
         Widths::Wanted, true},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        view_.SetColumnsFitWidth(k.fit);
        SetRoom(k.room);
        for (int c = 0; c < model_.columnCount(); ++c) {
            if (k.widths == Widths::Wanted) {
                EXPECT_EQ(view_.columnWidth(c), Wanted(c)) << "column " << c;
            } else {
                EXPECT_GE(view_.columnWidth(c), Least(c)) << "column " << c;
                EXPECT_LE(view_.columnWidth(c), Wanted(c)) << "column " << c;
            }
        }
        if (k.widths == Widths::Fitted) {
            EXPECT_EQ(RightEdge(), k.room) << "the columns fill the grid's width";
        }
        // A scroll bar's maximum is above 0 exactly when the columns do not fit the viewport.
        EXPECT_EQ(view_.horizontalScrollBar()->maximum() > 0, k.scrolls);
    }
}

TEST_F(GridColumnsTest, AFigureWiderThanItsColumnsWidestWidensEveryColumnItShowsIn) {
    // Figure columns that start narrow: as wide as their widest figure.
    model_.RemoveColumnsAfterFirst();
    for (int c = 1; c <= 6; ++c) {
        model_.AppendColumn(QString::number(c), 40);
    }
    SetRoom(Total([this](int c) { return Wanted(c); }) + 100);
    // Shows that the 40 asked for is below what the widest figure needs, so the columns begin at
    // their least width and a later growth can only come from the longer figure.
    ASSERT_EQ(view_.columnWidth(1), Least(1));
    const struct { const char* figure; } cases[] = {{"123456.50"}, {"-1234567.50"}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.figure);
        figures_.shown = QString::fromLatin1(k.figure);
        model_.RefreshAll();
        // repaint() paints at once, so the cells are drawn with the new figure before the widths
        // are read; the events processed next carry out what the painting may have queued. The
        // second figure is longer than the first and so tests growth from columns already widened.
        view_.viewport()->repaint();
        QApplication::processEvents();
        const int need = controls::CellTextWidth(view_, figures_.shown);
        ASSERT_GT(need, Least(1));
        for (int c = 1; c < model_.columnCount(); ++c) {
            EXPECT_GE(view_.columnWidth(c), need) << "column " << c;
        }
    }
    // Rebuilt columns start again from their widest figures.
    model_.RemoveColumnsAfterFirst();
    model_.AppendColumn(QStringLiteral("1"), 10);
    // Read without painting in between: the new column must have its width as soon as it is added.
    // The source still shows "-1234567.50", yet the width expected is that of "65535.50", so
    // nothing of the earlier widening is kept.
    EXPECT_EQ(view_.columnWidth(1), Least(1));
}

}  // namespace
}  // namespace rawdata
