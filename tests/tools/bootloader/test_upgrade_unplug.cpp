// An upgrade whose board is unplugged in the middle, with the main window handling the removal
// and the arrival as it does in the workbench: a clear message and no success, the window keeps
// running and opens the board again when it comes back, and the next upgrade succeeds.

#include "MainWindowTestSupport.h"
#include "RecordingReporter.h"

#include "core/Records.h"
#include "shell/CommTable.h"
#include "sim/SimWorld.h"
#include "tools/ToolOperation.h"
#include "tools/flows/bootloader/BootLoaderFlows.h"
#include "tools/runtime/ToolWorker.h"

#include <gtest/gtest.h>
#include <QTemporaryDir>

namespace boottest {
namespace {

using shelltest::waitUntil;

class UnplugTest : public shelltest::MainWindowTest {
protected:
    void TearDown() override {
        worker_.reset();
        sim::world().setDefaultChipFamily("");
        MainWindowTest::TearDown();
    }

    // Posts the KR4x01 upgrade of a 4,000-byte image and waits for its end.
    void Upgrade() {
        ImageBuffer image;
        image.length = 4000;
        for (std::uint32_t i = 0; i < image.length; ++i) {
            image.data[i] = static_cast<std::uint8_t>(i * 13 + 7);
        }
        ASSERT_TRUE(worker_->Post(TOOL_OP_KR4x01_UPGRADE, image, dir_.path()));
        ASSERT_TRUE(waitUntil([this] { return worker_->Pending() == 0; }));
    }

    QTemporaryDir dir_;
    toolstest::RecordingReporter reporter_;
    FlowRegistry registry_{bootloader::BootLoaderFlows()};
    std::unique_ptr<ToolWorker> worker_;
};

TEST_F(UnplugTest, AnUpgradeCutOffByAnUnplugFailsClearlyAndTheBoardIsFoundAgain) {
    ASSERT_TRUE(sim::world().setDefaultChipFamily("KR4x01"));
    sim::world().reset();
    const auto board = sim::world().board(0);
    openWindow();
    ASSERT_TRUE(waitUntil([] { return g_LinkConf.bOpened == 1; }));
    worker_ = std::make_unique<ToolWorker>(reporter_, registry_);
    ASSERT_TRUE(worker_->Start());

    // The board leaves during the 2000 ms after the erase.
    clock_.callAfterMs(1000, [board] { sim::world().unplug(board); });
    Upgrade();
    const auto boxes = reporter_.Events("box:");
    ASSERT_FALSE(boxes.empty());
    for (const std::string& b : boxes) {
        EXPECT_EQ(b.find("successful"), std::string::npos) << b;
        EXPECT_TRUE(b == "Upgrade failed!|Error" ||
                    b == "The board was removed: the operation was stopped.|Error")
            << b;
    }
    ASSERT_TRUE(waitUntil([] { return g_LinkConf.bOpened == 0; })) << "the window saw the board go";
    ASSERT_NE(window_, nullptr);

    sim::world().plug(board);
    ASSERT_TRUE(waitUntil([] { return g_LinkConf.bOpened == 1 && CurrentComm()->m_hDevice != 0; }))
        << "opened again on its arrival";
    reporter_.Clear();
    Upgrade();
    const auto again = reporter_.Events("box:");
    ASSERT_EQ(again.size(), 1u);
    EXPECT_TRUE(again.front().starts_with("Upgrade is successful! Total time is:")) << again.front();
}

}  // namespace
}  // namespace boottest
