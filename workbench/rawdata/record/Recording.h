#pragma once

#include "rawdata/model/RawDataState.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

namespace rawdata {

// The most frames one recording holds (the "Num:" list ends at 5000).
inline constexpr int kMaxRecordFrames = 5000;

// The values a buffer of frames frames of tx x rx values holds; none when frames is not 1 to
// kMaxRecordFrames, a count is not 1 to 80, or the size would not fit the address space.
std::optional<std::size_t> RecordValueCount(int frames, std::uint32_t tx, std::uint32_t rx);

// What a recording took: frames consecutive frames of tx rows (Tx) of rx values (Rx), frame after
// frame, each row by row. The dimensions are the recording's own, whatever the panel's counts are
// by the time the frames are written out.
struct Recording {
    std::int32_t type = 0;  // 0 raw data, 1 differ
    RecordNode node;        // the node of a one-node recording, counted from 1
    std::uint32_t tx = 0;
    std::uint32_t rx = 0;
    int frames = 0;  // frames recorded
    std::unique_ptr<std::int32_t[]> values;

    std::span<const std::int32_t> Frame(int f) const {
        const std::size_t size = std::size_t{tx} * rx;
        return {values.get() + static_cast<std::size_t>(f) * size, size};
    }
    // The recorded node's value in frame f.
    std::int32_t NodeValue(int f) const {
        return Frame(
            f)[static_cast<std::size_t>(node.txNode - 1) * rx + static_cast<std::size_t>(node.rxNode - 1)];
    }
};

}  // namespace rawdata
