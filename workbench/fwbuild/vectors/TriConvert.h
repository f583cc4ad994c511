#pragma once

#include "fwbuild/vectors/TriTypes.h"
#include "fwbuild/vectors/VectorSink.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>

// Turning a firmware image into a tester vector file: the head template, the length field, in the
// read direction the slave template, then one byte group per image byte, streamed to a sink.

// What to convert. templateFolder holds one folder of templates per chip (TriTemplateFolder).
struct TriJob {
    TriChip chip = TriChip::KR3704;
    TriDirection direction = TriDirection::Write;
    TriMode mode = TriMode::App;
    std::span<const std::uint8_t> image;
    std::filesystem::path templateFolder;
};

// How a conversion reports and is stopped, from the thread it runs on. progress is called after
// every byte group with the groups done and the groups in all (a KR3854 write of an odd image has
// one more group than the image has bytes). stopRequested is asked before every byte group and
// every piece of a template (kTriTemplatePiece bytes); once it answers true nothing more reaches
// the sink.
struct TriHooks {
    std::function<void(std::uint32_t done, std::uint32_t total)> progress;
    std::function<bool()> stopRequested;
};

// A message for the operator, with the caption of its box.
struct TriMessage {
    std::string text;
    std::string caption;

    friend bool operator==(const TriMessage&, const TriMessage&) = default;
};

enum class TriOutcome {
    Completed,  // message "Completed conversion!"
    Stopped,    // no message
    Failed,     // message says why (an error box)
};

struct TriResult {
    TriOutcome outcome = TriOutcome::Failed;
    TriMessage message;
    TriCounters counters;          // after the last line generated
    std::uint32_t byteGroups = 0;  // byte groups handed to the sink
};

// The largest image of any chip, and of a KR3704, whose length field carries 15 bits.
inline constexpr std::size_t kTriMaxImage = 65536;
inline constexpr std::size_t kTriMaxImageKR3704 = 32768;

// The refusal of an image that cannot be converted for chip (empty, or too long for its length
// field), or nothing when it can.
std::optional<TriMessage> CheckTriImage(TriChip chip, std::size_t imageSize);

// The whole conversion. The image, and the size of each template (kTriMaxTemplateBytes), are
// checked before anything reaches the sink; a template that cannot be opened or read, or a sink
// that refuses bytes, ends it with a message, and the sink keeps what it was given before.
TriResult ConvertTri(const TriJob& job, VectorSink& sink, const TriHooks& hooks = {});
