// What the live pages share to draw a report at every tick cheaply: the report list that moves
// what it drew for the rows coming at the top, its scroll bars that keep their picture, its cells
// cut at the view's edge, and the drawing area that repaints alone. Each draws what the plain
// widgets would draw; these tests hold them to that and count what is drawn.

#include "shell/widgets/ItemTextFit.h"
#include "shell/widgets/LiveArea.h"
#include "shell/widgets/LiveListDelegate.h"
#include "shell/widgets/LiveScrollBar.h"
#include "shell/widgets/LiveTableView.h"
#include "shell/widgets/NewestFirstRows.h"

#include <gtest/gtest.h>
#include <QAbstractTableModel>
#include <QApplication>
#include <QHeaderView>
#include <QPaintEvent>
#include <QPainter>
#include <QProxyStyle>
#include <QScreen>
#include <QScrollBar>
#include <QTest>

#include <deque>
#include <string>
#include <utility>
#include <vector>

namespace {

// ---- Rows in runs ---------------------------------------------------------------------------------

struct RunsCase {
    const char* name;
    std::size_t held;
    std::size_t full;
    std::size_t count;
    // SeveralClears below starts with 2 rows of 3: row 0 fills the list, a clear makes room for
    // rows 1 to 3, and another for rows 4 to 6. The list is then full again, but no clear follows
    // until a further row needs the room, as AFullListIsEmptiedFirst shows.
    std::string calls;  // "c" for a clear, "first+n" for an insertion
};

class NewestFirstRunsTable : public ::testing::TestWithParam<RunsCase> {};

TEST_P(NewestFirstRunsTable, RowsGoInAsRunsBetweenTheClearsOneByOneWouldMake) {
    const RunsCase& c = GetParam();
    std::string calls;
    AddNewestFirstRows(
        c.held, c.full, c.count, [&] { calls += "c "; },
        [&](std::size_t first, std::size_t n) {
            // The first number counts from the start of the arriving rows, not from the top of the
            // list: after a clear, "1+2" means the second and third new rows.
            calls += std::to_string(first) + "+" + std::to_string(n) + " ";
        });
    EXPECT_EQ(calls, c.calls);
}

INSTANTIATE_TEST_SUITE_P(Cases, NewestFirstRunsTable,
                         ::testing::Values(RunsCase{"NoRows", 3, 5, 0, ""},
                                           RunsCase{"AllFit", 0, 5, 3, "0+3 "},
                                           RunsCase{"FillsTheListExactly", 2, 5, 3, "0+3 "},
                                           RunsCase{"OneFitsTheRestAfterAClear", 4, 5, 3, "0+1 c 1+2 "},
                                           RunsCase{"AFullListIsEmptiedFirst", 5, 5, 1, "c 0+1 "},
                                           RunsCase{"SeveralClears", 2, 3, 7, "0+1 c 1+3 c 4+3 "}),
                         [](const ::testing::TestParamInfo<RunsCase>& row) {
                             return std::string(row.param.name);
                         });

// ---- A list with rows at the top ------------------------------------------------------------------

// Rows of two texts, newest first, put in as the live pages put theirs.
class NewestFirstModel : public QAbstractTableModel {
public:
    // The texts come oldest first. When the list holds 1000 rows it is emptied before it takes
    // more, and Clear() does this, so the view sees a reset in between.
    void AddRows(const std::vector<QString>& texts) {
        AddNewestFirstRows(
            m_rows.size(), 1000, texts.size(), [this] { Clear(); },
            [&](std::size_t first, std::size_t n) {
                // The view has to hear of the rows before the deque changes. They take places 0 to
                // n - 1 whatever first is, because they go in above the rows already held.
                beginInsertRows({}, 0, static_cast<int>(n) - 1);
                for (std::size_t i = first; i < first + n; ++i) {
                    // Pushing to the front turns the order round: with first 1 and n 2, texts[1]
                    // goes in, then texts[2], which ends at row 0.
                    m_rows.push_front(texts[i]);
                }
                endInsertRows();
            });
    }
    // Needs at least one row, as pop_front() on an empty deque is undefined.
    void RemoveTop() {
        beginRemoveRows({}, 0, 0);
        m_rows.pop_front();
        endRemoveRows();
    }
    void Clear() {
        beginResetModel();
        m_rows.clear();
        endResetModel();
    }
    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
    }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 2; }
    QVariant data(const QModelIndex& index, int role) const override {
        if (role != Qt::DisplayRole || !index.isValid()) {
            return {};
        }
        const QString& text = m_rows[static_cast<std::size_t>(index.row())];
        return index.column() == 0 ? text.left(4) : text;
    }

