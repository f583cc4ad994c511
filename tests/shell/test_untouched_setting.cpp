// The shipped res/System.sys and the simulated panel agree: in both screen modes the panel's
// positions map into the drawing area, and the same way, so applying the settings dialog as it
// opens (it always opens in the maximum-pixel mode) changes nothing the points page draws.

#include "SettingsTestSupport.h"
#include "ShellTestSupport.h"

#include "app/WorkbenchPages.h"
#include "core/MapTouchPoint.h"
#include "shell/CMainDlg.h"
#include "shell/SharedEvents.h"
#include "shell/SystemFile.h"
#include "shell/points/CPointsDlg.h"
#include "shell/points/GestureDefs.h"
#include "shell/points/GestureListModel.h"
#include "sim/SimWorld.h"
#include "sim/chips/AdaptiveChip.h"
#include "sim/chips/FramedChip.h"
#include "sim/scenario/Scenario.h"

#include <gtest/gtest.h>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

#include <vector>

using namespace std::chrono_literals;

namespace shelltest {
namespace {

// Feeds fixed scenario fingers to the points drawing twice, once under the shipped settings and
// once after the settings dialog is applied, and compares the results. The first test needs no
// window: it puts scenario positions through MapTouchPoint under both screen modes. The fixture
// test opens the real main window, sets fingers on the simulated chip and grabs the drawing as
// images. A report reaches the page some time after it is set, so the gesture list's row count
// serves as the signal that it has arrived. The shared events and the loaded settings have to be
// in place before the window opens, and the window has to go before the events are closed.
PanelConf shippedPanel() {
    LinkConf link;
    PanelConf panel;
    // The ASSERT macros need a void function, so a failed read is recorded here and the panel is
    // still returned.
    EXPECT_TRUE(ReadSystemFile(QStringLiteral(SHIPPED_SYSTEM_SYS), link, panel));
    return panel;
}

// Frames of the scenario with fingers on the panel, a second apart.
std::vector<std::vector<sim::ScenarioFinger>> scenarioFrames(std::size_t count) {
    std::vector<std::vector<sim::ScenarioFinger>> frames;
    // Instants without fingers are skipped, so the loop ends only because the scenario keeps
    // putting fingers down. Sampling goes 0, 997, 1994 ms and so on.
    for (std::int64_t ms = 0; frames.size() < count; ms += 997) {
        auto fingers = sim::defaultScenario()->fingersAt(ms);
        if (!fingers.empty()) {
            frames.push_back(std::move(fingers));
        }
    }
    return frames;
}

TEST(ShippedSystemFile, MapsEveryPositionOfTheSimulatedPanelIntoTheAreaAlikeInBothScreenModes) {
    const PanelConf shipped = shippedPanel();
    const TouchArea area{0, 0, 400, 600};
    for (std::int64_t ms = 0; ms < 120'000; ms += 10) {
        for (const sim::ScenarioFinger& f : sim::defaultScenario()->fingersAt(ms)) {
            // The first index is the screen mode, the second 0 for x and 1 for y.
            std::int32_t at[2][2] = {};
            for (std::uint32_t mode : {0u, 1u}) {
                // A fresh copy for each mode keeps nScreenMode the only difference between the two
                // mappings.
                PanelConf panel = shipped;
                panel.nScreenMode = mode;
                MapTouchPoint(panel, f.x, f.y, area, at[mode][0], at[mode][1]);
                ASSERT_TRUE(at[mode][0] >= 0 && at[mode][0] <= area.right && at[mode][1] >= 0 &&
                            at[mode][1] <= area.bottom)
                    << "screen mode " << mode << ", " << ms << " ms: (" << f.x << ", " << f.y << ")";
            }
            ASSERT_EQ(at[0][0], at[1][0]) << ms << " ms";
            ASSERT_EQ(at[0][1], at[1][1]) << ms << " ms";
        }
    }
}

class UntouchedSettingTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        // The window is built on these events, so they come first; TearDown closes them after the
        // window is gone.
        CreateSharedEvents();
        ASSERT_TRUE(defsDir_.isValid());
        SetGestureDefPath(defsDir_.filePath(QStringLiteral("GestureDef.dat")));
        LoadSystemFileFrom(QStringLiteral(SHIPPED_SYSTEM_SYS));
        // The test later expects mode 1. Starting from 1 would make the comparison prove nothing.
        ASSERT_EQ(g_PanelConf.nScreenMode, 0u) << "the shipped file scales by channels";
        window_ = std::make_unique<CMainDlg>(TactilabWorkbenchParts());
        window_->Open();
        window_->showNormal();
        window_->resize(1000, 640);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
        // The flag is polled because opening may finish after Open() has returned.
        ASSERT_TRUE(waitUntil([] { return g_LinkConf.bOpened == 1; }));
        window_->OnToolbarCommand(1001);
        points_ = qobject_cast<CPointsDlg*>(window_->CurrentPage());
        ASSERT_NE(points_, nullptr);
        // The fingers are set on the Corvana personality of the board's chip, behind the
        // application's back, so the page gets them through the normal read path.
        auto adaptive = std::dynamic_pointer_cast<sim::AdaptiveChip>(sim::world().board()->i2cDevice(0x70));
        ASSERT_NE(adaptive, nullptr);
        chip_ = adaptive->framed(sim::FramedVariant::Corvana);
    }
    void TearDown() override {
        window_.reset();
        CloseSharedEvents();
        SetGestureDefPath({});
        ShellTest::TearDown();
    }

