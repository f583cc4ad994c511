/*
 * Makes two decisions without touching the board: the file dialog's type order and the packet
 * split.
 */
#include "tools/flows/board/BridgeFirmwarePlan.h"

namespace bridgefw {

FileDialogRequest FirmwareFileRequest(std::uint8_t major, std::uint8_t minor) {
    FileDialogRequest request;
    request.kind = FileDialogRequest::Kind::Open;
    request.overwritePrompt = true;
    // Bit 7 is masked off first, so 0x82 counts as 2. Version 1.8 gets binary first, because its
    // minor part alone exceeds 7.
    const bool hexFirst = (major & 0x7F) <= 2 && minor <= 7;
    if (hexFirst) {
        request.filter = QStringLiteral("Hex files(*.hex)|*.hex|Binary files(*.bin)|*.bin||");
        request.defaultExtension = QStringLiteral("hex");
    } else {
        request.filter = QStringLiteral("Binary files(*.bin)|*.bin|Hex files(*.hex)|*.hex||");
        request.defaultExtension = QStringLiteral("bin");
    }
    return request;
}

std::vector<Packet> PlanPackets(std::size_t length) {
    std::vector<Packet> packets;
    std::size_t sent = 0;
    while (sent < length) {
        Packet packet;
        packet.offset = sent;
        // Testing with >= keeps the last packet from being empty: 100 bytes give First 50 and End
        // 50, while 120 give First 50, Middle 50 and End 20.
        if (sent + kPacketBytes >= length) {
            packet.phase = PacketPhase::End;
            packet.count = length - sent;
        } else {
            packet.phase = sent == 0 ? PacketPhase::First : PacketPhase::Middle;
            packet.count = kPacketBytes;
        }
        packets.push_back(packet);
        sent += packet.count;
    }
    return packets;
}

}  // namespace bridgefw
