#pragma once

#include <string>
#include <string_view>

namespace rawdata {

// The two files one capture cycle writes.
struct AdcFileNames {
    std::string decoded;
    std::string raw;

    bool operator==(const AdcFileNames&) const = default;
};

// The files of cycle `cycle` (from 1) of a capture of `cycles` cycles into the chosen file. One
// cycle (or fewer): the chosen file and, beside it, its name with "_Raw.txt" in place of its
// extension. Several: cycle k writes the chosen name with "_k.txt" in place of its extension, and
// that name with "_Raw" added as its raw file. A name without an extension gets the ending
// appended. The chosen path itself is never changed, so every capture starts from it.
AdcFileNames AdcFileNamesFor(std::string_view chosen, int cycles, int cycle);

}  // namespace rawdata
