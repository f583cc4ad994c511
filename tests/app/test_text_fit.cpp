// Every page, tab page and dialog of the program, opened at its default size, shows each label,
// button, check box, radio and tab whole. The check measures with each widget's own font and style,
// so it holds for whatever font the platform gives (the offscreen platform's differs from X's).

#include "CaseName.h"
#include "MainWindowTestSupport.h"

#include "app/WorkbenchPages.h"
#include "fwbuild/CHexPlatformDlg.h"
#include "rawdata/record/DistributionChart.h"
#include "rawdata/ui/CConfTabCtrl.h"
#include "rawdata/ui/CConfigDlg.h"
#include "rawdata/ui/PlainGridSources.h"
#include "rawdata/ui/adc/CToolsTabADCData.h"
#include "rawdata/ui/app/CCatchDlg.h"
#include "rawdata/ui/calib/CClbDlg.h"
#include "rawdata/ui/noise/CNoiseTestDlg.h"
#include "rawdata/ui/record/CChartDlg.h"
#include "shell/AppPaths.h"
#include "shell/CAboutDlg.h"
#include "shell/CommTable.h"
#include "shell/settings/CSettingDlg.h"
#include "shell/widgets/TextFit.h"
#include "tools/CToolsDlg.h"
#include "tools/tabs/CToolsTabCtrl.h"

#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QTabBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>
#include <ostream>
#include <string>

namespace shelltest {
namespace {

class TextFitTest;

struct Screen {
    const char* name;
    // Opens the page, tab page or dialog in the program's window and returns the widget to look at.
    std::function<QWidget*(TextFitTest&)> open;
    // False for a window that holds no label, button or tab (the debug window: a log box only).
    bool showsTexts = true;
};

void PrintTo(const Screen& screen, std::ostream* os) {
    *os << screen.name;
}

// The program's window, opened at its default size, and the ways to its pages and dialogs.
class PagesTest : public MainWindowTest {
public:
    void SetUp() override {
        MainWindowTest::SetUp();
        ASSERT_TRUE(startDir_.isValid());
        g_strCurDir = startDir_.path();
        window_ = std::make_unique<CMainDlg>(TactilabWorkbenchParts());
        window_->Open();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
    }
    void TearDown() override {
        dialog_.reset();
        window_.reset();
        g_strCurDir.clear();
        MainWindowTest::TearDown();
    }

    CMainDlg& Window() { return *window_; }
    QWidget* Page(int toolbarId) {
        window_->OnToolbarCommand(toolbarId);
        return window_->CurrentPage();
    }
    CConfigDlg* Config() { return qobject_cast<CConfigDlg*>(Page(kConfigPage)); }
    QWidget* ConfigTab(int index) {
        CConfTabCtrl* tabs = Config()->TabControl();
        tabs->TabBar()->setCurrentIndex(index);
        tabs->OnLButtonDown();
        return tabs->Page(index);
    }
    QWidget* ToolsTab(unsigned index) {
        auto* tools = qobject_cast<CToolsDlg*>(Page(kToolsPage));
        auto* tabs = tools->findChild<CToolsTabCtrl*>();
        tabs->TabBar()->setCurrentIndex(static_cast<int>(index));
        return tabs->Page(index);
    }
    QWidget* BuildTab(int index) {
        window_->OnToolbarCommand(kBuildWindow);
        auto* build = qobject_cast<CHexPlatformDlg*>(window_->HexPlatformDlg());
        build->TabCtrl()->ShowPage(index);
        return build->TabCtrl()->Page(index);
    }
    // A dialog the test owns, shown beside the window.
    QWidget* Own(QWidget* dialog) {
        dialog_.reset(dialog);
        dialog->show();
        return dialog;
    }

