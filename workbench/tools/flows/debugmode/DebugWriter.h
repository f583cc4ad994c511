#pragma once

#include "tools/flows/debugmode/DebugBlockOps.h"
#include "tools/runtime/FlowContext.h"
#include "tools/runtime/FlowSteps.h"

#include <QString>

#include <optional>
#include <vector>

// The skeleton every debug-mode writer runs (PRAM and the chips' flash alike) and the row of the
// writers' table that tells one member from another.
namespace debugmode {

// One part of an erase: a status text before it (none: the text stays), the chip operation with
// the area flag, the wait after it, and the one image length it is for (0: every length).
struct EraseStep {
    const char* status = nullptr;
    EraseStepOp erase = nullptr;
    int waitMs = 0;
    std::uint32_t onlyForLength = 0;
};

struct DebugWriter {
    LinkSession::LeaveFrom leaveFrom = LinkSession::LeaveFrom::SpiOnly;
    // An odd image gets a 0xFF after it and its length raised by one, in the run's image.
    bool padOddLength = false;
    // The progress bar and "Enter Debug Mode..." come right after the link switch, before the entry.
    bool progressBeforeEntry = false;
    FlowBox enterFailed;
    QString enterFailedLog;        // the log line in place of enterFailed
    ChipStep unlock = nullptr;     // after "Enable write..."; none: the flow writes RAM
    std::vector<EraseStep> erase;  // with the "Main Memory" state read after the unlock
    std::uint8_t byteDelay = 0;    // the board's byte delay while blocks go (0: untouched)
    BlockWriteOp write = nullptr;
    int fullBlockWaitMs = 0;  // after each block of kBlockSize bytes
    int lastBlockWaitMs = 0;  // after a shorter last block
    PlaceOp place = nullptr;
    QString writeProgress;  // %1: the offset reached
    // The text for a block not written, from the block's offset; none: no text of its own.
    QString (*writeError)(std::uint32_t offset) = nullptr;
    BlockReadOp read = nullptr;
    bool rereadAreaForReadBack = false;  // "Main Memory" read again before the read-back
    QString readBackStart;
    QString readError;
    QString (*mismatch)(const Difference& first) = nullptr;
    ChipStep lockAfterCompare = nullptr;  // after a good compare, "Disable write..."
    // The reset follows every complete write, whatever the read-back found; otherwise only a good
    // compare.
    bool resetWhateverTheReadBack = false;
    ChipStep reset = nullptr;
    FlowBox success;
    std::optional<FlowBox> failed;  // the verdict of a write that went wrong from its blocks on
};

// Writes the run's image through the debug monitor, reads it back, compares and resets the chip,
// as the row says. Success only after every block was written, read back and found equal and the
// chip took its reset. Every way out after the link switch restores the link and hides the
// progress; the boxes come after that, in the order their causes happened.
void RunDebugWriter(FlowContext& ctx, const DebugWriter& writer);

}  // namespace debugmode
