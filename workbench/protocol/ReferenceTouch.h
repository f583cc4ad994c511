#pragma once

#include "hidbridge/CommStatus.h"
#include "protocol/TouchRecords.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

// The reference touch-point layout (four bytes a point: event and X bits 11-8, X bits 7-0, touch
// identifier and Y bits 11-8, Y bits 7-0) with the point-order rule, for the reports that use it.
namespace reftouch {

inline constexpr std::size_t kFirstPoint = 5;

// The point count of a report that may be cut short: how many slots the settings let through.
std::uint32_t maxPointsSetting();

// Stores the report's points in frame. Point i starts at byte 5 + stride * i; only points whose
// four bytes lie before pointsEnd are looked at (pointsEnd never beyond the report).
void decodePoints(std::span<const std::uint8_t> report, std::size_t pointsEnd, std::size_t stride,
                  std::uint8_t count, TouchFrame* frame);

// The log-line parser of the reference layout with points every `stride` tokens.
CommStatus parseLine(const std::string& line, std::size_t stride, TouchFrame* frame);

// The exclusive-or of bytes [0, n).
std::uint8_t xorOf(std::span<const std::uint8_t> bytes);

}  // namespace reftouch