private:
    std::deque<QString> m_rows;
};

// Makes 40 bytes of five characters each, 200 characters whatever n is. Byte i is n * 7 + i cut to
// eight bits, so report 3 starts at 21, "0x15", and two neighbouring reports differ in every byte;
// a row drawn in the wrong place therefore shows. Reports 256 apart are the same.
QString ReportText(int n) {
    QString text;
    for (int i = 0; i < 40; ++i) {
        text += QStringLiteral("0x%1 ").arg((n * 7 + i) & 0xff, 2, 16, QLatin1Char('0'));
    }
    return text;
}

// Every paint event's region on a widget, since the last Take().
class PaintRegions : public QObject {
public:
    // Paints before this point are not recorded, so the tests create it once the window has
    // settled.
    explicit PaintRegions(QWidget& widget) { widget.installEventFilter(this); }
    // Empties the region but leaves Count() running.
    QRegion Take() { return std::exchange(m_painted, QRegion()); }
    int Count() const { return m_count; }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            m_painted += static_cast<QPaintEvent*>(event)->region();
            ++m_count;
        }
        return false;
    }

private:
    QRegion m_painted;
    int m_count = 0;
};

// Handles every paint waiting now.
void Settle() {
    // Handling one event may post another, such as a layout change that asks for a paint, so a
    // single round could leave paints waiting.
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

// What the window shows of widget: its pixels as the window's backing store holds them, not a
// fresh rendering.
QImage OnScreen(QWidget& widget) {
    Settle();
    QWidget* window = widget.window();
    const QImage shown = window->screen()->grabWindow(window->winId()).toImage();
    // The grab is counted in pixels and the rectangle in widget units, so the two agree at a
    // device pixel ratio of 1.
    return shown.copy(QRect(widget.mapTo(window, QPoint()), widget.size()));
}

// Where two pictures differ: empty when they are the same.
std::string Difference(const QImage& a, const QImage& b) {
    // pixel() must not be asked for a place outside a picture, so pictures of different sizes go
    // no further.
    if (a.size() != b.size()) {
        return "sizes differ";
    }
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    int count = 0;
    // Starts null, and a null rectangle joined with another gives the other, so it grows to the
    // smallest rectangle round the differing pixels.
    QRect where;
    for (int row = 0; row < x.height(); ++row) {
        for (int column = 0; column < x.width(); ++column) {
            if (x.pixel(column, row) != y.pixel(column, row)) {
                ++count;
                where |= QRect(column, row, 1, 1);
            }
        }
    }
    if (count == 0) {
        return {};
    }
    return std::to_string(count) + " pixels differ in " + std::to_string(where.x()) + "," +
           std::to_string(where.y()) + " " + std::to_string(where.width()) + "x" +
           std::to_string(where.height());
}

// The view belongs to window, which is declared first and so is destroyed last: the view outlives
// model and hears of its end.
struct ListHost {
    QWidget window;
    NewestFirstModel model;
    LiveTableView* view = new LiveTableView(&window);
    int next = 0;

    ListHost() {
        // The model has to be set before the column widths, as the header has no columns to size
        // until then.
        view->setModel(&model);
        view->verticalHeader()->hide();
        view->setColumnWidth(0, 60);
        // As wide as any report's text, so that no row widens it (see ARowWiderThanItsColumn...).
        view->setColumnWidth(1, view->fontMetrics().horizontalAdvance(QString(ReportText(0).size(), 'W')));
        // Away from the pointer, which stands at the screen's corner.
        window.resize(340, 260);
        view->setGeometry(20, 20, 320, 240);
        window.show();
        // An ASSERT returns from the function in a way a constructor does not allow, so a failure
        // here is reported and the setup goes on.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        Add(30);
        Settle();
    }
    void Add(int rows) {
        std::vector<QString> texts;
        for (int i = 0; i < rows; ++i) {
            texts.push_back(ReportText(next++));
        }
        model.AddRows(texts);
    }
    int RowHeight() const { return view->rowHeight(0); }
};

TEST(LiveTableView, RowsAtTheTopDrawOnlyTheirStrip) {
    ListHost host;
    PaintRegions painted(*host.view->viewport());
    for (const int rows : {1, 2, 3}) {
        SCOPED_TRACE(rows);
        host.Add(rows);
        Settle();
        // Two rows of 20 pixels may paint the top 40 pixels and no more. A larger region would
        // mean that rows which merely moved down were drawn again.
        EXPECT_EQ(painted.Take(), QRegion(0, 0, host.view->viewport()->width(), rows * host.RowHeight()));
    }
}

TEST(LiveTableView, WhatItShowsAfterRowsCameAtTheTopIsWhatAWholeRepaintDraws) {
    struct Case {
        const char* name;
        int scrolledRows;
        int selectedRow;
    };
    // In the last case row 7, with five rows scrolled away, stands where row 2 does in the second
    // case, and the new rows go in above what is on view.
    for (const Case& c :
         {Case{"at the top", 0, -1}, Case{"a row selected", 0, 2}, Case{"scrolled down", 5, 7}}) {
        SCOPED_TRACE(c.name);
        ListHost host;
        host.view->verticalScrollBar()->setValue(c.scrolledRows);
        if (c.selectedRow >= 0) {
            host.view->selectRow(c.selectedRow);
        }
        Settle();
        for (const int rows : {1, 2, 4, 1}) {
            host.Add(rows);
            // This picture has to be taken before update() asks for the whole view, which would
            // paint over anything the moving left wrong.
            const QImage moved = OnScreen(*host.view->viewport());
            host.view->viewport()->update();
            EXPECT_EQ(Difference(moved, OnScreen(*host.view->viewport())), "") << rows << " rows";
        }
        // With 38 rows and room for 11 whole ones, the last scroll position is 27. Moving the
        // picture must not bypass the scroll bar's range.
        EXPECT_EQ(host.view->verticalScrollBar()->maximum(),
                  host.model.rowCount() - host.view->viewport()->height() / host.RowHeight())
            << "the scroll bar took the rows";
    }
}

TEST(LiveTableView, RowsRemovedAResetOrAnotherModelDrawTheWholeList) {
    ListHost host;
    PaintRegions painted(*host.view->viewport());
    host.model.RemoveTop();
    Settle();
    EXPECT_EQ(painted.Take(), QRegion(host.view->viewport()->rect())) << "a row removed";

    host.model.Clear();
    host.Add(3);
    Settle();
    EXPECT_EQ(painted.Take(), QRegion(host.view->viewport()->rect())) << "a reset";
    // A reset must not leave the list drawing itself whole from then on.
    host.Add(1);
    Settle();
    EXPECT_EQ(painted.Take(), QRegion(0, 0, host.view->viewport()->width(), host.RowHeight()))
        << "rows at the top after the reset";

    NewestFirstModel other;
    host.view->setModel(&other);
    Settle();
    EXPECT_EQ(painted.Take(), QRegion(host.view->viewport()->rect())) << "another model";
    // Fails if the view still listens to the first model, which lives on in host.
    host.Add(2);
    Settle();
    EXPECT_TRUE(painted.Take().isEmpty()) << "rows of the model it no longer shows";
    other.AddRows({ReportText(1)});
    Settle();
    EXPECT_EQ(painted.Take(), QRegion(0, 0, host.view->viewport()->width(), host.RowHeight()))
        << "rows at the top of the model it shows";
}

// A row whose text is wider than its column widens the column as it comes, and the list draws
// itself whole for it; a narrower row leaves the column as it is and draws only its strip.
TEST(LiveTableView, ARowWiderThanItsColumnWidensItAndTheListIsDrawnWholeForIt) {
    ListHost host;
    const int start = host.view->columnWidth(1);
    PaintRegions painted(*host.view->viewport());
    // The texts are 400, 20, 600 and 400 characters long. The last is the first again, but by then
    // the column has grown for 600, so it changes nothing.
    const struct {
        const char* name;
        QString text;
        bool widens;
    } rows[] = {
        {"a longer report", ReportText(1) + ReportText(2), true},
        {"a shorter one", ReportText(3).left(20), false},
        {"longer again", ReportText(1) + ReportText(2) + ReportText(3), true},
        {"as long as the column's widest", ReportText(1) + ReportText(2), false},
    };
    int width = start;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        host.model.AddRows({row.text});
        const QImage shown = OnScreen(*host.view->viewport());
        const int need = controls::CellTextWidth(*host.view, host.model.index(0, 1));
        EXPECT_GE(host.view->columnWidth(1), need) << "the row's text whole";
        EXPECT_EQ(host.view->columnWidth(1) > width, row.widens);
        width = host.view->columnWidth(1);
        const QRegion strip(0, 0, host.view->viewport()->width(), host.RowHeight());
        EXPECT_EQ(painted.Take(), row.widens ? QRegion(host.view->viewport()->rect()) : strip);
        host.view->viewport()->update();
        EXPECT_EQ(Difference(shown, OnScreen(*host.view->viewport())), "") << "what a whole repaint draws";
        // Throws away the whole repaint asked for above, which would otherwise count against the
        // next row.
        painted.Take();
    }
    EXPECT_GT(width, start);
}

