// The tools page's "Calculate Edges" tab as the program's window shows it at its opening size, with
// the platform's font: every input, result and label lies inside the tab's visible area, clear of
// the etched lines between the columns; the fields of a column stand at one x; every text, the
// results of a calculation too, shows whole.

#include "OpeningWindowTest.h"

#include "app/WorkbenchPages.h"
#include "shell/AppPaths.h"
#include "shell/widgets/TextFit.h"
#include "tools/CToolsDlg.h"
#include "tools/tabs/CToolsTabCtrl.h"
#include "tools/tabs/CToolsTabEdge.h"
#include "tools/tabs/EdgePageTemplate.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTabBar>
#include <QTest>

#include <memory>
#include <span>
#include <string>

namespace shelltest {
namespace {

using namespace edgepage;

// Serves both as the position in the tab bar to click and as the index of the page to fetch.
constexpr int kEdgeTab = 1;

std::string str(const QRect& r) {
    return "(" + std::to_string(r.x()) + ", " + std::to_string(r.y()) + ", " + std::to_string(r.width()) +
           " x " + std::to_string(r.height()) + ")";
}

// w's rectangle in its window's coordinates.
QRect inWindow(const QWidget* w) {
    return QRect(w->mapTo(w->window(), QPoint(0, 0)), w->size());
}

// The part of w that its window shows, in its window's coordinates.
QRect shownPart(const QWidget* w) {
    // ShownPart() answers in w's own coordinates, so the result is shifted by w's place in the
    // window.
    return ShownPart(w).translated(inWindow(w).topLeft());
}

// How wide a text field shows its text: inside its frame and its margins on either side.
int textRoom(const QLineEdit* field) {
    // The style option is filled by hand because QLineEdit's own initStyleOption() is protected.
    // The frame width has to be set for the style to work out the contents rectangle. With a 2 px
    // frame and no text margins, a 60 px field has 56 px of contents, and the 2 px QLineEdit
    // leaves free on each side bring that to 52.
    QStyleOptionFrame option;
    option.initFrom(field);
    option.rect = field->rect();
    option.lineWidth = field->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, field);
    const QRect contents = field->style()->subElementRect(QStyle::SE_LineEditContents, &option, field);
    constexpr int kSideMargins = 2 * 2;
    return contents.marginsRemoved(field->textMargins()).width() - kSideMargins;
}

// Identifies a widget in failure messages by its class, followed by the object name if it has one.
std::string nameOf(const QWidget* w) {
    std::string name = w->metaObject()->className();
    if (!w->objectName().isEmpty()) {
        name += " " + w->objectName().toStdString();
    }
    return name;
}

// The program's window at its opening size with the edge calculator's tab clicked to the front.
class EdgeCalculatorLayout : public OpeningWindowTest {
protected:
    void SetUp() override {
        OpeningWindowTest::SetUp();
        // An ASSERT in the base SetUp() returns only from that function, so without this check the
        // code below would go on with a window that may not be ready.
        if (HasFatalFailure()) {
            return;
        }
        window_->OnToolbarCommand(kToolsPage);
        auto* tools = qobject_cast<CToolsDlg*>(window_->CurrentPage());
        ASSERT_NE(tools, nullptr);
        tabs_ = tools->findChild<CToolsTabCtrl*>();
        ASSERT_NE(tabs_, nullptr);
        // Clicks the tab as a user would, and the next check confirms that the click changed the
        // page.
        QTest::mouseClick(tabs_->TabBar(), Qt::LeftButton, {}, tabs_->TabBar()->tabRect(kEdgeTab).center());
        ASSERT_EQ(tabs_->CurrentPage(), static_cast<unsigned>(kEdgeTab));
        page_ = qobject_cast<CToolsTabEdge*>(tabs_->Page(kEdgeTab));
        ASSERT_NE(page_, nullptr);
        ASSERT_TRUE(page_->isVisible());
        // Lets pending layout and show events run, so the tests measure final positions.
        QApplication::processEvents();
    }

