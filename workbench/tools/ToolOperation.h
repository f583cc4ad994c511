#pragma once

// The operation codes the tools page posts to its worker, one per firmware operation. Start posts
// all of them but the bridge board's firmware update, which has its own button.
enum ToolOperation : unsigned {
    TOOL_OP_KR3x05_DOWNLOAD = 51025,
    TOOL_OP_KR3x05_UPDATE = 51026,
    TOOL_OP_KR3x07_DOWNLOAD = 51027,
    TOOL_OP_KR3x07_UPGRADE = 51028,
    TOOL_OP_KR3x04_DOWNLOAD = 51029,
    TOOL_OP_KR3x04_READ_FLASH = 51031,
    TOOL_OP_BRIDGE_FW_UPDATE = 51032,
    TOOL_OP_WRITE_PRAM = 51033,
    TOOL_OP_READ_PRAM = 51034,
    TOOL_OP_READ_FLASH_DEBUG = 51036,
    TOOL_OP_KR3x57_DOWNLOAD = 51039,
    TOOL_OP_KR3x57_OTP_WRITE = 51040,
    TOOL_OP_KR3x57_OTP_READ = 51041,
    TOOL_OP_KR3x04_UPGRADE = 51042,
    TOOL_OP_KR3x57_UPGRADE = 51043,
    TOOL_OP_NUC_MCU_UPGRADE = 51044,
    TOOL_OP_KR3x07_OTP_WRITE = 51045,
    TOOL_OP_KR3x07_OTP_READ = 51046,
    TOOL_OP_KR3404_WRITE_FLASH = 51047,
    TOOL_OP_KR4x01_DOWNLOAD = 51048,
    TOOL_OP_KR4x01_UPGRADE = 51049,
    TOOL_OP_KR4x01_READ_FLASH = 51050,
    TOOL_OP_KR3404_UPGRADE = 51051,
    TOOL_OP_KR3x54_WRITE_FLASH = 51052,
    TOOL_OP_KR3x54_UPGRADE = 51053,
    TOOL_OP_KR4x04_WRITE_FLASH = 51054,
    TOOL_OP_KR3674_WRITE_FLASH = 51055,
    TOOL_OP_KR3674_READ_FLASH = 51056,
    TOOL_OP_KR4x04_UPGRADE = 51058,
};

// The code's name as written above ("TOOL_OP_WRITE_PRAM"); "" for another value.
const char* ToolOperationName(unsigned code);
