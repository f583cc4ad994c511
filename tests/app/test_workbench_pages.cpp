// The program's own pages and side windows, as workbench/app hands them to the main window.

#include "MainWindowTestSupport.h"

#include "app/WorkbenchPages.h"
#include "fwbuild/CHexPlatformDlg.h"
#include "rawdata/ui/CConfigDlg.h"
#include "shell/AppPaths.h"
#include "shell/PageRegistry.h"
#include "shell/debug/CDebugDlg.h"
#include "sim/SimWorld.h"
#include "tools/CToolsDlg.h"
#include "tools/ToolsDlgTemplate.h"
#include "tools/regedit/CRegEditDlg.h"

#include <gtest/gtest.h>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

namespace shelltest {
namespace {

// Gives its tests a main window assembled from the parts that TactilabWorkbenchParts returns. The
// registry test does not ask for one, so the window is opened by a call in the test body and not
// in SetUp.
class WorkbenchPagesTest : public MainWindowTest {
protected:
    // A failed ASSERT returns from this helper only, so the calling test would carry on with
    // window_ set but perhaps not yet exposed. Whatever the window should find at start, such as
    // the simulated world or g_strCurDir, has to be in place before the call.
    void openProgramWindow() {
        window_ = std::make_unique<CMainDlg>(TactilabWorkbenchParts());
        window_->Open();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
    }
};

TEST_F(WorkbenchPagesTest, EveryPageClassIsRegisteredUnderItsNameWithAPageOfItsOwn) {
    RegisterWorkbenchPages();
    ASSERT_NE(g_pPageRegistry, nullptr);
    // The count matches the rows of the table below, so a new page class needs both a higher
    // number here and a row of its own.
    EXPECT_EQ(g_pPageRegistry->size(), 8u);
    // Three pages are told apart by their meta-object class name, which must match exactly, where
    // qobject_cast would also accept a subclass. The QByteArray on the right makes the comparison
    // one of text and not of pointers.
    const struct {
        const char* name;
        std::function<bool(CPageDlg*)> isExpected;
    } cases[] = {
        {"CHexPlatformDlg", [](CPageDlg* p) { return qobject_cast<CHexPlatformDlg*>(p) != nullptr; }},
        {"CConfigDlg", [](CPageDlg* p) { return qobject_cast<CConfigDlg*>(p) != nullptr; }},
        {"CPointsDlg", [](CPageDlg* p) { return p->metaObject()->className() == QByteArray("CPointsDlg"); }},
        {"CGraphDlg", [](CPageDlg* p) { return p->metaObject()->className() == QByteArray("CGraphDlg"); }},
        {"CDemoDlg", [](CPageDlg* p) { return p->metaObject()->className() == QByteArray("CDemoDlg"); }},
        {"CRegEditDlg", [](CPageDlg* p) { return qobject_cast<CRegEditDlg*>(p) != nullptr; }},
        {"CToolsDlg", [](CPageDlg* p) { return qobject_cast<CToolsDlg*>(p) != nullptr; }},
        {"CDebugDlg", [](CPageDlg* p) { return qobject_cast<CDebugDlg*>(p) != nullptr; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto page = CreatePageByName(QString::fromLatin1(c.name));
        ASSERT_NE(page, nullptr);
        EXPECT_TRUE(c.isExpected(page.get()));
        // The page goes back under the name it was created with, and the move leaves the local
        // pointer empty.
        DestroyPageByName(QString::fromLatin1(c.name), std::move(page));
    }
    // Comes after the loop, so the pages are given back while the registry still exists.
    FreePageRegistry();
}

TEST_F(WorkbenchPagesTest, TheRegistersPagePutsTheChipInWorkModeAndShowsTheResult) {
    sim::world().clear();  // no board to open
    openProgramWindow();
    auto* text = static_cast<QLabel*>(element("sbTxt"));

    window_->OnToolbarCommand(1004);
    // The text starts with seven no-break spaces, U+00A0; ordinary spaces would not compare equal.
    EXPECT_EQ(text->text(), QString(7, QChar(0x00A0)) + QStringLiteral("No Device!")) << "no board is open";
    EXPECT_TRUE(text->font().bold());
    // The page is shown although the command found no board.
    EXPECT_NE(qobject_cast<CRegEditDlg*>(window_->CurrentPage()), nullptr);
}

TEST_F(WorkbenchPagesTest, TheToolsPageIsTheProgramsOwnAndFillsItsArea) {
    openProgramWindow();
    window_->OnToolbarCommand(1005);
    auto* tools = qobject_cast<CToolsDlg*>(window_->CurrentPage());
    ASSERT_NE(tools, nullptr);
    EXPECT_TRUE(tools->isVisible());
    // The tab control fills the bottom right quarter of whatever area the page was given.
    const QRect tab = tools->Control(toolsdlg::IDC_TAB)->geometry();
    // Integer division rounds down, so a page 801 wide accepts a left edge from 400 on.
    EXPECT_GE(tab.left(), tools->width() / 2);
    EXPECT_GE(tab.top(), tools->height() / 2);
    // QRect::right() is left + width - 1, so a tab control flush with the page's edge gives width
    // - 1 and passes.
    EXPECT_LE(tab.right(), tools->width());
    EXPECT_LE(tab.bottom(), tools->height());
}

TEST_F(WorkbenchPagesTest, TheDebugAndFirmwareBuildWindowsAreTheProgramsOwn) {
    QTemporaryDir startDir;
    ASSERT_TRUE(startDir.isValid());
    g_strCurDir = startDir.path();  // the build window's Conf_Hex.ini goes under it, when res/ is there
    openProgramWindow();
    window_->OnToolbarCommand(1007);
    auto* debug = qobject_cast<CDebugDlg*>(window_->DebugDlg());
    ASSERT_NE(debug, nullptr);
    EXPECT_EQ(debug->windowTitle(), QStringLiteral("Debug"));

    window_->OnToolbarCommand(1006);
    auto* build = qobject_cast<CHexPlatformDlg*>(window_->HexPlatformDlg());
    ASSERT_NE(build, nullptr);
    EXPECT_TRUE(build->isVisible());
    EXPECT_EQ(build->windowTitle(), QStringLiteral("Build Hex File"));
    // Tab 0's page is remembered and tab 1 selected before closing, so the visibility check after
    // reopening shows that the window comes back on its first tab.
    QWidget* parameterPage = build->TabCtrl()->Page(0);
    build->TabCtrl()->setCurrentIndex(1);
    build->close();
    EXPECT_FALSE(build->isVisible());
    window_->OnToolbarCommand(1006);
    EXPECT_EQ(window_->HexPlatformDlg(), build) << "the same window, shown again";
    EXPECT_TRUE(build->isVisible());
    EXPECT_FALSE(build->isMinimized());
    EXPECT_TRUE(parameterPage->isVisible());

    window_->close();
    // isHidden() is true only for a widget that was itself hidden; one that merely sits in a
    // closed parent still gives false. The check therefore needs the page to have been hidden
    // explicitly.
    EXPECT_TRUE(parameterPage->isHidden()) << "the main window's close deactivates it";
    // The temporary directory is deleted when startDir goes out of scope, so the global path must
    // not outlive this test.
    g_strCurDir.clear();
}

}  // namespace
}  // namespace shelltest
