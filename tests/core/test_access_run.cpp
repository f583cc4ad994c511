#include "core/AccessRun.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct RunCase {
    const char* name;
    std::vector<int> statuses;  // what each access answered, in order
    int expectMade;             // accesses made before the run ended
    bool expectStopped;
    std::string expectText;  // FailureText("Write trims", 320)
};

class AccessRunTable : public testing::TestWithParam<RunCase> {};

TEST_P(AccessRunTable, CountsAndEndsAtTheFirstDeadLink) {
    const RunCase& c = GetParam();
    AccessRun run;
    for (int status : c.statuses) {
        if (!run.Count(status)) {
            break;
        }
    }
    EXPECT_EQ(run.Made(), c.expectMade);
    EXPECT_EQ(run.Stopped(), c.expectStopped);
    EXPECT_EQ(run.FailureText("Write trims", 320), c.expectText);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AccessRunTable,
    testing::Values(
        RunCase{"AllAnswered", {0, 0, 0}, 3, false, ""},
        RunCase{"RefusalsLetTheOthersRun",
                {0, 1, 0, 12, 0},
                5,
                false,
                "Write trims failed (2 of 320): Checksum Error!"},
        RunCase{"ReplyTimeoutEndsTheRun",
                {0, 0, 0, 0, 0, 7, 0, 0},
                6,
                true,
                "Write trims stopped: Wait Response Timeout! The link stopped answering after 5 of 320 "
                "accesses went through; nothing more was sent."},
        RunCase{"BoardRemovedEndsTheRunAfterARefusal",
                {0, 1, 6, 0},
                3,
                true,
                "Write trims stopped: Write USB Error! The link stopped answering after 1 of 320 "
                "accesses went through; nothing more was sent."},
        RunCase{"DeviceClosedAtTheFirstAccess",
                {15, 0},
                1,
                true,
                "Write trims stopped: Device Closed! The link stopped answering after 0 of 320 "
                "accesses went through; nothing more was sent."}),
    [](const testing::TestParamInfo<RunCase>& param) { return std::string(param.param.name); });

}  // namespace
