// The boot-loader upgrade family on the simulated board and the virtual clock: the KR3x04 member
// in full, what every member waits, the entry sweeps, the images the members refuse, failed
// packets and the repeated KR4x01 run.

#include "BootFlowTest.h"

#include "hidbridge.h"
#include "sim/FaultPlan.h"
#include "tools/ToolOperation.h"
#include "tools/flows/bootloader/UpgradeFlow.h"
#include "tools/runtime/RunLog.h"

#include <gtest/gtest.h>
#include <QTemporaryDir>

#include <numeric>

namespace boottest {
namespace {

using bootloader::UpgradeMemberId;
using Owner = sim::ChipRom::Owner;

std::string box(const char* text, const char* caption) {
    return std::string(text) + "|" + caption;
}

// ---- What each member waits --------------------------------------------------------------------

// A chip of the member's family that answers the first entry, a 300-byte image (a 292-byte body:
// two full packets and one of 36 bytes; the KR3x57 members send 128 + 128 + 44 bytes).
TEST_F(BootFlowTest, EveryMemberWaitsWhatItsRowMandatesAndSucceeds) {
    const struct {
        const char* family;
        unsigned code;
        std::vector<std::int64_t> waits;
        const char* success;
    } rows[] = {
        // entry: reset-key gap 50 and the lead 30; erase 2000; 5, 5 before the full packets, 10
        // before the short one; 20 before the tail; 10 before the checksum
        {"KR3x04",
         TOOL_OP_KR3x04_UPGRADE,
         {50, 30, 2000, 5, 5, 10, 20, 10},
         "Upgrade is successful!|Upgrade"},
        // erase 3000; no wait before a full packet
        {"NUC_MCU", TOOL_OP_NUC_MCU_UPGRADE, {50, 30, 3000, 10, 20, 10}, "Upgrade is successful!|Upgrade"},
        // the lead 10; "Upgrade Delay:" empty: 0 + 5 before a full packet
        {"KR3404",
         TOOL_OP_KR3404_UPGRADE,
         {50, 10, 2000, 5, 5, 10, 20, 10},
         "Upgrade is successful!|Upgrade"},
        {"KR3x54",
         TOOL_OP_KR3x54_UPGRADE,
         {50, 30, 2000, 5, 5, 10, 20, 10},
         "Upgrade is successful!|Upgrade"},
        // 6 before a full packet, 15 before the short one
        {"KR4x04",
         TOOL_OP_KR4x04_UPGRADE,
         {50, 30, 2000, 6, 6, 15, 20, 10},
         "Upgrade is successful!|Upgrade"},
        // the reset key's gap 60 and the lead 10, 10 before the reads; 60 after every packet
        {"KR4x01",
         TOOL_OP_KR4x01_UPGRADE,
         {60, 10, 10, 2000, 60, 60, 10, 60, 20, 10},
         "Upgrade is successful! Total time is:2300 ms|Upgrade"},
        // the lead 15; no erase, no tail
        {"KR3x57", TOOL_OP_KR3x57_UPGRADE, {50, 15, 10, 10}, "Upgrade is successful!|Upgrade"},
        // the pin entry's 5 ms and the pattern's 1 ms gap
        {"KR3x57", TOOL_OP_KR3x57_DOWNLOAD, {5, 1, 10, 10}, "Download is successful!|Download"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.family) + " " + FlowOf(row.code).name);
        ChipOf(row.family);
        const Bytes image = Sample(300, 11);
        SetImage(image);
        ASSERT_EQ(Run(row.code), FlowEnd::Ran);
        EXPECT_EQ(Boxes(), std::vector<std::string>{row.success});
        EXPECT_EQ(Waits(), row.waits);
        EXPECT_EQ(Rom().owner(), Owner::Application) << "reset out of the boot loader";
    }
}

}  // namespace
}  // namespace boottest
