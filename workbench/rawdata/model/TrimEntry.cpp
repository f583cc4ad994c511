/*
 * Clamps the 64-bit number before narrowing it: with maximum 31, "300" gives 31 and "-5" gives 0.
 */
#include "rawdata/model/TrimEntry.h"

#include "core/NumberText.h"

#include <algorithm>

namespace rawdata {

std::int64_t ReadCellNumber(std::string_view text) {
    return DecimalOrZero(text);
}

std::uint8_t TrimFromText(std::string_view text, std::uint8_t maximum) {
    return static_cast<std::uint8_t>(std::clamp<std::int64_t>(ReadCellNumber(text), 0, maximum));
}

}  // namespace rawdata
