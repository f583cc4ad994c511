#pragma once

#include <stop_token>
#include <string>
#include <string_view>

namespace rawdata::calib {

// What a calibration run tells its dialog, from the worker thread. The dialog implements it for the
// GUI thread (nothing but Box waits for the GUI); tests record the calls.
class ClbReporter {
public:
    virtual ~ClbReporter() = default;

    // The message box control's text (each text replaces the previous one).
    virtual void Message(std::string_view text) = 0;
    virtual void ShowProgress(bool shown) = 0;
    // 0 to 100.
    virtual void Progress(int position) = 0;
    // The pole edit's value.
    virtual void Pole(int capacitance) = 0;
    // The running flag that guards the dialog's close.
    virtual void Running(bool running) = 0;
    // A message box; returns when the operator closed it, or at once when stop is requested (the box
    // is then withdrawn).
    virtual void Box(std::string_view text, std::stop_token stop) = 0;
    // The run is over: the four action buttons are enabled again.
    virtual void Ended() = 0;
};

// The texts of a run.
inline constexpr std::string_view kNoDeviceText = "No device!!!!!";
inline constexpr std::string_view kPoleDoneText = "Find the pole has been completed!!!!!";
inline constexpr std::string_view kPoleFailedText = "Poles have failed to find!";
inline constexpr std::string_view kCalibrationDoneText = "Automatic calibration has been completed!!!!!";
// A run that could not do everything names the steps that failed after this line.
inline constexpr std::string_view kCalibrationFailedText = "Automatic calibration has failed!!!!!";
inline constexpr std::string_view kFailedStepsLead = "Failed steps: ";
inline constexpr std::string_view kInvalidCountText = "Invalid Parameter!";
// A run that found the link dead ends with its failure text, the status and this.
inline constexpr std::string_view kLinkStoppedText = "The link stopped answering; nothing more was sent.";

}  // namespace rawdata::calib
