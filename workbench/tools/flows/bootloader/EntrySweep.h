#pragma once

#include "tools/runtime/FlowContext.h"

#include <cstdint>
#include <vector>

class CComm;

// The search for a chip's boot loader: sweeps of entry tries with varying waits, each try followed
// by reads of the boot identifier, the second sweep usually begun by a power cycle of the panel.
// The upgrade family, the XMODEM download, the KR3x07 upgrade and the flash configuration editor
// all search this way; they differ in the entry, the waits, the reads and what ends a search.
namespace bootloader {

// The extra wait d of try i: step·i up to try `turn`, then step·(turn − i). Step 3, turn 8 gives
// 0, 3, ..., 24, then −3, −6, ..., −24; step 1, turn 8 gives 0, 1, ..., 8, −1, ..., −8.
struct SweepDelays {
    int step = 1;
    int turn = 8;
    int At(int i) const { return i <= turn ? step * i : step * (turn - i); }
};

// How a try brings the chip into its boot loader.
enum class EntryKind {
    Boot7902,  // CComm::EnterBoot7902(d, check): reset key, 15 ms + d, entry pattern
    Boot7903,  // CComm::EnterBoot7903(d, check): 30 ms lead
    Boot7904,  // CComm::EnterBoot7904(d, check): 30 ms lead
    Boot7905,  // CComm::EnterBoot7905(d): reset key to 0xBC, 10 ms lead
    Boot7906,  // CComm::EnterBoot7906(d, check): reset key to 0xFC, 10 ms lead
    Boot7907,  // CComm::EnterBoot7907(d, check): 30 ms lead
    Pins,      // CComm::EnterBootByPins(d + extraMs): reset pin pulse, the wait, entry pattern
};

struct EntryAction {
    EntryKind kind = EntryKind::Boot7903;
    SweepDelays delays;
    int extraMs = 0;  // added to d for the pin entry's wait

    // Try i of a sweep; the register entries take `check` (reset only a chip answering in work
    // mode). The entries' results are not looked at: the identifier read tells.
    void Run(CComm& comm, int i, bool check) const;
};

struct EntrySweep {
    EntryAction entry;
    bool check = true;          // passed to the register entries
    bool powerCycle = false;    // the panel supply off, 50 ms, on at the start of every try
    int tries = 17;             // i = 0 .. tries − 1
    int waitAfterEntryMs = 0;   // between the entry and the first read
    int reads = 1;              // identifier reads per try, one after the other until one answers
    int waitAfterMissMs = 100;  // after a missed try, except the sweep's last
    // A failed read on the sweep's last try ends the search at once (the next sweep runs only when
    // that read answered with another identifier).
    bool endsOnFailedLastRead = false;
};

struct BootSearch {
    std::uint16_t bootId = 0;
    bool prefixed = false;  // the identifier reads with the 0xFA 0xFA prefix
    std::vector<EntrySweep> sweeps;
};

struct SearchResult {
    enum class End {
        Found,       // a read answered the boot identifier
        WrongId,     // the last read answered another identifier
        ReadFailed,  // the last read got no answer
        Stopped,     // the flow was told to stop
    };
    End end = End::Stopped;
    std::uint16_t id = 0;  // the last identifier read (valid unless the last read failed)
    int tries = 0;         // tries made, over all sweeps

    bool Found() const { return end == End::Found; }
};

// Runs the sweeps in order until a read answers search.bootId. Every try shows "Read ID..." in the
// status text. The waits go through the flow's clock; the entries' own waits through the
// protocol object.
SearchResult SearchBootLoader(FlowContext& ctx, const BootSearch& search);

// The two sweeps of the XMODEM download and the KR3x07 upgrade: 17 tries each, 100 ms after a
// missed try, the second sweep after a power cycle; prefixed reads for 0x7902. The download enters
// by pins with i + 5 ms (first sweep) and d + 5 ms (second); the upgrade by the register handshake
// EnterBoot7902(d, true), then EnterBoot7902(d, false).
BootSearch XmodemSearch();
BootSearch Kr3x07UpgradeSearch();

}  // namespace bootloader
