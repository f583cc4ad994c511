/*
 * Builds the page's number lists as decimal text; ScanFreqList takes the first value from
 * ScanFreqRegister and the last from the chip type, then lets NumberList fill the range.
 */
#include "rawdata/conf/ConfPageLists.h"

#include "rawdata/model/ScanFreq.h"

namespace rawdata {

std::vector<std::string> NumberList(int first, int last) {
    std::vector<std::string> list;
    for (int v = first; v <= last; ++v) {
        list.push_back(std::to_string(v));
    }
    return list;
}

std::vector<std::string> TouchPosList() {
    std::vector<std::string> list;
    for (int k = 0; k < kTouchPosEntries; ++k) {
        list.push_back(std::to_string((k + 2) * 50));
    }
    return list;
}

std::vector<std::string> ScanFreqList(std::uint8_t chipType) {
    int last = 0;
    switch (chipType) {
        case 0:
        case 1:
        case 2:
        case 3:
            last = 3;
            break;
        case 4:
            last = 15;
            break;
        case 5:
            last = 31;
            break;
        case 6:
            last = 48;
            break;
        default:
            return {};
    }
    // Entry 0 maps to the type's offset, so type 4, starting at 3 and ending at 15, gets 13
    // entries.
    const auto first = ScanFreqRegister(chipType, 0);
    return NumberList(first.value_or(0), last);
}

}  // namespace rawdata
