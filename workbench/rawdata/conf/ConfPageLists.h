#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace rawdata {

// The lists of the M-Cap configuration page.

// "Chip Type:": the entry's index is the chip type.
inline constexpr std::array<const char*, 7> kChipTypeNames{
    "KR3705", "KR3707", "KR3805 | NUC_MCU", "KR3807", "KR3x04(x<5)", "KR3404 | KR3304 | KR3154", "KR3x54",
};

// "first" to "last" as decimal numbers (empty when last < first).
std::vector<std::string> NumberList(int first, int last);

// "Touch Pos:": "100", "150", ... "1000"; entry k is the touch threshold (k + 2) x 50, the stored
// "TouchMax" value k.
inline constexpr int kTouchPosEntries = 19;
std::vector<std::string> TouchPosList();

// "Scan Freq:" by chip type: the register values the type's scan frequencies take (types 0 to 3:
// 1 to 3; type 4: 3 to 15; type 5: 9 to 31; type 6: 0 to 48; none for other types). Entry k is
// written as k plus the type's offset, which is the first entry's value.
std::vector<std::string> ScanFreqList(std::uint8_t chipType);

}  // namespace rawdata
