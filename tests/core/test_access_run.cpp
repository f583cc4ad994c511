#include "core/AccessRun.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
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

// Accesses that fold every failure into 12 ("Comm Error!") leave the link's own status noted for
// the thread: the run ends at a dead link behind a 12, and says why, but goes on after a 12 the chip
// gave (a refusal is not noted: only a status that says the link is down is kept).
struct FoldedAccess {
    int status;  // what the access answered
    int noted;   // what it folded into that answer, 0 for none
};

struct FoldedRunCase {
    const char* name;
    int notedBefore;  // noted on this thread before the run was made
    std::vector<FoldedAccess> accesses;
    int expectMade;
    bool expectStopped;
    std::string expectText;  // FailureText("Read trims", 40)
};

class AccessRunBehindFoldedResults : public testing::TestWithParam<FoldedRunCase> {};

TEST_P(AccessRunBehindFoldedResults, EndsWhereTheLinkWasFoundDead) {
    const FoldedRunCase& c = GetParam();
    NoteFoldedStatus(c.notedBefore);
    AccessRun run;
    for (const FoldedAccess& a : c.accesses) {
        NoteFoldedStatus(a.noted);
        if (!run.Count(a.status)) {
            break;
        }
    }
    EXPECT_EQ(run.Made(), c.expectMade);
    EXPECT_EQ(run.Stopped(), c.expectStopped);
    EXPECT_EQ(run.FailureText("Read trims", 40), c.expectText);
    EXPECT_EQ(LinkDownBehind(12), 0) << "nothing is left noted once the run has counted its accesses";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AccessRunBehindFoldedResults,
    testing::Values(
        FoldedRunCase{"ReplyTimeoutBehindA12EndsTheRun",
                      0,
                      {{0, 0}, {0, 0}, {12, 7}, {0, 0}},
                      3,
                      true,
                      "Read trims stopped: Wait Response Timeout! The link stopped answering after 2 of 40 "
                      "accesses went through; nothing more was sent."},
        FoldedRunCase{"BoardRemovedBehindA12",
                      0,
                      {{12, 6}, {0, 0}},
                      1,
                      true,
                      "Read trims stopped: Write USB Error! The link stopped answering after 0 of 40 "
                      "accesses went through; nothing more was sent."},
        FoldedRunCase{"NoDeviceBehindA12",
                      0,
                      {{0, 0}, {12, 9}},
                      2,
                      true,
                      "Read trims stopped: No Device! The link stopped answering after 1 of 40 accesses went "
                      "through; nothing more was sent."},
        FoldedRunCase{"ARefusalBehindA12LetsTheOthersRun",
                      0,
                      {{12, 4}, {0, 0}, {12, 5}, {0, 0}},
                      4,
                      false,
                      "Read trims failed (2 of 40): Comm Error!"},
        FoldedRunCase{"ANoteFromBeforeTheRunSaysNothingOfIt",
                      7,
                      {{12, 0}, {0, 0}},
                      2,
                      false,
                      "Read trims failed (1 of 40): Comm Error!"},
        FoldedRunCase{"ANoteOfAnAccessThatWentThroughIsForgotten",
                      0,
                      {{0, 7}, {1, 0}, {0, 0}},
                      3,
                      false,
                      "Read trims failed (1 of 40): Checksum Error!"}),
    [](const testing::TestParamInfo<FoldedRunCase>& param) { return std::string(param.param.name); });

// The note belongs to the thread that made the access: another thread's dead link says nothing
// about this thread's access.
TEST(LinkDownBehind, TheNoteIsTheThreadsOwn) {
    ForgetFoldedStatus();
    NoteFoldedStatus(7);
    CommStatus seenElsewhere = 0xFF;
    std::thread([&] {
        seenElsewhere = LinkDownBehind(12);
        NoteFoldedStatus(6);
    }).join();
    EXPECT_EQ(seenElsewhere, 0) << "this thread's note is not seen there";
    EXPECT_EQ(LinkDownBehind(12), 7) << "nor that thread's note here";
    EXPECT_EQ(LinkDownBehind(12), 0) << "taken once";
    EXPECT_EQ(LinkDownBehind(7), 7) << "a status that says so itself needs no note";
}

}  // namespace
