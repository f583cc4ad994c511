#include "rawdata/model/TrimEntry.h"

#include <algorithm>
#include <limits>

namespace rawdata {

std::int64_t ReadCellNumber(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    constexpr std::int64_t kCap = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
    std::int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = std::min(value * 10 + (text[i] - '0'), kCap);
    }
    value = negative ? -value : value;
    return std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                    std::numeric_limits<std::int32_t>::max());
}

std::uint8_t TrimFromText(std::string_view text, std::uint8_t maximum) {
    return static_cast<std::uint8_t>(std::clamp<std::int64_t>(ReadCellNumber(text), 0, maximum));
}

}  // namespace rawdata