    // One report of the chip, as the page draws it. A report without fingers comes first, so
    // every frame starts a rate window of its own and the rate reads alike in both passes.
    QImage drawn(const std::vector<sim::ScenarioFinger>& fingers) {
        report({});
        std::vector<sim::ChipPoint> points;
        for (const auto& f : fingers) {
            points.push_back({.id = f.id, .x = f.x, .y = f.y, .event = 2});
        }
        report(points);
        // The grab is limited to DrawRect, which keeps the rest of the page out of the comparison.
        return points_->grab(points_->DrawRect()).toImage();
    }

    void report(const std::vector<sim::ChipPoint>& points) {
        // Read before the points are set; a row that arrived in between would otherwise be counted
        // as old and the wait would run out.
        const int rows = points_->GestureList().rowCount();
        chip_->setTouchPoints(points);
        ASSERT_TRUE(waitUntil([&] { return points_->GestureList().rowCount() == rows + 1; }));
    }

    QTemporaryDir defsDir_;
    std::unique_ptr<CMainDlg> window_;
    CPointsDlg* points_ = nullptr;
    std::shared_ptr<sim::FramedChip> chip_;
};

TEST_F(UntouchedSettingTest, ApplyingTheDialogAsItOpensLeavesWhatThePointsPageDrawsUnchanged) {
    const auto frames = scenarioFrames(6);
    std::vector<QImage> before;
    for (const auto& frame : frames) {
        before.push_back(drawn(frame));
    }
    const QRect drawRect = points_->DrawRect();

    {
        // The block destroys the dialog before the second pass draws.
        ScriptedSettingDlg dialog(window_.get());
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        // No control is touched before the icon is clicked, so what gets applied is what the
        // dialog opened with.
        QTest::mouseClick(&dialog, Qt::LeftButton, Qt::NoModifier, dialog.IconRect().center());
        ASSERT_FALSE(dialog.isVisible()) << "the icon applies the settings and closes the dialog";
    }
    // Proves that the mode really went from 0 to 1, so equal images can't come from settings that
    // were never applied.
    ASSERT_EQ(g_PanelConf.nScreenMode, 1u) << "the dialog applies the maximum-pixel mode";
    QCoreApplication::processEvents();  // the pages take the changed settings

    // Images of different sizes never compare equal, so a moved or resized area is reported on its
    // own first.
    EXPECT_EQ(points_->DrawRect(), drawRect);
    for (std::size_t i = 0; i < frames.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(drawn(frames[i]), before[i]);
    }
}

}  // namespace
}  // namespace shelltest
