#pragma once

#include "rawdata/model/RawDataState.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace rawdata {

// The noise result file: the noise test's result as a text table or as CSV. Numbers are written
// the same in every locale ("2.00"), and the file is a text file with "\r\n" line ends.

enum class NoiseFileForm { Text, Csv };

// The text form for a name whose extension is "txt" in any letter case, the CSV form otherwise.
NoiseFileForm NoiseFileFormFor(std::string_view path);

// What the file holds: the noise values and counts of the moment, whatever test produced them.
struct NoiseResult {
    bool selfCap = false;         // the self-capacitance channels and keys, not the matrix
    std::uint32_t tx = 0;         // used Tx channels (mutual capacitance)
    std::uint32_t rx = 0;         // used Rx channels
    std::uint32_t scapCount = 0;  // self-capacitance channels and keys
    float maximum = 0.0f;
    float average = 0.0f;
    float minimum = 0.0f;
    NoiseMatrix noise{};
    SCapNoise scapNoise{};
};

// The result as the state holds it, for the counts given (limited to the matrices' sizes).
NoiseResult NoiseResultOf(const RawDataState& state, bool selfCap, std::uint32_t tx, std::uint32_t rx);

// The file's bytes.
std::string FormatNoiseResult(const NoiseResult& result, NoiseFileForm form);

// A value as "%0.2lf" gives it in the C locale, whatever the process's locale is.
std::string FixedTwo(double value);

}  // namespace rawdata
