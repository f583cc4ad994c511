/*
 * Keeps a list of planned faults and decides, each time a command, transfer or set of replies
 * comes by, which of them strike. The factory functions build a fault, add() appends it, and the
 * take methods and applyToReplies() walk the list in that order under mutex_. A check that matches
 * also counts: it uses up an entry's skip and then its times, so each event should be put to the
 * plan once. Used-up entries stay in the list until clear().
 */
#include "sim/FaultPlan.h"

#include <algorithm>

namespace sim {

namespace {

// Without a command the fault fits any command; a negative times sets no limit.
Fault make(Fault::Kind kind, std::optional<std::uint8_t> command, int times) {
    Fault f;
    f.kind = kind;
    f.command = command;
    f.times = times;
    return f;
}

}  // namespace

Fault Fault::failWrite(std::optional<std::uint8_t> command, int times) {
    return make(Kind::FailWrite, command, times);
}

// Strikes once, after letting the first skip matching commands pass.
Fault Fault::removeMidTransfer(std::optional<std::uint8_t> command, int skip) {
    Fault f = make(Kind::RemoveMidTransfer, command, 1);
    f.skip = skip;
    return f;
}

Fault Fault::stallWrite(std::optional<std::uint8_t> command, int times) {
    return make(Kind::StallWrite, command, times);
}

Fault Fault::drop(std::optional<std::uint8_t> command, int times) {
    return make(Kind::DropReply, command, times);
}

Fault Fault::late(std::chrono::milliseconds delay, std::optional<std::uint8_t> command, int times) {
    Fault f = make(Kind::LateReply, command, times);
    f.delay = delay;
    return f;
}

Fault Fault::damageChecksum(std::optional<std::uint8_t> command, int times) {
    return make(Kind::DamageChecksum, command, times);
}

Fault Fault::patch(std::size_t offset, std::uint8_t value, std::optional<std::uint8_t> command, int times) {
    Fault f = make(Kind::PatchReply, command, times);
    f.offset = offset;
    f.value = value;
    return f;
}

Fault Fault::error(std::uint8_t code, std::optional<std::uint8_t> command, int times) {
    Fault f = make(Kind::ErrorReply, command, times);
    f.code = code;
    return f;
}

// copies is the total number of replies wanted, not the number to add.
Fault Fault::repeat(int copies, std::optional<std::uint8_t> command, int times) {
    Fault f = make(Kind::RepeatReply, command, times);
    f.copies = copies;
    return f;
}

Fault Fault::precede(const Report& report, std::optional<std::uint8_t> command, int times) {
    Fault f = make(Kind::PrecedeReply, command, times);
    f.report = report;
    return f;
}

Fault Fault::refuse(const Report& reply, std::optional<std::uint8_t> command, int times) {
    Fault f = make(Kind::Refuse, command, times);
    f.report = reply;
    return f;
}

Fault Fault::failTransfer(std::vector<std::uint8_t> head, int nth, int times) {
    Fault f = make(Kind::FailTransfer, std::nullopt, times);
    f.head = std::move(head);
    // nth counts from 1: 3 lets two transfers pass, while 1 or less strikes the first.
    f.skip = nth > 1 ? nth - 1 : 0;
    return f;
}

void FaultPlan::add(Fault fault) {
    std::lock_guard lock(mutex_);
    entries_.push_back(Entry{fault});
}

void FaultPlan::clear() {
    std::lock_guard lock(mutex_);
    entries_.clear();
}

bool FaultPlan::empty() const {
    std::lock_guard lock(mutex_);
    return entries_.empty();
}

// Another command leaves the counters alone, so skip and times count matching commands only.
bool FaultPlan::hit(Entry& e, std::uint8_t command) {
    if (e.fault.command && *e.fault.command != command) {
        return false;
    }
    return count(e);
}

// Counts one matching event and tells whether the fault strikes. With skip = 1 and times = 2,
// event 1 passes, 2 and 3 are hit, and from 4 on all pass again.
bool FaultPlan::count(Entry& e) {
    if (e.seen++ < e.fault.skip) {
        return false;
    }
    if (e.fault.times >= 0 && e.hits >= e.fault.times) {
        return false;
    }
    ++e.hits;
    return true;
}

bool FaultPlan::takeTransferFault(std::span<const std::uint8_t> written) {
    std::lock_guard lock(mutex_);
    bool hitAny = false;
    for (auto& e : entries_) {
        const auto& head = e.fault.head;
        // An empty head matches any transfer. The size test must come before std::equal, which
        // would otherwise read past the end of a short one.
        if (e.fault.actsOnTransfer() && written.size() >= head.size() &&
            std::equal(head.begin(), head.end(), written.begin())) {
            // count() stands first so that it runs for each matching entry even after a hit; the
            // other way round, || would skip it and the later entries would fall behind.
            hitAny = count(e) || hitAny;
        }
    }
    return hitAny;
}

// The first hit ends the search, so entries after it do not count this write. The fault is
// returned as a copy, which stays usable once the lock is released.
std::optional<Fault> FaultPlan::takeWriteFault(std::uint8_t command) {
    std::lock_guard lock(mutex_);
    for (auto& e : entries_) {
        if (e.fault.actsOnWrite() && hit(e, command)) {
            return e.fault;
        }
    }
    return std::nullopt;
}

std::optional<Fault> FaultPlan::takeRefusal(std::uint8_t command) {
    std::lock_guard lock(mutex_);
    for (auto& e : entries_) {
        // hit() must come last: it counts, and may do so only for entries that refuse.
        if (e.fault.refuses() && hit(e, command)) {
            return e.fault;
        }
    }
    return std::nullopt;
}

namespace {

// The replies a fault acts on: all of them, or the one it names.
template <typename F>
void forTargets(std::vector<Report>& replies, const Fault& f, F&& act) {
    for (std::size_t i = 0; i < replies.size(); ++i) {
        if (!f.reply || *f.reply == i) {
            act(replies[i]);
        }
    }
}

// Seals a reply again after a patch, by its own framing.
void reseal(Report& r, std::size_t patched) {
    if (isFixedFormat(r)) {
        // A patch aimed at the checksum byte itself stands, since sealing would overwrite it.
        if (patched != kReportSize - 1) {
            sealFixedFormat(r);
        }
        return;
    }
    // The patch may have changed r[3] itself. seal() writes at that index without checking it, so
    // the range is tested here first.
    if (r[3] >= kMinChecksumIndex && r[3] <= kMaxChecksumIndex && patched != r[3]) {
        seal(r);
    }
}

}  // namespace

// Each fault works on what the earlier ones left: a drop of all replies followed by a repeat gives
// nothing. Delays add up, so two of 50 ms make 100 ms, and the sum goes to every reply that
// remains.
std::vector<PendingReply> FaultPlan::applyToReplies(std::uint8_t command, std::vector<Report> replies) {
    std::chrono::milliseconds delay{0};
    // A command without replies uses up no reply faults.
    if (!replies.empty()) {
        std::lock_guard lock(mutex_);
        for (auto& e : entries_) {
            if (e.fault.actsOnWrite() || e.fault.actsOnTransfer() || e.fault.refuses() || !hit(e, command)) {
                continue;
            }
            const Fault& f = e.fault;
            switch (f.kind) {
                case Fault::Kind::DropReply:
                    if (f.reply) {
                        // An index past the end drops nothing, though the hit has been counted.
                        if (*f.reply < replies.size()) {
                            replies.erase(replies.begin() + static_cast<std::ptrdiff_t>(*f.reply));
                        }
                    } else {
                        replies.clear();
                    }
                    break;
                case Fault::Kind::LateReply:
                    delay += f.delay;
                    break;
                case Fault::Kind::DamageChecksum:
                    forTargets(replies, f, [](Report& r) {
                        // An index above kMaxChecksumIndex is capped there. Adding 1 changes the
                        // byte whatever it holds, as 0xFF wraps to 0x00.
                        const std::size_t l = isFixedFormat(r)            ? kReportSize - 1
                                              : r[3] <= kMaxChecksumIndex ? r[3]
                                                                          : kMaxChecksumIndex;
                        r[l] = static_cast<std::uint8_t>(r[l] + 1);
                    });
                    break;
                case Fault::Kind::PatchReply:
                    forTargets(replies, f, [&f](Report& r) {
                        if (f.offset < kReportSize) {
                            r[f.offset] = f.value;
                        }
                        reseal(r, f.offset);
                    });
                    break;
                case Fault::Kind::ErrorReply: {
                    // The one error that replaces all replies takes the framing of the first; if
                    // an earlier fault dropped them all, it is a plain makeError().
                    const bool fixed = !replies.empty() && isFixedFormat(replies.front());
                    replies.assign(1, fixed ? makeFixedFormatError(f.code) : makeError(f.code));
                    break;
                }
                case Fault::Kind::RepeatReply:
                    // Replies A and B with copies = 4 become A, B, B, B; if there are already that
                    // many, nothing changes.
                    while (!replies.empty() && static_cast<int>(replies.size()) < f.copies) {
                        replies.push_back(replies.back());
                    }
                    break;
                case Fault::Kind::PrecedeReply:
                    // Of two such faults, the one added later ends up in front.
                    replies.insert(replies.begin(), f.report);
                    break;
                case Fault::Kind::FailWrite:
                case Fault::Kind::RemoveMidTransfer:
                case Fault::Kind::StallWrite:
                case Fault::Kind::Refuse:
                case Fault::Kind::FailTransfer:
                    break;
            }
        }
    }
    std::vector<PendingReply> out;
    out.reserve(replies.size());
    for (auto& r : replies) {
        out.push_back(PendingReply{r, delay});
    }
    return out;
}

}  // namespace sim
