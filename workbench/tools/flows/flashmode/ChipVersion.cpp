/*
 * Translates between the version byte and the list index, and runs the read and the
 * read-modify-write of the block that holds the byte. SetChipVersion takes the selection first,
 * reads the block through ReadVersionBlock, changes one byte, passes the block on in ctx.Image()
 * and leaves erase, write and compare to WriteFlashInFlashMode. The read and the write each enter
 * and leave flash mode on their own, one after the other. A stop is checked after the steps that
 * wait, before anything more is shown or written.
 */
#include "tools/flows/flashmode/ChipVersion.h"

#include "hidbridge/CommStatus.h"
#include "tools/flows/flashmode/FlashArea.h"
#include "tools/flows/flashmode/FlashModeFlows.h"
#include "tools/flows/flashmode/FlashModeLink.h"
#include "tools/flows/flashmode/FlashModeTexts.h"
#include "tools/runtime/FlowSteps.h"

#include <QCoreApplication>

#include <algorithm>

using namespace flashmode_text;

namespace {

constexpr std::int64_t kBeforeVersionWriteMs = 100;
constexpr const char* kVersionLetters = "ABCDE";

}  // namespace

ChipVersionReading DescribeChipVersion(std::optional<std::uint8_t> versionByte) {
    // The upper bound is exclusive: 0x6A + 5 = 0x6F, so 0x6E gives index 4 and "E" while 0x6F is
    // unknown. The check also keeps the index inside kVersionLetters.
    if (versionByte && *versionByte >= kFirstChipVersion &&
        *versionByte < kFirstChipVersion + kChipVersionCount) {
        const int index = *versionByte - kFirstChipVersion;
        return {QString::fromLatin1(kChipVersionKnown).arg(QLatin1Char(kVersionLetters[index])), index};
    }
    return {QString::fromLatin1(kChipVersionUnknown), std::nullopt};
}

std::uint8_t ChipVersionByteFor(int selection) {
    if (selection >= 0 && selection < kChipVersionCount) {
        return static_cast<std::uint8_t>(kFirstChipVersion + selection);
    }
    // No selection gives the same byte as index 1 (0x6A + 1 = 0x6B), so a caller can't tell the
    // two apart from the result.
    return kUnselectedChipVersion;
}

CommStatus ReadVersionBlock(FlowContext& ctx, VersionBlock& out) {
    LinkSession& link = ctx.Link();
    CComm* comm = link.Comm();
    CommStatus status = comm_status::kNoDevice;
    ReadOutcome read;
    {
        // The inner scope ends the entry, so the link is restored before the bytes are copied and
        // the caller goes on.
        FlashModeEntry flashMode(link, LinkSession::LeaveFrom::SpiOnly);
        read = ReadBlocks(
            ctx, kInfoFlashSize, kFlashBlockSize, [&](const Block& block, std::span<std::uint8_t> bytes) {
                // The callback hands ReadBlocks only a bool, so the chip's status is kept outside
                // it for the return value.
                status = comm != nullptr ? ReadFlashBlock(*comm, FlashArea::Info, block.offset, bytes)
                                         : comm_status::kNoDevice;
                return status == comm_status::kOk;
            });
    }
    // Copied after a failure too, so callers must go by the returned status and not by what out
    // holds.
    std::copy(read.bytes.begin(), read.bytes.end(), out.begin());
    if (read.dump) {
        return comm_status::kOk;
    }
    // A stop between two reads leaves the block unread, as a failure does.
    return status != comm_status::kOk ? status : comm_status::kCommError;
}

void CheckChipVersion(FlowContext& ctx, ChipVersionView& view) {
    VersionBlock block{};
    const CommStatus status = ReadVersionBlock(ctx, block);
    if (ctx.Stopped()) {
        return;
    }
    view.ShowChipVersion(DescribeChipVersion(
        status == comm_status::kOk ? std::optional<std::uint8_t>(block[kChipVersionOffset]) : std::nullopt));
}

bool SetChipVersion(FlowContext& ctx, ChipVersionView& view) {
    const std::uint8_t version = ChipVersionByteFor(view.ChipVersionSelection(ctx.StopToken()));
    // A selection given up because of a stop arrives as -1 and has already become 0x6B here, so
    // the stop must be checked before the byte is used.
    if (ctx.Stopped()) {
        return false;
    }
    VersionBlock block{};
    if (ReadVersionBlock(ctx, block) != comm_status::kOk || ctx.Stopped()) {
        return false;
    }
    // The write erases the whole area first, so the image needs all 1024 bytes and not just the
    // changed one.
    block[kChipVersionOffset] = version;
    ImageBuffer& image = ctx.Image();
    std::copy(block.begin(), block.end(), image.data.begin());
    image.length = kVersionBlockSize;
    view.UncheckMainMemory();
    if (!ctx.Delay(kBeforeVersionWriteMs)) {
        return false;
    }
    // Argument 0 keeps "Finish Downloading!" away, leaving the success box to this method. The
    // area is passed outright, so the write doesn't depend on "Main Memory" being unticked
    // already.
    const bool written = WriteFlashInFlashMode(ctx, 0, FlashArea::Info);
    if (ctx.Stopped()) {
        return false;
    }
    if (written) {
        CheckChipVersion(ctx, view);
    }
    const FlowBox box{QString::fromLatin1(written ? kVersionWritten : kVersionNotWritten),
                      QCoreApplication::applicationName(), QMessageBox::Information, QMessageBox::Ok};
    if (written) {
        ctx.Finished(box);
    } else {
        ctx.Message(box);
    }
    return written;
}
