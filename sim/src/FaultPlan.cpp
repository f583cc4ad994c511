#include "sim/FaultPlan.h"

namespace sim {

namespace {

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

Fault Fault::removeMidTransfer(std::optional<std::uint8_t> command, int skip) {
    Fault f = make(Kind::RemoveMidTransfer, command, 1);
    f.skip = skip;
    return f;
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

bool FaultPlan::hit(Entry& e, std::uint8_t command) {
    if (e.fault.command && *e.fault.command != command) {
        return false;
    }
    if (e.seen++ < e.fault.skip) {
        return false;
    }
    if (e.fault.times >= 0 && e.hits >= e.fault.times) {
        return false;
    }
    ++e.hits;
    return true;
}

std::optional<Fault> FaultPlan::takeWriteFault(std::uint8_t command) {
    std::lock_guard lock(mutex_);
    for (auto& e : entries_) {
        if (e.fault.actsOnWrite() && hit(e, command)) {
            return e.fault;
        }
    }
    return std::nullopt;
}

std::vector<PendingReply> FaultPlan::applyToReplies(std::uint8_t command, std::vector<Report> replies) {
    std::chrono::milliseconds delay{0};
    {
        std::lock_guard lock(mutex_);
        for (auto& e : entries_) {
            if (e.fault.actsOnWrite() || !hit(e, command)) {
                continue;
            }
            const Fault& f = e.fault;
            switch (f.kind) {
                case Fault::Kind::DropReply:
                    replies.clear();
                    break;
                case Fault::Kind::LateReply:
                    delay += f.delay;
                    break;
                case Fault::Kind::DamageChecksum:
                    for (auto& r : replies) {
                        const std::size_t l = r[3] <= kMaxChecksumIndex ? r[3] : kMaxChecksumIndex;
                        r[l] = static_cast<std::uint8_t>(r[l] + 1);
                    }
                    break;
                case Fault::Kind::PatchReply:
                    for (auto& r : replies) {
                        if (f.offset < kReportSize) {
                            r[f.offset] = f.value;
                        }
                        if (r[3] >= kMinChecksumIndex && r[3] <= kMaxChecksumIndex && f.offset != r[3]) {
                            seal(r);
                        }
                    }
                    break;
                case Fault::Kind::ErrorReply:
                    replies.assign(1, makeError(f.code));
                    break;
                case Fault::Kind::RepeatReply:
                    if (!replies.empty()) {
                        while (static_cast<int>(replies.size()) < f.copies) {
                            replies.push_back(replies.back());
                        }
                    }
                    break;
                case Fault::Kind::PrecedeReply:
                    replies.insert(replies.begin(), f.report);
                    break;
                case Fault::Kind::FailWrite:
                case Fault::Kind::RemoveMidTransfer:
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
