// Replacing the board's own firmware through the library, against the simulated board.

#include "BridgeTest.h"

#include <mutex>
#include <numeric>

namespace bridgetest {
namespace {

constexpr uint8_t kPacket = 0x41;

struct Notices {
    std::mutex mutex;
    std::vector<int> seen;
    static void record(void* context, int arrived) {
        auto* self = static_cast<Notices*>(context);
        std::lock_guard lock(self->mutex);
        self->seen.push_back(arrived);
    }
    std::size_t size() {
        std::lock_guard lock(mutex);
        return seen.size();
    }
    std::vector<int> get() {
        std::lock_guard lock(mutex);
        return seen;
    }
};

std::vector<uint8_t> bytes(std::size_t n, uint8_t first) {
    std::vector<uint8_t> v(n);
    std::iota(v.begin(), v.end(), first);
    return v;
}

class FirmwareUpdate : public BridgeTest {
protected:
    // Waits for the board to leave and come back, then opens it again, as the workbench does on
    // the arrival notice.
    void reopenAfterReenumeration(Notices& notices, std::size_t noticesBefore) {
        ASSERT_TRUE(waitFor([&] { return notices.size() == noticesBefore + 2; }));
        ASSERT_NE(open(), 0u);
    }
};

TEST_F(FirmwareUpdate, WholeUpdateWithReenumeration) {
    Notices notices;
    ASSERT_EQ(RegisterNotification(Notices::record, &notices, nullptr), 1);
    ASSERT_NE(open(), 0u);

    ASSERT_EQ(KV_Enter_Update_Brodix_FW_Mode(), 0);
    reopenAfterReenumeration(notices, 0);
    EXPECT_TRUE(board->inUpdateMode());
    EXPECT_EQ(notices.get(), (std::vector<int>{0, 1})) << "removal, then arrival";

    const auto first = bytes(57, 0x00);
    const auto mid = bytes(30, 0x40);
    const auto end = bytes(5, 0x90);
    board->clearLog();
    EXPECT_EQ(KV_Send_Update_Brodix_FW_FirstPacket(first.data(), 57), 0);
    EXPECT_EQ(KV_Send_Update_Brodix_FW_MidPacket(mid.data(), 30), 0);
    EXPECT_EQ(KV_Send_Update_Brodix_FW_EndPacket(end.data(), 5), 0);

    const auto sent = requests(board);
    ASSERT_EQ(sent.size(), 3u);
    // Phase in byte 5, data from byte 6, L = n + 6 (a full 57-byte packet has its checksum in byte 63).
    EXPECT_EQ(sent[0][3], 63);
    EXPECT_EQ(sent[1][3], 36);
    EXPECT_EQ(sent[2][3], 11);
    for (int phase = 0; phase < 3; ++phase) {
        EXPECT_EQ(sent[phase][4], kPacket);
        EXPECT_EQ(sent[phase][5], phase);
    }

    std::vector<uint8_t> image = first;
    image.insert(image.end(), mid.begin(), mid.end());
    image.insert(image.end(), end.begin(), end.end());
    EXPECT_EQ(board->receivedImage(), image);
    EXPECT_TRUE(board->imageComplete());

    ASSERT_EQ(KV_Exit_Update_Brodix_FW_Mode(), 0);
    reopenAfterReenumeration(notices, 2);
    EXPECT_FALSE(board->inUpdateMode());
    EXPECT_EQ(board->installedImage(), image);
    uint8_t major = 0, minor = 0;
    EXPECT_EQ(KV_Get_BrodixFirmware_Version(0, &major, &minor), 0);
}

TEST_F(FirmwareUpdate, WrongPhaseEchoIsRetriedWithTheSameBytes) {
    Notices notices;
    ASSERT_EQ(RegisterNotification(Notices::record, &notices, nullptr), 1);
    ASSERT_NE(open(), 0u);
    ASSERT_EQ(KV_Enter_Update_Brodix_FW_Mode(), 0);
    reopenAfterReenumeration(notices, 0);

    const auto data = bytes(20, 1);
    struct Case {
        int wrongEchoes;
        int expected;
        std::size_t sends;
    };
    const Case cases[] = {{1, 0, 2}, {3, 8, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.wrongEchoes);
        board->clearLog();
        board->faults().clear();
        // The board confirms phase 1 for a first packet.
        board->faults().add(sim::Fault::patch(5, 1, kPacket, c.wrongEchoes));
        EXPECT_EQ(KV_Send_Update_Brodix_FW_FirstPacket(data.data(), 20), c.expected);
        const auto sent = requests(board);
        ASSERT_EQ(sent.size(), c.sends);
        for (const auto& r : sent) {
            EXPECT_EQ(r, sent.front());
        }
    }
}

TEST_F(FirmwareUpdate, CommandsOutsideTheLoaderAreRefusedByTheBoard) {
    ASSERT_NE(open(), 0u);
    const auto data = bytes(8, 1);
    EXPECT_EQ(KV_Send_Update_Brodix_FW_FirstPacket(data.data(), 8), sim::board_error::kWrongMode);
}

}  // namespace
}  // namespace bridgetest
