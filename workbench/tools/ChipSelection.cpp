/*
 * Turns the two list indexes of the tools page into what Start needs: an operation code and
 * whether the firmware file is loaded first. The chip index picks one of ten constant operation
 * lists, and the operation index then picks an entry in that list. Both lookups check their range,
 * so a bad index gives an empty list or nullopt instead of a read past a table. The returned spans
 * point into constants and stay valid for the whole run.
 */
#include "tools/ChipSelection.h"

#include <array>

namespace {

// The position is the IC index, so this order must match kOperationsByChip below. A missing text
// would leave a null pointer at the end, because kChipTypeCount fixes the array's size.
constexpr std::array<const char*, kChipTypeCount> kChipTypes{
    "KR3x05", "KR3x07",  "KR3x04 (x < 5)",       "KR3x54", "KR4x04",
    "KR3x57", "NUC_MCU", "KR3404 | 3304 | 3154", "KR4x01", "KR3674",
};

// In each of these lists the position is the operation index, which also selects the row in
// OptionBoxes.cpp, so inserting an entry shifts the later ones there too.
constexpr OperationChoice kKR3x05[] = {
    {"Download", TOOL_OP_KR3x05_DOWNLOAD, true},
    {"Update", TOOL_OP_KR3x05_UPDATE, true},
};
constexpr OperationChoice kKR3x07[] = {
    {"Download", TOOL_OP_KR3x07_DOWNLOAD, true},
    {"Upgrade", TOOL_OP_KR3x07_UPGRADE, true},
    {"OTP_Write", TOOL_OP_KR3x07_OTP_WRITE, true},
    {"OTP_Read", TOOL_OP_KR3x07_OTP_READ, false},
};
constexpr OperationChoice kKR3x04[] = {
    {"Download", TOOL_OP_KR3x04_DOWNLOAD, true},
    {"Read flash", TOOL_OP_KR3x04_READ_FLASH, false},
    {"Upgrade", TOOL_OP_KR3x04_UPGRADE, true},
};
constexpr OperationChoice kKR3x54[] = {
    {"Write flash", TOOL_OP_KR3x54_WRITE_FLASH, true},
    {"Read flash", TOOL_OP_READ_FLASH_DEBUG, false},
    {"Upgrade", TOOL_OP_KR3x54_UPGRADE, true},
};
constexpr OperationChoice kKR4x04[] = {
    {"Write flash", TOOL_OP_KR4x04_WRITE_FLASH, true},
    {"Read Flash", TOOL_OP_READ_FLASH_DEBUG, false},
    {"Write PRAM", TOOL_OP_WRITE_PRAM, true},
    {"Upgrade", TOOL_OP_KR4x04_UPGRADE, true},
};
constexpr OperationChoice kKR3x57[] = {
    {"DownLoad", TOOL_OP_KR3x57_DOWNLOAD, true},
    {"OTPWrite", TOOL_OP_KR3x57_OTP_WRITE, true},
    {"OTPRead", TOOL_OP_KR3x57_OTP_READ, false},
    {"Upgrade", TOOL_OP_KR3x57_UPGRADE, true},
};
constexpr OperationChoice kNucMcu[] = {
    {"Upgrade", TOOL_OP_NUC_MCU_UPGRADE, true},
};
constexpr OperationChoice kKR3404[] = {
    {"Write PRAM", TOOL_OP_WRITE_PRAM, true},          {"Read PRAM", TOOL_OP_READ_PRAM, false},
    {"Write flash", TOOL_OP_KR3404_WRITE_FLASH, true}, {"Read flash", TOOL_OP_READ_FLASH_DEBUG, false},
    {"Upgrade", TOOL_OP_KR3404_UPGRADE, true},
};
constexpr OperationChoice kKR4x01[] = {
    {"Download", TOOL_OP_KR4x01_DOWNLOAD, true},     {"Upgrade", TOOL_OP_KR4x01_UPGRADE, true},
    {"ReadFlash", TOOL_OP_KR4x01_READ_FLASH, false}, {"Write PRAM", TOOL_OP_WRITE_PRAM, true},
    {"Read PRAM", TOOL_OP_READ_PRAM, false},
};
constexpr OperationChoice kKR3674[] = {
    {"Write flash", TOOL_OP_KR3674_WRITE_FLASH, true},
    {"Read flash", TOOL_OP_KR3674_READ_FLASH, false},
};

const std::array<std::span<const OperationChoice>, kChipTypeCount> kOperationsByChip{
    kKR3x05, kKR3x07, kKR3x04, kKR3x54, kKR4x04, kKR3x57, kNucMcu, kKR3404, kKR4x01, kKR3674,
};

}  // namespace

std::span<const char* const> ChipTypeTexts() {
    return kChipTypes;
}

std::span<const OperationChoice> ChipOperations(int ic) {
    if (ic < 0 || ic >= kChipTypeCount) {
        return {};
    }
    return kOperationsByChip[static_cast<std::size_t>(ic)];
}

std::optional<OperationChoice> LookUpOperation(int ic, int operation) {
    const std::span<const OperationChoice> operations = ChipOperations(ic);
    // A bad IC index arrives here as an empty list, so this test rejects it as well. The pair (2,
    // 1) gives KR3x04's "Read flash"; (6, 1) gives nullopt because NUC_MCU has one operation.
    if (operation < 0 || static_cast<std::size_t>(operation) >= operations.size()) {
        return std::nullopt;
    }
    return operations[static_cast<std::size_t>(operation)];
}
