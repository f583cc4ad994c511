#pragma once

#include "tools/ToolOperation.h"

#include <optional>
#include <span>

// What the tools page offers per chip type: the chip-type list, each chip's operation list, the
// operation code Start posts for a choice and whether Start loads the firmware file first. The
// chip-type list's index (the IC index, 0 to 9) and the operation list's index are what the page
// and the flows work with; -1 (no selection) names no chip type or no operation.

inline constexpr int kChipTypeCount = 10;
inline constexpr int kIcKR3x04 = 2;  // the chip type that shows the chip-version controls

struct OperationChoice {
    const char* text;  // the operation list's entry
    ToolOperation code;
    bool loadsFile;  // Start runs the file stage first (the reading operations do not)
};

// The chip-type list's entries, in list order.
std::span<const char* const> ChipTypeTexts();

// The operation list of a chip type, in list order; empty for an index outside 0..9.
std::span<const OperationChoice> ChipOperations(int ic);

// The choice of (IC index, operation index); nullopt for a pair that is not offered (nothing is
// posted for it).
std::optional<OperationChoice> LookUpOperation(int ic, int operation);
