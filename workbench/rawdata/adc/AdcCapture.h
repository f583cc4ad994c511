#pragma once

#include "protocol/CComm.h"

#include <functional>
#include <stop_token>
#include <string>

namespace rawdata {

// The ADC data capture: the chip in factory and ADC mode, a scan started, then 8 frames of 32
// segments of 8 pages read (5 ms before each), each page checked to be the one asked for and
// appended to the decoded and the raw file. Headless: what the operator sees goes through an
// AdcCaptureReporter, called on the capturing thread.

inline constexpr int kAdcProgressEnd = 256;  // the progress range is 0 to this, one step a segment
inline constexpr int kAdcPageWaitMs = 5;
inline constexpr int kAdcRateCodeOffset = 6;  // the "Freq::" list's entry 0 ("60") is rate code 6
// The result of a page that came back with other numbers than those asked for.
inline constexpr CommStatus kAdcPageMismatch = comm_status::kReturnPacketError;

struct AdcCaptureRequest {
    std::string path;       // the file the operator chose
    int cycles = 1;         // 1 or less: one set into the chosen file and its raw file
    int freqSelection = 0;  // the "Freq::" list's selection
};

// A message box: error boxes have the caption "Error" and the error icon, the others the program's.
struct AdcCaptureBox {
    std::string text;
    bool error = false;

    bool operator==(const AdcCaptureBox&) const = default;
};

class AdcCaptureReporter {
public:
    virtual ~AdcCaptureReporter() = default;
    // The progress bar (range 0 to kAdcProgressEnd) shown or hidden.
    virtual void ShowProgress(bool shown) = 0;
    virtual void Progress(int position) = 0;
    // The page just read (AdcPageText).
    virtual void PageText(const std::string& text) = 0;
    virtual void Box(const AdcCaptureBox& box) = 0;
};

enum class AdcCaptureEnd {
    Succeeded,
    Failed,   // its message was shown
    Stopped,  // a stop request ended it between two page reads; no message
};

struct AdcCaptureOutcome {
    AdcCaptureEnd end = AdcCaptureEnd::Succeeded;
    // The failed chip operation's status, or kAdcPageMismatch; 0 otherwise.
    CommStatus status = 0;

    bool operator==(const AdcCaptureOutcome&) const = default;
};

// The whole capture on the calling thread: holds the link for its run, takes the current protocol
// object from `comm` once held, and writes each cycle's files (AdcFileNamesFor) through the atomic
// writer. Every failure shows its message and ends the capture at once; a cycle's two files take
// their places together at its end, keeping what was read until then, or not at all: a file that
// cannot be made, written or put in place shows "Create file failed!" with its name, and the
// cycle's earlier pair of files stays as it was. "Succeed in Getting ADC Data!" only when every
// cycle was read and written.
AdcCaptureOutcome RunAdcCapture(const std::function<CComm*()>& comm, const AdcCaptureRequest& request,
                                AdcCaptureReporter& reporter, std::stop_token stop);

// Switches the chip back to raw data ([0x01, 0xC6]), inside a lease of the link: only on I2C with a
// device; otherwise, or when the write fails, a nonzero status.
CommStatus LeaveAdcMode(CComm* comm);

}  // namespace rawdata
