#pragma once

#include "tools/flows/bootloader/EntrySweep.h"
#include "tools/runtime/FlowSpec.h"
#include "tools/runtime/OptionSnapshot.h"

#include <cstdint>
#include <optional>
#include <span>

// The boot-loader upgrade family: eight members that share one skeleton (UpgradeFlow.h) and differ
// in what this table says of each: how the chip is brought into its boot loader, its identifier,
// the command framing, write enable, erase, the pacing of the packets, the tail block and the
// texts.
namespace bootloader {

enum class UpgradeMemberId { KR3x04, NucMcu, KR3404, KR3x54, KR4x04, KR4x01, KR3x57Upgrade, KR3x57Download };

// Whether the boot loader's commands carry the 0xFA 0xFA prefix.
enum class Framing {
    OldProtocol,  // as the "Old Protocol" box says
    Never,
    Always,
};

// The wait before each full packet.
enum class Pacing {
    Fixed,              // fullPacketWaitMs
    UpgradeDelayPlus5,  // the "Upgrade Delay:" value + 5 ms, a value outside 0..1000 counting as 0
};

// Where the write-enable latch is closed again.
enum class WriteDisable {
    None,
    AtTheEnd,      // after everything else, on every way out from the identifier check on
    AfterPackets,  // right after the packet loop
};

struct UpgradeTexts {
    const char* packetFailed;   // a packet refused ("Error")
    const char* notEqual;       // members without a tail: the packets did not all go out
    const char* checksumError;  // the chip's checksum unreadable
    const char* success;
    const char* compareError;  // "... ChecksumPC: %1, ChecksumFW: %2, ..."
    const char* caption;       // of the checksum outcomes and the not-equal text
    const char* progress;      // "Updating %1 bytes..."
};

struct UpgradeMember {
    UpgradeMemberId id;
    unsigned code;     // the ToolOperation
    const char* name;  // "KR3x04 upgrade"
    std::uint16_t bootId;
    Framing framing;
    // The entry sweeps: the first with the register reset, the second after a power cycle (the
    // KR4x01 has a single sweep). The reads take the member's framing.
    std::vector<EntrySweep> sweeps;
    bool readsPowerOnBoot;    // "PowerOn Boot" power-cycles the panel in place of the start status
    bool showsStatusAtStart;  // shows the status text at the start (the others only set its text)
    bool writeEnable;
    WriteDisable writeDisable;
    int eraseWaitMs;  // the wait after EraseFlash61; 0: no erase at all
    bool packets24;   // packets with 24-bit addresses (WriteFlashPacket24)
    Pacing pacing;
    int fullPacketWaitMs;   // before each full 128-byte packet
    int lastPacketWaitMs;   // before the shorter last packet
    int afterPacketWaitMs;  // after each packet the chip accepted
    // Where the 6-byte tail block goes; without one the member writes all bytes from address 0.
    std::optional<std::uint32_t> tailAddress;
    // After "Read ID failed!" the bridge's byte delay becomes the "Upgrade Delay:" value (else 0).
    bool byteDelayFromUpgradeDelay;
    bool timed;  // the success text carries the time since the search began
    RepeatRule repeat;
    UpgradeTexts texts;

    // The framing of the entry reads, erase, packets, tail and reset.
    bool Prefixed(const OptionSnapshot& options) const;
    // The checksum read: unprefixed but for the members that always prefix.
    bool ChecksumPrefixed() const { return framing == Framing::Always; }
    // The bytes the PC checksum covers: 0 .. len − 3 with a tail, all of them without.
    std::uint32_t ChecksumLength(std::uint32_t len) const { return tailAddress ? len - 2 : len; }
    // The bytes written from address 0 before the tail.
    std::uint32_t BodyLength(std::uint32_t len) const { return tailAddress ? len - 8 : len; }
    // The wait before a full packet.
    int FullPacketWait(const OptionSnapshot& options) const;
    // The search for the member's boot loader with reads framed as given.
    BootSearch Search(bool prefixed) const;
};

inline constexpr std::uint32_t kPacketSize = 128;
inline constexpr std::uint32_t kPacketBuffer = 512;
inline constexpr std::uint32_t kTrailerSize = 8;  // 6 tail bytes, then 2 bytes never sent
inline constexpr std::uint32_t kTailSize = 6;

// Every member, in the order of the family's table.
std::span<const UpgradeMember> UpgradeMembers();
const UpgradeMember& UpgradeMemberOf(UpgradeMemberId id);

}  // namespace bootloader
