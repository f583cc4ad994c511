// The function diagram of the parameter page: its blocks under the pointer, their routines and
// switches, their drawing, and the page that hosts them.

#include "FwBuildTestSupport.h"

#include "fwbuild/BlockGradient.h"
#include "fwbuild/CDlgParam.h"
#include "fwbuild/CHexPlatformDlg.h"
#include "fwbuild/CPanelPage.h"
#include "fwbuild/FunctionDiagram.h"
#include "fwbuild/FunctionDiagramView.h"
#include "fwbuild/ParamControls.h"
#include "fwbuild/PinOrderLayout.h"
#include "shell/MessageBox.h"

#include <gtest/gtest.h>
#include <QCheckBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QRadioButton>

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace fwtest {
namespace {

using namespace paramdlg;

// Label 1027's rectangle on the page, as the template places it.
constexpr PixelRect kFrame{365, 167, 508, 616};

// Integer midpoint: {366, 168, 507, 200} gives (436, 184). That is far from every edge of a block,
// so the pointer tests do not depend on which block owns a border pixel.
PixelPoint Inside(const PixelRect& r) {
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// ---- The blocks' background -------------------------------------------------------------------

struct GradientCase {
    // Becomes the last part of the test's name, so it has to be unique within the suite and hold
    // only letters, digits and underscores.
    const char* name;
    PixelRect block;
    bool highlighted;
    // One fill for each step until the rows or, when highlighted, the columns inside the one-pixel
    // border run out: a height of 32 leaves 30 rows and so 30 fills.
    std::size_t fills;
    GradientFill first;
    GradientFill last;
};

class BlockGradientTest : public ::testing::TestWithParam<GradientCase> {};

// The order of the fills matters as well as their number. Each one covers only part of the one
// before, so painting them from front to back leaves a strip of every colour in view. The fills
// between the first and the last are not checked here.
TEST_P(BlockGradientTest, FillsShrinkUntilNothingIsLeft) {
    const GradientCase& c = GetParam();
    const std::vector<GradientFill> fills = BlockGradient(c.block, c.highlighted);
    // Fatal on a wrong count, because front() and back() may not be called on an empty vector.
    ASSERT_EQ(fills.size(), c.fills);
    EXPECT_EQ(fills.front(), c.first);
    EXPECT_EQ(fills.back(), c.last);
}

// In a normal block only the bottom edge moves, from 199 up to 170. A highlighted block also moves
// its left edge by one pixel per fill, so the thirtieth starts at 367 + 29 = 396. In the narrow
// block 8 columns are inside the border, and after seven steps the fill is {8, 1, 9, 24}: one
// column wide, with rows to spare.
INSTANTIATE_TEST_SUITE_P(
    Blocks, BlockGradientTest,
    ::testing::Values(
        // f = 1 - 30/32 first, 1 - 1/32 last: the bottom row keeps the first fill, the top the last.
        GradientCase{"Normal",
                     {366, 168, 507, 200},
                     false,
                     30,
                     {{367, 169, 506, 199}, {132, 133, 133}},
                     {{367, 169, 506, 170}, {201, 213, 213}}},
        GradientCase{"Highlighted",
                     {366, 168, 507, 200},
                     true,
                     30,
                     {{367, 169, 506, 199}, {63, 159, 63}},
                     {{396, 169, 506, 170}, {248, 251, 248}}},
        // Narrower than high: the columns run out first.
        GradientCase{"HighlightedNarrow",
                     {0, 0, 10, 32},
                     true,
                     8,
                     {{1, 1, 9, 31}, {63, 159, 63}},
                     {{8, 1, 9, 24}, {108, 181, 108}}}),
    [](const auto& p) { return std::string(p.param.name); });

// Height 0 has no inside at all, and height 2 is used up by the border row at the top and the one
// at the bottom. The width of 100 does not help, as a fill needs both a row and a column.
TEST(BlockGradient, AnEmptyBlockGetsNoFill) {
    EXPECT_TRUE(BlockGradient({0, 0, 100, 0}, false).empty());
    EXPECT_TRUE(BlockGradient({0, 0, 100, 2}, true).empty());
}

// ---- The diagram without widgets --------------------------------------------------------------

class FunctionDiagramTest : public FwBuildTest {
protected:
    // The base fixture goes first, then the diagram is built on the ini path. Layout has to
    // follow, because at() and block() read the rectangles it gives the blocks.
    void SetUp() override {
        FwBuildTest::SetUp();
        diagram_.emplace(ConfHexFile(iniPath()), status_.Sink());
        diagram_->Layout(kFrame);
    }
    // The middle of block 1 to 8; 0 for a place in the frame below the blocks.
    PixelPoint at(int block) const {
        // This is y = 467. The eight blocks end at 168 + 8 * 32 = 424 and the frame at 616, so the
        // point is in the frame but on no block.
        if (block == 0) {
            return {kFrame.left + 10, kFrame.top + 300};
        }
        // Blocks count from 1 here and from 0 in the vector. Block 0 must have been dealt with
        // above, since 0 - 1 turned into a size_t would be a huge index.
        return Inside(diagram_->Blocks()[static_cast<std::size_t>(block - 1)].rc);
    }
    const FunctionBlock& block(int n) const { return diagram_->Blocks()[static_cast<std::size_t>(n - 1)]; }
    // Press and release at one point with no move between them. A test that is about highlighting
    // sends OnMouseMove itself.
    void click(int n) {
        diagram_->OnLButtonDown(at(n));
        diagram_->OnLButtonUp(at(n));
    }

    // Optional so that it can be built in SetUp, once the base fixture is ready, and not together
    // with the fixture object.
    std::optional<FunctionDiagram> diagram_;
};

// The blocks leave one pixel of the frame free at the left, top and right: 365 becomes 366, 167
// becomes 168 and 508 becomes 507. They follow each other without a gap, so block 8 runs from 392
// to 424.
TEST_F(FunctionDiagramTest, EightBlocksOf32PixelsFromTheTopOfTheFrame) {
    const std::vector<std::string> names = {"TP Order",    "Gesture",      "Auto Mapping", "Liftup Filter",
                                            "Water Clear", "Point Filter", "Big Area",     "Point ID"};
    for (int n = 1; n <= 8; ++n) {
        EXPECT_EQ(block(n).name, names[static_cast<std::size_t>(n - 1)]);
        EXPECT_EQ(block(n).rc, (PixelRect{366, 168 + 32 * (n - 1), 507, 200 + 32 * (n - 1)}));
    }
    // Before the first click there is already a name to show, and 0 is the number that stands for
    // no block.
    EXPECT_EQ(diagram_->SelectedName(), "No operation");
    EXPECT_EQ(diagram_->SelectedBlock(), 0);
}

enum class Act { Down, Move, Up };
struct Step {
    Act act;
    int block;  // 0: in the frame below the blocks
};
struct PointerCase {
    const char* name;
    std::vector<Step> steps;
    // 0 when the steps select nothing.
    int selected;
    std::string label;
};

class FunctionDiagramPointerTest : public FunctionDiagramTest,
                                   public ::testing::WithParamInterface<PointerCase> {};

// A press is remembered until the release, which selects the block only if it is the same one. The
// pending block equals the selected one here because nothing in this fixture runs the routine; on
// the page it returns to 0 once the routine has run.
TEST_P(FunctionDiagramPointerTest, ABlockIsSelectedOnlyWhenPressedAndReleasedOverIt) {
    const PointerCase& c = GetParam();
    for (const Step& step : c.steps) {
        switch (step.act) {
            case Act::Down:
                diagram_->OnLButtonDown(at(step.block));
                break;
            case Act::Move:
                diagram_->OnMouseMove(at(step.block));
                break;
            case Act::Up:
                diagram_->OnLButtonUp(at(step.block));
                break;
        }
    }
    EXPECT_EQ(diagram_->SelectedBlock(), c.selected);
    EXPECT_EQ(diagram_->PendingBlock(), c.selected);
    EXPECT_EQ(diagram_->SelectedLabel(), c.label);
    // Looks at every block, because the one that was pressed need not be the one under the pointer
    // at the release.
    for (const FunctionBlock& b : diagram_->Blocks()) {
        EXPECT_FALSE(b.bPressed) << b.name;
    }
}

// The label has its own wording: block 4 is drawn as "Liftup Filter" but reported as "Lift up
// filter". AwayAndBack shows that leaving a pressed block does not cancel the press. In
// TheLastClickCounts the press on 3 released on 4 is no click, so the selection ends at 7 after
// the clicks on 2 and 7.
INSTANTIATE_TEST_SUITE_P(
    Clicks, FunctionDiagramPointerTest,
    ::testing::Values(
        PointerCase{"PressOnThreeReleaseOnFour",
                    {{Act::Down, 3}, {Act::Move, 4}, {Act::Up, 4}},
                    0,
                    "Current Selected Function: No operation"},
        PointerCase{
            "ClickOnFour", {{Act::Down, 4}, {Act::Up, 4}}, 4, "Current Selected Function: Lift up filter"},
        PointerCase{"ClickOnOne", {{Act::Down, 1}, {Act::Up, 1}}, 1, "Current Selected Function: TP Oeder"},
        PointerCase{"ReleasedBelowTheBlocks",
                    {{Act::Down, 2}, {Act::Up, 0}},
                    0,
                    "Current Selected Function: No operation"},
        PointerCase{"PressedBelowTheBlocks",
                    {{Act::Down, 0}, {Act::Up, 5}},
                    0,
                    "Current Selected Function: No operation"},
        PointerCase{"AwayAndBack",
                    {{Act::Down, 6}, {Act::Move, 0}, {Act::Move, 6}, {Act::Up, 6}},
                    6,
                    "Current Selected Function: Point filter"},
        PointerCase{
            "TheLastClickCounts",
            {{Act::Down, 2}, {Act::Up, 2}, {Act::Down, 3}, {Act::Up, 4}, {Act::Down, 7}, {Act::Up, 7}},
            7,
            "Current Selected Function: Big area"}),
    [](const auto& p) { return std::string(p.param.name); });

// OnMouseMove returns what the page has to do: a help text to show, if there is a new one, and the
// rectangles to paint again. The state itself is kept in bHover of the blocks.
TEST_F(FunctionDiagramTest, ThePointerHighlightsAndTheSelectedBlockStaysHighlighted) {
    FunctionDiagram::PointerResult r = diagram_->OnMouseMove(at(3));
    EXPECT_EQ(r.description, " ") << "Auto Mapping's help is a single blank";
    EXPECT_EQ(r.invalidate, (std::vector<PixelRect>{block(3).rc}));
    EXPECT_TRUE(block(3).bHover);

    // Both blocks have to be painted again, the one left first and then the one entered; without
    // the first rectangle the old highlight would stay on the screen.
    r = diagram_->OnMouseMove(at(5));
    EXPECT_EQ(r.description, "To clear the fault touch caused by sweeping out water");
    EXPECT_FALSE(block(3).bHover);
    EXPECT_EQ(r.invalidate, (std::vector<PixelRect>{block(3).rc, block(5).rc}));

    // A selected block is exempt when the pointer leaves it. Selecting block 6 alone does not
    // clear block 5; that happens at the next move, so 6 and 7 are then highlighted together, one
    // as selected and one as pointed at.
    click(5);
    diagram_->OnMouseMove(at(6));
    EXPECT_TRUE(block(5).bHover) << "the selected block keeps its highlight";
    click(6);
    r = diagram_->OnMouseMove(at(7));
    EXPECT_FALSE(block(5).bHover) << "until another block is selected and the pointer moves on";
    EXPECT_TRUE(block(6).bHover);
    EXPECT_TRUE(block(7).bHover);

    // No description differs from the blank one of block 3: nullopt brings no new text, while " "
    // is itself a text to show.
    r = diagram_->OnMouseMove(at(6));
    EXPECT_EQ(r.description, std::nullopt) << "block 6 was still highlighted";
}

struct RoutineCase {
    int block;
    std::set<int> shown;
    // An expectation of nullopt means that the routine gives no value for this property of the
    // control.
    std::optional<std::string> firstCheckText;
    std::optional<bool> firstCheckEnabled;
    std::optional<std::string> label1, label2;
    bool pinOrder;
};

class BlockRoutineTest : public FunctionDiagramTest, public ::testing::WithParamInterface<RoutineCase> {};

// RunBlock returns the changes as data, so they can be checked without widgets. The set of visible
// ids is compared at the end, and that also catches a visible control which the routine fails to
// list.
TEST_P(BlockRoutineTest, EachBlockShowsItsOwnSubFunctions) {
    const RoutineCase& c = GetParam();
    const std::optional<BlockRoutine> routine = diagram_->RunBlock(c.block);
    ASSERT_TRUE(routine);
    EXPECT_EQ(routine->runsPinOrder, c.pinOrder);
    std::set<int> shown;
    for (const fnblocks::SubFunction& control : routine->controls) {
        if (control.visible) {
            shown.insert(control.id);
        }
        // Turned into an optional std::string so that the comparison is by content and can also
        // tell "no text given" from a text.
        const auto text = control.text ? std::optional<std::string>(*control.text) : std::nullopt;
        // These checks run only for controls the routine lists. For blocks 2, 3 and 7 the
        // comparison of the shown ids makes sure that the first check box is among them.
        if (control.id == IDC_SUB_CHECK_1) {
            EXPECT_EQ(text, c.firstCheckText);
            EXPECT_EQ(control.enabled, c.firstCheckEnabled);
        } else if (control.id == IDC_SUB_LABEL_1) {
            EXPECT_EQ(text, c.label1);
        } else if (control.id == IDC_SUB_LABEL_2) {
            EXPECT_EQ(text, c.label2);
        }
    }
    EXPECT_EQ(shown, c.shown);
}

const std::set<int> kAll(kSubFunctionControls.begin(), kSubFunctionControls.end());

// Blocks 3 and 7 differ here only in their two label texts, and their first check box is visible
// but disabled. Block 2 shows that same check box enabled and with another text. Block 1 is the
// one that runs the pin order; the others in the list hide everything.
INSTANTIATE_TEST_SUITE_P(
    Blocks, BlockRoutineTest,
    ::testing::Values(
        RoutineCase{1, {}, {}, {}, {}, {}, true},
        RoutineCase{2, {IDC_SUB_CHECK_1}, "Support more gesture ", true, {}, {}, false},
        RoutineCase{3, kAll, "Subfunction", false, "X_Maximum_Pixel:", "Y_Maximum_Pixel:", false},
        RoutineCase{4, {}, {}, {}, {}, {}, false}, RoutineCase{5, {}, {}, {}, {}, {}, false},
        RoutineCase{6, {}, {}, {}, {}, {}, false},
        RoutineCase{7, kAll, "Subfunction", false, "Peak_Value_Min:", "Diff_Value_Over_Num:", false},
        RoutineCase{8, {}, {}, {}, {}, {}, false}),
    [](const auto& p) { return "Block" + std::to_string(p.param.block); });

// 0, the number for no selection, and 9, one past the last block, give no routine instead of an
// index outside the vector.
TEST_F(FunctionDiagramTest, OnlyBlocksOneToEightHaveARoutine) {
    EXPECT_EQ(diagram_->RunBlock(0), std::nullopt);
    EXPECT_EQ(diagram_->RunBlock(9), std::nullopt);
}

struct SwitchCase {
    const char* name;
    std::optional<std::string> stored;  // none: the key is missing
    RadioCheck radios;
};

class SwitchReadTest : public FunctionDiagramTest, public ::testing::WithParamInterface<SwitchCase> {};

TEST_P(SwitchReadTest, OnlyTwoSlashesCheckDisable) {
    const SwitchCase& c = GetParam();
    // Without a stored value no file is written at all, so the missing key is tested together with
    // a missing section and file.
    if (c.stored) {
        writeIni("[Func]\r\nWATER_CLEAR=" + *c.stored + "\r\n");
    }
    // The diagram was built in SetUp, before the file was written. The expected Disable therefore
    // needs RunBlock to read the switch when it is called and not keep a value from construction.
    EXPECT_EQ(diagram_->RunBlock(5)->radios, c.radios);
}

// The whole value has to equal "//". "///" starts with it and still counts as enabled, so a
// comparison of the beginning would be wrong.
INSTANTIATE_TEST_SUITE_P(Values, SwitchReadTest,
                         ::testing::Values(SwitchCase{"Off", "//", RadioCheck::Disable},
                                           SwitchCase{"Blank", " ", RadioCheck::Enable},
                                           SwitchCase{"Empty", "", RadioCheck::Enable},
                                           SwitchCase{"Text", "OFF", RadioCheck::Enable},
                                           SwitchCase{"SlashesAndMore", "///", RadioCheck::Enable},
                                           SwitchCase{"Missing", std::nullopt, RadioCheck::Enable}),
                         [](const auto& p) { return std::string(p.param.name); });

// Disable stores "//" and Enable stores a single blank; the key is not removed. The file comes
// into being with the first real write, which is why its absence shows that nothing was written.
TEST_F(FunctionDiagramTest, EnableAndDisableSwitchTheSelectedBlockFromTwoOn) {
    diagram_->OnDisable();
    EXPECT_FALSE(std::filesystem::exists(iniPath())) << "nothing selected, nothing written";
    click(1);
    diagram_->OnDisable();
    EXPECT_FALSE(std::filesystem::exists(iniPath())) << "TP Order has no switch";

    click(2);
    diagram_->OnDisable();
    EXPECT_EQ(readIni(), "[Func]\r\nGESTURE_FUNC=//\r\n");
    EXPECT_EQ(diagram_->RunBlock(2)->radios, RadioCheck::Disable);
    // Two writes for one key leave one line: "//" is replaced by the blank, and the new key stands
    // after GESTURE_FUNC in the same section.
    click(8);
    diagram_->OnDisable();
    diagram_->OnEnable();
    EXPECT_EQ(readIni(), "[Func]\r\nGESTURE_FUNC=//\r\nPOINT_ID_PROC= \r\n");
}

TEST_F(FunctionDiagramTest, AFailedSwitchWriteIsReported) {
    // remove() deletes a folder only when it is empty, which holds as long as no switch has been
    // written. The writer does not create the folder, so the next write has to fail.
    std::filesystem::remove(startDir() / "res");
    click(3);
    diagram_->OnDisable();
    ASSERT_EQ(status_.entries.size(), 1u);
    EXPECT_EQ(status_.entries[0].level, 1);
    // The path and the beginning are fixed; the reason after the colon is left open.
    EXPECT_TRUE(status_.entries[0].text.starts_with("Write " + iniPath().string() + " failed: "))
        << status_.entries[0].text;
}

// ---- The page ---------------------------------------------------------------------------------

class FunctionPageTest : public FwBuildTest {
protected:
    void SetUp() override {
        FwBuildTest::SetUp();
        // Answers each message box with Yes and keeps its text, so no test waits for a user and a
        // test can check that nothing was asked. The handler captures the fixture and must not
        // outlive it.
        previous_ = SetMessageBoxHandler([this](const MessageBoxRequest& r) {
            questions_.push_back(r.text.toStdString());
            return QMessageBox::Yes;
        });
        window_ = std::make_unique<CHexPlatformDlg>(status_.Sink());
        window_->CreateModeless(CHexPlatformDlg::kTemplateId, nullptr);
        window_->show();
        param_ = qobject_cast<CDlgParam*>(window_->TabCtrl()->Page(0));
        ASSERT_NE(param_, nullptr);
        param_->grab();  // a paint lays the blocks out
    }
    // The window goes first, while the handler is still in place, so that a question asked during
    // the closing is answered too. One test has already destroyed the window by then, so
    // DestroyWindow has to bear a second call.
    void TearDown() override {
        window_->DestroyWindow();
        window_.reset();
        SetMessageBoxHandler(previous_);
        FwBuildTest::TearDown();
    }
    // The rectangles are in the page's own coordinates and can be sent to it unchanged. They are
    // valid only after a paint, which SetUp brings about.
    QPoint at(int block) const {
        const PixelPoint p = Inside(param_->Diagram().Blocks()[static_cast<std::size_t>(block - 1)].rc);
        return {p.x, p.y};
    }
    // sendEvent delivers at once and straight to the page, past the search for the widget under
    // the pointer. That search is checked separately with childAt in the first test.
    void mouse(QEvent::Type type, QPoint local, Qt::MouseButtons held) {
        QMouseEvent event(type, QPointF(local), QPointF(param_->mapToGlobal(local)), Qt::LeftButton, held,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(param_, &event);
    }
    void press(int block) { mouse(QEvent::MouseButtonPress, at(block), Qt::LeftButton); }
    // No button is held any more, since Qt reports the buttons as they are after the event.
    void release(int block) { mouse(QEvent::MouseButtonRelease, at(block), Qt::NoButton); }
    void click(int block) {
        press(block);
        release(block);
    }
    QLabel* Label(int id) const { return qobject_cast<QLabel*>(param_->GetDlgItem(id)); }
    QRadioButton* Radio(int id) const { return qobject_cast<QRadioButton*>(param_->GetDlgItem(id)); }
    std::set<int> shownSubFunctions() const {
        std::set<int> shown;
        for (int id : kSubFunctionControls) {
            // isHidden asks whether the control itself was hidden, whereas isVisible would also be
            // false because of a hidden parent.
            if (!param_->GetDlgItem(id)->isHidden()) {
                shown.insert(id);
            }
        }
        return shown;
    }

    MessageBoxHandler previous_;
    std::vector<std::string> questions_;
    std::unique_ptr<CHexPlatformDlg> window_;
    // Points into window_ and must not be used after that is reset.
    CDlgParam* param_ = nullptr;
};

TEST_F(FunctionPageTest, ThePageStartsWithNothingSelectedAndTheControlsInPlace) {
    // The template's place beside the Tx grid; the two move along together where the font in use
    // makes the parameter labels on their left wider than the template.
    const QRect frame = param_->GetDlgItem(IDC_FUNCTION_FRAME)->geometry();
    // The same size as kFrame: 508 - 365 = 143 and 616 - 167 = 449.
    EXPECT_EQ(frame.size(), QSize(143, 449));
    EXPECT_EQ(frame.topLeft() - param_->GetDlgItem(IDC_GRID_TX)->pos(), QPoint(365, 167) - QPoint(198, 148));
    EXPECT_TRUE(param_->GetDlgItem(IDC_FUNCTION_FRAME)->isHidden());
    EXPECT_EQ(Label(IDC_SELECTED_FUNCTION)->text(), QStringLiteral("Current Selected Function:"));
    EXPECT_TRUE(shownSubFunctions().empty());
    EXPECT_FALSE(Radio(IDC_ENABLE)->isChecked());
    EXPECT_FALSE(Radio(IDC_DISABLE)->isChecked());
    EXPECT_FALSE(param_->GetDlgItem(IDC_DESCRIPTION)->isEnabled());
    // The fixture for the bare diagram starts without an ini file, so this line was written when
    // the window opened: a switch gets its default, a single blank.
    EXPECT_NE(readIni().find("GESTURE_FUNC= \r\n"), std::string::npos);
    // The frame around the diagram lets the pointer through to the page.
    const QPoint inWindow = param_->mapTo(window_.get(), at(5));
    EXPECT_EQ(window_->childAt(inWindow), param_);
}

TEST_F(FunctionPageTest, PressingOnOneBlockAndReleasingOnAnotherSelectsNothing) {
    press(3);
    // Index 2 is block 3, as the vector counts from 0.
    EXPECT_TRUE(param_->Diagram().Blocks()[2].bPressed);
    release(4);
    EXPECT_EQ(Label(IDC_SELECTED_FUNCTION)->text(), QStringLiteral("Current Selected Function:"));
    EXPECT_FALSE(param_->Diagram().Blocks()[2].bPressed);
    EXPECT_FALSE(param_->Diagram().Blocks()[3].bPressed);
    // Both radios start unchecked, and a routine for block 3 would have checked one of them.
    EXPECT_FALSE(Radio(IDC_ENABLE)->isChecked()) << "no routine ran";

    click(4);
    EXPECT_EQ(Label(IDC_SELECTED_FUNCTION)->text(),
              QStringLiteral("Current Selected Function: Lift up filter"));
    EXPECT_TRUE(Radio(IDC_ENABLE)->isChecked());
    EXPECT_FALSE(Radio(IDC_DISABLE)->isChecked());
    EXPECT_EQ(param_->Diagram().PendingBlock(), 0) << "the routine has run";
}

TEST_F(FunctionPageTest, GestureDisabledStaysDisabledWhenSelectedAgain) {
    click(2);
    EXPECT_EQ(shownSubFunctions(), (std::set<int>{IDC_SUB_CHECK_1}));
    // One check box serves several blocks. The pointer is kept through the test to follow how each
    // routine sets it: enabled for block 2, disabled for block 7, enabled again.
    auto* check = qobject_cast<QCheckBox*>(param_->GetDlgItem(IDC_SUB_CHECK_1));
    EXPECT_EQ(check->text(), QStringLiteral("Support more gesture "));
    EXPECT_TRUE(check->isEnabled());
    Radio(IDC_DISABLE)->click();
    // Read through a new object, so the value comes from the file and not from the page's state.
    EXPECT_EQ(ConfHexFile(iniPath()).Read("Func", "GESTURE_FUNC"), "//");

    click(7);
    EXPECT_TRUE(Radio(IDC_ENABLE)->isChecked());
    EXPECT_EQ(shownSubFunctions().size(), 8u);
    EXPECT_EQ(Label(IDC_SUB_LABEL_2)->text(), QStringLiteral("Diff_Value_Over_Num:"));
    EXPECT_FALSE(check->isEnabled());

    // The radio now comes from the stored "//", since block 7 had switched it to Enable in
    // between.
    click(2);
    EXPECT_TRUE(Radio(IDC_DISABLE)->isChecked());
    EXPECT_FALSE(Radio(IDC_ENABLE)->isChecked());
    EXPECT_TRUE(check->isEnabled());
    Radio(IDC_ENABLE)->click();
    EXPECT_NE(readIni().find("GESTURE_FUNC= \r\n"), std::string::npos);
}

TEST_F(FunctionPageTest, PointingAtABlockShowsItsHelp) {
    auto* help = qobject_cast<QPlainTextEdit*>(param_->GetDlgItem(IDC_DESCRIPTION));
    mouse(QEvent::MouseMove, at(4), Qt::NoButton);
    EXPECT_EQ(help->toPlainText(), QStringLiteral("Filter when finger lifts up, to avoid broken line"));
    // The blank help of block 3 has to replace the text of block 4; treating it as "no help" would
    // leave the old text standing.
    mouse(QEvent::MouseMove, at(3), Qt::NoButton);
    EXPECT_EQ(help->toPlainText(), QStringLiteral(" "));
}

TEST_F(FunctionPageTest, EveryBlockShowsItsWholeNameInTheFontInUse) {
    const FunctionDiagramView* view = nullptr;
    // Keeps the first child of the right type and passes over the rest. findChildren also goes
    // through nested widgets.
    for (const QWidget* w : param_->findChildren<QWidget*>()) {
        view = view != nullptr ? view : dynamic_cast<const FunctionDiagramView*>(w);
    }
    ASSERT_NE(view, nullptr);
    const QFont font = view->NameFont();
    const QFontMetrics metrics(font);
    for (const FunctionBlock& block : param_->Diagram().Blocks()) {
        // The name starts kTextIndent pixels into the block, so only the remaining width counts. A
        // wider font or a longer name fails here before it is cut off on the page.
        EXPECT_LE(metrics.horizontalAdvance(QString::fromStdString(block.name)),
                  block.rc.Width() - FunctionDiagram::kTextIndent)
            << block.name << " in " << font.toString().toStdString();
    }
}

TEST_F(FunctionPageTest, ANormalBlockIsPaintedLightAtTheTopAndDarkAtTheBottom) {
    const PixelRect rc = param_->Diagram().Blocks()[1].rc;
    ASSERT_EQ(rc.Height(), 32);
    // Each grab paints the page afresh, so the second one below shows the state after the move.
    const QImage image = param_->grab().toImage();
    // The topmost row inside the border, where the last fill lies over all the others. The row at
    // bottom - 2 is the lowest one inside and is reached by the first fill only.
    EXPECT_EQ(image.pixelColor(rc.left + 5, rc.top + 1), QColor(201, 213, 213));
    EXPECT_EQ(image.pixelColor(rc.left + 5, rc.bottom - 2), QColor(132, 133, 133));
    EXPECT_EQ(image.pixelColor(rc.left + 5, 600), QColor(180, 210, 255)) << "the frame below the blocks";

    mouse(QEvent::MouseMove, at(2), Qt::NoButton);
    const QImage highlighted = param_->grab().toImage();
    // Taken at the right end, because the fills of a highlighted block draw back from the left.
    // The last one, and with it the lightest colour, covers only the columns up to right - 1.
    EXPECT_EQ(highlighted.pixelColor(rc.right - 2, rc.top + 1), QColor(248, 251, 248));
}

// The editor is a window of its own and does not block: click(1) returns while it is open. The
// rest of the routine, unchecking the radios, is put off until the editor closes.
TEST_F(FunctionPageTest, TpOrderRunsTheEditorAndUnchecksTheRadiosWhenItCloses) {
    click(2);
    ASSERT_TRUE(Radio(IDC_ENABLE)->isChecked());
    click(1);
    CPanelPage* editor = param_->PinOrderEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->isVisible());
    EXPECT_TRUE(editor->isWindow());
    EXPECT_TRUE(shownSubFunctions().empty());
    EXPECT_TRUE(Radio(IDC_ENABLE)->isChecked()) << "the radios change when the editor closes";

    // The page stays usable; a block clicked meanwhile is selected but its routine does not run.
    click(3);
    EXPECT_EQ(Label(IDC_SELECTED_FUNCTION)->text(), QStringLiteral("Current Selected Function: Mapping"));
    // Block 3's routine would show all eight sub-functions, so an empty set proves that it has not
    // run.
    EXPECT_TRUE(shownSubFunctions().empty());
    EXPECT_EQ(param_->PinOrderEditor(), editor) << "still the one editor";

    editor->close();
    EXPECT_EQ(param_->PinOrderEditor(), nullptr);
    EXPECT_FALSE(Radio(IDC_ENABLE)->isChecked());
    EXPECT_FALSE(Radio(IDC_DISABLE)->isChecked());
    // The click on block 3 is dropped, not made up for later: its routine would have checked a
    // radio.
    EXPECT_EQ(param_->Diagram().PendingBlock(), 0);
    EXPECT_TRUE(questions_.empty()) << "no pin placed";

    // Block 3 was the last one selected and has a switch, so TP Order is selected again before the
    // radios are clicked. This also shows that a closed editor can be opened anew.
    click(1);
    ASSERT_NE(param_->PinOrderEditor(), nullptr);
    param_->PinOrderEditor()->close();
    const std::string file = readIni();
    Radio(IDC_ENABLE)->click();
    Radio(IDC_DISABLE)->click();
    EXPECT_EQ(readIni(), file) << "TP Order has no switch";
}

TEST_F(FunctionPageTest, ClosingTheWindowEndsTheEditorWithoutItsQuestion) {
    click(1);
    CPanelPage* editor = param_->PinOrderEditor();
    ASSERT_NE(editor, nullptr);
    editor->grab();
    const pinorder::PinOrderLayout layout = pinorder::LayOutPinOrder({15, 10}, editor->height());
    // Drags the first Tx pin onto the first row. The layout is worked out from the same {15, 10}
    // and height as the editor uses, so that the rectangles match. The link is what gives the test
    // its point: without one the editor closes silently in any case.
    editor->Model().OnLButtonDown({15, 10}, Inside(layout.txPins[0].rect));
    editor->Model().OnLButtonUp({15, 10}, Inside(layout.rows[0].target));
    ASSERT_EQ(editor->Model().Links(), 1);

    // Destroying the window must take the open editor with it, even though that is a window of its
    // own.
    window_->DestroyWindow();
    EXPECT_EQ(param_->PinOrderEditor(), nullptr);
    EXPECT_TRUE(questions_.empty());
    EXPECT_EQ(ConfHexFile(iniPath()).Read("Param", "TP_TX_ORDER"), "");
}

}  // namespace
}  // namespace fwtest