// ---- Cells cut at the view's edge ------------------------------------------------------------------

TEST(LiveListDelegate, ACellCutAtTheViewsEdgeShowsWhatTheWholeTextShows) {
    ListHost host;
    const QString hex = ReportText(3);
    // In these pairs the place of a letter can depend on its neighbour, so text cut at the wrong
    // point could shift or change the glyphs near the edge.
    const QString kerned = QString(QStringLiteral("AVAWTo.Ty,LT")).repeated(12);
    const QString latin = QString::fromUtf8("Çà vä façade éü ").repeated(10);
    const QString chinese = QString::fromUtf8("手势向右移动").repeated(12);
    const QString shortText = QStringLiteral("None");
    for (const QString& text : {hex, kerned, latin, chinese, shortText}) {
        SCOPED_TRACE(text.left(12).toStdString());
        QStyleOptionViewItem option;
        option.initFrom(host.view->viewport());
        // The cell is 900 wide and the picture at most 320, so long texts run past the edge.
        option.rect = QRect(0, 0, 900, host.RowHeight());
        option.state |= QStyle::State_Enabled | QStyle::State_Active;
        option.features = QStyleOptionViewItem::HasDisplay;
        option.text = text;
        const auto drawn = [&](const QWidget* widget) {
            QImage image(host.view->viewport()->width(), host.RowHeight(), QImage::Format_RGB32);
            image.fill(Qt::white);
            QPainter painter(&image);
            QStyleOptionViewItem cell = option;
            cell.widget = widget;
            // The model's text for row 0 is replaced by this one.
            struct OneText : QAbstractListModel {
                QString text;
                int rowCount(const QModelIndex&) const override { return 1; }
                QVariant data(const QModelIndex&, int role) const override {
                    return role == Qt::DisplayRole ? QVariant(text) : QVariant();
                }
            } model;
            model.text = text;
            // The delegate gets its text through the index, and the index is good as long as the
            // model, so both are made for the one call.
            host.view->itemDelegate()->paint(&painter, cell, model.index(0));
            return image;
        };
        // Without a view the text is laid out whole and only the picture's edge cuts it.
        EXPECT_EQ(Difference(drawn(host.view), drawn(nullptr)), "");
    }
}

