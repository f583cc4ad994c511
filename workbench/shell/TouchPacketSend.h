#pragma once

#include "hidbridge/CommStatus.h"
#include "protocol/TouchRecords.h"
#include "shell/CrossThreadSend.h"

#include <stop_token>

class CMainDlg;

// The touch read thread's WM_TOUCH_PACKET: hands a copy of packet with the read's result to the
// page on show and waits until the page has handled it, or until stop is requested (see
// SendAcrossThreads). pageSerial is window.PageSerial() as the reader saw it before the read began.
// The packet is dropped, though the wait ends as Done, when by the time the GUI thread takes it
// reading is paused, no page is on show, or another page has come into view since pageSerial.
// window must outlive the calling thread's use of it (the window stops the thread before it goes).
SendOutcome SendTouchPacket(CMainDlg& window, const TouchPacket& packet, CommStatus result,
                            unsigned pageSerial, std::stop_token stop);
