/*
 * Writes an image to flash with read-back and compare, reads a whole area out, and lists both as
 * flow specs. The write goes through erase, byte delay, WriteBlocks, ReadBlocks and
 * CompareReadBack; a failed step shows its box and skips the steps that need its result. The image
 * lives in ctx.Image(), so the raised length and the stamp are seen by whoever uses it later. Each
 * flow holds one FlashModeEntry, whose destructor covers the early returns.
 */
#include "tools/flows/flashmode/FlashModeFlows.h"

#include "hidbridge.h"
#include "tools/ToolOperation.h"
#include "tools/flows/flashmode/DateStamp.h"
#include "tools/flows/flashmode/FlashModeLink.h"
#include "tools/flows/flashmode/FlashModeTexts.h"
#include "tools/runtime/FlowSteps.h"

#include <QDateTime>

#include <algorithm>

using namespace flashmode_text;

namespace {

constexpr std::int64_t kAfterEraseMs = 300;
constexpr std::uint8_t kWriteByteDelay = 80;
constexpr std::int64_t kAfterCheckedBlockMs = 10;

FlowBox warningBox(const char* text, QMessageBox::Icon icon) {
    return {QString::fromLatin1(text), QString::fromLatin1(kWarningCaption), icon, QMessageBox::Ok};
}

QString numbered(const char* text, std::uint32_t number) {
    return QString::fromLatin1(text).arg(number);
}

// Waits before, switches the panel supply off, waits off, and on again. Once off, the supply comes
// back on whatever happens meanwhile: a flow told to stop never leaves the panel unpowered.
void powerCycle(FlowContext& ctx, LinkSession& link, std::int64_t before, std::int64_t off) {
    // A stop during this first wait returns before the supply is touched, so it simply stays on.
    if (!ctx.Delay(before)) {
        return;
    }
    if (link.HasDevice()) {
        KV_Brodix_Power_Ctrl(link.Device(), 0);
    }
    ctx.Delay(off);
    if (link.HasDevice()) {
        KV_Brodix_Power_Ctrl(link.Device(), 1);
    }
}

void hideProgress(FlowContext& ctx) {
    ctx.ShowProgress(false);
    ctx.ShowStatus(false);
    ctx.Progress(0);
    ctx.Status(QString());
}

void writeFlow(FlowContext& ctx) {
    WriteFlashInFlashMode(ctx, 1);
}

}  // namespace

bool WriteFlashInFlashMode(FlowContext& ctx, int argument) {
    const OptionSnapshot options = ctx.Options();
    if (ctx.Stopped()) {
        return false;
    }
    return WriteFlashInFlashMode(ctx, argument, AreaOf(options.mainMemory));
}

