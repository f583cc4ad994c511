/*
 * Derives a cycle's decoded and raw file names by cutting the extension off the chosen path and
 * appending a suffix.
 */
#include "rawdata/adc/AdcFileNames.h"

namespace rawdata {

namespace {

// The path without the extension of its last component (a leading dot starts no extension).
std::string_view WithoutExtension(std::string_view path) {
    const std::size_t slash = path.find_last_of('/');
    const std::size_t nameStart = slash == std::string_view::npos ? 0 : slash + 1;
    const std::size_t dot = path.find_last_of('.');
    // In "/a.b/data" the last dot, at 2, lies before the name's start at 5: it belongs to a
    // directory, so nothing is cut.
    if (dot == std::string_view::npos || dot <= nameStart) {
        return path;
    }
    return path.substr(0, dot);
}

std::string RawNameOf(std::string_view decoded) {
    return std::string(WithoutExtension(decoded)) + "_Raw.txt";
}

}  // namespace

AdcFileNames AdcFileNamesFor(std::string_view chosen, int cycles, int cycle) {
    if (cycles <= 1) {
        return {std::string(chosen), RawNameOf(chosen)};
    }
    std::string decoded = std::string(WithoutExtension(chosen)) + "_" + std::to_string(cycle) + ".txt";
    // Built from the numbered name, before that is moved away: "x.dat" in cycle 2 of 3 gives
    // "x_2.txt" and "x_2_Raw.txt".
    std::string raw = RawNameOf(decoded);
    return {std::move(decoded), std::move(raw)};
}

}  // namespace rawdata