// ---- Scroll bars that keep their picture -------------------------------------------------------------

struct BarCase {
    const char* name;
    Qt::Orientation orientation;
    int maximum;
    int pageStep;
    int value;
    bool enabled;
};

class LiveScrollBarTable : public ::testing::TestWithParam<BarCase> {};

TEST_P(LiveScrollBarTable, DrawsAsAScrollBarWithTheSameRangeAndValue) {
    const BarCase& c = GetParam();
    const auto set = [&](QScrollBar& bar) {
        bar.setOrientation(c.orientation);
        bar.resize(c.orientation == Qt::Vertical ? QSize(14, 180) : QSize(300, 14));
        // The range goes before the value, as a slider holds its value to the range in force: 2500
        // set against the default maximum of 99 would become 99.
        bar.setRange(0, c.maximum);
        bar.setPageStep(c.pageStep);
        bar.setValue(c.value);
        bar.setEnabled(c.enabled);
    };
    QScrollBar plain;
    LiveScrollBar live(c.orientation);
    set(plain);
    set(live);
    const QImage expected = plain.grab().toImage();
    EXPECT_EQ(Difference(live.grab().toImage(), expected), "");
    EXPECT_EQ(Difference(live.grab().toImage(), expected), "") << "from the picture kept";
}

// The handle takes pageStep / (maximum + pageStep) of the groove: 10 / 15 for the short list and
// 10 / 5010 for the long one, where the style's smallest handle takes over. With a maximum of 0 it
// fills the groove.
INSTANTIATE_TEST_SUITE_P(Cases, LiveScrollBarTable,
                         ::testing::Values(BarCase{"ShortListAtTheTop", Qt::Vertical, 5, 10, 0, true},
                                           BarCase{"LongListAtTheTop", Qt::Vertical, 5000, 10, 0, true},
                                           BarCase{"LongListHalfway", Qt::Vertical, 5000, 10, 2500, true},
                                           BarCase{"AtTheEnd", Qt::Vertical, 40, 10, 40, true},
                                           BarCase{"NothingToScroll", Qt::Vertical, 0, 10, 0, true},
                                           BarCase{"Horizontal", Qt::Horizontal, 3, 1, 1, true},
                                           BarCase{"Disabled", Qt::Vertical, 100, 10, 30, false}),
                         [](const ::testing::TestParamInfo<BarCase>& row) {
                             return std::string(row.param.name);
                         });

