// What `tactilab --simulate-chip=<family>` shows on the tools page: the default simulated board,
// its chip playing the family, and every boot-loader operation of that chip type run through the
// page's own table of flows to its success.

#include "BootFlowTest.h"

#include "sim/SimWorld.h"
#include "tools/ToolFlows.h"
#include "tools/ToolOperation.h"

#include <gtest/gtest.h>
#include <QTemporaryDir>

namespace boottest {
namespace {

// Puts the world's default chip family back however the test ends.
struct FamilyGuard {
    ~FamilyGuard() {
        sim::world().setDefaultChipFamily("");
        sim::world().reset();
    }
};

TEST_F(BootFlowTest, EveryBootLoaderOperationSucceedsOnTheSimulatedChipOfItsFamily) {
    QTemporaryDir dir;
    FamilyGuard guard;
    const struct {
        const char* family;  // "": the default chip
        unsigned code;
        std::size_t length;
        const char* box;  // the message the run ends with (its beginning)
    } rows[] = {
        {"KR3x04", TOOL_OP_KR3x04_UPGRADE, 4000, "Upgrade is successful!|Upgrade"},
        {"NUC_MCU", TOOL_OP_NUC_MCU_UPGRADE, 4000, "Upgrade is successful!|Upgrade"},
        {"KR3404", TOOL_OP_KR3404_UPGRADE, 4000, "Upgrade is successful!|Upgrade"},
        {"KR3x54", TOOL_OP_KR3x54_UPGRADE, 4000, "Upgrade is successful!|Upgrade"},
        {"KR4x04", TOOL_OP_KR4x04_UPGRADE, 4000, "Upgrade is successful!|Upgrade"},
        {"KR4x01", TOOL_OP_KR4x01_UPGRADE, 4000, "Upgrade is successful! Total time is:"},
        {"KR3x57", TOOL_OP_KR3x57_UPGRADE, 4000, "Upgrade is successful!|Upgrade"},
        {"KR3x57", TOOL_OP_KR3x57_DOWNLOAD, 4000, "Download is successful!|Download"},
        {"KR3x57", TOOL_OP_KR3x57_OTP_WRITE, 4000, "Write OTP is successful!|Write OTP"},
        {"KR3x57", TOOL_OP_KR3x57_OTP_READ, 0, "Read OTP data complete, do you want to save data?|Tool Dlg"},
        {"KR3x05", TOOL_OP_KR3x05_UPDATE, 4000, "Update is successful!|Update"},
        {"KR3x07", TOOL_OP_KR3x07_DOWNLOAD, 4000, "Transferring is completed!|information"},
        {"KR3x07", TOOL_OP_KR3x07_UPGRADE, 4000, "Upgrade is successful!|Upgrade"},
        {"KR3x07", TOOL_OP_KR3x07_OTP_WRITE, 4000, "Finish Writing OTP!|information"},
        {"KR3x07", TOOL_OP_KR3x07_OTP_READ, 0, "Read OTP complete, do you want to save data?|Tool Dlg"},
        // Without a family the chip's boot loader is a KR3x04's.
        {"", TOOL_OP_KR3x04_UPGRADE, 4000, "Upgrade is successful!|Upgrade"},
        {"", TOOL_OP_KR3x54_UPGRADE, 4000, "id error!|Error"},
    };
    for (const auto& row : rows) {
        const FlowSpec* flow = ToolFlows().Find(row.code);
        ASSERT_NE(flow, nullptr) << row.code;
        SCOPED_TRACE(std::string(row.family) + " " + flow->name);
        ASSERT_TRUE(sim::world().setDefaultChipFamily(row.family));
        sim::world().reset();
        OpenBoard();
        reporter_.Clear();
        reporter_.SetFileAnswer(dir.filePath(QStringLiteral("dump.bin")));
        SetImage(Sample(row.length, 3));
        ASSERT_EQ(Run(*flow), FlowEnd::Ran);
        const auto boxes = Boxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_TRUE(boxes.front().starts_with(row.box)) << boxes.front();
    }
}

// A run for another chip type fails on the default chip (a KR3x04) and leaves it in its boot loader,
// or running; the chip's own upgrade that follows still finds it.
TEST_F(BootFlowTest, AfterAnotherChipTypesFailedRunTheDefaultChipsOwnUpgradeSucceeds) {
    const struct {
        unsigned code;
        const char* box;
    } others[] = {
        {TOOL_OP_KR3x54_UPGRADE, "id error!|Error"},
        {TOOL_OP_KR4x04_UPGRADE, "id error!|Error"},
        {TOOL_OP_NUC_MCU_UPGRADE, "id error!|Error"},
        // Its reset goes to another register: the boot loader never starts.
        {TOOL_OP_KR3404_UPGRADE, "Read ID failed!|Error"},
    };
    for (const auto& other : others) {
        SCOPED_TRACE(ToolFlows().Find(other.code)->name);
        sim::world().reset();
        OpenBoard();
        reporter_.Clear();
        SetImage(Sample(4000, 3));
        ASSERT_EQ(Run(*ToolFlows().Find(other.code)), FlowEnd::Ran);
        EXPECT_EQ(Boxes(), std::vector<std::string>{other.box});
        reporter_.Clear();
        ASSERT_EQ(Run(*ToolFlows().Find(TOOL_OP_KR3x04_UPGRADE)), FlowEnd::Ran);
        EXPECT_EQ(Boxes(), std::vector<std::string>{"Upgrade is successful!|Upgrade"});
    }
}

}  // namespace
}  // namespace boottest
