/*
 * Runs one read of chip memory from a DebugReader row: enter debug mode, read block by block,
 * reset, restore the link, then report or offer the dump. The options are taken once at the start,
 * so area and size stay fixed for the run.
 */
#include "tools/flows/debugmode/DebugReader.h"

#include "protocol/CComm.h"
#include "tools/runtime/FlowSteps.h"

namespace debugmode {

using comm_status::kOk;

void RunDebugReader(FlowContext& ctx, const DebugReader& r) {
    const OptionSnapshot atStart = ctx.Options();
    const bool main = !r.byArea || atStart.mainMemory;
    const std::uint32_t size = main ? r.mainSize : r.infoSize;
    const EndSteps end{false, r.releasePins};

    SwitchToDebugMonitor(ctx, r.leaveFrom);
    if (EnterDebugMode(ctx, atStart.oldProtocol) != kOk) {
        RunEndSteps(ctx, EndSteps{});
        ctx.Message(EnterDebugModeFailedBox(), r.enterFailedLog);
        return;
    }
    // EnterDebugMode returns kNoDevice when there is no CComm, so kOk proves that the pointer is
    // set.
    CComm& comm = *ctx.Link().Comm();
    ShowProgress(ctx, size);
    const ReadOutcome read = ReadBlocks(ctx, size, kBlockSize, [&](const Block& block, auto out) {
        const Place at = r.place(block.offset, main);
        if (r.read(comm, static_cast<std::uint16_t>(block.length), at.address, at.main, out.data()) != kOk) {
            return false;
        }
        const std::uint32_t reached = block.offset + block.length;
        ctx.Status(r.progress.arg(reached));
        ctx.Progress(static_cast<int>(reached));
        return true;
    });
    // Tested before the dump, so a stop ends without a reset and is not reported as a read error.
    if (ctx.Stopped()) {
        RunEndSteps(ctx, end);
        return;
    }

    const bool resetDue = read.dump.has_value() || r.resetAlways;
    // The reset is a debug monitor command, so it must go out before RunEndSteps takes the link
    // away.
    const bool resetTaken = resetDue && ResetFrame0A(ctx) == kOk;
    RunEndSteps(ctx, end);
    if (!read.dump) {
        ctx.Message(WarningBox(r.readError));
    }
    if (resetDue && !resetTaken && r.resetFailureShown) {
        ctx.Message(WarningBox(QStringLiteral("Reset system failed!")));
    }
    // Only a dump read whole is offered, and only once the chip is out of debug mode.
    if (read.dump && resetTaken) {
        OfferChipDump(ctx, *read.dump, r.question, r.logText);
    }
}

}  // namespace debugmode
