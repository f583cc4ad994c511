// Every page, tab page and dialog of the program, opened at its default size (the window's opening
// size, 1032 x 660), shows each label, button, check box, radio and tab whole, each cell and column
// title of its grids and lists whole (filled with the largest figures the chip can give), and every
// control inside the area it shows. The check measures with each widget's own font and style, so it
// holds for whatever font the platform gives (the offscreen platform's differs from X's).

#include "CaseName.h"
#include "OpeningWindowTest.h"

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
#include "rawdata/ui/scap/CConfTabBaseSCap.h"
#include "rawdata/ui/scap/SCapGridViews.h"
#include "shell/AppPaths.h"
#include "shell/CAboutDlg.h"
#include "shell/CommTable.h"
#include "shell/PageMessages.h"
#include "shell/graph/CGraphDlg.h"
#include "shell/settings/CSettingDlg.h"
#include "shell/widgets/ItemTextFit.h"
#include "shell/widgets/TextFit.h"
#include "tools/CToolsDlg.h"
#include "tools/tabs/CToolsTabCtrl.h"

#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QScrollBar>
#include <QTabBar>
#include <QTableView>
#include <QTest>

#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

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

// The program's window, at the size it opens at, and the ways to its pages and dialogs.
class PagesTest : public OpeningWindowTest {
public:
    void TearDown() override {
        dialog_.reset();
        window_.reset();
        g_ChipClass = 0;
        OpeningWindowTest::TearDown();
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
        // Clicked to the front as the operator does: a page laid out while hidden is laid out
        // again when it shows.
        QTest::mouseClick(tabs->TabBar(), Qt::LeftButton, {},
                          tabs->TabBar()->tabRect(static_cast<int>(index)).center());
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

    // The configuration page as shown now, its acquisition stopped so that what a test puts into
    // its grids stays there.
    CConfigDlg* QuietConfig() {
        auto* page = qobject_cast<CConfigDlg*>(window_->CurrentPage());
        if (page != nullptr) {
            page->Engine().StopTicking();
            QApplication::processEvents();
        }
        return page;
    }
    // The current page after it took report (with nMaxPoints point slots read), once its lists
    // show it.
    QWidget* TakeReport(const TouchPacket& report) {
        CPageDlg* page = window_->CurrentPage();
        const auto listedRows = [page] {
            int rows = 0;
            for (const QTableView* list : page->findChildren<QTableView*>()) {
                rows += list->model() != nullptr ? list->model()->rowCount() : 0;
            }
            return rows;
        };
        const int before = listedRows();
        page->HandlePageMessage(WM_TOUCH_PACKET, reinterpret_cast<std::uintptr_t>(&report), 0);
        const bool listed = waitUntil([&] { return listedRows() > before; });
        EXPECT_TRUE(listed) << "the report reached the page's lists";
        QApplication::processEvents();
        return page;
    }

private:
    std::unique_ptr<QWidget> dialog_;
};

class TextFitTest : public PagesTest, public ::testing::WithParamInterface<Screen> {};

// The largest figures the chip gives: raw values are two bytes, differs reach as far either way,
// trims are a byte, pass rates reach 100 %; a noise figure (a spread of raw values) stays below
// the raw values' range, and shows two decimals.
constexpr std::int32_t kLargestRaw = 65535;
constexpr float kLargestNoise = 65535.5f;

// Every grid of the configuration window filled with the largest figures, differs of both signs,
// and noise figures of noise.
void fillWithLargestFigures(CConfigDlg& page, float noise = kLargestNoise) {
    using namespace rawdata;
    page.Engine().WithState([noise](RawDataState& s) {
        for (std::size_t r = 0; r < static_cast<std::size_t>(kMaxChannels); ++r) {
            for (std::size_t c = 0; c < static_cast<std::size_t>(kMaxChannels); ++c) {
                s.raw[r][c] = kLargestRaw;
                s.differ[r][c] = (r + c) % 2 == 0 ? -kLargestRaw : kLargestRaw;
                s.noise[r][c] = noise;
            }
        }
        s.noiseAvg = noise;
        s.noiseRunning = false;
        for (auto* trims : {&s.config.txCap, &s.config.rxCap, &s.config.txOffset, &s.config.rxOffset}) {
            trims->fill(255);
        }
        for (std::size_t b = 0; b < kRegBanks; ++b) {
            s.bank.rxCap[b].fill(255);
            s.bank.rxOffset[b].fill(255);
        }
        s.rawPassRate = 100.0f;
        s.differPassRate = 100.0f;
        for (std::size_t i = 0; i < static_cast<std::size_t>(kMaxSCapValues); ++i) {
            s.scapRaw[i] = kLargestRaw;
            s.scapDiffer[i] = i % 2 == 0 ? -kLargestRaw : kLargestRaw;
            s.scapNoise[i] = noise;
        }
        s.scap.ci.fill(255);
    });
    page.Engine().Publish();
    page.ShowNewestSnapshot();
    QApplication::processEvents();
}

// The header's "Noise" field: the noise grid in place of the touch-position chart.
void showNoiseGrid(CConfigDlg& page) {
    const rawdata::LayoutRect header = page.HeaderRect();
    QTest::mouseClick(&page, Qt::LeftButton, {}, QPoint(header.right() - 5, header.y + 8));
    QApplication::processEvents();
}

// The configuration page filled with the largest figures, in the views that setUp leaves.
QWidget* configWithLargestFigures(PagesTest& t, const std::function<void(CConfigDlg&)>& setUp,
                                  bool noiseGrid) {
    CConfigDlg* page = t.QuietConfig();
    if (page == nullptr) {
        return nullptr;
    }
    if (setUp) {
        setUp(*page);
    }
    fillWithLargestFigures(*page);
    if (noiseGrid) {
        showNoiseGrid(*page);
    }
    return page;
}

// The bank view with Tx channels in all four banks, so that every bank's trim row shows.
void showBankView(CConfigDlg& page) {
    const std::uint32_t tx = rawdata::UsedTx();
    page.Engine().WithState([tx](rawdata::RawDataState& s) {
        s.bankView = true;
        s.bank.txCounts = {static_cast<std::uint8_t>(tx - 3), 1, 1, 1};
    });
    page.SetUsedTx(tx, 3, false);
}

// The self-capacitance views with keys, in layouts of rows rows per group (2: "Left", "Right").
void showSCapViews(PagesTest& t, int rows) {
    auto* scap = qobject_cast<CConfTabBaseSCap*>(t.ConfigTab(CConfTabBaseSCap::kTabItem));
    CConfigDlg* page = t.QuietConfig();
    page->Engine().WithState([rows](rawdata::RawDataState& s) { s.scap.rowsPerGroup = rows; });
    scap->OnKeyNum(4);
}

// A report with every point slot in contact at the largest position and the longest run of raw
// bytes, each 0xff.
TouchPacket largestReport() {
    TouchPacket report{};
    ResetTouchFrame(&report.frame);
    report.frame.count = kTouchSlots;
    report.frame.gesture = 0xFE;
    for (std::size_t i = 0; i < kTouchSlots; ++i) {
        report.frame.event[i] = kEventContact;
        report.frame.position[i] = {kEmptyCoordinate - 1, kEmptyCoordinate - 1};
        report.frame.area[i] = 0xFF;
        report.frame.weight[i] = 0xFF;
        report.frame.extra[i] = 0x0F;
    }
    report.raw.length = 0xFF;
    for (std::uint8_t& byte : report.raw.bytes) {
        byte = 0xFF;
    }
    return report;
}

// The page of toolbarId after the largest report, with as many points as a report can hold.
QWidget* pageWithLargestReport(PagesTest& t, int toolbarId) {
    t.Page(toolbarId);
    g_PanelConf.nMaxPoints = kTouchSlots;
    return t.TakeReport(largestReport());
}

// "QLabel ctrl_1229" or "QPushButton" when the widget has no name.
std::string describe(const QWidget* w) {
    std::string text = w->metaObject()->className();
    if (!w->objectName().isEmpty()) {
        text += " " + w->objectName().toStdString();
    }
    if (const auto* label = qobject_cast<const QLabel*>(w); label != nullptr && !label->text().isEmpty()) {
        text += " \"" + label->text().toStdString() + "\"";
    } else if (const auto* button = qobject_cast<const QAbstractButton*>(w);
               button != nullptr && !button->text().isEmpty()) {
        text += " \"" + button->text().toStdString() + "\"";
    }
    return text;
}

std::string describe(const QRect& r) {
    return "(" + std::to_string(r.x()) + ", " + std::to_string(r.y()) + ") " + std::to_string(r.width()) +
           " x " + std::to_string(r.height());
}

// The column titles and cells of a table that show their texts cut (at most most of them), as
// `title "Total Avr"` or `row 3, column 2 "113.50"`; and columns wider together than the table
// when it cannot scroll to them.
std::vector<std::string> cutItems(const QTableView& view, std::size_t most = 4) {
    std::vector<std::string> cut;
    const QAbstractItemModel* model = view.model();
    if (model == nullptr) {
        return cut;
    }
    const QHeaderView* header = view.horizontalHeader();
    const QModelIndex root = view.rootIndex();
    const int rows = model->rowCount(root);
    const int columns = model->columnCount(root);
    const auto note = [&](const std::string& what, const QString& text, int need, int width) {
        if (cut.size() < most) {
            cut.push_back(what + " \"" + text.toStdString() + "\" (needs " + std::to_string(need) +
                          " px, has " + std::to_string(width) + ")");
        }
    };
    int total = 0;
    for (int c = 0; c < columns; ++c) {
        if (view.isColumnHidden(c)) {
            continue;
        }
        const int width = view.columnWidth(c);
        total += width;
        if (!header->isHidden()) {
            const int need = controls::SectionTitleWidth(*header, c);
            if (need > width) {
                note("title", model->headerData(c, Qt::Horizontal).toString(), need, width);
            }
        }
        for (int r = 0; r < rows; ++r) {
            const QModelIndex index = model->index(r, c, root);
            const int need = controls::CellTextWidth(view, index);
            if (!view.isRowHidden(r) && need > width) {
                note("row " + std::to_string(r) + ", column " + std::to_string(c), index.data().toString(),
                     need, width);
            }
        }
    }
    if (total > view.viewport()->width() && view.horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOff) {
        cut.push_back("columns " + std::to_string(total) + " px wide in " +
                      std::to_string(view.viewport()->width()) + " px that do not scroll");
    }
    return cut;
}

// Widgets that lie in a control which shows only part of them, as it scrolls or draws its own
// parts (a scroll area's view and bars, a combo box's, spin box's or tab strip's inner widgets).
bool insideCompositeControl(const QWidget* w, const QWidget* root) {
    for (const QWidget* p = w->parentWidget(); p != nullptr && p != root; p = p->parentWidget()) {
        if (qobject_cast<const QAbstractScrollArea*>(p) != nullptr ||
            qobject_cast<const QComboBox*>(p) != nullptr ||
            qobject_cast<const QAbstractSpinBox*>(p) != nullptr ||
            qobject_cast<const QTabBar*>(p) != nullptr) {
            return true;
        }
    }
    return false;
}

TEST_P(TextFitTest, EveryTextIsShownWhole) {
    QWidget* root = GetParam().open(*this);
    ASSERT_NE(root, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(root->window()));
    QApplication::processEvents();
    ASSERT_TRUE(root->window()->isVisible());
    if (root->window() == &Window()) {
        ASSERT_EQ(Window().size(), kOpeningSize);
    }

    int looked = 0;
    for (QWidget* w : root->findChildren<QWidget*>()) {
        // A tab page not in front is looked at as it shows when it is.
        if (!w->isVisibleTo(root)) {
            continue;
        }
        const bool showsText = qobject_cast<QLabel*>(w) != nullptr ||
                               qobject_cast<QAbstractButton*>(w) != nullptr ||
                               qobject_cast<QTabBar*>(w) != nullptr;
        if (showsText) {
            ++looked;
            const QString cut = controls::CutText(w);
            EXPECT_TRUE(cut.isEmpty())
                << describe(w) << " shows \"" << cut.toStdString() << "\" cut: " << w->width()
                << " px wide in font " << w->font().toString().toStdString();
        }
        if (const auto* table = qobject_cast<const QTableView*>(w)) {
            for (const std::string& cut : cutItems(*table)) {
                ADD_FAILURE() << describe(w) << " shows its " << cut << " cut, in font "
                              << table->font().toString().toStdString();
            }
        }
        if (!w->isWindow() && !w->rect().isEmpty() && !insideCompositeControl(w, root)) {
            const QRect shown = ShownPart(w);
            EXPECT_EQ(shown, w->rect())
                << describe(w) << " at " << describe(w->geometry())
                << " lies partly outside the area its page shows: only " << describe(shown) << " of it shows";
        }
    }
    EXPECT_EQ(looked > 0, GetParam().showsTexts) << looked << " texts found";
}

// The noise grid, shown by the header's "Noise" field at the window's opening size, shows every
// figure and title whole. Where every column can be as wide as its widest figure in the grid's
// width, they are fitted to it, so the results read side by side; where they cannot, the grid
// scrolls.
struct NoiseCase {
    const char* name;
    std::uint32_t receiveChannels;  // 0: the self-capacitance views
    float figure;
    bool fitted;
};

void PrintTo(const NoiseCase& c, std::ostream* os) {
    *os << c.name;
}

class NoiseGridTest : public PagesTest, public ::testing::WithParamInterface<NoiseCase> {};

TEST_P(NoiseGridTest, ShowsEveryFigureWholeFittedToItsWidthOnlyWhereAllFit) {
    const NoiseCase& k = GetParam();
    if (k.receiveChannels == 0) {
        showSCapViews(*this, 2);
    }
    CConfigDlg* page = QuietConfig();
    ASSERT_NE(page, nullptr);
    if (k.receiveChannels != 0) {
        page->SetPanelCounts(rawdata::UsedTx(), k.receiveChannels);
        page->SetUsedRx(k.receiveChannels, false);
    }
    fillWithLargestFigures(*page, k.figure);
    showNoiseGrid(*page);
    ASSERT_EQ(page->HeaderSelection(), 1);
    auto* grid = qobject_cast<QTableView*>(page->Control(CConfigDlg::kNoiseGrid));
    ASSERT_NE(grid, nullptr);
    ASSERT_TRUE(grid->isVisible());
    // Every part of the grid shown once, as the operator scrolls along it.
    QScrollBar* bar = grid->horizontalScrollBar();
    for (int at = 0;; at += grid->viewport()->width()) {
        bar->setValue(at);
        grid->viewport()->repaint();
        QApplication::processEvents();
        if (at >= bar->maximum()) {
            break;
        }
    }
    bar->setValue(0);
    QApplication::processEvents();

    for (const std::string& cut : cutItems(*grid, 8)) {
        ADD_FAILURE() << "the noise grid shows its " << cut << " cut";
    }
    if (k.receiveChannels == 0) {
        EXPECT_EQ(grid->model()->index(2, 0).data().toString(), "KeyNO");
    } else {
        EXPECT_EQ(grid->model()->columnCount(), static_cast<int>(k.receiveChannels) + 2);
    }
    const int columns = grid->model()->columnCount();
    const int right = grid->columnViewportPosition(columns - 1) + grid->columnWidth(columns - 1);
    if (k.fitted) {
        EXPECT_LE(right, grid->viewport()->width()) << "every column in the grid's width";
        EXPECT_EQ(bar->maximum(), 0);
    } else {
        EXPECT_GT(right, grid->viewport()->width());
        EXPECT_GT(bar->maximum(), 0) << "the grid scrolls to the columns beyond its width";
    }
}

// The grid is a few hundred pixels wide at the opening size: ten channels of five-digit figures
// do not fit in it, two do.
const NoiseCase kNoiseCases[] = {
    {"ten_channels_of_five_digit_figures_scroll", 10, 65535.5f, false},
    {"self_capacitance_channels_and_keys_scroll", 0, 65535.5f, false},
    {"two_channels_of_five_digit_figures_fit", 2, 65535.5f, true},
    {"two_channels_of_small_figures_fit", 2, 2.0f, true},
    // Beyond what the chip gives: the figures widen their columns as they show.
    {"two_channels_of_six_digit_figures_fit", 2, 123456.5f, true},
    {"ten_channels_of_six_digit_figures_scroll", 10, 123456.5f, false},
};

INSTANTIATE_TEST_SUITE_P(Figures, NoiseGridTest, ::testing::ValuesIn(kNoiseCases),
                         [](const auto& row) { return CaseName(row.param.name); });

const Screen kScreens[] = {
    {"main_window", [](TextFitTest& t) -> QWidget* { return &t.Window(); }},
    {"configuration_page_mcap_config_tab", [](TextFitTest& t) { return t.ConfigTab(0); }},
    {"configuration_page_mcap_application_tab", [](TextFitTest& t) { return t.ConfigTab(1); }},
    {"configuration_page_scap_config_tab", [](TextFitTest& t) { return t.ConfigTab(2); }},
    {"configuration_page_around_its_tabs", [](TextFitTest& t) -> QWidget* { return t.Config(); }},
    {"configuration_grids_with_the_largest_figures",
     [](TextFitTest& t) { return configWithLargestFigures(t, {}, false); }},
    {"configuration_noise_grid_with_the_largest_figures",
     [](TextFitTest& t) { return configWithLargestFigures(t, {}, true); }},
    {"configuration_bank_view_with_the_largest_figures",
     [](TextFitTest& t) { return configWithLargestFigures(t, showBankView, false); }},
    {"configuration_scap_views_with_the_largest_figures",
     [](TextFitTest& t) {
         showSCapViews(t, 2);
         return configWithLargestFigures(t, {}, false);
     }},
    {"configuration_scap_noise_grid_with_the_largest_figures",
     [](TextFitTest& t) {
         showSCapViews(t, 2);
         return configWithLargestFigures(t, {}, true);
     }},
    {"configuration_scap_four_row_views_with_the_largest_figures",
     [](TextFitTest& t) {
         showSCapViews(t, 4);
         return configWithLargestFigures(t, {}, true);
     }},
    {"points_page", [](TextFitTest& t) { return t.Page(TextFitTest::kPointsPage); }},
    {"points_page_with_the_largest_report",
     [](TextFitTest& t) { return pageWithLargestReport(t, TextFitTest::kPointsPage); }},
    {"graph_page", [](TextFitTest& t) { return t.Page(TextFitTest::kGraphPage); }},
    {"graph_page_with_the_largest_report",
     [](TextFitTest& t) { return pageWithLargestReport(t, TextFitTest::kGraphPage); }},
    {"graph_page_touch_id_mode_with_the_largest_report",
     [](TextFitTest& t) {
         // The first point's position shows in a label beside the drawing area.
         g_PanelConf.bPointId = 1;
         return pageWithLargestReport(t, TextFitTest::kGraphPage);
     }},
    {"graph_page_with_the_largest_statistics",
     [](TextFitTest& t) {
         // The timing statistics of a trace of 10000 points that took over a day.
         auto* graph = qobject_cast<CGraphDlg*>(t.Page(TextFitTest::kGraphPage));
         qobject_cast<QLabel*>(graph->Control(1257))
             ->setText(QStringLiteral("Min Time: 10000 \nMax Time: 99999 \nAvg Time: 99999 \nNum: 9999 "
                                      "Total: 99999999"));
         return graph;
     }},
    {"graph_page_byte_columns_with_the_largest_report",
     [](TextFitTest& t) {
         qobject_cast<CGraphDlg*>(t.Page(TextFitTest::kGraphPage))->OnChangeList();
         return pageWithLargestReport(t, TextFitTest::kGraphPage);
     }},
    {"picture_page", [](TextFitTest& t) { return t.Page(TextFitTest::kPicturePage); }},
    {"picture_page_with_the_largest_report",
     [](TextFitTest& t) { return pageWithLargestReport(t, TextFitTest::kPicturePage); }},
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
