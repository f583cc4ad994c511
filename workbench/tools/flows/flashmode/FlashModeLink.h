#pragma once

#include "tools/runtime/LinkSession.h"

// A KR3x04 in flash mode: the board holds the chip's reset line low and pulses its second pin, and
// the chip's ROM answers the flash commands at I2C address 0x6A until the line is released.
//
// Entering switches the flow's link to I2C at 0x6A (leaving the interfaces leaveFrom names, with
// their SPI settings saved, at I2C clock index 2) and drives the pins (0,1,1), (0,0,1), (0,1,1)
// without waits. Leaving puts the link back as it was and releases the pins (1,1,1), which lets the
// chip run again. The destructor leaves when the flow did not, so every way out of a flow (an
// early return, a stop, a lost link, an exception) hands the chip back and restores the link.
class FlashModeEntry {
public:
    explicit FlashModeEntry(LinkSession& link,
                            LinkSession::LeaveFrom leaveFrom = LinkSession::LeaveFrom::AnyButI2c);
    FlashModeEntry(const FlashModeEntry&) = delete;
    FlashModeEntry& operator=(const FlashModeEntry&) = delete;
    ~FlashModeEntry();

    void Leave();
    bool Left() const { return m_bLeft; }

private:
    LinkSession& m_link;
    bool m_bLeft = false;
};
