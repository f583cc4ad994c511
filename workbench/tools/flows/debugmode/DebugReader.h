#pragma once

#include "tools/flows/debugmode/DebugBlockOps.h"
#include "tools/runtime/FlowContext.h"

#include <QString>

#include <optional>

// The skeleton every debug-mode reader runs (PRAM and the chips' flash alike) and the row of the
// readers' table that tells one member from another.
namespace debugmode {

struct DebugReader {
    LinkSession::LeaveFrom leaveFrom = LinkSession::LeaveFrom::SpiOnly;
    // "Main Memory" picks the area and the size; otherwise mainSize bytes of the one memory.
    bool byArea = true;
    std::uint32_t mainSize = 0;
    std::uint32_t infoSize = 0;
    BlockReadOp read = nullptr;
    PlaceOp place = nullptr;
    QString enterFailedLog;  // the log line in place of "Enter debug mode failed!"
    QString progress;        // %1: the offset reached
    QString readError;
    // The reset 0x0A 0xF5 follows also a read that failed; otherwise only a whole read.
    bool resetAlways = true;
    bool resetFailureShown = false;  // "Reset system failed!"
    bool releasePins = false;        // the pins (1,1,1) once the link is back
    QString question;
    std::optional<QString> logText;  // logged in place of the question during a repetition
};

// Reads the area through the debug monitor, resets the chip and offers the dump to be saved, as
// the row says. The offer comes only when every block was read and the chip took its reset.
void RunDebugReader(FlowContext& ctx, const DebugReader& reader);

}  // namespace debugmode
