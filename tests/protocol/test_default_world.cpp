// The default simulated world, as `tactilab --simulate` sees it: whichever protocol the operator
// picks, the chip or panel answers in it and reports the scenario's fingers.

#include "ProtocolTest.h"
#include "core/ProtocolIndex.h"
#include "protocol/CComm_Corvana.h"
#include "protocol/ProtocolTable.h"
#include "sim/scenario/Scenario.h"

#include <array>
#include <optional>
#include <string>

namespace prototest {
namespace {

class DefaultWorld : public ProtocolTest {
protected:
    void SetUp() override {
        ProtocolTest::SetUp();
        // The default board with its chip, as the simulator starts.
        sim::world().reset();
        KV_OpenDevice(0, &token);
        ASSERT_NE(token, 0u);
        g_PanelConf.bPointId = 1;
        g_LinkConf = LinkConf{};
        // A stretch of the scenario with fingers down throughout.
        const auto scenario = sim::defaultScenario();
        for (std::int64_t t = 0;; t += 50) {
            bool down = true;
            for (std::int64_t u = t; u < t + 1000 && down; u += 10) {
                down = !scenario->fingersAt(u).empty();
            }
            if (down) {
                clock.advanceMs(t);
                break;
            }
        }
    }

    void TearDown() override {
        g_LinkConf = LinkConf{};
        ProtocolTest::TearDown();
    }

