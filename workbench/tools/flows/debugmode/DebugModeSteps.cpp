/*
 * Supplies the steps the debug-mode reader and writer share: moving the link to the monitor,
 * entering debug mode, mapping image offsets to chip addresses and putting link and display back.
 * A flow calls SwitchToDebugMonitor before EnterDebugMode and RunEndSteps on its way out. The
 * functions that use CComm answer kNoDevice when there is none.
 */
#include "tools/flows/debugmode/DebugModeSteps.h"

#include "chip/ChipConstants.h"
#include "hidbridge.h"
#include "protocol/CComm.h"

namespace debugmode {

namespace {

constexpr std::uint32_t kInformationTailStart = 0x8000;
constexpr std::uint32_t kInformationTailShift = 0x7C00;
constexpr std::uint8_t kDebugI2cClock = 2;  // 200 kHz

}  // namespace

Place PlaceWithInformationTail(std::uint32_t offset, bool main) {
    if (offset >= kInformationTailStart) {
        // Offset 0x8100 becomes 0x8100 - 0x7C00 = 0x500. The flag is fixed to false, so the
        // caller's choice of area counts only below 0x8000.
        return {static_cast<std::uint16_t>(offset - kInformationTailShift), false};
    }
    return PlaceInArea(offset, main);
}

Place PlaceInArea(std::uint32_t offset, bool main) {
    // The cast keeps the low 16 bits, so offsets must stay below 0x10000.
    return {static_cast<std::uint16_t>(offset), main};
}

void SwitchToDebugMonitor(FlowContext& ctx, LinkSession::LeaveFrom leaveFrom) {
    ctx.Link().SwitchToI2c(chip::debug::kMonitorAddress, leaveFrom, kDebugI2cClock);
}

CommStatus EnterDebugMode(FlowContext& ctx, bool oldProtocol) {
    CComm* comm = ctx.Link().Comm();
    return comm != nullptr ? comm->EnterDebugMode(oldProtocol) : comm_status::kNoDevice;
}

CommStatus ResetFrame0A(FlowContext& ctx) {
    CComm* comm = ctx.Link().Comm();
    return comm != nullptr ? comm->SendCmd0A() : comm_status::kNoDevice;
}

void RunEndSteps(FlowContext& ctx, const EndSteps& end) {
    LinkSession& link = ctx.Link();
    // The board may be gone by the time a flow ends, so the device calls are guarded, while the
    // link and display steps run regardless.
    if (end.byteDelay && link.HasDevice()) {
        KV_Set_IIC_ByteDelay(link.Device(), 0);
    }
    link.Restore();
    if (end.releasePins && link.HasDevice()) {
        KV_Brodix_IO_Ctrl(link.Device(), 1, 1, 1);
    }
    ctx.ShowProgress(false);
    ctx.ShowStatus(false);
    ctx.Progress(0);
    ctx.Status(QString());
}

void ShowProgress(FlowContext& ctx, std::uint32_t upper) {
    ctx.ProgressRange(0, static_cast<int>(upper));
    ctx.ShowProgress(true);
    ctx.ShowStatus(true);
}

FlowBox WarningBox(const QString& text) {
    return {text, QStringLiteral("warning"), QMessageBox::Critical, QMessageBox::Ok};
}

FlowBox ErrorBox(const QString& text) {
    return {text, QStringLiteral("Error"), QMessageBox::Critical, QMessageBox::Ok};
}

FlowBox InformationBox(const QString& text) {
    return {text, QStringLiteral("information"), QMessageBox::Information, QMessageBox::Ok};
}

FlowBox EnterDebugModeFailedBox() {
    return {QStringLiteral("Enter debug mode failed!"), QStringLiteral("ToolDlg"), QMessageBox::Warning,
            QMessageBox::Ok};
}

}  // namespace debugmode
