#pragma once

#include <optional>

// The four option boxes of the tools page ("Encryption", "Main Memory", "Old Protocol", "PowerOn
// Boot") as the chip-type and operation choices set them. A box keeps its enabled and check states
// between changes; a change sets only what its table names and leaves the rest as it was.

struct OptionBox {
    bool enabled = true;
    bool checked = false;
    friend bool operator==(const OptionBox&, const OptionBox&) = default;
};

struct OptionBoxes {
    OptionBox encryption;   // 1091
    OptionBox mainMemory;   // 1098
    OptionBox oldProtocol;  // 1099
    OptionBox powerOnBoot;  // 1100
    friend bool operator==(const OptionBoxes&, const OptionBoxes&) = default;
};

// What a table cell does to one box: each state set, or kept when nullopt.
struct OptionCell {
    std::optional<bool> enable;
    std::optional<bool> check;
};

// Sets the boxes as a change of the chip type to ic sets them (nothing for an index outside 0..9).
void ApplyChipTypeChange(int ic, OptionBoxes& boxes);

// Sets the boxes as choosing operation op of chip type ic sets them (nothing for a pair the table
// does not name).
void ApplyOperationChange(int ic, int op, OptionBoxes& boxes);
