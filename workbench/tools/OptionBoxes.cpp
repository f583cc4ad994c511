#include "tools/OptionBoxes.h"

#include <array>

namespace {

// The cells of the tables, by what they say.
constexpr OptionCell kOnChecked{true, true};
constexpr OptionCell kOnClear{true, false};
constexpr OptionCell kOffChecked{false, true};
constexpr OptionCell kOffClear{false, false};
constexpr OptionCell kOffCheckKept{false, std::nullopt};
constexpr OptionCell kEnableKeptClear{std::nullopt, false};
constexpr OptionCell kKept{std::nullopt, std::nullopt};

// "Encryption", "Main Memory", "Old Protocol", "PowerOn Boot".
using Row = std::array<OptionCell, 4>;

// After a chip-type change, by IC index.
constexpr std::array<Row, 10> kChipTypeRows{{
    {kOffClear, kOffClear, kKept, kOffClear},
    {kOnChecked, kOffClear, kOffClear, kOffCheckKept},
    {kOffClear, kOnChecked, kOffClear, kOffCheckKept},
    {kOffCheckKept, kOnChecked, kOnClear, kOffCheckKept},
    {kOffCheckKept, kOnChecked, kOnClear, kOffCheckKept},
    {kOnClear, kOffClear, kOffChecked, kOffChecked},
    {kOffClear, kOffChecked, kOffClear, kOffClear},
    {kOnClear, kOffClear, kOnClear, kOffClear},
    {kKept, kOnChecked, kOnClear, kOffCheckKept},
    {kOffCheckKept, kOnChecked, kOnClear, kOffCheckKept},
}};

// After an operation change: the rows of one chip type by operation index (a short list leaves
// the later operations alone).
struct OperationRows {
    int count;
    std::array<Row, 5> rows;
};

constexpr Row kAllKept{kKept, kKept, kKept, kKept};

const std::array<OperationRows, 10> kOperationRows{{
    // KR3x05: Download, Update.
    {2, {{{kOffClear, kOffClear, kKept, kOffCheckKept}, {kOffClear, kOffClear, kOnChecked, kOnClear}}}},
    // KR3x07: Download, Upgrade, OTP_Write, OTP_Read.
    {4,
     {{{kOnChecked, kOffClear, kOffClear, kOffCheckKept},
       {kOffClear, kOffClear, kOnClear, kOnClear},
       {kOffClear, kOffClear, kOffClear, kOffCheckKept},
       {kOffClear, kOffClear, kOffClear, kOffCheckKept}}}},
    // KR3x04: Download, Read flash, Upgrade.
    {3,
     {{{kEnableKeptClear, kOnChecked, kOffClear, kOffCheckKept},
       {kOffClear, kOnChecked, kOffClear, kOffCheckKept},
       {kOffClear, kOffChecked, kOffClear, kOffClear}}}},
    // KR3x54: Write flash, Read flash, Upgrade.
    {3,
     {{{kOffCheckKept, kOnChecked, kOnClear, kKept},
       {kOffCheckKept, kOnChecked, kOnClear, kKept},
       {kOffCheckKept, kOffClear, kKept, kKept}}}},
    // KR4x04: Write flash, Read Flash, Write PRAM, Upgrade.
    {4,
     {{{kOffCheckKept, kOnChecked, kKept, kKept},
       {kOffCheckKept, kOnChecked, kKept, kKept},
       {kOnClear, kOffClear, kKept, kKept},
       {kOffCheckKept, kOffClear, kKept, kKept}}}},
    // KR3x57: DownLoad, OTPWrite, OTPRead, Upgrade.
    {4,
     {{{kOnClear, kOffClear, kOffChecked, kOffChecked},
       {kOnClear, kOffClear, kOffChecked, kOffChecked},
       {kOffClear, kOffClear, kOffChecked, kOffChecked},
       {kOnClear, kOffClear, kOffChecked, kOffClear}}}},
    // NUC_MCU: every box kept.
    {1, {{kAllKept}}},
    // KR3404 family: Write PRAM, Read PRAM, Write flash, Read flash, Upgrade.
    {5,
     {{{kOnClear, kOffClear, kOffClear, kOffCheckKept},
       {kOffClear, kOffClear, kOffClear, kOffCheckKept},
       {kOnClear, kOnChecked, kOnClear, kOffCheckKept},
       {kOffClear, kOnChecked, kOnClear, kOffCheckKept},
       {kOffClear, kOffClear, kOffClear, kOffCheckKept}}}},
    // KR4x01: Download, Upgrade, ReadFlash, Write PRAM, Read PRAM.
    {5,
     {{{kOffCheckKept, kOnChecked, kOnClear, kKept},
       {kOffCheckKept, kOffClear, kKept, kKept},
       {kOffCheckKept, kOnChecked, kOnClear, kKept},
       {kOnClear, kOffClear, kKept, kKept},
       {kOffCheckKept, kOffClear, kKept, kKept}}}},
    // KR3674: every box kept.
    {2, {{kAllKept, kAllKept}}},
}};

void apply(const OptionCell& cell, OptionBox& box) {
    if (cell.enable) {
        box.enabled = *cell.enable;
    }
    if (cell.check) {
        box.checked = *cell.check;
    }
}

void apply(const Row& row, OptionBoxes& boxes) {
    apply(row[0], boxes.encryption);
    apply(row[1], boxes.mainMemory);
    apply(row[2], boxes.oldProtocol);
    apply(row[3], boxes.powerOnBoot);
}

}  // namespace

void ApplyChipTypeChange(int ic, OptionBoxes& boxes) {
    if (ic < 0 || ic >= static_cast<int>(kChipTypeRows.size())) {
        return;
    }
    apply(kChipTypeRows[static_cast<std::size_t>(ic)], boxes);
}

void ApplyOperationChange(int ic, int op, OptionBoxes& boxes) {
    if (ic < 0 || ic >= static_cast<int>(kOperationRows.size())) {
        return;
    }
    const OperationRows& rows = kOperationRows[static_cast<std::size_t>(ic)];
    if (op < 0 || op >= rows.count) {
        return;
    }
    apply(rows.rows[static_cast<std::size_t>(op)], boxes);
}
