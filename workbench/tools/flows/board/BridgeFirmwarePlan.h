#pragma once

#include "shell/FileDialog.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <vector>

// What the update of the Brodix board's own firmware decides before it talks to the board: which
// file type its dialog offers first, how large an image may be, and how the image is cut into the
// board's packets.
namespace bridgefw {

// The board's loader takes at most 16 KB.
inline constexpr std::size_t kMaxImageBytes = 16384;
// Data bytes per packet (the bridge takes 1 to 57).
inline constexpr std::size_t kPacketBytes = 50;
// How long the board may take to come back after each of the enter and exit commands.
inline constexpr std::chrono::milliseconds kArrivalWait{10000};

// The open dialog for a board at firmware version major.minor as the link record keeps them (bit 7
// of major marks a version read from the board and is not part of it). Boards up to 2.x with a
// minor version up to 7, each part compared on its own, take HEX files first; later ones binary
// files first.
FileDialogRequest FirmwareFileRequest(std::uint8_t major, std::uint8_t minor);

enum class PacketPhase : std::uint8_t { First = 0, Middle = 1, End = 2 };

struct Packet {
    PacketPhase phase = PacketPhase::End;
    std::size_t offset = 0;
    std::size_t count = 0;
    friend bool operator==(const Packet&, const Packet&) = default;
};

// The packets of an image of `length` bytes, in order: up to 50 bytes go as one end packet; more
// as a first packet of 50, middle packets of 50 and an end packet of the 1 to 50 bytes left. An
// empty image has no packet.
std::vector<Packet> PlanPackets(std::size_t length);

}  // namespace bridgefw
