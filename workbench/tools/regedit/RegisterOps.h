#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The register page's chip operations, without widgets: each takes the texts of its boxes, works
// on the current protocol object inside a lease of the link gate, and says what the page shows.
// An empty box does nothing; text that is not hex counts as 0.

// A line for the status bar: level 0 normal, 1 error.
struct StatusLine {
    int level = 0;
    std::string text;

    bool operator==(const StatusLine&) const = default;
};

inline constexpr const char* kCommunicationOk = "Communication OK.";
inline constexpr const char* kCommunicationError = "Communication Error!";

// The outcome of an operation on the register, SFR or double-byte boxes.
struct BoxOutcome {
    std::optional<StatusLine> status;  // none: a box was empty, nothing was done
    std::optional<std::string> value;  // a read's value for the data box ("%x")
};

// Work-mode register read and write (boxes 1063, 1064); the low bytes are used.
BoxOutcome ReadRegisterBox(std::string_view address);
BoxOutcome WriteRegisterBox(std::string_view address, std::string_view value);

// Special function registers of a debug-mode chip (boxes 1067, 1068).
BoxOutcome ReadSfrBox(std::string_view address);
BoxOutcome WriteSfrBox(std::string_view address, std::string_view value);

// Double-byte external RAM words of a debug-mode chip (boxes 1071, 35541); 16-bit address and value.
BoxOutcome ReadDoubleByteBox(std::string_view address);
BoxOutcome WriteDoubleByteBox(std::string_view address, std::string_view value);

// The KR3301 debug buttons: raw frames on the bus through KV_IIC_IO whatever the interface.
enum class DebugFrame {
    EnterDebugMode,  // the entry pattern as one write, then the board's debug-mode entry
    McuReset,        // 0x0A 0xF5
    SystemReset,     // 0x0B 0xF4
    External,        // 0x0C 0xF3
};
// A board that does not answer the entry's pattern gets no board entry after it.
StatusLine SendDebugFrame(DebugFrame frame);

// The command line (see CommandLine.h) run as one transfer on the current object.
struct CommandOutcome {
    bool invalid = false;              // the command breaks the grammar: nothing was sent
    std::optional<StatusLine> status;  // none: invalid, or nothing to send
    std::string output;                // the output line of the bytes read (empty when none)
};
CommandOutcome RunCommandLine(std::string_view command);

// The page coming to the front: the bridge told whether the USB panel protocol is in use, then the
// chip put into work mode.
StatusLine ActivateRegisterPage();

// The pulse generator's supply pulse on every click: off, on, off, with a device only. A status only
// when the link was busy, or when the board stopped answering: then nothing more is sent, and the
// caller sends nothing either.
struct SupplyPulse {
    std::optional<StatusLine> status;
    bool linkDown = false;
};
SupplyPulse PulsePanelSupply();
