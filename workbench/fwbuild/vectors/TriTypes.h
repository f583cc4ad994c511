#pragma once

#include <array>
#include <cstdint>
#include <string_view>

// The choices that make one tester vector file, and the two numbers its lines carry.

// The chips, in the order of the converter page's list.
enum class TriChip { KR3704, KR3404, KR3854, KR4701 };
inline constexpr std::array<TriChip, 4> kTriChips = {TriChip::KR3704, TriChip::KR3404, TriChip::KR3854,
                                                     TriChip::KR4701};

// Write: the tester writes the image into the chip. Read: the chip sends it back and the tester
// compares every bit with the image.
enum class TriDirection { Write, Read };

// The boot loader's templates and timing, or the application's.
enum class TriMode { BootLoad, App };

// The chip's name as the page lists it; also the name of its template folder.
std::string_view TriChipName(TriChip chip);

// The running numbers after "REM": tester cycles (100 ns each) and lines, both counted on from the
// template text in front of the generated part.
struct TriCounters {
    std::int32_t cycle = 0;
    std::int32_t line = 0;

    friend bool operator==(const TriCounters&, const TriCounters&) = default;
};
