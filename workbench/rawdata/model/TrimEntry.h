#pragma once

#include <cstdint>
#include <string_view>

namespace rawdata {

// A number typed into a grid cell, read the way "%d" reads it (DecimalOrZero in core/NumberText.h):
// blanks skipped, an optional sign, then the digits up to the first other character. Nothing
// readable (an empty text, "abc") gives 0; a number beyond the int range gives the nearest end of it.
std::int64_t ReadCellNumber(std::string_view text);

// A typed trim value: the number limited to 0..maximum, so a negative or oversized entry is never
// written as its low byte.
std::uint8_t TrimFromText(std::string_view text, std::uint8_t maximum);

}  // namespace rawdata
