// The tools page's tab control and its edge calculator: the calculation without widgets, then the
// control and the calculator page as the operator uses them.

#include "core/Records.h"
#include "fwbuild/tri/CToolsTabTri.h"
#include "shell/MessageBox.h"
#include "tools/tabs/CToolsTabCtrl.h"
#include "tools/tabs/CToolsTabEdge.h"
#include "tools/tabs/CToolsTabFWConf.h"
#include "tools/tabs/EdgeCalculator.h"
#include "tools/tabs/EdgePageTemplate.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTest>

#include <array>
#include <string>
#include <vector>

using namespace edgepage;

namespace {

// The calculation is checked first on its own: texts go into CalculateEdges, which returns either
// results, turned into eight strings by EdgeResultTexts, or an error text. The widget tests then
// drive the real control with mouse and key events in a shown, active window. Their fixture
// changes two things shared by the whole process, g_PanelConf and the message box handler, and
// puts both back afterwards. Its setup goes from the panel counts and the handler to the tabs, the
// pages, their layout and the window.
EdgeInput input(const char* pitchX, const char* pitchY, const char* marginX, const char* marginY,
                const char* resolutionX, const char* resolutionY, int nx = 10, int ny = 10) {
    return EdgeInput{QString::fromLatin1(pitchX),
                     QString::fromLatin1(pitchY),
                     QString::fromLatin1(marginX),
                     QString::fromLatin1(marginY),
                     QString::fromLatin1(resolutionX),
                     QString::fromLatin1(resolutionY),
                     nx,
                     ny};
}

// The trailing space is part of the message text, and the tests compare the whole string.
constexpr const char* kXCondition = "Necessary conditions: Pitch_X > 0, and Margin_X <= (Pitch_X/2) ";
constexpr const char* kYCondition = "Necessary conditions: Pitch_Y > 0, and Margin_Y <= (Pitch_Y/2) ";

// ---- The calculation --------------------------------------------------------------------------

TEST(EdgeCalculator, ResultsAsTheBoxesShowThem) {
    // The figures agree with a scale of resolution / (channels * pitch - 2 * margin). In the first
    // row that is 480 / (50 - 2) = 10, so X_L = (5 - 1) * 10 = 40, X_R = 480 - 40 = 440, K_X = 4 *
    // 5 * 10 = 200 and K_X_E = 8 * 40 = 320. With a margin of half the pitch, the two K values
    // become equal.
    const struct {
        const char* name;
        EdgeInput in;
        std::array<const char*, 8> texts;  // X_L, X_R, Y_U, Y_D, K_X, K_X_E, K_Y, K_Y_E
    } rows[] = {
        {"Nx 10, pitch 5, margin 1, resolution 480 on both axes",
         input("5", "5", "1", "1", "480", "480"),
         {"40.00", "440.00", "40.00", "440.00", "200.00", "320.00", "200.00", "320.00"}},
        {"Y along the Tx channels: Ny 20, pitch 4.5, margin 0.5, resolution 800",
         input("5", "4.5", "1", "0.5", "480", "800", 10, 20),
         {"40.00", "440.00", "35.96", "764.04", "200.00", "320.00", "161.80", "287.64"}},
        {"a margin of exactly half the pitch",
         input("5", "5", "2.5", "2.5", "480", "480"),
         {"26.67", "453.33", "26.67", "453.33", "213.33", "213.33", "213.33", "213.33"}},
        {"text after the number is not read",
         input("5mm", "5 mm", "1.0x", "1", "480px", "480"),
         {"40.00", "440.00", "40.00", "440.00", "200.00", "320.00", "200.00", "320.00"}},
        {"no margin",
         input("4", "4", "0", "0", "1024", "600", 16, 10),
         {"64.00", "960.00", "60.00", "540.00", "256.00", "512.00", "240.00", "480.00"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const EdgeOutcome outcome = CalculateEdges(row.in);
        ASSERT_TRUE(outcome.results) << outcome.error.toStdString();
        const std::array<QString, 8> texts = EdgeResultTexts(*outcome.results);
        for (std::size_t i = 0; i < texts.size(); ++i) {
            EXPECT_EQ(texts[i].toStdString(), row.texts[i]) << i;
        }
    }
}

// Empty boxes are reported before any condition, and the X condition before the Y one. A margin of
// -3 with a pitch of -5 meets Margin_X <= Pitch_X/2, as -3 <= -2.5, so that row is refused by
// Pitch_X > 0 alone. The limit itself is allowed: for a pitch of 5, a margin of 2.5 is accepted in
// the test above and 2.51 is refused here.
TEST(EdgeCalculator, RefusedInputsSayWhy) {
    const struct {
        const char* name;
        EdgeInput in;
        const char* error;
    } rows[] = {
        {"all empty: the first box", input("", "", "", "", "", ""), "Pitch_X can't be empty!"},
        {"Pitch_Y empty", input("5", "", "1", "1", "480", "480"), "Pitch_Y can't be empty!"},
        {"Margin_X empty", input("5", "5", "", "", "480", "480"), "Margin_X can't be empty!"},
        {"Margin_Y empty", input("5", "5", "1", "", "480", "480"), "Margin_Y can't be empty!"},
        {"Resolution_X empty", input("5", "5", "1", "1", "", ""), "Resolution_X can't be empty!"},
        {"Resolution_Y empty", input("5", "5", "1", "1", "480", ""), "Resolution_Y can't be empty!"},
        {"empty boxes before the conditions", input("0", "0", "9", "9", "480", ""),
         "Resolution_Y can't be empty!"},
        {"pitch 0 on both axes: X first", input("0", "0", "0", "0", "480", "480"), kXCondition},
        {"a pitch given as text reads as 0", input("five", "5", "0", "1", "480", "480"), kXCondition},
        {"a negative pitch", input("-5", "5", "-3", "1", "480", "480"), kXCondition},
        {"margin just over half the pitch", input("5", "5", "2.51", "1", "480", "480"), kXCondition},
        {"X fine, Y pitch 0", input("5", "0", "1", "0", "480", "480"), kYCondition},
        {"X fine, Y margin over half", input("5", "4", "1", "2.5", "480", "480"), kYCondition},
        {"X fine, Y pitch as text", input("5", "abc", "1", "0", "480", "480"), kYCondition},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const EdgeOutcome outcome = CalculateEdges(row.in);
        EXPECT_FALSE(outcome.results);
        EXPECT_EQ(outcome.error.toStdString(), row.error);
    }
}

// ---- The tab control and the calculator page ------------------------------------------------

// The tab control in a window of its own, as the tools page sets it up, with the message boxes
// noted instead of shown.
class ToolsTabsTest : public ::testing::Test {
protected:
    void SetUp() override {
        previousPanel_ = g_PanelConf;
        // Set before InitPages, because the calculator page takes its initial list selections from
        // these counts when it is created.
        g_PanelConf.nTxNum = 12;
        g_PanelConf.nRxNum = 10;
        previousHandler_ = SetMessageBoxHandler([this](const MessageBoxRequest& r) {
            // Noted as text|caption|icon number, the form in which the refusal rows build their
            // expected strings. The lambda returns at once, so no modal box blocks the test, and
            // it holds this fixture's address, so it must not stay installed after TearDown.
            boxes_.push_back(r.text.toStdString() + "|" + r.caption.toStdString() + "|" +
                             std::to_string(static_cast<int>(r.icon)));
            return QMessageBox::Ok;
        });
        tabs_ = new CToolsTabCtrl(&window_);
        for (const char* text : {"【FW Config】", "【Calculate Edges】", "【TRI File】"}) {
            tabs_->InsertItem(tabs_->TabBar()->count(), QString::fromUtf8(text));
        }
        tabs_->InitPages();
        window_.resize(500, 400);
        // The size is set before LayoutPages, which fits the pages to it; the geometry test relies
        // on 480 by 380.
        tabs_->setGeometry(8, 8, 480, 380);
        tabs_->LayoutPages();
        window_.show();
        window_.activateWindow();
        // Focus and key events need an active window. If it does not become active, the fatal
        // failure skips the test body, but TearDown still runs.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window_));
    }
    void TearDown() override {
        SetMessageBoxHandler(previousHandler_);
        g_PanelConf = previousPanel_;
    }

    std::vector<bool> visible() const {
        std::vector<bool> shown;
        for (unsigned i = 0; i < tabs_->PageCount(); ++i) {
            shown.push_back(tabs_->Page(i)->isVisible());
        }
        return shown;
    }
    // Sends a real mouse click, in the tab bar's own coordinates, because a change of selection
    // alone does not switch the page.
    void clickTab(int index) {
        QTabBar* bar = tabs_->TabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
    }
    // The cast is unchecked and relies on the calculator being page 1, which the first fixture
    // test confirms with dynamic_cast.
    CToolsTabEdge& edge() const { return *static_cast<CToolsTabEdge*>(tabs_->Page(1)); }

    QWidget window_;
    CToolsTabCtrl* tabs_ = nullptr;
    PanelConf previousPanel_;
    MessageBoxHandler previousHandler_;
    std::vector<std::string> boxes_;
};

TEST_F(ToolsTabsTest, ThePagesAreCreatedFromTheirTemplatesWithTheFirstShown) {
    ASSERT_EQ(tabs_->PageCount(), 3u);
    const unsigned templates[] = {190, 191, 193};
    for (unsigned i = 0; i < 3; ++i) {
        EXPECT_TRUE(tabs_->Page(i)->IsCreated()) << i;
        EXPECT_EQ(tabs_->Page(i)->TemplateId(), templates[i]) << i;
        EXPECT_EQ(tabs_->Page(i)->parentWidget(), tabs_) << i;
    }
    EXPECT_NE(dynamic_cast<CToolsTabFWConf*>(tabs_->Page(0)), nullptr);
    EXPECT_NE(dynamic_cast<CToolsTabEdge*>(tabs_->Page(1)), nullptr);
    EXPECT_NE(dynamic_cast<CToolsTabTri*>(tabs_->Page(2)), nullptr);
    EXPECT_EQ(tabs_->CurrentPage(), 0u);
    EXPECT_EQ(visible(), (std::vector<bool>{true, false, false}));
    // Every page fills the area below the tab items.
    const QRect item0 = tabs_->TabBar()->tabRect(0).translated(tabs_->TabBar()->pos());
    for (unsigned i = 0; i < 3; ++i) {
        // QRect::bottom() is the last row inside the tab item, so the page begins one row lower.
        // The subtractions leave one pixel free at the right and at the bottom: the page's last
        // column is 478 of 0 to 479, its last row 378 of 0 to 379.
        EXPECT_EQ(tabs_->Page(i)->geometry(),
                  QRect(item0.left(), item0.bottom() + 1, 480 - item0.left() - 1, 380 - item0.bottom() - 2))
            << i;
    }
}

TEST_F(ToolsTabsTest, OnlyAClickSwitchesThePageAndAResizeKeepsIt) {
    clickTab(2);
    EXPECT_EQ(tabs_->CurrentPage(), 2u);
    EXPECT_EQ(visible(), (std::vector<bool>{false, false, true}));
    EXPECT_TRUE(tabs_->Page(2)->hasFocus()) << "the page shown by a click takes the focus";

    // Keyboard moves change the selection only.
    QTabBar* bar = tabs_->TabBar();
    bar->setFocus();
    QTest::keyClick(bar, Qt::Key_Left);
    EXPECT_EQ(bar->currentIndex(), 1);
    QTest::keyClick(bar, Qt::Key_Left);
    EXPECT_EQ(bar->currentIndex(), 0);
    // The selected tab (0) and the shown page (2) now differ, so the page in view must be asked
    // from CurrentPage, not from the bar.
    EXPECT_EQ(tabs_->CurrentPage(), 2u);
    EXPECT_EQ(visible(), (std::vector<bool>{false, false, true}));

    // Laying the pages out again (the tools page does on every resize) keeps the visible page.
    tabs_->setGeometry(8, 8, 400, 300);
    tabs_->LayoutPages();
    EXPECT_EQ(visible(), (std::vector<bool>{false, false, true}));
    EXPECT_EQ(tabs_->Page(2)->width(), 400 - tabs_->TabBar()->tabRect(0).left() - 1);

    // A click on the tab that is already selected shows its page.
    clickTab(0);
    // The bar's index was already 0 and did not change, so QTabBar::currentChanged is not emitted;
    // the switch has to come from the click itself.
    EXPECT_EQ(tabs_->CurrentPage(), 0u);
    EXPECT_EQ(visible(), (std::vector<bool>{true, false, false}));
    clickTab(1);
    EXPECT_EQ(visible(), (std::vector<bool>{false, true, false}));
    // A right-button click does not switch.
    QTest::mouseClick(bar, Qt::RightButton, {}, bar->tabRect(2).center());
    EXPECT_EQ(visible(), (std::vector<bool>{false, true, false}));
}

TEST_F(ToolsTabsTest, TheChannelListsStartAtThePanelsCounts) {
    const struct {
        int id;
        int selected;  // the count shown
    } rows[] = {{IDC_TX_NUM, 12}, {IDC_RX_NUM, 10}};
    for (const auto& row : rows) {
        const auto* list = edge().Control<QComboBox>(row.id);
        // The items run from 3 to 80, so there are 80 - 3 + 1 = 78, and an item's index is its
        // count minus 3.
        ASSERT_EQ(list->count(), 78) << row.id;
        EXPECT_EQ(list->itemText(0), QStringLiteral("3"));
        EXPECT_EQ(list->itemText(77), QStringLiteral("80"));
        EXPECT_EQ(list->currentText(), QString::number(row.selected)) << row.id;
    }
    // A count the lists do not offer leaves them without a selection.
    g_PanelConf.nTxNum = 2;
    g_PanelConf.nRxNum = 81;
    CToolsTabEdge other;
    // A second page is needed, as the one made in SetUp has already read the old counts. 2 and 81
    // lie just outside the list on either side.
    other.Create(kTemplateId, nullptr);
    EXPECT_EQ(other.Control<QComboBox>(IDC_TX_NUM)->currentIndex(), -1);
    EXPECT_EQ(other.Control<QComboBox>(IDC_RX_NUM)->currentIndex(), -1);
}

TEST_F(ToolsTabsTest, TheCalculatorThroughItsBoxes) {
    clickTab(1);
    CToolsTabEdge& page = edge();
    // Types key by key, so that the box's own input filter acts on each character. An empty text
    // only clears the box.
    const auto type = [&page](int id, const char* text) {
        QLineEdit* box = page.Control<QLineEdit>(id);
        box->clear();
        QTest::keyClicks(box, QString::fromLatin1(text));
    };
    const auto results = [&page] {
        std::vector<std::string> texts;
        for (const int id : kResultBoxes) {
            texts.push_back(page.Control<QLineEdit>(id)->text().toStdString());
        }
        return texts;
    };
    const auto calculate = [&page] {
        QPushButton* button = page.Control<QPushButton>(IDC_CALCULATE);
        QTest::mouseClick(button, Qt::LeftButton);
    };
    const std::string error = "|Error|" + std::to_string(static_cast<int>(QMessageBox::Critical));

    // X along the Rx list (10 channels), Y along the Tx list (12).
    page.Control<QComboBox>(IDC_RX_NUM)->setCurrentIndex(10 - kFewestChannels);
    page.Control<QComboBox>(IDC_TX_NUM)->setCurrentIndex(12 - kFewestChannels);
    type(IDC_PITCH_X, "5");
    type(IDC_PITCH_Y, "5");
    type(IDC_MARGIN_X, "1");
    type(IDC_MARGIN_Y, "2.5");
    type(IDC_RESOLUTION_X, "480");
    type(IDC_RESOLUTION_Y, "x550");  // the digits-only box takes the digits
    EXPECT_EQ(page.Control<QLineEdit>(IDC_RESOLUTION_Y)->text(), QStringLiteral("550"));
    calculate();
    EXPECT_TRUE(boxes_.empty());
    // On X the scale is 480 / (50 - 2) = 10, on Y it is 550 / (12 * 5 - 2 * 2.5) = 10, so Y_U =
    // 2.5 * 10 = 25. Since the channel counts differ, swapped lists would show up here.
    const std::vector<std::string> first{"40.00",  "440.00", "25.00",  "525.00",
                                         "200.00", "320.00", "200.00", "200.00"};
    EXPECT_EQ(results(), first);
    for (const int id : kResultBoxes) {
        EXPECT_TRUE(page.Control<QLineEdit>(id)->isReadOnly()) << id;
    }

    // Refused: a message, and the old results stay.
    const struct {
        const char* name;
        int box;
        const char* text;
        std::string message;
    } refusals[] = {
        {"pitch 0", IDC_PITCH_X, "0", kXCondition + error},
        {"pitch typed as text", IDC_PITCH_X, "five", kXCondition + error},
        {"margin over half the pitch", IDC_MARGIN_Y, "2.6", kYCondition + error},
        {"an empty box", IDC_MARGIN_X, "", "Margin_X can't be empty!" + error},
    };
    for (const auto& row : refusals) {
        SCOPED_TRACE(row.name);
        // Each row spoils one box and puts its text back afterwards, so the next refusal has a
        // single cause.
        const QString before = page.Control<QLineEdit>(row.box)->text();
        type(row.box, row.text);
        // Emptied so that the comparison below also proves that exactly one message appeared.
        boxes_.clear();
        calculate();
        EXPECT_EQ(boxes_, std::vector<std::string>{row.message});
        EXPECT_EQ(results(), first);
        page.Control<QLineEdit>(row.box)->setText(before);
    }
}

}  // namespace