    // The page's labels, fields, lists and button (not its etched lines).
    std::vector<QWidget*> controls() const {
        std::vector<QWidget*> found;
        // Direct children only, so that widgets inside a control, such as the parts of a combo
        // box, are not counted as controls of the page.
        for (QWidget* w : page_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (qobject_cast<QLabel*>(w) != nullptr || qobject_cast<QLineEdit*>(w) != nullptr ||
                qobject_cast<QComboBox*>(w) != nullptr || qobject_cast<QPushButton*>(w) != nullptr) {
                found.push_back(w);
            }
        }
        return found;
    }
    // The two etched lines between the columns.
    std::vector<QFrame*> columnLines() const {
        std::vector<QFrame*> lines;
        for (auto* frame : page_->findChildren<QFrame*>(Qt::FindDirectChildrenOnly)) {
            // QLabel derives from QFrame and is found here too, so the class must be exactly
            // QFrame. The shape test then leaves out frames that are not vertical lines.
            if (frame->metaObject() == &QFrame::staticMetaObject && frame->frameShape() == QFrame::VLine) {
                lines.push_back(frame);
            }
        }
        return lines;
    }

    // Both pointers are borrowed from window_, which owns the widgets, and are valid until
    // TearDown() destroys it.
    CToolsTabCtrl* tabs_ = nullptr;
    CToolsTabEdge* page_ = nullptr;
};

TEST_F(EdgeCalculatorLayout, EveryControlLiesInsideTheTabsVisibleArea) {
    const QRect shown = shownPart(page_);
    // With an empty area every containment check below would fail, so the cause is reported once
    // here.
    ASSERT_FALSE(shown.isEmpty());
    const std::vector<QWidget*> all = controls();
    // 16 labels and fields for the inputs, 1 button, 2 headings and 16 for the results make 35.
    // The count keeps the loop from passing just because controls were not found.
    ASSERT_EQ(all.size(), 8u * 2 + 1 + 2 + 8u * 2) << "8 inputs, the button, 2 headings, 8 results";
    for (const QWidget* w : all) {
        EXPECT_TRUE(w->isVisible()) << nameOf(w);
        EXPECT_TRUE(shown.contains(inWindow(w)))
            << nameOf(w) << " at " << str(inWindow(w)) << " outside the tab's visible " << str(shown);
    }
    // Where the results stand, for the record.
    for (const int id : kResultBoxes) {
        const QRect r = inWindow(page_->Control(id));
        const QRect inPage(page_->Control(id)->pos(), page_->Control(id)->size());
        RecordProperty("ctrl_" + std::to_string(id),
                       "page x " + std::to_string(inPage.x()) + ", y " + std::to_string(inPage.y()) +
                           ", width " + std::to_string(inPage.width()) + "; window x " +
                           std::to_string(r.x()) + ", y " + std::to_string(r.y()));
    }
}

TEST_F(EdgeCalculatorLayout, NoLabelOrFieldTouchesAnEtchedLine) {
    const std::vector<QFrame*> lines = columnLines();
    ASSERT_EQ(lines.size(), 2u);
    for (const QFrame* line : lines) {
        for (const QWidget* w : controls()) {
            EXPECT_FALSE(inWindow(w).intersects(inWindow(line)))
                << nameOf(w) << " at " << str(inWindow(w)) << " on the line at " << str(inWindow(line));
        }
    }
    // The lines divide the columns: inputs left of the first, the button between, results right of
    // the second.
    const int first = std::min(lines[0]->x(), lines[1]->x());
    // The lines are told apart by position, so the order in which they were found does not matter.
    const int second = std::max(lines[0]->x(), lines[1]->x());
    for (const EdgeRow& row : kInputRows) {
        // right() is the last pixel inside the rectangle: a field at x 100 that is 50 wide ends at
        // 149 and passes with the line at 150. Fields and lines share the page as parent, so their
        // coordinates compare directly.
        EXPECT_LT(page_->Control(row.field)->geometry().right(), first) << row.field;
    }
    EXPECT_GT(page_->Control(IDC_CALCULATE)->x(), first);
    EXPECT_LT(page_->Control(IDC_CALCULATE)->geometry().right(), second);
    for (const EdgeRow& row : kResultRows) {
        // Checking the labels is enough here, because the next test requires each result field to
        // stand to the right of its label.
        EXPECT_GT(page_->Control(row.label)->x(), second) << row.label;
    }
}

TEST_F(EdgeCalculatorLayout, TheFieldsOfAColumnStandAtOneXBesideTheirLabels) {
    const struct {
        const char* column;
        std::span<const EdgeRow> rows;
    } columns[] = {{"inputs", kInputRows}, {"results", kResultRows}};
    for (const auto& column : columns) {
        SCOPED_TRACE(column.column);
        // Negative until the first row with a field sets the x that the other rows of the column
        // must match.
        int fieldX = -1;
        for (const EdgeRow& row : column.rows) {
            // Such a row has a label but no field to compare.
            if (row.field == 0) {
                continue;
            }
            const QWidget* field = page_->Control(row.field);
            const QWidget* label = page_->Control(row.label);
            if (fieldX < 0) {
                fieldX = field->x();
            }
            EXPECT_EQ(field->x(), fieldX) << row.field;
            EXPECT_LT(label->geometry().right(), field->x()) << row.label << " reaches into its field";
            // The rectangle takes its x and width from the label and its y and height from the
            // field, so only vertical overlap decides. A label at y 100, 12 high, is level with a
            // field at y 96, 20 high.
            EXPECT_TRUE(
                label->geometry().intersects(QRect(label->x(), field->y(), label->width(), field->height())))
                << row.label << " is level with its field";
        }
    }
}

TEST_F(EdgeCalculatorLayout, EveryTextAndEveryResultShowsWhole) {
    // Checks the texts as the page opens; the results are measured after each calculation below.
    for (const QWidget* w : controls()) {
        EXPECT_EQ(::controls::CutText(w), QString()) << nameOf(w);
    }
    // The second row is there for length: 266664.00 has nine characters where 320.00 has six.
    const struct {
        const char* name;
        int channels;
        const char* pitch;
        const char* margin;
        const char* resolution;
        const char* kXE;  // what K_X_E shows
    } rows[] = {
        {"the worked example", 10, "5", "1", "480", "320.00"},
        {"the widest results", 3, "1", "0", "99999", "266664.00"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The lists start at 3 channels, so 10 channels is index 7 and 3 channels is index 0.
        page_->Control<QComboBox>(IDC_TX_NUM)->setCurrentIndex(row.channels - 3);
        page_->Control<QComboBox>(IDC_RX_NUM)->setCurrentIndex(row.channels - 3);
        for (const int id : {IDC_PITCH_X, IDC_PITCH_Y}) {
            page_->Control<QLineEdit>(id)->setText(QString::fromLatin1(row.pitch));
        }
        for (const int id : {IDC_MARGIN_X, IDC_MARGIN_Y}) {
            page_->Control<QLineEdit>(id)->setText(QString::fromLatin1(row.margin));
        }
        for (const int id : {IDC_RESOLUTION_X, IDC_RESOLUTION_Y}) {
            page_->Control<QLineEdit>(id)->setText(QString::fromLatin1(row.resolution));
        }
        QTest::mouseClick(page_->Control<QPushButton>(IDC_CALCULATE), Qt::LeftButton);
        // Proves that the click calculated with these inputs. Otherwise the width checks could
        // pass on empty boxes or on the results of the previous row.
        ASSERT_EQ(page_->Control<QLineEdit>(IDC_K_X_E)->text(), QString::fromLatin1(row.kXE));
        for (const int id : kResultBoxes) {
            const auto* field = page_->Control<QLineEdit>(id);
            // Measured in the field's own font. Text exactly as wide as the room still fits, and
            // every result box is checked since the widest text need not be in the one compared
            // above.
            EXPECT_LE(field->fontMetrics().horizontalAdvance(field->text()), textRoom(field))
                << "\"" << field->text().toStdString() << "\" in " << id << ", " << field->width()
                << " px wide";
        }
    }
}

}  // namespace
}  // namespace shelltest
