// Every boot-loader flow told to stop in the middle (the page closing) ends at its next step: no
// further box, nothing verified and so no success, the status text and progress bar hidden, the
// link as the operator set it.

#include "BootFlowTest.h"

#include "tools/ToolOperation.h"

#include <gtest/gtest.h>

namespace boottest {
namespace {

TEST_F(BootFlowTest, AFlowToldToStopEndsQuietlyAtItsNextStep) {
    const struct {
        const char* family;
        unsigned code;
        std::int64_t stopAtMs;  // on the virtual clock, from the start of the run
        const char* when;
    } rows[] = {
        {"KR3x04", TOOL_OP_KR3x04_UPGRADE, 1000, "in the wait after the erase"},
        {"KR3x04", TOOL_OP_KR3x04_UPGRADE, 2000, "in the second sweep"},
        {"KR4x01", TOOL_OP_KR4x01_UPGRADE, 2100, "in the wait after a packet"},
        {"KR3x57", TOOL_OP_KR3x57_DOWNLOAD, 3, "in the pin entry"},
        {"KR3x07", TOOL_OP_KR3x07_DOWNLOAD, 4400, "in the wait for a block's answer"},
        {"KR3x05", TOOL_OP_KR3x05_UPDATE, 3000, "in the wait after the erase"},
        {"KR3x57", TOOL_OP_KR3x57_OTP_WRITE, 20, "in the wait after an OTP packet"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(FlowOf(row.code).name) + " " + row.when);
        ChipOf(row.family);
        if (row.stopAtMs == 2000) {
            Rom().failBootIdReads(1000);  // the search goes on into its second sweep
        }
        SetImage(Sample(1000));
        std::stop_source stop;
        clock_.callAfterMs(row.stopAtMs, [&stop] { stop.request_stop(); });
        RunFlow(FlowOf(row.code), image_, nullptr, false, reporter_, stop.get_token());
        EXPECT_TRUE(Boxes().empty()) << Boxes().front();
        for (const char* shown : {"status shown:", "progress shown:"}) {
            const auto states = reporter_.Events(shown);
            if (!states.empty()) {
                EXPECT_EQ(states.back(), "0") << shown << " hidden again";
            }
        }
        EXPECT_EQ(CurrentComm()->m_nSlaveAddr, 0x70);
        EXPECT_EQ(board()->settings().slaveAddress, 0x70);
        EXPECT_EQ(FramesStartingWith({0xCC}), 0) << "nothing verified";
    }
}

}  // namespace
}  // namespace boottest
