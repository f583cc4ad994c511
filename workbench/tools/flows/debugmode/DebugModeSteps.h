#pragma once

#include "hidbridge/CommStatus.h"
#include "tools/runtime/FlowContext.h"
#include "tools/runtime/LinkSession.h"

#include <QString>

#include <cstdint>

// What the debug-mode flows share: the way into debug mode, where a block of an image lands in
// the chip, the ends every flow goes through, and the boxes of their texts.
namespace debugmode {

// Every transfer of these flows moves at most one block.
inline constexpr std::uint32_t kBlockSize = 256;
// The board's pause between I2C bytes while flash blocks go out, and after them.
inline constexpr std::uint8_t kFlashByteDelay = 250;

// Where a block goes: its address in an area and the area (true: main memory, false: the
// information area).
struct Place {
    std::uint16_t address = 0;
    bool main = true;
};

// Image offsets below 0x8000 go to the chosen area at the same address; offsets from 0x8000 on go to
// the information area at offset - 0x7C00, so a 33,792-byte image puts its last kilobyte at
// information addresses 0x400 to 0x7FF (the chips with a 2 KB information area).
Place PlaceWithInformationTail(std::uint32_t offset, bool main);
// The same address in the chosen area.
Place PlaceInArea(std::uint32_t offset, bool main);

// Switches the flow's link to I2C at the debug monitor's address, leaving the interfaces that
// leaveFrom names (at clock index 2); the link session puts it back.
void SwitchToDebugMonitor(FlowContext& ctx, LinkSession::LeaveFrom leaveFrom);
// Enters debug mode through the reset pins when "Old Protocol" was ticked, else through the board's
// debug-mode command. The entry's status; 9 without a device.
CommStatus EnterDebugMode(FlowContext& ctx, bool oldProtocol);

// The debug monitor's system reset 0x0A 0xF5 (9 without a device).
CommStatus ResetFrame0A(FlowContext& ctx);

// How a flow ends once it switched the link: the byte delay back to 0 (when the flow touched it),
// the link restored, the chip's pins released (when the flow does that), progress bar and status
// text hidden, the bar at 0 and the status text emptied.
struct EndSteps {
    bool byteDelay = false;
    bool releasePins = false;
};
void RunEndSteps(FlowContext& ctx, const EndSteps& end);

// Shows the progress bar (0 to upper) and the status text.
void ShowProgress(FlowContext& ctx, std::uint32_t upper);

// The boxes of these flows by their captions and icons.
FlowBox WarningBox(const QString& text);      // "warning", error icon
FlowBox ErrorBox(const QString& text);        // "Error", error icon
FlowBox InformationBox(const QString& text);  // "information", information icon
// "Enter debug mode failed!" (caption "ToolDlg", warning icon).
FlowBox EnterDebugModeFailedBox();

}  // namespace debugmode
