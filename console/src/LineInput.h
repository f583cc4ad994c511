#pragma once

#include <cstddef>
#include <cstdio>
#include <optional>
#include <string>

struct InputLine {
    // The line without its line end ("\n" or "\r\n"), cut at kMaxKeptLength bytes.
    std::string text;
    // The line's full length, however much of it was kept.
    std::size_t length = 0;
};

// Bytes of a line kept in memory; the rest of a longer line is counted and dropped, so no line
// can grow without bound or spill into the next.
inline constexpr std::size_t kMaxKeptLength = 1023;

// Reads one line. A last line without a line end still counts as a line; nullopt once the input
// has ended with nothing read.
std::optional<InputLine> ReadInputLine(std::FILE* in);