// Counts the scroll bars the style draws.
class CountingStyle : public QProxyStyle {
public:
    CountingStyle() : QProxyStyle(QStringLiteral("Fusion")) {}
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget) const override {
        if (control == CC_ScrollBar) {
            ++draws;
        }
        QProxyStyle::drawComplexControl(control, option, painter, widget);
    }
    mutable int draws = 0;
};

TEST(LiveScrollBar, ARepaintThatWouldDrawTheSameBarAsksTheStyleNothing) {
    // Declared before window because setStyle() does not take ownership: the style must outlive
    // the bars.
    CountingStyle style;
    QWidget window;
    window.resize(100, 200);
    auto* bar = new LiveScrollBar(Qt::Vertical, &window);
    auto* plain = new QScrollBar(Qt::Vertical, &window);
    for (QScrollBar* each : {static_cast<QScrollBar*>(bar), plain}) {
        each->setStyle(&style);
        each->setRange(0, 5000);
        each->setPageStep(10);
    }
    // Away from the pointer, which stands at the screen's corner.
    bar->setGeometry(20, 10, 14, 180);
    plain->setGeometry(50, 10, 14, 180);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    Settle();
    // Shows that the bars do draw through this style; without it the zero below would prove
    // nothing.
    ASSERT_GE(style.draws, 1);
    EXPECT_TRUE(bar->testAttribute(Qt::WA_OpaquePaintEvent)) << "it covers every pixel";

    style.draws = 0;
    bar->setRange(0, 5002);  // a longer list: the handle keeps its size and place
    bar->repaint();
    EXPECT_EQ(style.draws, 0);
    // Changed after the count was read, since both bars draw through the same counter.
    plain->setRange(0, 5002);
    EXPECT_EQ(Difference(OnScreen(*bar), OnScreen(*plain)), "");

    style.draws = 0;
    bar->setValue(2500);  // the handle moves
    bar->repaint();
    EXPECT_EQ(style.draws, 1);

    // Under the pointer a part may be drawn lit: the style draws the bar at every repaint.
    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(bar, &enter);
    EXPECT_FALSE(bar->testAttribute(Qt::WA_OpaquePaintEvent));
    // Sending the event by hand does not set this attribute, which Qt sets for real pointer moves.
    bar->setAttribute(Qt::WA_UnderMouse);
    style.draws = 0;
    bar->repaint();
    bar->repaint();
    EXPECT_EQ(style.draws, 2);
}

// ---- The drawing area -----------------------------------------------------------------------------

TEST(LiveArea, ItsRepaintDrawsNothingBeneathItAndItsMouseEventsGoToThePage) {
    QWidget window;
    window.resize(300, 200);
    auto* page = new QWidget(&window);
    page->setGeometry(0, 0, 300, 200);
    int areaPaints = 0;
    auto* area = new LiveArea(*page, [&](QPainter& painter) {
        ++areaPaints;
        painter.fillRect(QRect(0, 0, 100, 80), Qt::black);
    });
    area->setGeometry(20, 30, 100, 80);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    Settle();

    // The recorders and the reset come after the first full paint, so what follows counts the one
    // update.
    PaintRegions windowPaints(window);
    PaintRegions pagePaints(*page);
    areaPaints = 0;
    area->update();
    Settle();
    EXPECT_EQ(areaPaints, 1);
    EXPECT_EQ(windowPaints.Count(), 0);
    EXPECT_EQ(pagePaints.Count(), 0);
    EXPECT_EQ(OnScreen(*area).pixel(50, 40), QColor(Qt::black).rgb());
    // The point lies inside the area, which covers 20 to 119 across and 30 to 109 down, yet
    // childAt() passes over it.
    EXPECT_EQ(window.childAt(50, 60), page) << "a click on the area is the page's";
}

}  // namespace
