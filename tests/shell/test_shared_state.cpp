/*
 * Covers state that the shell shares through globals: the touch event, the status texts, the link
 * fields of the protocol objects and the process clock. g_LinkConf.nProtocol selects the current
 * entry of g_pComm, and SyncCommParams copies that entry's link fields to the others. A protocol
 * change therefore finds the open device already in the newly selected object.
 */
#include "ShellTestSupport.h"
#include "WaitFor.h"

#include "core/CommStatusText.h"
#include "core/ProtocolIndex.h"
#include "shell/DelayMs.h"
#include "shell/SharedEvents.h"

#include <gtest/gtest.h>

#include <chrono>

using namespace std::chrono_literals;

namespace {

class SharedState : public shelltest::ShellTest {};

TEST_F(SharedState, TheTouchEventIsCreatedResetAndTheBridgeSetsItByName) {
    CreateSharedEvents();
    ASSERT_TRUE(g_hTouchEvent);
    EXPECT_FALSE(g_hTouchEvent->isSet()) << "reset at once";

    // The bridge library opens "TouchEvent" by name and sees the workbench's event.
    auto touch = platform::openNamedEvent(kTouchEventName, true, false);
    // Set through the second handle and read through the global one, which works only if both
    // names lead to the same event.
    touch->set();
    EXPECT_TRUE(g_hTouchEvent->isSet());

    CloseSharedEvents();
    EXPECT_FALSE(g_hTouchEvent);
}

// Codes without a text of their own get the number in decimal, so 0xA5 appears as 165, and a
// negative code keeps its sign.
TEST_F(SharedState, EveryStatusCodeHasAText) {
    const struct {
        int code;
        const char* text;
    } cases[] = {
        {0, "Comm OK."},
        {1, "Checksum Error!"},
        {7, "Wait Response Timeout!"},
        {9, "No Device!"},
        {13, "Allocate Buffer Error!"},
        {15, "Device Closed!"},
        {16, "Unknown Error (code 16)!"},
        {0xA5, "Unknown Error (code 165)!"},
        {255, "Unknown Error (code 255)!"},
        {-1, "Unknown Error (code -1)!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(CommStatusText(c.code), c.text);
    }
}

TEST_F(SharedState, SyncCommParamsGivesEveryObjectTheCurrentLinkFields) {
    g_LinkConf.nProtocol = kVelmarProtocol;
    // The protocol index is set first because SyncCommParams takes its source from it. Handle,
    // flag, address and interface are then changed in this one object only.
    CComm& current = *g_pComm[kVelmarProtocol];
    current.m_hDevice = 7;
    current.m_bFlag = 1;
    current.m_nSlaveAddr = 0x74;
    current.m_nInterface = 1;
    SyncCommParams();
    for (std::size_t i = 0; i < g_pComm.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(g_pComm[i]->m_hDevice, 7u);
        EXPECT_EQ(g_pComm[i]->m_bFlag, 1);
        EXPECT_EQ(g_pComm[i]->m_nSlaveAddr, 0x74);
        EXPECT_EQ(g_pComm[i]->m_nInterface, 1);
    }

    // After a protocol change the newly current object has the open device.
    g_LinkConf.nProtocol = kWin7Protocol;
    EXPECT_EQ(CurrentComm(), g_pComm[kWin7Protocol].get());
    EXPECT_EQ(CurrentComm()->m_hDevice, 7u);

    // An index out of range names no object; nothing is copied.
    g_LinkConf.nProtocol = kProtocolCount;
    EXPECT_EQ(CurrentComm(), nullptr);
    SyncCommParams();
    EXPECT_EQ(g_pComm[0]->m_hDevice, 7u);
}

TEST_F(SharedState, DelayMsWaitsOnTheProcessClock) {
    // A delay of 0 must return and add nothing, so the total is 0 + 250 = 250.
    DelayMs(0);
    DelayMs(250);
    EXPECT_EQ(clock_.totalDelayedMs(), 250);
}

}  // namespace