    // Reads one touch report and finds the scenario's fingers of this moment in it.
    void expectFingers(CComm& comm, const std::string& what) {
        SCOPED_TRACE(what);
        clock.advanceMs(20);
        RawTouchCopy raw{};
        TouchFrame frame;
        ASSERT_EQ(comm.ReadTouchData(&raw, &frame), 0);
        const auto fingers = sim::defaultScenario()->fingersAt(clock.nowMs());
        ASSERT_FALSE(fingers.empty());
        // A serial panel report carries one finger; every other report all of them.
        const std::size_t shown =
            g_LinkConf.nProtocol == kWin7Protocol && g_PanelConf.nWin7Mode == 0 ? 1 : fingers.size();
        for (std::size_t i = 0; i < shown; ++i) {
            const auto& f = fingers[i];
            EXPECT_EQ(frame.position[f.id].x, f.x) << "finger " << int(f.id);
            EXPECT_EQ(frame.position[f.id].y, f.y) << "finger " << int(f.id);
            EXPECT_TRUE(frame.event[f.id] == kEventDown || frame.event[f.id] == kEventContact);
        }
    }
};

TEST_F(DefaultWorld, EveryBusProtocolSeesTheFingersOnTheDefaultBoard) {
    auto table = CreateProtocolTable();
    // In the order an operator might pick them, coming back to the first at the end.
    for (int index : {0, 1, 3, 5, 6, 2, 5, 0}) {
        SCOPED_TRACE(std::string(ProtocolName(index)));
        g_LinkConf.nProtocol = static_cast<std::uint8_t>(index);
        CComm& comm = *table[static_cast<std::size_t>(index)];
        comm.m_hDevice = token;
        ASSERT_EQ(comm.SetInterface(kInterfaceI2c), 0);
        ASSERT_EQ(
            comm.SetSlaveAddr(index == kVelmarProtocol ? sim::kVelmarChipAddress : sim::kDefaultChipAddress),
            0);
        // What a page does when it becomes current.
        EXPECT_EQ(comm.EnterWorkMode(), 0);
        expectFingers(comm, "first read");
        expectFingers(comm, "second read");
    }
}

TEST_F(DefaultWorld, TheUsbPanelsSeeTheFingersInEitherReportMode) {
    auto table = CreateProtocolTable();
    CComm& comm = *table[kWin7Protocol];
    g_LinkConf.nProtocol = kWin7Protocol;
    for (std::uint32_t mode : {0u, 1u}) {
        SCOPED_TRACE(mode == 0 ? "serial" : "parallel");
        g_PanelConf.nWin7Mode = mode;
        KV_Win7_Setting(1);
        KV_SetUsbPidVid(mode == 0 ? sim::kSerialPanelProductId : sim::kParallelPanelProductId,
                        sim::kDefaultPanelVendorId);
        KV_OpenDevice(0, &token);
        ASSERT_NE(token, 0u);
        comm.m_hDevice = token;
        comm.m_nInterface = kInterfaceUsb;
        EXPECT_EQ(comm.EnterWorkMode(), 0);
        expectFingers(comm, "first read");
    }
}

// `tactilab --simulate-chip=<family>`: the default chip plays the family. Its boot loader answers
// the family's identifier (the XMODEM ROM loader of the KR3x07 none, but its 'C'), only the KR3x04
// has flash mode, and the flash carries the demo's configuration block (the KR3x57's 20 KB have no
// room for it) and chip version.
TEST_F(DefaultWorld, TheChipPlaysTheChosenFamily) {
    const struct {
        const char* family;
        std::optional<std::uint16_t> bootId;
        bool flashMode;
    } cases[] = {
        {"", 0x7903, true},        {"KR3x04", 0x7903, true},   {"KR3x05", 0x7901, false},
        {"KR3x07", {}, false},     {"kr3x54", 0x7907, false},  {"KR4x04", 0x7908, false},
        {"KR3x57", 0x7902, false}, {"NUC_MCU", 0x7904, false}, {"KR3404", 0x7906, false},
        {"KR4x01", 0x7905, false}, {"KR3674", 0x7903, false},  {"KR4701", 0x7905, false},
    };
    EXPECT_FALSE(sim::world().setDefaultChipFamily("KR9999"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.family);
        ASSERT_TRUE(sim::world().setDefaultChipFamily(c.family));
        sim::world().reset();
        KV_OpenDevice(0, &token);
        ASSERT_NE(token, 0u);
        CComm_Corvana comm;
        comm.m_hDevice = token;
        ASSERT_EQ(comm.SetInterface(kInterfaceI2c), 0);
        ASSERT_EQ(comm.SetSlaveAddr(sim::kDefaultChipAddress), 0);

        ASSERT_EQ(comm.EnterBootByPins(5), 0);
        std::uint16_t id = 0;
        const bool answered = comm.ReadBootId(true, &id) == 0;
        EXPECT_EQ(answered ? std::optional<std::uint16_t>(id) : std::nullopt, c.bootId);
        if (answered && c.bootId != 0x7902) {
            std::array<std::uint8_t, 6> block{};
            const std::array<std::uint8_t, 4> read{0x03, 0x00, 0x78, 0x00};
            ASSERT_EQ(comm.Transfer(read.data(), 4, block.data(), 6), 0);
            EXPECT_EQ(block, (std::array<std::uint8_t, 6>{0x70, 0x8F, 0x00, 0xFF, 0x01, 0xFE}));
        } else if (!answered) {
            std::uint8_t handshake = 0;
            ASSERT_EQ(comm.Transfer(nullptr, 0, &handshake, 1), 0);
            EXPECT_EQ(handshake, 'C');
        }

        for (auto pins : {std::array<std::uint8_t, 3>{0, 1, 1}, {0, 0, 1}, {0, 1, 1}}) {
            ASSERT_EQ(KV_Brodix_IO_Ctrl(token, pins[0], pins[1], pins[2]), 0);
        }
        ASSERT_EQ(comm.SetSlaveAddr(chip::rom::kFlashModeAddress), 0);
        std::array<std::uint8_t, 8> info{};
        EXPECT_EQ(comm.ReadInfoFlash(0, 8, info.data()) == 0, c.flashMode);
        if (c.flashMode) {
            EXPECT_EQ(info[6], 0x6C) << "chip version C";
        }
    }
    sim::world().setDefaultChipFamily("");
}

}  // namespace
}  // namespace prototest
