#pragma once

#include "fwbuild/tri/TriPageRules.h"
#include "fwbuild/vectors/TriConvert.h"
#include "fwbuild/vectors/VectorSink.h"

#include <functional>
#include <optional>
#include <stop_token>

// One conversion as the converter page's worker runs it, from an output file already opened (its
// temporary file made) to the message the operator sees.

// The conversion itself: ConvertTri, unless a test puts something around it. The stop token is the
// worker's; hooks.stopRequested asks the same.
using TriConvertRoutine = std::function<TriResult(const TriJob& job, VectorSink& sink, const TriHooks& hooks,
                                                  std::stop_token stop)>;

TriConvertRoutine DefaultTriConvert();

// Runs the conversion into file and puts the file in place only when it completed and no stop was
// asked for by then; in every other case the destination stays as it was and no partial file is
// left. The message to show: the conversion's own ("Completed conversion!", a template's failure),
// "Write file failed!" for any failure to write or place the file; nothing when it stopped before
// the file was put in place. A stop asked for while the file is being put in place comes too late:
// the file is in place and the message is "Completed conversion!", so whoever stopped it must show
// that message.
std::optional<tripage::PageMessage> RunTriConversion(
    const TriJob& job, FileSink& file, std::function<void(std::uint32_t, std::uint32_t)> progress,
    std::stop_token stop, const TriConvertRoutine& convert);
