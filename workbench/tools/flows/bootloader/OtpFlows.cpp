/*
 * Writes and reads a chip's one-time-programmable area and reports the result through the flow
 * context. The two KR3x07 flows share one path: `startChunks` prepares the display, `otpWrite` and
 * `otpRead` move 32 bytes per call, `readChunks` collects a dump, and `endSteps` clears the
 * display. Writing reads the area back through the same path and compares it before reporting
 * success. The KR3x57 flow instead switches the link to I2C, enters the boot loader and checks its
 * identifier before reading larger blocks.
 */
#include "tools/flows/bootloader/OtpFlows.h"

#include "chip/ChipConstants.h"
#include "hidbridge.h"
#include "protocol/CComm.h"
#include "tools/flows/bootloader/BootLoaderTexts.h"
#include "tools/flows/bootloader/BootSteps.h"
#include "tools/runtime/FlowSteps.h"
#include "tools/runtime/LinkSession.h"

#include <algorithm>
#include <array>

namespace bootloader {

namespace {

// The board answers its OTP commands with status 9 when it is not open.
constexpr int kNoDevice = 9;
// 20480 / 32 = 640 chunks, with offsets 0, 32, ..., 20448.
constexpr std::uint32_t kChunks = kOtpBytes / kOtpChunk;

// Still an `ErrorBox`; only the second argument differs from a plain one.
FlowBox warning(const char* text) {
    return ErrorBox(text, "warning");
}

// The OTP type byte: 0 for the chunk at address 0, 1 for every other.
std::uint8_t chunkType(std::uint32_t address) {
    return address == 0 ? 0 : 1;
}

// Gives the status of one chunk write, 0 meaning success. A missing device yields a non-zero code
// too, so callers need just one test. The cast to 16 bits loses nothing here because the highest
// chunk address is 20448.
int otpWrite(LinkSession& link, const std::uint8_t* data, std::uint32_t address) {
    if (!link.HasDevice()) {
        return kNoDevice;
    }
    return KV_OTP_Write(link.Device(), data, static_cast<std::uint16_t>(address), chunkType(address));
}

// Counterpart of `otpWrite`: `data` must have room for a whole chunk, and the type byte follows
// from the address in the same way.
int otpRead(LinkSession& link, std::uint8_t* data, std::uint32_t address) {
    if (!link.HasDevice()) {
        return kNoDevice;
    }
    return KV_OTP_Read(link.Device(), data, static_cast<std::uint16_t>(address), chunkType(address));
}

// Progress bar and status text hidden and cleared.
void endSteps(FlowContext& ctx) {
    ctx.ShowProgress(false);
    ctx.ShowStatus(false);
    ctx.Progress(0);
    ctx.Status(QString());
}

// Shows the chunk progress and starts the LEDs as the OTP flows do.
void startChunks(FlowContext& ctx, const char* status) {
    LinkSession& link = ctx.Link();
    SetLeds(link, 0, 1, 0);
    ctx.ShowProgress(true);
    ctx.ProgressRange(0, static_cast<int>(kChunks));
    ctx.ShowStatus(true);
    SetLeds(link, 0, 0, 1);
    ctx.Status(QString::fromLatin1(status));
}

// The 640 chunks read; a failed chunk ends the reading.
ReadOutcome readChunks(FlowContext& ctx, const char* statusFormat) {
    LinkSession& link = ctx.Link();
    // `ReadBlocks` walks the area and hands each block's slice of the output to the lambda;
    // returning false marks that block as failed. The callers then look at `dump` first and at
    // `failed` only when there is none.
    return ReadBlocks(ctx, kOtpBytes, kOtpChunk, [&](const Block& block, std::span<std::uint8_t> out) {
        if (otpRead(link, out.data(), block.offset) != 0) {
            return false;
        }
        // The bar counts chunks while the text counts bytes: the chunk at offset 64 sets the bar
        // to 2 and shows 96.
        ctx.Progress(static_cast<int>(block.offset / kOtpChunk));
        ctx.Status(QString::fromLatin1(statusFormat).arg(block.offset + kOtpChunk));
        return true;
    });
}

}  // namespace

void WriteOtpKR3x07(FlowContext& ctx) {
    const ImageBuffer& image = ctx.Image();
    // An empty image ends the flow before the LEDs or the display change.
    if (image.length == 0) {
        return;
    }
    LinkSession& link = ctx.Link();
    startChunks(ctx, "Start Write OTP...");
    // Every chunk goes out, whatever the image's length: the buffer's bytes past it included.
    const std::span<const std::uint8_t> area(image.data.data(), kOtpBytes);
    const WriteOutcome write = WriteBlocks(ctx, area, kOtpChunk, [&](const Block& block, auto data) {
        if (otpWrite(link, data.data(), block.offset) != 0) {
            return false;
        }
        ctx.Progress(static_cast<int>(block.offset / kOtpChunk));
        ctx.Status(QStringLiteral("Writing data: %1...").arg(block.offset + kOtpChunk));
        return true;
    });
    if (!write.written) {
        // A write can also end unfinished without a failed chunk; then no box appears and the LEDs
        // keep their state, but the display is still cleared.
        if (write.failed) {
            ctx.Message(warning("Write OTP error!"));
            SetLeds(link, 1, 0, 0);
        }
        endSteps(ctx);
        return;
    }

    ctx.Status(QStringLiteral("Start read OTP..."));
    const ReadOutcome read = readChunks(ctx, "Checking data: %1...");
    if (!read.dump) {
        // Nothing to compare: a chunk that was not read proves nothing either way.
        if (read.failed) {
            SetLeds(link, 1, 0, 0);
            ctx.Message(warning("Read OTP error!"));
        }
        endSteps(ctx);
        return;
    }

    ctx.Status(QStringLiteral("Checking data..."));
    // The comparison is bounded by both sizes: an image of 100 bytes compares 100, one of 30000
    // compares 20480. Without the minimum, a long image would run past the end of the dump.
    const std::size_t compared = std::min<std::size_t>(image.length, kOtpBytes);
    const bool equal =
        std::equal(image.data.begin(), image.data.begin() + compared, read.dump->Bytes().begin());
    if (equal) {
        SetLeds(link, 0, 1, 0);
        ctx.Finished(InformationBox(QStringLiteral("Finish Writing OTP!"), QStringLiteral("information")));
    } else {
        SetLeds(link, 1, 0, 0);
        ctx.Message(warning("Check data error, write OTP failed!"));
    }
    endSteps(ctx);
}

void ReadOtpKR3x07(FlowContext& ctx) {
    LinkSession& link = ctx.Link();
    startChunks(ctx, "Start read OTP...");
    const ReadOutcome read = readChunks(ctx, "Reading data: %1...");
    if (!read.dump) {
        // Only a failed chunk brings the box and the changed LEDs; reading that ended for another
        // reason goes straight to the cleanup.
        if (read.failed) {
            ctx.Message(warning("Read OTP error!"));
            SetLeds(link, 1, 0, 0);
        }
        endSteps(ctx);
        return;
    }
    SetLeds(link, 0, 1, 0);
    // The dump is offered while the progress display is still up; `endSteps` clears it afterwards.
    OfferChipDump(ctx, *read.dump, QStringLiteral("Read OTP complete, do you want to save data?"));
    endSteps(ctx);
}

namespace {

constexpr std::uint8_t kBootLoaderAddress = 0x70;
constexpr std::uint32_t kReadBlock = 256;
constexpr int kIdReads = 3;
constexpr std::int64_t kAfterFailedIdReadMs = 150;
constexpr std::uint16_t kBootId = 0x7902;
constexpr std::int64_t kPowerOnBootOffMs = 500;
constexpr std::int64_t kPowerOnBootSettleMs = 5;

}  // namespace

void ReadOtpKR3x57(FlowContext& ctx) {
    LinkSession& link = ctx.Link();
    CComm* comm = link.Comm();
    // Without a protocol object there is nothing to send boot commands through, so the flow leaves
    // before touching the link.
    if (comm == nullptr) {
        return;
    }
    const OptionSnapshot options = ctx.Options();
    const int wait = options.UpgradeDelayMs();
    link.SwitchToI2c(kBootLoaderAddress, LinkSession::LeaveFrom::SpiOnly);
    if (options.powerOnBoot) {
        PowerCycle(ctx, kPowerOnBootOffMs);
    } else {
        ctx.ShowStatus(true);
    }
    if (!ctx.Delay(kPowerOnBootSettleMs)) {
        return;
    }
    if (comm->EnterBootByPins(wait) != 0) {
        ctx.Message(WarningBox(QStringLiteral("Enter read data mode(DownLoad mode) failed!"),
                               QStringLiteral("ToolDlg")));
        link.Restore();
        return;
    }
    ctx.Status(QString::fromLatin1(kReadId));
    std::uint16_t id = 0;
    bool answered = false;
    // Up to three reads, with the 150 ms pause only between them: after a failed third read `t + 1
    // < kIdReads` is false and the loop ends at once. The first answer ends it early.
    for (int t = 0; t < kIdReads && !answered; ++t) {
        answered = comm->ReadBootId(true, &id) == 0;
        if (!answered && t + 1 < kIdReads && !ctx.Delay(kAfterFailedIdReadMs)) {
            return;
        }
    }
    // No answer and a wrong answer are separate cases: here `id` was never confirmed by a
    // successful read, so it must not be compared.
    if (!answered) {
        ctx.Message(ErrorBox(kReadIdFailed));
        ctx.ShowStatus(false);
        SetByteDelay(link, 0);
        link.Restore();
        return;
    }
    if (id != kBootId) {
        ctx.Message(ErrorBox("ID failed!"));
        link.Restore();
        return;
    }

    ctx.ShowProgress(true);
    ctx.ProgressRange(0, static_cast<int>(kOtpBytes));
    ctx.ShowStatus(true);
    // 20480 / 256 gives 80 blocks. Unlike the chunk flows, the bar counts bytes: the block at
    // offset 256 sets both the bar and the text to 512.
    const ReadOutcome read =
        ReadBlocks(ctx, kOtpBytes, kReadBlock, [&](const Block& block, std::span<std::uint8_t> out) {
            if (!ReadBootBlock(link, block.offset, out)) {
                return false;
            }
            const std::uint32_t next = block.offset + block.length;
            ctx.Status(QStringLiteral("Read PRAM data: %1...").arg(next));
            ctx.Progress(static_cast<int>(next));
            return true;
        });
    if (read.dump) {
        OfferChipDump(ctx, *read.dump, QStringLiteral("Read OTP data complete, do you want to save data?"));
    } else if (read.failed) {
        ctx.Message(warning("Read data error!"));
    }
    // Reached after a complete, failed or interrupted reading alike, so the link and the pins are
    // put back in each of these cases.
    link.Restore();
    SetPins(link, 1, 1, 1);
    endSteps(ctx);
}

}  // namespace bootloader
