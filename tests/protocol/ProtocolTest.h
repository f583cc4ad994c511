#pragma once

// Common ground of the protocol tests: a protocol object talking through the real bridge exports
// to a framed or plain chip on the simulated board, with protocol waits on a virtual clock.

#include "SimBridgeStart.h"
#include "WaitFor.h"
#include "chip/ChipConstants.h"
#include "core/Records.h"
#include "hidbridge.h"
#include "platform/Clock.h"
#include "protocol/CComm.h"
#include "sim/SimWorld.h"
#include "sim/chips/FramedChip.h"
#include "sim/chips/PlainChip.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace prototest {

using Bytes = std::vector<std::uint8_t>;

// Waits (in real time: the board runs on it) until pred holds, for at most `bound`.
inline bool waitFor(const std::function<bool()>& pred,
                    std::chrono::milliseconds bound = std::chrono::milliseconds(3000)) {
    return testsupport::waitFor(pred, bound);
}

// The graph page's log line: every byte of the raw copy as "0x%02x ".
inline std::string logLine(const RawTouchCopy& raw) {
    std::string line;
    char token[8];
    for (int i = 0; i < raw.length; ++i) {
        std::snprintf(token, sizeof token, "0x%02x ", raw.bytes[i]);
        line += token;
    }
    return line;
}

class ProtocolTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { setenv("HIDBRIDGE_BACKEND", "sim", 1); }

    void SetUp() override {
        sim::world().reset();
        board = sim::world().board(0);
        board->detachAll();
        ASSERT_TRUE(testsupport::StartBridgeForTests());
        KV_OpenDevice(0, &token);
        ASSERT_NE(token, 0u);
        g_PanelConf = PanelConf{};
    }

    void TearDown() override {
        Hidbridge_Shutdown();
        Hidbridge_SetTimings(nullptr);
        sim::world().reset();
        g_PanelConf = PanelConf{};
    }

    // Puts a chip of the variant on the bus (I2C at 0x70, or SPI; its flash-mode side at 0x6A)
    // and points comm at it.
    std::shared_ptr<sim::FramedChip> attach(sim::FramedVariant variant, CComm& comm,
                                            std::uint8_t iface = kInterfaceI2c) {
        chip = std::make_shared<sim::FramedChip>(variant, nullptr);
        plain.reset();
        if (iface == kInterfaceSpi) {
            board->attachSpi(chip);
        } else {
            board->attachI2c(0x70, chip);
        }
        board->attachI2c(chip::rom::kFlashModeAddress, chip->flashModePort());
        comm.m_hDevice = token;
        EXPECT_EQ(comm.SetInterface(iface), 0);
        return chip;
    }

    // Puts a plain register-map chip (no scenario) on the bus at 0x70 and points comm at it.
    std::shared_ptr<sim::PlainChip> attachPlain(CComm& comm) {
        plain = std::make_shared<sim::PlainChip>(nullptr);
        chip.reset();
        board->attachI2c(0x70, plain);
        comm.m_hDevice = token;
        EXPECT_EQ(comm.SetInterface(kInterfaceI2c), 0);
        return plain;
    }

    // Every transfer the attached chip saw, in order.
    std::vector<sim::BusFrame> frames() const { return plain ? plain->frames() : chip->frames(); }

    // The bytes of every transfer the chip saw, in order.
    std::vector<Bytes> written() const {
        std::vector<Bytes> out;
        for (const auto& f : frames()) {
            out.push_back(f.written);
        }
        return out;
    }

    platform::VirtualClock clock;
    platform::ScopedClock useClock{clock};
    std::shared_ptr<sim::SimBoard> board;
    std::shared_ptr<sim::FramedChip> chip;
    std::shared_ptr<sim::PlainChip> plain;
    std::uint32_t token = 0;
};

}  // namespace prototest
