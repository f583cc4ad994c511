/*
 * Writes an image to chip memory as a DebugWriter row describes: enter debug mode, unlock, erase,
 * write, read back, compare, lock, reset. A null unlock or lock and an empty erase list are
 * skipped. Each exit after the switch to the monitor runs RunEndSteps before it shows a message,
 * so the link is restored by the time a box appears. Success is reported only when the read-back
 * matched and the chip took its reset.
 */
#include "tools/flows/debugmode/DebugWriter.h"

#include "hidbridge.h"
#include "protocol/CComm.h"

namespace debugmode {

namespace {

using comm_status::kOk;

bool fullBlock(const Block& block) {
    return block.length == kBlockSize;
}

}  // namespace

void RunDebugWriter(FlowContext& ctx, const DebugWriter& w) {
    ImageBuffer& image = ctx.Image();
    if (image.length == 0) {
        return;
    }
    // The added byte goes into the flow's own image and stays there, so another run on it finds an
    // even length and adds nothing. Length and span are taken afterwards, so that all later steps
    // cover the padding.
    if (w.padOddLength && image.length % 2 != 0) {
        image.data[image.length] = 0xFF;
        ++image.length;
    }
    const std::uint32_t length = image.length;
    const std::span<const std::uint8_t> bytes = image.Bytes();
    const OptionSnapshot atStart = ctx.Options();
    LinkSession& link = ctx.Link();
    EndSteps end;

    SwitchToDebugMonitor(ctx, w.leaveFrom);
    if (w.progressBeforeEntry) {
        ShowProgress(ctx, length);
        ctx.Status(QStringLiteral("Enter Debug Mode..."));
    }
    if (EnterDebugMode(ctx, atStart.oldProtocol) != kOk) {
        RunEndSteps(ctx, end);
        ctx.Message(w.enterFailed, w.enterFailedLog);
        return;
    }
    CComm& comm = *link.Comm();
    // From here on the end steps put the byte delay back to 0 for a row that uses one, even on
    // exits that come before it is set.
    end.byteDelay = w.byteDelay != 0;
    // Runs the end steps itself, so a caller that gets true has only to return.
    const auto stopped = [&] {
        if (ctx.Stopped()) {
            RunEndSteps(ctx, end);
            return true;
        }
        return false;
    };
    if (stopped()) {
        return;
    }

    if (w.unlock != nullptr) {
        ctx.Status(QStringLiteral("Enable write..."));
        if (!link.HasDevice() || w.unlock(comm) != kOk) {
            RunEndSteps(ctx, end);
            ctx.Message(ErrorBox(QStringLiteral("Set write enable failed!")));
            return;
        }
    }
    // A row without erase steps works on main memory whatever the option says. Otherwise the area
    // is chosen here, after the entry, and the erase and the write share it.
    const bool main = w.erase.empty() || ctx.Options().mainMemory;
    for (const EraseStep& step : w.erase) {
        if (step.onlyForLength != 0 && step.onlyForLength != length) {
            continue;
        }
        if (step.status != nullptr) {
            ctx.Status(QString::fromLatin1(step.status));
        }
        if (step.erase(comm, main) != kOk) {
            RunEndSteps(ctx, end);
            ctx.Message(WarningBox(QStringLiteral("Erase Flash failed!")));
            return;
        }
        // A wait that returns false is taken as a stop: the link goes back and no message appears.
        if (!ctx.Delay(step.waitMs)) {
            RunEndSteps(ctx, end);
            return;
        }
    }

    if (!w.progressBeforeEntry) {
        ShowProgress(ctx, length);
    }
    if (w.byteDelay != 0 && link.HasDevice()) {
        KV_Set_IIC_ByteDelay(link.Device(), w.byteDelay);
    }
    const WriteOutcome written = WriteBlocks(ctx, bytes, kBlockSize, [&](const Block& block, auto data) {
        const Place at = w.place(block.offset, main);
        const CommStatus st =
            w.write(comm, static_cast<std::uint16_t>(block.length), at.main, at.address, data.data());
        // The wait comes before the status is looked at, so it follows a refused block as well.
        ctx.Delay(fullBlock(block) ? w.fullBlockWaitMs : w.lastBlockWaitMs);
        if (st != kOk) {
            return false;
        }
        // The shorter last block leaves the display alone: an image of 600 bytes shows 256 and 512
        // but not 600.
        if (fullBlock(block)) {
            const std::uint32_t reached = block.offset + block.length;
            ctx.Status(w.writeProgress.arg(reached));
            ctx.Progress(static_cast<int>(reached));
        }
        return true;
    });
    if (!written.written) {
        RunEndSteps(ctx, end);
        // When no block was refused, the write ended through a stop, and the flow closes without a
        // message.
        if (written.failed) {
            // The last, shorter block too: a block that did not go is never passed over in silence.
            if (w.writeError != nullptr) {
                ctx.Message(WarningBox(w.writeError(written.failed->offset)));
            }
            if (w.failed) {
                ctx.Message(*w.failed);
            }
        }
        return;
    }

    const bool readMain = w.rereadAreaForReadBack ? ctx.Options().mainMemory : main;
    ctx.Status(w.readBackStart);
    ctx.Progress(0);
    const ReadOutcome readBack = ReadBlocks(ctx, length, kBlockSize, [&](const Block& block, auto out) {
        const Place at = w.place(block.offset, readMain);
        if (w.read(comm, static_cast<std::uint16_t>(block.length), at.address, at.main, out.data()) != kOk) {
            return false;
        }
        if (fullBlock(block)) {
            const std::uint32_t reached = block.offset + block.length;
            ctx.Status(QStringLiteral("Checking data: %1...").arg(reached));
            ctx.Progress(static_cast<int>(reached));
        }
        return true;
    });
    // Checked before the dump, so that a stop does not appear as a read error.
    if (stopped()) {
        return;
    }

    // What went wrong, in order, shown once the link is back. A read-back that failed is never
    // compared: the bytes it did not read would only be the buffer's zeros.
    std::vector<FlowBox> boxes;
    bool verified = false;
    if (!readBack.dump) {
        boxes.push_back(WarningBox(w.readError));
    } else {
        ctx.Status(QStringLiteral("Checking data..."));
        const CompareOutcome compare = CompareReadBack(*written.written, *readBack.dump, bytes);
        verified = compare.verified.has_value();
        if (!verified) {
            // The default Difference stands in when the compare fails without naming a position,
            // so mismatch always has something to format.
            boxes.push_back(WarningBox(w.mismatch(compare.difference.value_or(Difference{}))));
        }
    }
    // A refused lock returns before the reset. No collected box is lost by that, since boxes is
    // still empty when verified is true.
    if (verified && w.lockAfterCompare != nullptr) {
        ctx.Status(QStringLiteral("Disable write..."));
        if (!link.HasDevice() || w.lockAfterCompare(comm) != kOk) {
            RunEndSteps(ctx, end);
            ctx.Message(ErrorBox(QStringLiteral("Set write disable failed!")));
            if (w.failed) {
                ctx.Message(*w.failed);
            }
            return;
        }
    }
    bool resetTaken = false;
    if (verified || w.resetWhateverTheReadBack) {
        // Has to be sent while the link still points at the debug monitor, hence before
        // RunEndSteps.
        resetTaken = w.reset(comm) == kOk;
        if (!resetTaken) {
            boxes.push_back(WarningBox(QStringLiteral("Reset system failed!")));
        }
    }
    RunEndSteps(ctx, end);
    // The read-back or mismatch box comes first, a refused reset second, and the row's general
    // failure box closes the sequence.
    for (const FlowBox& box : boxes) {
        ctx.Message(box);
    }
    if (verified && resetTaken) {
        ctx.Finished(w.success);
    } else if (w.failed) {
        ctx.Message(*w.failed);
    }
}

}  // namespace debugmode
