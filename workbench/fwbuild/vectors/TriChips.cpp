/*
 * Selects a chip's name and its line table. The mode matters for every chip but the KR3704, whose
 * table takes none.
 */
#include "fwbuild/vectors/TriTable.h"
#include "fwbuild/vectors/TriTypes.h"

std::string_view TriChipName(TriChip chip) {
    switch (chip) {
        case TriChip::KR3704:
            return "KR3704";
        case TriChip::KR3404:
            return "KR3404";
        case TriChip::KR3854:
            return "KR3854";
        case TriChip::KR4701:
            return "KR4701";
    }
    return {};
}

const TriChipTable& TriTable(TriChip chip, TriMode mode) {
    switch (chip) {
        case TriChip::KR3704:
            return TriTableKR3704();
        case TriChip::KR3404:
            return TriTableKR3404(mode);
        case TriChip::KR3854:
            return TriTableKR3854(mode);
        // Shares the final return, so the function has a table to refer to even for a value
        // outside the enumerators.
        case TriChip::KR4701:
            break;
    }
    return TriTableKR4701(mode);
}
