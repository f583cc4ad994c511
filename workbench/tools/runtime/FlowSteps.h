#pragma once

#include "tools/runtime/FlowContext.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

// The steps every firmware flow shares: an image written block by block, an area read block by
// block, the read-back compared with the image, and the offer to save what was read. Their results
// carry proof of what happened, so a flow can only report success after every block was written,
// read back and compared equal (a VerifiedWrite exists only then), and can only offer a dump that
// was read whole (a ChipDump exists only then).

// One block of a transfer: offsets 0, size, 2 size, ... with a shorter last block for the rest.
struct Block {
    std::uint32_t offset = 0;
    std::uint32_t length = 0;
    bool last = false;
    friend bool operator==(const Block&, const Block&) = default;
};

struct WriteOutcome;
struct ReadOutcome;
struct CompareOutcome;

// The blocks of total bytes; none for 0 bytes or a block size of 0.
std::vector<Block> SplitIntoBlocks(std::uint32_t total, std::uint32_t blockSize);

// Proof that every block of an image was written.
class WrittenImage {
public:
    std::uint32_t Length() const { return m_nLength; }

private:
    friend WriteOutcome WriteBlocks(FlowContext&, std::span<const std::uint8_t>, std::uint32_t,
                                    const std::function<bool(const Block&, std::span<const std::uint8_t>)>&);
    explicit WrittenImage(std::uint32_t length) : m_nLength(length) {}
    std::uint32_t m_nLength;
};

// Bytes read from the chip, every block of them, in address order from the first address read.
class ChipDump {
public:
    const std::vector<std::uint8_t>& Bytes() const { return m_bytes; }
    std::uint32_t Length() const { return static_cast<std::uint32_t>(m_bytes.size()); }

private:
    friend ReadOutcome ReadBlocks(FlowContext&, std::uint32_t, std::uint32_t,
                                  const std::function<bool(const Block&, std::span<std::uint8_t>)>&);
    explicit ChipDump(std::vector<std::uint8_t> bytes) : m_bytes(std::move(bytes)) {}
    std::vector<std::uint8_t> m_bytes;
};

// Proof that an image was written whole, read back whole and found equal.
class VerifiedWrite {
public:
    std::uint32_t Length() const { return m_nLength; }

private:
    friend CompareOutcome CompareReadBack(const WrittenImage&, const ChipDump&,
                                          std::span<const std::uint8_t>);
    explicit VerifiedWrite(std::uint32_t length) : m_nLength(length) {}
    std::uint32_t m_nLength;
};

struct WriteOutcome {
    std::optional<WrittenImage> written;  // every block was written
    std::optional<Block> failed;          // the block that was not (neither: the flow was stopped)
};

struct ReadOutcome {
    std::optional<ChipDump> dump;     // every block was read
    std::optional<Block> failed;      // the block that was not (neither: the flow was stopped)
    std::vector<std::uint8_t> bytes;  // what was read, zeros where nothing was (for messages only)
};

struct Difference {
    std::uint32_t index = 0;
    std::uint8_t expected = 0;  // the image's byte
    std::uint8_t actual = 0;    // the byte read back
    friend bool operator==(const Difference&, const Difference&) = default;
};

struct CompareOutcome {
    std::optional<VerifiedWrite> verified;
    std::optional<Difference> difference;  // the first one (neither: the lengths disagree)
};

// Writes image in blocks of blockSize through write (which sends one block and does that block's
// status, progress and pacing; false when it failed), stopping at the first failure or when the
// flow is told to stop.
using BlockWriter = std::function<bool(const Block& block, std::span<const std::uint8_t> data)>;
WriteOutcome WriteBlocks(FlowContext& ctx, std::span<const std::uint8_t> image, std::uint32_t blockSize,
                         const BlockWriter& write);

// Reads length bytes in blocks of blockSize through read (which fills one block; false when it
// failed), stopping at the first failure or when the flow is told to stop.
using BlockReader = std::function<bool(const Block& block, std::span<std::uint8_t> out)>;
ReadOutcome ReadBlocks(FlowContext& ctx, std::uint32_t length, std::uint32_t blockSize,
                       const BlockReader& read);

// The read-back of a written image against the image, byte by byte.
CompareOutcome CompareReadBack(const WrittenImage& written, const ChipDump& readBack,
                               std::span<const std::uint8_t> image);

enum class DumpOfferResult {
    Saved,     // written to the chosen file
    Declined,  // No, Cancel, or the flow was stopped
    NotSaved,  // the file could not be created ("Create file failed!")
    Logged,    // a repetition whose boxes are logged: the log line instead, no file
};

// Asks question ("Read flash complete, do you want to save data?"; caption "Tool Dlg", Yes/No,
// question icon) over a page that reads finished (FlowContext::ShowFinished); on Yes a save dialog
// of the page ("BIN files (*.bin)|*.bin||", extension "bin", asking before an existing file is
// replaced) and the dump's bytes into the chosen file, exactly and nothing else. A file that cannot be
// written: "Create file failed!" (caption "Error"). While the flow's boxes go to the run's log, logText (when
// given) is logged instead and nothing saved.
DumpOfferResult OfferChipDump(FlowContext& ctx, const ChipDump& dump, const QString& question,
                              const std::optional<QString>& logText = std::nullopt);
