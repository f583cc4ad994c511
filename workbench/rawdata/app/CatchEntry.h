#pragma once

#include <cstdint>
#include <string_view>
#include <variant>

namespace rawdata {

// The differ-catching dialog's entries and what "Start Catching" makes of them, checked in this
// order: no side chosen; the maximum (when chosen) not above 0; the minimum (when chosen) not below
// 0. Both texts are read as "%d" reads them (a text without a leading number gives 0); the value
// of a side that is not chosen is passed on as read, unused.
struct CatchEntry {
    bool minimumCheck = false;
    bool maximumCheck = false;
    std::string_view minimumText;
    std::string_view maximumText;
};

// The range to arm.
struct CatchRange {
    bool minimumCheck;
    bool maximumCheck;
    std::int32_t minimum;
    std::int32_t maximum;
};

// A refusal: the message to show, nothing armed.
struct CatchRefusal {
    const char* message;
};

inline constexpr const char* kCatchNoOption = "The option is not selected!!!";
inline constexpr const char* kCatchMaximumRefused = "Maximum differ value must be greater than 0!!!";
inline constexpr const char* kCatchMinimumRefused = "Minimum differ value must be less than 0!!!";

std::variant<CatchRange, CatchRefusal> DecideCatch(const CatchEntry& entry);

}  // namespace rawdata
