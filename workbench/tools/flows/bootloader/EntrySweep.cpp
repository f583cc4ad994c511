/*
 * Searches for a boot loader by trying an entry again and again with shifting waits and reading
 * the identifier after each try. SearchBootLoader walks the sweeps in order, lets EntryAction::Run
 * perform the entry, and judges a try only by the read that follows. The two builders at the end
 * supply ready-made searches for 0x7902.
 */
#include "tools/flows/bootloader/EntrySweep.h"

#include "protocol/CComm.h"
#include "tools/flows/bootloader/BootLoaderTexts.h"
#include "tools/flows/bootloader/BootSteps.h"
#include "tools/runtime/LinkSession.h"

namespace bootloader {

namespace {

constexpr std::int64_t kPowerOffMs = 50;

}  // namespace

void EntryAction::Run(CComm& comm, int i, bool check) const {
    const int d = delays.At(i);
    switch (kind) {
        case EntryKind::Boot7902:
            comm.EnterBoot7902(d, check);
            break;
        case EntryKind::Boot7903:
            comm.EnterBoot7903(d, check);
            break;
        case EntryKind::Boot7904:
            comm.EnterBoot7904(d, check);
            break;
        // This entry has no check parameter, so the sweep's flag has no effect on it.
        case EntryKind::Boot7905:
            comm.EnterBoot7905(d);
            break;
        case EntryKind::Boot7906:
            comm.EnterBoot7906(d, check);
            break;
        case EntryKind::Boot7907:
            comm.EnterBoot7907(d, check);
            break;
        case EntryKind::Pins:
            // With step 1, turn 8 and 5 ms extra, try 8 waits 13 ms and try 9 drops to 4 ms. The
            // check flag is not used here.
            comm.EnterBootByPins(d + extraMs);
            break;
    }
}

// A missing protocol object counts as a failed read with no tries made. The identifier in the
// result is the last one answered, and a later failed read does not clear it.
SearchResult SearchBootLoader(FlowContext& ctx, const BootSearch& search) {
    SearchResult result;
    CComm* comm = ctx.Link().Comm();
    if (comm == nullptr) {
        result.end = SearchResult::End::ReadFailed;
        return result;
    }
    bool lastReadOk = false;
    for (std::size_t s = 0; s < search.sweeps.size(); ++s) {
        const EntrySweep& sweep = search.sweeps[s];
        for (int i = 0; i < sweep.tries; ++i) {
            if (ctx.Stopped()) {
                result.end = SearchResult::End::Stopped;
                return result;
            }
            if (sweep.powerCycle && !PowerCycle(ctx, kPowerOffMs)) {
                result.end = SearchResult::End::Stopped;
                return result;
            }
            sweep.entry.Run(*comm, i, sweep.check);
            ++result.tries;
            if (!ctx.Delay(sweep.waitAfterEntryMs)) {
                result.end = SearchResult::End::Stopped;
                return result;
            }
            ctx.Status(QString::fromLatin1(kReadId));
            // Cleared for each try, so after the loops it speaks for the last try alone.
            lastReadOk = false;
            // Any answer ends the reads of this try, even a wrong identifier; further reads are
            // only for silence.
            for (int r = 0; r < sweep.reads && !lastReadOk; ++r) {
                std::uint16_t id = 0;
                lastReadOk = comm->ReadBootId(search.prefixed, &id) == 0;
                if (lastReadOk) {
                    result.id = id;
                }
            }
            if (lastReadOk && result.id == search.bootId) {
                result.end = SearchResult::End::Found;
                return result;
            }
            const bool lastTry = i + 1 == sweep.tries;
            if (!lastTry && !ctx.Delay(sweep.waitAfterMissMs)) {
                result.end = SearchResult::End::Stopped;
                return result;
            }
        }
        // Leaves the sweeps but not the function, so the result below becomes ReadFailed.
        if (sweep.endsOnFailedLastRead && !lastReadOk) {
            break;
        }
    }
    result.end = lastReadOk ? SearchResult::End::WrongId : SearchResult::End::ReadFailed;
    return result;
}

namespace {

constexpr std::uint16_t kBootId7902 = 0x7902;
constexpr SweepDelays kByOne{1, 8};

// The tries, reads and waits stay at the EntrySweep defaults. As endsOnFailedLastRead stays false,
// the second sweep runs even if the first got no answer.
BootSearch twoSweeps(EntryAction first, EntryAction second, bool firstCheck, bool secondCheck) {
    BootSearch search;
    search.bootId = kBootId7902;
    search.prefixed = true;
    search.sweeps.push_back({.entry = first, .check = firstCheck});
    search.sweeps.push_back({.entry = second, .check = secondCheck, .powerCycle = true});
    return search;
}

}  // namespace

BootSearch XmodemSearch() {
    // Turn 16 is the last of 17 tries, so the first sweep only rises, from 5 to 21 ms.
    return twoSweeps({EntryKind::Pins, {1, 16}, 5}, {EntryKind::Pins, kByOne, 5}, true, false);
}

BootSearch Kr3x07UpgradeSearch() {
    return twoSweeps({EntryKind::Boot7902, kByOne, 0}, {EntryKind::Boot7902, kByOne, 0}, true, false);
}

}  // namespace bootloader
