/*
 * Describes each supported upgrade as data, so that one run procedure can serve them all.
 * `makeMembers` builds the table of identifiers, entry sweeps, waits, write handling, tail address
 * and texts, and `UpgradeMembers` keeps it for the life of the program. The methods at the top
 * turn an entry and the user's options into concrete values: prefix, packet wait and boot search.
 * `UpgradeMemberOf` picks an entry by its id.
 */
#include "tools/flows/bootloader/UpgradeMembers.h"

#include "tools/ToolOperation.h"

#include <algorithm>

namespace bootloader {

// Decides whether commands go out prefixed. Only members with `OldProtocol` depend on the user's
// option; the other two framings ignore it.
bool UpgradeMember::Prefixed(const OptionSnapshot& options) const {
    switch (framing) {
        case Framing::OldProtocol:
            return options.oldProtocol;
        case Framing::Never:
            return false;
        case Framing::Always:
            return true;
    }
    // Reached only for a value outside the three enumerators; it counts as unprefixed.
    return false;
}

// Wait before each full packet, in milliseconds. The last, shorter packet has its own fixed value
// in `lastPacketWaitMs`.
int UpgradeMember::FullPacketWait(const OptionSnapshot& options) const {
    if (pacing == Pacing::Fixed) {
        return fullPacketWaitMs;
    }
    const int p = options.UpgradeDelayMs();
    // A delay outside 0 to 1000 counts as 0 before the 5 ms are added: 20 gives 25, 1000 gives
    // 1005, while 1001 and -1 both give 5. The wait is thus never below 5 ms with this pacing.
    return (p < 0 || p > 1000 ? 0 : p) + 5;
}

// Takes the prefix choice from the caller instead of working it out again, so the search uses the
// same framing as the commands that follow it.
BootSearch UpgradeMember::Search(bool prefixed) const {
    return {bootId, prefixed, sweeps};
}

namespace {

// The second number counts the steps on either side of 0. With 0 tried once, 8 gives 1 + 8 + 8 =
// 17 delays, and the first number sets their spacing.
constexpr SweepDelays kBy3{3, 8};  // 0, 3, ..., 24, then −3, ..., −24
constexpr SweepDelays kBy1{1, 8};  // 0, 1, ..., 8, then −1, ..., −8

// The first sweep with the register reset, the second after a power cycle without it.
std::vector<EntrySweep> twoSweeps(EntryAction entry, int firstWaitMs) {
    return {
        {.entry = entry, .check = true, .waitAfterMissMs = firstWaitMs},
        {.entry = entry, .check = false, .powerCycle = true, .waitAfterMissMs = 100},
    };
}

// The values are positional, so their order must match the fields of `UpgradeTexts`. The null
// second text means that a failed packet is followed by no further box. In the comparison text %1
// receives the image's checksum and %2 the chip's; swapping them would mislabel the numbers.
constexpr UpgradeTexts kUpgradeTexts{
    "Upgrade failed!",
    nullptr,
    "Get checksum error, upgrade is failed!",
    "Upgrade is successful!",
    "Compare checksum error, ChecksumPC: %1, ChecksumFW: %2, upgrade is failed!",
    "Upgrade",
    "Updating %1 bytes...",
};

// Has a second text, so after a packet failure `Verify` adds another box under the same caption.
// The placeholders must stay as in the other sets, because the same code fills them.
constexpr UpgradeTexts kKR3x57UpgradeTexts{
    "Upgrade failed!",
    "Upgrade data is not equal to the original file data!",
    "Get checksum error, Upgrade is failed!",
    "Upgrade is successful!",
    "Compare checksum error, ChecksumPC: %1, ChecksumFW: %2, Upgrade is failed!",
    "Upgrade",
    "Upgrading %1 bytes...",
};

// Same layout as the upgrade set; the caption and the progress text are what tell the user a
// download is running.
constexpr UpgradeTexts kKR3x57DownloadTexts{
    "Download failed!",
    "Download data is not equal to the original file data!",
    "Get checksum error, Download is failed!",
    "Download is successful!",
    "Compare checksum error, ChecksumPC: %1, ChecksumFW: %2, Download is failed!",
    "Download",
    "Downloading %1 bytes...",
};

// Builds the entries in the order `UpgradeMembers` presents them. Designated initializers must
// follow the declaration order of the struct's fields, so a new field has to be added at the
// matching place in the entries that set it.
std::vector<UpgradeMember> makeMembers() {
    using enum UpgradeMemberId;
    std::vector<UpgradeMember> m;
    // The only entry that reads the power-on boot option, so `Start` may power-cycle the chip
    // before the search. It also waits just 50 ms after a miss in the first sweep, where the other
    // callers of `twoSweeps` pass 100. The tail at 0x6FFA limits the image to 28674 bytes
    // including the 8-byte trailer.
    m.push_back({.id = KR3x04,
                 .code = TOOL_OP_KR3x04_UPGRADE,
                 .name = "KR3x04 upgrade",
                 .bootId = 0x7903,
                 .framing = Framing::OldProtocol,
                 .sweeps = twoSweeps({EntryKind::Boot7903, kBy3}, 50),
                 .readsPowerOnBoot = true,
                 .showsStatusAtStart = true,
                 .writeEnable = false,
                 .writeDisable = WriteDisable::None,
                 .eraseWaitMs = 2000,
                 .packets24 = false,
                 .pacing = Pacing::Fixed,
                 .fullPacketWaitMs = 5,
                 .lastPacketWaitMs = 10,
                 .afterPacketWaitMs = 0,
                 .tailAddress = 0x6FFA,
                 .byteDelayFromUpgradeDelay = true,
                 .timed = false,
                 .repeat = RepeatRule::BoxesShown,
                 .texts = kUpgradeTexts});
    // The tail address 0x1FF00 does not fit into 16 bits, so `packets24` must stay true. Writing
    // is enabled before the erase and disabled at the end, on the failed identification path as
    // well. Erasing gets 3000 ms, the longest wait in the table, and full packets follow without a
    // wait of their own.
    m.push_back({.id = NucMcu,
                 .code = TOOL_OP_NUC_MCU_UPGRADE,
                 .name = "NUC MCU upgrade",
                 .bootId = 0x7904,
                 .framing = Framing::OldProtocol,
                 .sweeps = twoSweeps({EntryKind::Boot7904, kBy3}, 100),
                 .readsPowerOnBoot = false,
                 .showsStatusAtStart = false,
                 .writeEnable = true,
                 .writeDisable = WriteDisable::AtTheEnd,
                 .eraseWaitMs = 3000,
                 .packets24 = true,
                 .pacing = Pacing::Fixed,
                 .fullPacketWaitMs = 0,
                 .lastPacketWaitMs = 10,
                 .afterPacketWaitMs = 0,
                 .tailAddress = 0x1FF00,
                 .byteDelayFromUpgradeDelay = true,
                 .timed = false,
                 .repeat = RepeatRule::BoxesShown,
                 .texts = kUpgradeTexts});
    // The only entry paced by the user's upgrade delay: `FullPacketWait` then never looks at
    // `fullPacketWaitMs`, so changing the 5 below has no effect while this pacing is set. After a
    // failed identifier read its byte delay goes to 0, not to the upgrade delay.
    m.push_back({.id = KR3404,
                 .code = TOOL_OP_KR3404_UPGRADE,
                 .name = "KR3404 upgrade",
                 .bootId = 0x7906,
                 .framing = Framing::OldProtocol,
                 .sweeps = twoSweeps({EntryKind::Boot7906, kBy1}, 100),
                 .readsPowerOnBoot = false,
                 .showsStatusAtStart = false,
                 .writeEnable = true,
                 .writeDisable = WriteDisable::AtTheEnd,
                 .eraseWaitMs = 2000,
                 .packets24 = false,
                 .pacing = Pacing::UpgradeDelayPlus5,
                 .fullPacketWaitMs = 5,
                 .lastPacketWaitMs = 10,
                 .afterPacketWaitMs = 0,
                 .tailAddress = 0x6FFA,
                 .byteDelayFromUpgradeDelay = false,
                 .timed = false,
                 .repeat = RepeatRule::BoxesShown,
                 .texts = kUpgradeTexts});
    // Never prefixed, whatever the old protocol option says. It needs no write enable, so the run
    // goes from the checksum straight to the erase.
    m.push_back({.id = KR3x54,
                 .code = TOOL_OP_KR3x54_UPGRADE,
                 .name = "KR3x54 upgrade",
                 .bootId = 0x7907,
                 .framing = Framing::Never,
                 .sweeps = twoSweeps({EntryKind::Boot7907, kBy3}, 100),
                 .readsPowerOnBoot = false,
                 .showsStatusAtStart = true,
                 .writeEnable = false,
                 .writeDisable = WriteDisable::None,
                 .eraseWaitMs = 2000,
                 .packets24 = false,
                 .pacing = Pacing::Fixed,
                 .fullPacketWaitMs = 5,
                 .lastPacketWaitMs = 10,
                 .afterPacketWaitMs = 0,
                 .tailAddress = 0x6FFA,
                 .byteDelayFromUpgradeDelay = true,
                 .timed = false,
                 .repeat = RepeatRule::BoxesShown,
                 .texts = kUpgradeTexts});
    // Enters with the same `Boot7907` action as the KR3x54 but expects 0x7908, so only the
    // identifier tells the two apart. Its packets are paced a little slower: 6 ms before a full
    // one and 15 ms before a short last one, against 5 and 10.
    m.push_back({.id = KR4x04,
                 .code = TOOL_OP_KR4x04_UPGRADE,
                 .name = "KR4x04 upgrade",
                 .bootId = 0x7908,
                 .framing = Framing::Never,
                 .sweeps = twoSweeps({EntryKind::Boot7907, kBy3}, 100),
                 .readsPowerOnBoot = false,
                 .showsStatusAtStart = true,
                 .writeEnable = false,
                 .writeDisable = WriteDisable::None,
                 .eraseWaitMs = 2000,
                 .packets24 = false,
                 .pacing = Pacing::Fixed,
                 .fullPacketWaitMs = 6,
                 .lastPacketWaitMs = 15,
                 .afterPacketWaitMs = 0,
                 .tailAddress = 0x6FFA,
                 .byteDelayFromUpgradeDelay = true,
                 .timed = false,
                 .repeat = RepeatRule::BoxesShown,
                 .texts = kUpgradeTexts});
    // One sweep of 17 tries without a power cycle: the entry, 10 ms, up to three reads at once.
    m.push_back({.id = KR4x01,
                 .code = TOOL_OP_KR4x01_UPGRADE,
                 .name = "KR4x01 upgrade",
                 .bootId = 0x7905,
                 .framing = Framing::Never,
                 .sweeps = {{.entry = {EntryKind::Boot7905, {1, 10}},
                             .check = true,
                             .waitAfterEntryMs = 10,
                             .reads = 3,
                             .waitAfterMissMs = 0}},
                 .readsPowerOnBoot = false,
                 .showsStatusAtStart = true,
                 .writeEnable = false,
                 .writeDisable = WriteDisable::None,
                 .eraseWaitMs = 2000,
                 .packets24 = false,
                 .pacing = Pacing::Fixed,
                 .fullPacketWaitMs = 0,
                 .lastPacketWaitMs = 10,
                 .afterPacketWaitMs = 60,
                 .tailAddress = 0xFF00,
                 .byteDelayFromUpgradeDelay = false,
                 .timed = true,
                 .repeat = RepeatRule::BoxesLogged,
                 .texts = kUpgradeTexts});
    // No erase and no tail: `eraseWaitMs` 0 makes `Erase` return early, `SendTail` does nothing,
    // and `RefuseUpgradeImage` accepts any length above 0. Writing is disabled between the packets
    // and the checksum read. The download entry shares the identifier 0x7902, so a lookup by
    // `bootId` could not tell the two apart.
    m.push_back({.id = KR3x57Upgrade,
                 .code = TOOL_OP_KR3x57_UPGRADE,
                 .name = "KR3x57 upgrade",
                 .bootId = 0x7902,
                 .framing = Framing::Always,
                 .sweeps = twoSweeps({EntryKind::Boot7902, kBy1}, 100),
                 .readsPowerOnBoot = false,
                 .showsStatusAtStart = false,
                 .writeEnable = true,
                 .writeDisable = WriteDisable::AfterPackets,
                 .eraseWaitMs = 0,
                 .packets24 = false,
                 .pacing = Pacing::Fixed,
                 .fullPacketWaitMs = 0,
                 .lastPacketWaitMs = 10,
                 .afterPacketWaitMs = 0,
                 .tailAddress = std::nullopt,
                 .byteDelayFromUpgradeDelay = true,
                 .timed = false,
                 .repeat = RepeatRule::BoxesShown,
                 .texts = kKR3x57UpgradeTexts});
    // The first sweep enters by pins with i + 5 ms and ends the search on a failed last read; the
    // second with d + 5 ms after a power cycle.
    m.push_back({.id = KR3x57Download,
                 .code = TOOL_OP_KR3x57_DOWNLOAD,
                 .name = "KR3x57 download",
                 .bootId = 0x7902,
                 .framing = Framing::Always,
                 .sweeps = {{.entry = {EntryKind::Pins, {1, 16}, 5}, .endsOnFailedLastRead = true},
                            {.entry = {EntryKind::Pins, kBy1, 5}, .check = false, .powerCycle = true}},
                 .readsPowerOnBoot = false,
                 .showsStatusAtStart = false,
                 .writeEnable = true,
                 .writeDisable = WriteDisable::AfterPackets,
                 .eraseWaitMs = 0,
                 .packets24 = false,
                 .pacing = Pacing::Fixed,
                 .fullPacketWaitMs = 0,
                 .lastPacketWaitMs = 10,
                 .afterPacketWaitMs = 0,
                 .tailAddress = std::nullopt,
                 .byteDelayFromUpgradeDelay = true,
                 .timed = false,
                 .repeat = RepeatRule::BoxesShown,
                 .texts = kKR3x57DownloadTexts});
    return m;
}

}  // namespace

// The table is built on the first call and then stays in place, so spans and references into it
// remain valid. A run relies on this, as it keeps only a reference to its member.
std::span<const UpgradeMember> UpgradeMembers() {
    static const std::vector<UpgradeMember> members = makeMembers();
    return members;
}

// Linear search that returns the first match, so ids must be unique. The result is dereferenced
// directly, which requires an entry in `makeMembers` for every id passed in; a new enumerator and
// its entry belong together.
const UpgradeMember& UpgradeMemberOf(UpgradeMemberId id) {
    const auto members = UpgradeMembers();
    return *std::ranges::find(members, id, &UpgradeMember::id);
}

}  // namespace bootloader
