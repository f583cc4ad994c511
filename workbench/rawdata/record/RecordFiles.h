#pragma once

#include "platform/AtomicFile.h"
#include "rawdata/record/Recording.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <stop_token>
#include <string>

namespace rawdata {

// The files a recording writes. Numbers are written the same in every locale; line ends are
// "\r\n", written as bytes.

// The file a one-node recording writes into the res folder, and the chart reads.
inline constexpr const char* kRecordCsvName = "RecordData.CSV";

// RecordData.CSV: each value left-aligned in six characters and followed by a comma; "\r\n" after
// every tenth value, so a count that is not a multiple of ten leaves the last line open.
std::string FormatRecordCsv(std::span<const std::int32_t> values);
// The recorded node's values of a one-node recording, in that form.
std::string FormatRecordCsv(const Recording& recording);

// The whole-panel record text file: a title by the record type, the chip line by the chip list's
// selection (none beyond its fifth entry), the used counts, then every frame as one line per Tx row
// and a line of asterisks with the frame's number.
std::string RecordTextHeader(std::int32_t recordType, int chipSelection, std::uint32_t tx, std::uint32_t rx);
void AppendRecordTextFrame(std::string& out, std::span<const std::int32_t> frame, std::uint32_t tx,
                           std::uint32_t rx, int frameNumber);

// Writes the record text file of recording to path through the atomic writer, without holding the
// whole text: frame by frame into blocks that a thread of the writer's own writes while the next
// is formatted; progress(frames written) after each frame. A stop requested meanwhile, or a write
// that fails, discards the new file and leaves an old one as it was.
enum class RecordSaveResult { Saved, Failed, Stopped };
RecordSaveResult SaveRecordText(const std::filesystem::path& path, const Recording& recording,
                                int chipSelection, const std::function<void(int framesWritten)>& progress,
                                std::stop_token stop = {});

}  // namespace rawdata
