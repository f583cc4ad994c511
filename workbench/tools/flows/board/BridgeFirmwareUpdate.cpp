#include "tools/flows/board/BridgeFirmwareUpdate.h"

#include "core/LinkGate.h"
#include "core/Records.h"
#include "hidbridge.h"
#include "tools/ToolOperation.h"
#include "tools/flows/board/BridgeFirmwareFile.h"
#include "tools/flows/board/BridgeFirmwarePlan.h"
#include "tools/runtime/FlowContext.h"

#include <cstdint>
#include <optional>

using namespace bridgefw;

namespace {

// A bridge call that could not be made (the flow's own access was not granted in time).
constexpr int kNotSent = -1;

void showError(FlowContext& ctx, const char* text) {
    ctx.Message({QString::fromLatin1(text), QStringLiteral("Error"), QMessageBox::Critical, QMessageBox::Ok});
}

bool succeeded(int result) {
    return (result & 0xFF) == 0;
}

// One bridge call inside an access of the flow's own, so a reopen of the board by the main window
// never lands in the middle of it.
template <typename Call>
int sendInAccess(FlowContext& ctx, Call call) {
    const GateLease lease = TheLinkGate().Take(LinkGate::kChangeWait, ctx.StopToken());
    return lease ? call() : kNotSent;
}

int sendPacket(const Packet& packet, const std::uint8_t* data) {
    const auto count = static_cast<std::uint32_t>(packet.count);
    switch (packet.phase) {
        case PacketPhase::First:
            return KV_Send_Update_Brodix_FW_FirstPacket(data, count);
        case PacketPhase::Middle:
            return KV_Send_Update_Brodix_FW_MidPacket(data, count);
        case PacketPhase::End:
            break;
    }
    return KV_Send_Update_Brodix_FW_EndPacket(data, count);
}

// The board's version as the main window read it at its last opening, bit 7 removed. Read under the
// flow's hold, after the reopen that the arrival wait waited for has ended.
QString boardVersion() {
    return QStringLiteral("V%1.%2").arg(g_LinkConf.nFwMajor & 0x7F).arg(g_LinkConf.nFwMinor);
}

class BridgeUpdate {
public:
    BridgeUpdate(FlowContext& ctx, LinkHold& hold) : m_ctx(ctx), m_hold(hold) {}

    void Run() {
        const std::optional<QString> path =
            m_ctx.AskFile(FirmwareFileRequest(g_LinkConf.nFwMajor, g_LinkConf.nFwMinor));
        if (!path || m_ctx.Stopped()) {
            return;
        }
        const FirmwareFile file = LoadFirmwareFile(*path);
        switch (file.status) {
            case FirmwareFile::Status::Ok:
                break;
            case FirmwareFile::Status::ConversionFailed:
                showError(m_ctx, "hex to bin Error!");
                return;
            case FirmwareFile::Status::OpenFailed:
                showError(m_ctx, "Open file failed!");
                End();
                return;
            case FirmwareFile::Status::TooLarge:
                showError(m_ctx, "File size is larger than 16K Bytes!");
                End();
                return;
        }
        Update(file.bytes);
        End();
    }

private:
    void Update(const std::vector<std::uint8_t>& image) {
        m_ctx.ShowStatus(true);
        m_ctx.Status(QStringLiteral("Enter Update mode..."));
        const std::uint64_t since = m_hold.ExpectBoardArrival();
        if (!succeeded(sendInAccess(m_ctx, [] { return KV_Enter_Update_Brodix_FW_Mode(); }))) {
            if (!m_ctx.Stopped()) {
                showError(m_ctx, "Enter update mode failed, Update Brodix firmware error!");
            }
            return;
        }
        m_ctx.Status(QStringLiteral("Wait for Brodix reset..."));
        switch (m_hold.WaitForBoardArrival(since, kArrivalWait)) {
            case LinkHold::ArrivalResult::Arrived:
                break;
            case LinkHold::ArrivalResult::TimedOut:
                // Nothing was sent: the board is asked to leave its update mode all the same, and
                // the failure stays the run's outcome whether it comes back or not.
                showError(m_ctx, "Reset Brodix failed!");
                Leave(false);
                return;
            case LinkHold::ArrivalResult::Stopped:
                return;
        }

        const int total = static_cast<int>(image.size());
        m_ctx.ProgressRange(0, total);
        m_ctx.ShowProgress(true);
        int sent = 0;
        for (const Packet& packet : PlanPackets(image.size())) {
            if (m_ctx.Stopped()) {
                m_ctx.ShowProgress(false);
                return;
            }
            const std::uint8_t* data = image.data() + packet.offset;
            if (!succeeded(sendInAccess(m_ctx, [&] { return sendPacket(packet, data); }))) {
                if (!m_ctx.Stopped()) {
                    showError(m_ctx, "Sending Brodix firmware data is error!");
                }
                // The board keeps its loader: an exit now could install half an image.
                m_ctx.ShowProgress(false);
                return;
            }
            sent += static_cast<int>(packet.count);
            m_ctx.Status(QStringLiteral("Updating %1 Bytes...").arg(sent));
            m_ctx.Progress(sent);
        }
        m_ctx.ShowProgress(false);
        Leave(true);
    }

    // Takes the board out of its update mode and waits for it to come back; reports the outcome of
    // a whole transfer (reportSuccess), or only a board that stays away.
    void Leave(bool reportSuccess) {
        if (m_ctx.Stopped()) {
            return;
        }
        m_ctx.Status(QStringLiteral("Wait for Brodix reset..."));
        const std::uint64_t since = m_hold.ExpectBoardArrival();
        // Its result says nothing: a board that takes the command may leave before it answers.
        sendInAccess(m_ctx, [] { return KV_Exit_Update_Brodix_FW_Mode(); });
        switch (m_hold.WaitForBoardArrival(since, kArrivalWait)) {
            case LinkHold::ArrivalResult::Arrived:
                if (reportSuccess) {
                    m_ctx.Finished(
                        {QStringLiteral("Updating Brodix FW is successful, the FW is updated to %1.")
                             .arg(boardVersion()),
                         QStringLiteral("Information"), QMessageBox::Information, QMessageBox::Ok});
                }
                break;
            case LinkHold::ArrivalResult::TimedOut:
                showError(m_ctx, "Reset Brodix failed, Update Brodix firmware error!");
                break;
            case LinkHold::ArrivalResult::Stopped:
                break;
        }
    }

    void End() { m_ctx.ShowStatus(false); }

    FlowContext& m_ctx;
    LinkHold& m_hold;
};

}  // namespace

void UpdateBridgeFirmware(FlowContext& ctx) {
    if (LinkHold* hold = ctx.Hold()) {
        BridgeUpdate(ctx, *hold).Run();
    }
}

std::span<const FlowSpec> BridgeBoardFlows() {
    static const FlowSpec flows[] = {
        {TOOL_OP_BRIDGE_FW_UPDATE, "bridge board firmware update", UpdateBridgeFirmware,
         RepeatRule::BoxesShown, true},
    };
    return flows;
}
