/*
 * Keeps one table of operation codes with their names and answers from it which codes exist, what
 * a code is called and whether a number is a code at all. The plain code list is derived from the
 * table at compile time, so the two cannot drift apart.
 */
#include "tools/ToolOperation.h"

#include <algorithm>
#include <array>
#include <utility>

namespace {

// The size is written by hand and must equal the number of rows. A larger one would add rows with
// code 0 and a null name, which IsToolOperation(0) would then dereference; a smaller one does not
// compile.
constexpr std::array<std::pair<ToolOperation, const char*>, 29> kOperations{{
    {TOOL_OP_KR3x05_DOWNLOAD, "TOOL_OP_KR3x05_DOWNLOAD"},
    {TOOL_OP_KR3x05_UPDATE, "TOOL_OP_KR3x05_UPDATE"},
    {TOOL_OP_KR3x07_DOWNLOAD, "TOOL_OP_KR3x07_DOWNLOAD"},
    {TOOL_OP_KR3x07_UPGRADE, "TOOL_OP_KR3x07_UPGRADE"},
    {TOOL_OP_KR3x04_DOWNLOAD, "TOOL_OP_KR3x04_DOWNLOAD"},
    {TOOL_OP_KR3x04_READ_FLASH, "TOOL_OP_KR3x04_READ_FLASH"},
    {TOOL_OP_BRIDGE_FW_UPDATE, "TOOL_OP_BRIDGE_FW_UPDATE"},
    {TOOL_OP_WRITE_PRAM, "TOOL_OP_WRITE_PRAM"},
    {TOOL_OP_READ_PRAM, "TOOL_OP_READ_PRAM"},
    {TOOL_OP_READ_FLASH_DEBUG, "TOOL_OP_READ_FLASH_DEBUG"},
    {TOOL_OP_KR3x57_DOWNLOAD, "TOOL_OP_KR3x57_DOWNLOAD"},
    {TOOL_OP_KR3x57_OTP_WRITE, "TOOL_OP_KR3x57_OTP_WRITE"},
    {TOOL_OP_KR3x57_OTP_READ, "TOOL_OP_KR3x57_OTP_READ"},
    {TOOL_OP_KR3x04_UPGRADE, "TOOL_OP_KR3x04_UPGRADE"},
    {TOOL_OP_KR3x57_UPGRADE, "TOOL_OP_KR3x57_UPGRADE"},
    {TOOL_OP_NUC_MCU_UPGRADE, "TOOL_OP_NUC_MCU_UPGRADE"},
    {TOOL_OP_KR3x07_OTP_WRITE, "TOOL_OP_KR3x07_OTP_WRITE"},
    {TOOL_OP_KR3x07_OTP_READ, "TOOL_OP_KR3x07_OTP_READ"},
    {TOOL_OP_KR3404_WRITE_FLASH, "TOOL_OP_KR3404_WRITE_FLASH"},
    {TOOL_OP_KR4x01_DOWNLOAD, "TOOL_OP_KR4x01_DOWNLOAD"},
    {TOOL_OP_KR4x01_UPGRADE, "TOOL_OP_KR4x01_UPGRADE"},
    {TOOL_OP_KR4x01_READ_FLASH, "TOOL_OP_KR4x01_READ_FLASH"},
    {TOOL_OP_KR3404_UPGRADE, "TOOL_OP_KR3404_UPGRADE"},
    {TOOL_OP_KR3x54_WRITE_FLASH, "TOOL_OP_KR3x54_WRITE_FLASH"},
    {TOOL_OP_KR3x54_UPGRADE, "TOOL_OP_KR3x54_UPGRADE"},
    {TOOL_OP_KR4x04_WRITE_FLASH, "TOOL_OP_KR4x04_WRITE_FLASH"},
    {TOOL_OP_KR3674_WRITE_FLASH, "TOOL_OP_KR3674_WRITE_FLASH"},
    {TOOL_OP_KR3674_READ_FLASH, "TOOL_OP_KR3674_READ_FLASH"},
    {TOOL_OP_KR4x04_UPGRADE, "TOOL_OP_KR4x04_UPGRADE"},
}};

// A span needs the codes side by side, but in kOperations they alternate with name pointers, so
// they are copied out here.
constexpr std::array<ToolOperation, kOperations.size()> codes() {
    std::array<ToolOperation, kOperations.size()> out{};
    for (std::size_t i = 0; i < kOperations.size(); ++i) {
        out[i] = kOperations[i].first;
    }
    return out;
}

constexpr std::array<ToolOperation, kOperations.size()> kCodes = codes();

}  // namespace

std::span<const ToolOperation> AllToolOperations() {
    return kCodes;
}

bool IsToolOperation(unsigned code) {
    return ToolOperationName(code)[0] != '\0';
}

const char* ToolOperationName(unsigned code) {
    // The search is linear, so the rows may stand in any order. 51033 gives "TOOL_OP_WRITE_PRAM";
    // 51030 falls in a gap between the codes and gives "", which IsToolOperation reads as false.
    const auto it = std::find_if(kOperations.begin(), kOperations.end(),
                                 [code](const auto& entry) { return entry.first == code; });
    return it == kOperations.end() ? "" : it->second;
}
