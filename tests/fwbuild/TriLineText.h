#pragma once

#include "fwbuild/vectors/TriTypes.h"

#include <cstdint>
#include <string>

// Vector lines as the tester reads them, written out independently of the library: the pin vector
// from each chip's column layout and the line with printf's right-aligned count.

inline std::string TriPinsOf(TriChip chip, char clock, char data) {
    switch (chip) {
        case TriChip::KR3704:
            return std::string("1101111111") + clock + data + "11" + std::string(28, 'L') + "10";
        case TriChip::KR3404:
            return std::string("100001") + clock + data + "11111" + std::string(48, 'L') + "10";
        case TriChip::KR3854:
            return std::string("100") + clock + data + "11111" + std::string(21, 'L') + "10";
        case TriChip::KR4701:
            break;
    }
    return std::string("10") + clock + "1" + data + "111110";
}

inline std::string TriLineOf(TriChip chip, int cycles, char clock, char data, std::int32_t cycle,
                             std::int32_t line, const std::string& comment) {
    char head[32];
    std::snprintf(head, sizeof head, "\r\nSET FC%12d ", cycles);
    return head + TriPinsOf(chip, clock, data) + "; REM " + std::to_string(cycle) + ", " +
           std::to_string(line) + comment;
}
