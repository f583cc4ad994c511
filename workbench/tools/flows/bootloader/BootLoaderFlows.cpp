/*
 * Builds the table that ties boot-loader operation codes to a title and the function to run. The
 * fixed entries come first, then one entry for each member of the upgrade family, which share
 * RunUpgrade and differ only in the member handed to it.
 */
#include "tools/flows/bootloader/BootLoaderFlows.h"

#include "tools/ToolOperation.h"
#include "tools/flows/bootloader/BootloaderWriter.h"
#include "tools/flows/bootloader/OtpFlows.h"
#include "tools/flows/bootloader/UpgradeFlow.h"
#include "tools/flows/bootloader/XmodemDownload.h"

#include <vector>

namespace bootloader {

namespace {

std::vector<FlowSpec> makeFlows() {
    std::vector<FlowSpec> flows{
        {TOOL_OP_KR3x05_UPDATE, "KR3x05 flash write through the boot loader",
         [](FlowContext& ctx) { BootloaderWriteByMode(ctx, WriterMode::Flash7901); }},
        {TOOL_OP_KR3x57_OTP_WRITE, "KR3x57 OTP write through the boot loader",
         [](FlowContext& ctx) { BootloaderWriteByMode(ctx, WriterMode::Otp7902); }},
        {TOOL_OP_KR3x07_DOWNLOAD, "KR3x07 download through the ROM loader", XmodemDownload},
        {TOOL_OP_KR3x07_UPGRADE, "KR3x07 upgrade", UpgradeKR3x07},
        {TOOL_OP_KR3x57_OTP_READ, "KR3x57 OTP read", ReadOtpKR3x57},
        {TOOL_OP_KR3x07_OTP_WRITE, "KR3x07 OTP write", WriteOtpKR3x07},
        {TOOL_OP_KR3x07_OTP_READ, "KR3x07 OTP read", ReadOtpKR3x07},
    };
    for (const UpgradeMember& member : UpgradeMembers()) {
        // The lambda keeps a reference to the member, not a copy, so the table behind
        // UpgradeMembers() must live as long as the flows do.
        flows.push_back({member.code, member.name, [&member](FlowContext& ctx) { RunUpgrade(ctx, member); },
                         member.repeat});
    }
    return flows;
}

}  // namespace

std::span<const FlowSpec> BootLoaderFlows() {
    // Built on the first call and kept until exit, because the returned span points into this
    // vector.
    static const std::vector<FlowSpec> flows = makeFlows();
    return flows;
}

}  // namespace bootloader
