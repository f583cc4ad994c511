// Scans and the chip's calibration poll on the virtual clock: their waits take no real time and
// can be summed.

#include "ProtocolTest.h"
#include "protocol/CComm_Corvana.h"
#include "protocol/CComm_KZT_Protocol.h"

#include <algorithm>

namespace prototest {
namespace {

using sim::FramedChip;
using sim::FramedVariant;
using Mode = FramedChip::Mode;

// Fixture for the scan and calibration tests. They check the polls in the frames the chip was
// sent, and the time spent in the waits recorded by the virtual clock.
class ScanAndCalibration : public ProtocolTest {
protected:
    // Compares whole frames byte for byte, so a longer frame that merely starts with the same
    // bytes is not counted. The list is fetched once so that both iterators belong to the same
    // container.
    std::size_t count(const Bytes& frame) const {
        const auto w = written();
        return static_cast<std::size_t>(std::count(w.begin(), w.end(), frame));
    }
};

TEST_F(ScanAndCalibration, ScanSucceedsWhenItsRegisterClearsByTheThirtiethPoll) {
    // The limit is 30 polls: a scan that ends at poll 31 gives 12 after 30 polls, exactly like one
    // that never ends.
    struct Case {
        std::optional<int> finishesAt;
        CommStatus status;
        std::size_t polls;
    };
    for (const Case& c : {Case{1, 0, 1}, Case{30, 0, 30}, Case{31, 12, 30}, Case{std::nullopt, 12, 30}}) {
        SCOPED_TRACE(c.finishesAt ? *c.finishesAt : -1);
        CComm_Corvana comm;
        board->detachAll();
        attach(FramedVariant::Corvana, comm);
        chip->setMode(Mode::Factory);
        chip->setScanPolls(c.finishesAt);
        // Cleared after the setup, because the delays are compared as an exact list and an earlier
        // case's waits would be counted too.
        clock.clearDelays();
        EXPECT_EQ(comm.StartScan(1), c.status);
        EXPECT_EQ(count({0xF3, 0x88}), c.polls);
        // One 8 ms wait goes with each poll, the successful one included: 30 polls leave 30
        // entries, 240 ms in total.
        EXPECT_EQ(clock.delays(), std::vector<std::int64_t>(c.polls, 8));
    }
}

TEST_F(ScanAndCalibration, ScanMapsEveryFailureToCommError) {
    CComm_Corvana comm;
    attach(FramedVariant::Corvana, comm);
    chip->setMode(Mode::Work);  // the scan register is not answered
    EXPECT_EQ(comm.StartScan(1), 12);
    // A single frame shows that the first unanswered poll ends the scan, with the same status as
    // running out of polls.
    EXPECT_EQ(written().size(), 1u);
}

TEST_F(ScanAndCalibration, CalibrationEndsWhenTheModeRegisterReadsOne) {
    struct Case {
        const char* name;
        FramedVariant variant;
        Mode start;
        std::optional<int> finishesAt;
        CommStatus status;
        // Running out of polls also returns status 0, so only this value tells a finished
        // calibration (1) from an unfinished one (left at 7).
        std::uint8_t done;  // the caller set 7
        std::size_t polls;
        Bytes startFrame;
    };
    // The last byte of each start frame is the XOR of those before it: 0xFC ^ 0x3C ^ 0x04 = 0xC4
    // and 0xF3 ^ 0x01 ^ 0x04 = 0xF6.
    const Case cases[] = {
        {"work mode, 40th poll", FramedVariant::Corvana, Mode::Work, 40, 0, 1, 40, {0xFC, 0x3C, 0x04, 0xC4}},
        {"factory mode, 3rd poll",
         FramedVariant::Corvana,
         Mode::Factory,
         3,
         0,
         1,
         3,
         {0xF3, 0x01, 0x04, 0xF6}},
        {"never", FramedVariant::Corvana, Mode::Work, std::nullopt, 0, 7, 40, {0xFC, 0x3C, 0x04, 0xC4}},
        {"41st poll is too late", FramedVariant::Corvana, Mode::Work, 41, 0, 7, 40, {0xFC, 0x3C, 0x04, 0xC4}},
        {"paged chip from factory mode",
         FramedVariant::Kzt,
         Mode::Factory,
         40,
         0,
         1,
         40,
         {0xE3, 0x01, 0x04, 0xE6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<CComm> comm;
        if (c.variant == FramedVariant::Kzt) {
            comm = std::make_unique<CComm_KZT_Protocol>();
        } else {
            comm = std::make_unique<CComm_Corvana>();
        }
        board->detachAll();
        attach(c.variant, *comm);
        chip->setMode(c.start);
        chip->setCalibrationPolls(c.finishesAt);
        clock.clearDelays();
        std::uint8_t done = 7;
        EXPECT_EQ(comm->AutoCalibrate(&done), c.status);
        EXPECT_EQ(done, c.done);
        const auto w = written();
        ASSERT_GE(w.size(), 2u);
        // The start frame comes directly before the polls; with 40 polls it is the 41st frame from
        // the end.
        EXPECT_EQ(w[w.size() - c.polls - 1], c.startFrame);
        // The work mode probe is the same frame as a poll, so 40 polls from work mode count as 41,
        // but as 40 from factory mode.
        EXPECT_EQ(count({0xFC, 0x7C}), c.polls + (c.start == Mode::Work ? 1 : 0)) << "probe plus polls";
        EXPECT_EQ(clock.totalDelayedMs(), static_cast<std::int64_t>(c.polls) * 500);
    }
}

TEST_F(ScanAndCalibration, AStopRequestEndsTheCalibrationPollsAtOnce) {
    CComm_Corvana comm;
    attach(FramedVariant::Corvana, comm);
    chip->setMode(Mode::Factory);
    chip->setCalibrationPolls(std::nullopt);  // the chip never ends its calibration
    std::stop_source stop;
    // Requested before the call, so the token is already set when the polling would begin.
    stop.request_stop();
    std::uint8_t done = 7;
    EXPECT_EQ(comm.AutoCalibrate(&done, stop.get_token()), 0);
    EXPECT_EQ(done, 7) << "not done, not failed";
    EXPECT_EQ(count({0xFC, 0x7C}), 0u) << "no poll after the stop";
    EXPECT_EQ(clock.totalDelayedMs(), 0) << "instead of 40 x 500 ms";
}

TEST_F(ScanAndCalibration, CalibrationFailsWhenNeitherModeAnswers) {
    CComm_Corvana comm;
    attach(FramedVariant::Corvana, comm);
    chip->setResponding(false);
    std::uint8_t done = 7;
    // Unlike a calibration that runs out of polls, this is an error, and it is returned before any
    // wait.
    EXPECT_EQ(comm.AutoCalibrate(&done), 12);
    EXPECT_EQ(done, 7);
    EXPECT_EQ(clock.totalDelayedMs(), 0);
}

}  // namespace
}  // namespace prototest