bool WriteFlashInFlashMode(FlowContext& ctx, int argument, FlashArea area) {
    ImageBuffer& image = ctx.Image();
    // Must come before the length is raised, or an empty main image would turn into one of 0x7860
    // bytes.
    if (image.length == 0) {
        return false;
    }
    if (area == FlashArea::Main) {
        // An image of 0x5000 bytes grows to 0x7860, one of 0x8000 keeps its length. Either way the
        // stamp at 0x7850 to 0x7855 lies inside the written range.
        image.length = std::max(image.length, kStampedMainLength);
        const auto stamp = FlashDateStamp(QDateTime::currentDateTime());
        std::copy(stamp.begin(), stamp.end(), image.data.begin() + kDateStampOffset);
    }
    // Taken after the raise and the stamp, so the write and the comparison both cover them.
    const std::span<const std::uint8_t> bytes = image.Bytes();
    const auto length = static_cast<std::uint32_t>(bytes.size());

    LinkSession& link = ctx.Link();
    CComm* comm = link.Comm();
    FlashModeEntry flashMode(link);

    ctx.Status(QString::fromLatin1(kEraseWait));
    // A null comm ends the flow here, which is why the block callbacks below use it without a
    // test.
    if (comm == nullptr || EraseFlashArea(*comm, area) != 0) {
        ctx.Message(
            warningBox(area == FlashArea::Main ? kEraseMainFailed : kEraseInfoFailed, QMessageBox::Warning));
        ctx.Status(QString());
        flashMode.Leave();
        return false;
    }
    if (!ctx.Delay(kAfterEraseMs)) {
        ctx.Status(QString());
        return false;
    }
    if (!link.HasDevice() || KV_Set_IIC_ByteDelay(link.Device(), kWriteByteDelay) != 0) {
        ctx.Message(warningBox(kByteDelayFailed, QMessageBox::Warning));
        ctx.Status(QString());
        // Left by hand, because the destructor would run only after the power cycle and the pins
        // would still hold flash mode during it.
        flashMode.Leave();
        powerCycle(ctx, link, 5, 10);
        return false;
    }

    ctx.ShowProgress(true);
    ctx.ShowStatus(true);
    ctx.ProgressRange(0, static_cast<int>(length));
    const WriteOutcome write =
        WriteBlocks(ctx, bytes, kFlashBlockSize, [&](const Block& block, std::span<const std::uint8_t> data) {
            if (WriteFlashBlock(*comm, area, block.offset, data) != 0) {
                return false;
            }
            // Only full blocks move the bar. For 0x7860 (30816) bytes, 120 blocks take it to 30720
            // and the last 96 bytes leave it there.
            if (block.length == kFlashBlockSize) {
                const std::uint32_t next = block.offset + block.length;
                ctx.Status(numbered(kWriteProgress, next));
                ctx.Progress(static_cast<int>(next));
            }
            return true;
        });
    if (write.failed) {
        ctx.Message(warningBox(kWriteError, QMessageBox::Critical));
    }
    // Written, failed or stopped: the bridge goes back to its full pace before anything else.
    if (link.HasDevice()) {
        KV_Set_IIC_ByteDelay(link.Device(), 0);
    }

    bool result = false;
    // A partly written image is not read back: the read-back needs every block written and no
    // stop.
    if (write.written && !ctx.Stopped()) {
        ctx.Status(QString::fromLatin1(kStartRead));
        ctx.Progress(0);
        const ReadOutcome read =
            ReadBlocks(ctx, length, kFlashBlockSize, [&](const Block& block, std::span<std::uint8_t> out) {
                if (ReadFlashBlock(*comm, area, block.offset, out) != 0) {
                    return false;
                }
                if (block.length == kFlashBlockSize) {
                    const std::uint32_t next = block.offset + block.length;
                    ctx.Status(numbered(kCheckProgress, next));
                    ctx.Progress(static_cast<int>(next));
                    // The outcome of this wait is not used; a stop is acted on once ReadBlocks has
                    // returned.
                    ctx.Delay(kAfterCheckedBlockMs);
                }
                return true;
            });
        if (read.failed) {
            ctx.Message(warningBox(kReadError, QMessageBox::Critical));
        }
        if (!ctx.Stopped()) {
            ctx.Status(QString::fromLatin1(kChecking));
            if (read.dump) {
                // The one place where result can become true, so an earlier failure or stop leaves
                // it false. When a complete dump differs, the plain comparison below is what
                // raises the box.
                result = CompareReadBack(*write.written, *read.dump, bytes).verified.has_value();
            }
            // After a failed read the blocks that were read are still compared (the rest reads as
            // zeros): the operator learns whether what did arrive differs; the result is false anyway.
            if (!result && !std::equal(bytes.begin(), bytes.end(), read.bytes.begin(), read.bytes.end())) {
                ctx.Message(warningBox(kCheckError, QMessageBox::Critical));
            }
            // The operator reads the last box: it says finished only when every block was
            // written, read back and found equal, and after a failure the failure stays last.
            if (argument == 1 && result) {
                ctx.Finished({QString::fromLatin1(kFinishDownloading),
                              QString::fromLatin1(kInformationCaption), QMessageBox::Information,
                              QMessageBox::Ok});
            }
        }
    }

    hideProgress(ctx);
    // The link is restored and the pins are released before the supply goes off, so the chip does
    // not power up with the flash-mode pins applied. A failed write or read-back comes through
    // here too.
    flashMode.Leave();
    powerCycle(ctx, link, 150, 500);
    // A stop as late as the power cycle still turns a good result into false.
    return result && !ctx.Stopped();
}

void ReadFlashInFlashMode(FlowContext& ctx) {
    const FlashArea area = AreaOf(ctx.Options().mainMemory);
    if (ctx.Stopped()) {
        return;
    }
    const std::uint32_t size = AreaSize(area);
    LinkSession& link = ctx.Link();
    CComm* comm = link.Comm();
    FlashModeEntry flashMode(link);

    ctx.ShowProgress(true);
    ctx.ShowStatus(true);
    ctx.ProgressRange(0, static_cast<int>(size));
    const ReadOutcome read =
        ReadBlocks(ctx, size, kFlashBlockSize, [&](const Block& block, std::span<std::uint8_t> out) {
            // A missing comm counts as a failed read, so the operator gets the same read error
            // box.
            if (comm == nullptr || ReadFlashBlock(*comm, area, block.offset, out) != 0) {
                return false;
            }
            // No test for a full block is needed here: both area sizes are multiples of 256, 128
            // blocks for main and 4 for info, so the bar reaches its end.
            const std::uint32_t next = block.offset + block.length;
            ctx.Status(numbered(kReadProgress, next));
            ctx.Progress(static_cast<int>(next));
            return true;
        });
    if (read.failed) {
        ctx.Message(warningBox(kReadError, QMessageBox::Critical));
    }
    flashMode.Leave();
    hideProgress(ctx);
    // The dump is offered only after flash mode is left and the progress hidden, so the link isn't
    // held in flash mode meanwhile.
    if (read.dump && !ctx.Stopped()) {
        OfferChipDump(ctx, *read.dump, QString::fromLatin1(kReadComplete));
    }
}

std::span<const FlowSpec> FlashModeFlows() {
    // Static, because the returned span only points at the array and must stay valid after the
    // call.
    static const FlowSpec flows[] = {
        {TOOL_OP_KR3x04_DOWNLOAD, "KR3x04 flash write in flash mode", writeFlow, RepeatRule::BoxesShown,
         true},
        {TOOL_OP_KR3x04_READ_FLASH, "KR3x04 flash read in flash mode", ReadFlashInFlashMode,
         RepeatRule::BoxesShown, true},
    };
    return flows;
}
