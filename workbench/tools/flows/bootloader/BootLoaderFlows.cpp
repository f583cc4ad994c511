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
        {TOOL_OP_KR3x05_UPDATE, "CToolsDlg::BootloaderWriteByMode",
         [](FlowContext& ctx) { BootloaderWriteByMode(ctx, WriterMode::Flash7901); }},
        {TOOL_OP_KR3x57_OTP_WRITE, "CToolsDlg::BootloaderWriteByMode",
         [](FlowContext& ctx) { BootloaderWriteByMode(ctx, WriterMode::Otp7902); }},
        {TOOL_OP_KR3x07_DOWNLOAD, "CToolsDlg::XmodemDownload", XmodemDownload},
        {TOOL_OP_KR3x07_UPGRADE, "CToolsDlg::UpgradeKR3x07", UpgradeKR3x07},
        {TOOL_OP_KR3x57_OTP_READ, "CToolsDlg::ReadOtpKR3x57", ReadOtpKR3x57},
        {TOOL_OP_KR3x07_OTP_WRITE, "CToolsDlg::WriteOtpKR3x07", WriteOtpKR3x07},
        {TOOL_OP_KR3x07_OTP_READ, "CToolsDlg::ReadOtpKR3x07", ReadOtpKR3x07},
    };
    for (const UpgradeMember& member : UpgradeMembers()) {
        flows.push_back({member.code, member.name, [&member](FlowContext& ctx) { RunUpgrade(ctx, member); },
                         member.repeat});
    }
    return flows;
}

}  // namespace

std::span<const FlowSpec> BootLoaderFlows() {
    static const std::vector<FlowSpec> flows = makeFlows();
    return flows;
}

}  // namespace bootloader
