/*
 * Moves data to and from the chip in blocks and passes proof of each stage to the next.
 * WriteBlocks yields a WrittenImage and ReadBlocks a ChipDump; CompareReadBack needs both to make
 * a VerifiedWrite, and OfferChipDump takes a ChipDump. The transfers themselves happen in the
 * callbacks, while the loops here check for a stop before each block and again after the last.
 */
#include "tools/runtime/FlowSteps.h"

#include "shell/FileUtils.h"

#include <QByteArray>

std::vector<Block> SplitIntoBlocks(std::uint32_t total, std::uint32_t blockSize) {
    std::vector<Block> blocks;
    if (blockSize == 0) {
        return blocks;
    }
    // Stepping by the clipped length makes offset land exactly on total, so it cannot wrap even
    // when total is near the 32-bit limit. For total 10 and blockSize 4 the blocks are (0, 4), (4,
    // 4) and (8, 2), the last one flagged.
    for (std::uint32_t offset = 0; offset < total; offset += std::min(blockSize, total - offset)) {
        const std::uint32_t length = std::min(blockSize, total - offset);
        blocks.push_back({offset, length, offset + length == total});
    }
    return blocks;
}

WriteOutcome WriteBlocks(FlowContext& ctx, std::span<const std::uint8_t> image, std::uint32_t blockSize,
                         const BlockWriter& write) {
    WriteOutcome outcome;
    for (const Block& block : SplitIntoBlocks(static_cast<std::uint32_t>(image.size()), blockSize)) {
        if (ctx.Stopped()) {
            return outcome;
        }
        if (!write(block, image.subspan(block.offset, block.length))) {
            outcome.failed = block;
            return outcome;
        }
    }
    // A stop that arrives during the last block still withholds the proof, leaving both fields
    // empty. An empty image has no blocks and counts as written with length 0.
    if (!ctx.Stopped()) {
        outcome.written = WrittenImage(static_cast<std::uint32_t>(image.size()));
    }
    return outcome;
}

ReadOutcome ReadBlocks(FlowContext& ctx, std::uint32_t length, std::uint32_t blockSize,
                       const BlockReader& read) {
    ReadOutcome outcome;
    // Sized before the loop because each block's span points into this buffer, and a failed read
    // leaves zeros in the blocks not reached.
    outcome.bytes.assign(length, 0);
    for (const Block& block : SplitIntoBlocks(length, blockSize)) {
        if (ctx.Stopped()) {
            return outcome;
        }
        if (!read(block, std::span(outcome.bytes).subspan(block.offset, block.length))) {
            outcome.failed = block;
            return outcome;
        }
    }
    if (!ctx.Stopped()) {
        // The dump takes a copy, so bytes stays filled beside it.
        outcome.dump = ChipDump(outcome.bytes);
    }
    return outcome;
}

CompareOutcome CompareReadBack(const WrittenImage& written, const ChipDump& readBack,
                               std::span<const std::uint8_t> image) {
    CompareOutcome outcome;
    const std::vector<std::uint8_t>& read = readBack.Bytes();
    // Checked before the loop, which indexes read by the image's size; unequal lengths give
    // neither a proof nor a difference.
    if (written.Length() != image.size() || read.size() != image.size()) {
        return outcome;
    }
    for (std::size_t i = 0; i < image.size(); ++i) {
        if (read[i] != image[i]) {
            outcome.difference = Difference{static_cast<std::uint32_t>(i), image[i], read[i]};
            return outcome;
        }
    }
    outcome.verified = VerifiedWrite(written.Length());
    return outcome;
}

DumpOfferResult OfferChipDump(FlowContext& ctx, const ChipDump& dump, const QString& question,
                              const std::optional<QString>& logText) {
    // Without a logText the question is put even during a logged repetition, since AskFinished
    // goes through Ask and not Message.
    if (ctx.LogsBoxes() && logText) {
        ctx.ShowFinished(*logText);
        ctx.LogLine(*logText);
        return DumpOfferResult::Logged;
    }
    // The question says the read is complete: the page behind it reads so too.
    if (ctx.AskFinished({question, QStringLiteral("Tool Dlg"), QMessageBox::Question,
                         QMessageBox::Yes | QMessageBox::No}) != QMessageBox::Yes) {
        // A stop lands here too, because the answer is then NoButton and not Yes.
        return DumpOfferResult::Declined;
    }
    FileDialogRequest request;
    request.kind = FileDialogRequest::Kind::Save;
    request.filter = QStringLiteral("BIN files (*.bin)|*.bin||");
    request.defaultExtension = QStringLiteral("bin");
    request.overwritePrompt = true;
    const std::optional<QString> path = ctx.AskFile(request);
    if (!path) {
        return DumpOfferResult::Declined;
    }
    const QByteArray bytes(reinterpret_cast<const char*>(dump.Bytes().data()),
                           static_cast<qsizetype>(dump.Bytes().size()));
    if (SaveFileAtomically(*path, bytes) != FileSaveResult::Saved) {
        // Ask shows this box even while the flow's other boxes go to the log.
        ctx.Ask({QStringLiteral("Create file failed!"), QStringLiteral("Error"), QMessageBox::Critical,
                 QMessageBox::Ok});
        return DumpOfferResult::NotSaved;
    }
    return DumpOfferResult::Saved;
}