    static constexpr int kConfigPage = 1000;
    static constexpr int kToolsPage = 1005;
    static constexpr int kBuildWindow = 1006;

private:
    QTemporaryDir startDir_;
    std::unique_ptr<QWidget> dialog_;
};

class TextFitTest : public PagesTest, public ::testing::WithParamInterface<Screen> {};

// "QLabel ctrl_1229" or "QPushButton" when the widget has no name.
std::string describe(const QWidget* w) {
    std::string text = w->metaObject()->className();
    if (!w->objectName().isEmpty()) {
        text += " " + w->objectName().toStdString();
    }
    return text;
}

TEST_P(TextFitTest, EveryTextIsShownWhole) {
    QWidget* root = GetParam().open(*this);
    ASSERT_NE(root, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(root->window()));
    QApplication::processEvents();
    ASSERT_TRUE(root->window()->isVisible());

    int looked = 0;
    for (QWidget* w : root->findChildren<QWidget*>()) {
        const bool showsText = qobject_cast<QLabel*>(w) != nullptr ||
                               qobject_cast<QAbstractButton*>(w) != nullptr ||
                               qobject_cast<QTabBar*>(w) != nullptr;
        // A tab page not in front is looked at as it shows when it is.
        if (!showsText || !w->isVisibleTo(root)) {
            continue;
        }
        ++looked;
        const QString cut = controls::CutText(w);
        EXPECT_TRUE(cut.isEmpty()) << describe(w) << " shows \"" << cut.toStdString()
                                   << "\" cut: " << w->width() << " px wide in font "
                                   << w->font().toString().toStdString();
    }
    EXPECT_EQ(looked > 0, GetParam().showsTexts) << looked << " texts found";
}

// The noise grid, shown by the header's "Noise" field, shows every column (the row titles, one per
// receive channel, the total) in its width at the page's default size, each at least as wide as
// its title.
TEST_F(PagesTest, NoiseGridShowsEveryColumn) {
    CConfigDlg* page = Config();
    ASSERT_NE(page, nullptr);
    const rawdata::LayoutRect header = page->HeaderRect();
    QTest::mouseClick(page, Qt::LeftButton, {}, QPoint(header.right() - 5, 8));
    ASSERT_EQ(page->HeaderSelection(), 1);
    auto* grid = qobject_cast<QTableView*>(page->Control(CConfigDlg::kNoiseGrid));
    ASSERT_NE(grid, nullptr);
    ASSERT_TRUE(grid->isVisible());
    QApplication::processEvents();

    const int columns = grid->model()->columnCount();
    ASSERT_EQ(columns, static_cast<int>(rawdata::UsedRx()) + 2);
    const QFontMetrics metrics = grid->horizontalHeader()->fontMetrics();
    for (int c = 0; c < columns; ++c) {
        const QString title = grid->model()->headerData(c, Qt::Horizontal).toString();
        EXPECT_LE(grid->columnViewportPosition(c) + grid->columnWidth(c), grid->viewport()->width())
            << "column \"" << title.toStdString() << "\" (" << c + 1 << " of " << columns
            << ") lies outside the grid's " << grid->viewport()->width() << " px";
        EXPECT_GE(grid->columnWidth(c), metrics.horizontalAdvance(title))
            << "column \"" << title.toStdString() << "\"";
    }
}

const Screen kScreens[] = {
    {"main_window", [](TextFitTest& t) -> QWidget* { return &t.Window(); }},
    {"configuration_page_mcap_config_tab", [](TextFitTest& t) { return t.ConfigTab(0); }},
    {"configuration_page_mcap_application_tab", [](TextFitTest& t) { return t.ConfigTab(1); }},
    {"configuration_page_scap_config_tab", [](TextFitTest& t) { return t.ConfigTab(2); }},
    {"configuration_page_around_its_tabs", [](TextFitTest& t) -> QWidget* { return t.Config(); }},
    {"points_page", [](TextFitTest& t) { return t.Page(1001); }},
    {"graph_page", [](TextFitTest& t) { return t.Page(1002); }},
    {"picture_page", [](TextFitTest& t) { return t.Page(1003); }},
    {"register_page", [](TextFitTest& t) { return t.Page(1004); }},
    {"tools_page", [](TextFitTest& t) { return t.Page(TextFitTest::kToolsPage); }},
    {"tools_fw_config_tab", [](TextFitTest& t) { return t.ToolsTab(0); }},
    {"tools_edge_calculator_tab", [](TextFitTest& t) { return t.ToolsTab(1); }},
    {"tools_tri_file_tab", [](TextFitTest& t) { return t.ToolsTab(2); }},
    {"build_window_parameter_tab", [](TextFitTest& t) { return t.BuildTab(0); }},
    {"build_window_build_tab", [](TextFitTest& t) { return t.BuildTab(1); }},
    {"debug_window",
     [](TextFitTest& t) {
         t.Window().OnToolbarCommand(1007);
         return t.Window().DebugDlg();
     },
     false},
    {"settings_dialog", [](TextFitTest& t) { return t.Own(new CSettingDlg(&t.Window())); }},
    {"about_box", [](TextFitTest& t) { return t.Own(new CAboutDlg(&t.Window())); }},
    {"noise_test_dialog",
     [](TextFitTest& t) -> QWidget* { return CNoiseTestDlg::Open(t.Config(), nullptr); }},
    {"capture_dialog", [](TextFitTest& t) -> QWidget* { return CCatchDlg::Open(t.Config()); }},
    {"calibration_dialog", [](TextFitTest& t) { return t.Own(new CClbDlg(t.Config())); }},
    {"record_chart_dialog",
     [](TextFitTest& t) {
         return t.Own(new CChartDlg(rawdata::SetupChart(rawdata::ChartProfile{}), t.Config()));
     }},
    {"adc_capture_dialog",
     [](TextFitTest& t) { return t.Own(new CToolsTabADCData(t.Config(), [] { return CurrentComm(); })); }},
};

INSTANTIATE_TEST_SUITE_P(EveryScreen, TextFitTest, ::testing::ValuesIn(kScreens),
                         [](const auto& row) { return CaseName(row.param.name); });

}  // namespace
}  // namespace shelltest
