/*
 * Keeps the page's channel trims together with a mark for whether the chip confirmed them, and
 * moves them between the page and the chip. ReadTrimsFromChip fills a ParamTrims in four passes
 * and, when something fails, leaves the old values in place and clears their marks.
 * WriteTrimToChip sends a single value and does not touch the stored trims, so its caller has to
 * record the outcome. ParseTrimText turns cell text into a value that fits the kind before it is
 * stored or sent.
 */
#include "fwbuild/ParamTrims.h"

#include "fwbuild/BuildChipLink.h"
#include "hidbridge.h"

#include <algorithm>

int ParamTrims::Capacity(TrimKind kind) {
    return kind == TrimKind::TxCap || kind == TrimKind::TxOffset ? kMaxTx : kMaxRx;
}

int ParamTrims::MaxValue(TrimKind kind) {
    return kind == TrimKind::TxCap || kind == TrimKind::RxCap ? 255 : 15;
}

// The enumerator's position is the index into m_arrays, so a new TrimKind needs a fifth array
// there.
ParamTrims::Channels& ParamTrims::Of(TrimKind kind) {
    return m_arrays[static_cast<std::size_t>(kind)];
}

const ParamTrims::Channels& ParamTrims::Of(TrimKind kind) const {
    return m_arrays[static_cast<std::size_t>(kind)];
}

void ParamTrims::Clear() {
    m_arrays = {};
}

// A channel outside the kind's capacity reads as 0. Rx arrays are also 28 long, so Capacity, not
// the array size, is what limits them to 16.
std::uint8_t ParamTrims::Value(TrimKind kind, int channel) const {
    if (channel < 0 || channel >= Capacity(kind)) {
        return 0;
    }
    return Of(kind).value[static_cast<std::size_t>(channel)];
}

bool ParamTrims::FromChip(TrimKind kind, int channel) const {
    if (channel < 0 || channel >= Capacity(kind)) {
        return false;
    }
    return Of(kind).fromChip[static_cast<std::size_t>(channel)];
}

void ParamTrims::Store(TrimKind kind, int channel, std::uint8_t value, bool fromChip) {
    if (channel < 0 || channel >= Capacity(kind)) {
        return;
    }
    Of(kind).value[static_cast<std::size_t>(channel)] = value;
    Of(kind).fromChip[static_cast<std::size_t>(channel)] = fromChip;
}

void ParamTrims::MarkNotFromChip(TrimKind kind, int channel) {
    if (channel >= 0 && channel < Capacity(kind)) {
        Of(kind).fromChip[static_cast<std::size_t>(channel)] = false;
    }
}

// The span looks into this object's own array: it shows later Store calls and must not outlive the
// object. A count of 20 for an Rx kind gives 16 values, a negative one gives none.
std::span<const std::uint8_t> ParamTrims::Values(TrimKind kind, int count) const {
    const int n = std::clamp(count, 0, Capacity(kind));
    return std::span<const std::uint8_t>(Of(kind).value.data(), static_cast<std::size_t>(n));
}

namespace {

using Getter = CommStatus (CComm::*)(std::uint8_t, std::uint8_t*);

struct Pass {
    TrimKind kind;
    Getter get;
};

void MarkAll(ParamTrims& trims, TrimKind kind, int count, TrimReadResult& result) {
    for (int c = 0; c < count; ++c) {
        trims.MarkNotFromChip(kind, c);
        ++result.notRead;
    }
}

}  // namespace

// Both counts are clamped first, so the loops stay inside the arrays and a channel fits the chip
// call's 8-bit argument. With 28 Tx and 16 Rx channels, planned is 2 + 2 * 44 = 90 accesses.
TrimReadResult ReadTrimsFromChip(ChipSession& chip, int txCount, int rxCount, ParamTrims& trims) {
    const int tx = std::clamp(txCount, 0, ParamTrims::kMaxTx);
    const int rx = std::clamp(rxCount, 0, ParamTrims::kMaxRx);
    const auto countOf = [&](TrimKind kind) {
        return kind == TrimKind::TxCap || kind == TrimKind::TxOffset ? tx : rx;
    };
    // The capacitances, a pause, then the offsets: the chip's order.
    const Pass passes[] = {
        {TrimKind::TxCap, &CComm::GetTxCap},
        {TrimKind::RxCap, &CComm::GetRxCap},
        {TrimKind::TxOffset, &CComm::GetTxOffset},
        {TrimKind::RxOffset, &CComm::GetRxOffset},
    };

    TrimReadResult result;
    CComm& comm = chip.Comm();
    // Factory mode, the write-read delay, then one read per trim.
    result.planned = 2 + 2 * (tx + rx);
    const int mode = comm.EnterFactoryMode();
    result.run.Count(mode);
    if (mode != 0) {
        result.status = mode;
        result.factoryMode = false;
        for (const Pass& pass : passes) {
            MarkAll(trims, pass.kind, countOf(pass.kind), result);
        }
        return result;
    }
    // next and channel are the read position, shared by the main loop and markRest. They live
    // outside the loop so that markRest can carry on from the exact trim where reading stopped.
    std::size_t next = 0;
    int channel = 0;
    // Every trim from channel of passes[next] on stays as it was, marked.
    const auto markRest = [&] {
        for (; next < std::size(passes); ++next, channel = 0) {
            for (; channel < countOf(passes[next].kind); ++channel) {
                trims.MarkNotFromChip(passes[next].kind, channel);
                ++result.notRead;
            }
        }
    };
    // Here status stays 0 and ended tells the caller that the read-back is incomplete.
    if (!chip.Wait(kTrimFactoryWaitMs)) {
        result.ended = true;
        markRest();
        return result;
    }
    if (comm.m_hDevice != 0) {
        // Whether the board took the delay is not looked at; only a link that stopped answering
        // ends the reads.
        const int delay = KV_Set_IIC_WR_Delay(comm.m_hDevice, kTrimWriteReadDelay);
        // A refused delay is counted as a success, so it neither stops the run nor shows up in
        // status.
        if (!result.run.Count(LinkIsDown(delay) ? delay : 0)) {
            result.status = delay;
            markRest();
            return result;
        }
    }
    for (; next < std::size(passes); ++next, channel = 0) {
        // Pass 2 is the first offset pass. If the wait fails here, channel is 0 and the
        // capacitances keep their fresh marks, while both offset kinds are marked as not read.
        if (next == 2 && !chip.Wait(kTrimBetweenReadsWaitMs)) {
            result.ended = true;
            markRest();
            return result;
        }
        const Pass& pass = passes[next];
        for (; channel < countOf(pass.kind); ++channel) {
            std::uint8_t value = 0;
            const int st = (comm.*pass.get)(static_cast<std::uint8_t>(channel), &value);
            const bool goOn = result.run.Count(st);
            if (st == 0) {
                trims.Store(pass.kind, channel, value, true);
                continue;
            }
            // The first failure is kept; later ones do not overwrite it.
            if (result.status == 0) {
                result.status = st;
            }
            // channel still points at the failed trim, so markRest marks and counts it too. The
            // lines below do the same for a refusal that lets the reads go on, so a trim is
            // counted once either way.
            if (!goOn) {
                markRest();
                return result;
            }
            trims.MarkNotFromChip(pass.kind, channel);
            ++result.notRead;
        }
    }
    return result;
}

// channel is narrowed to 8 bits without a range check, so it must already lie below
// Capacity(kind).
int WriteTrimToChip(ChipSession& chip, TrimKind kind, int channel, std::uint8_t value) {
    if (!chip.Wait(kTrimWriteWaitMs)) {
        return -1;
    }
    CComm& comm = chip.Comm();
    const auto ch = static_cast<std::uint8_t>(channel);
    switch (kind) {
        case TrimKind::TxCap:
            return comm.SetTxCap(ch, value);
        case TrimKind::TxOffset:
            return comm.SetTxOffset(ch, value);
        case TrimKind::RxCap:
            return comm.SetRxCap(ch, value);
        case TrimKind::RxOffset:
            return comm.SetRxOffset(ch, value);
    }
    return -1;
}

// For an offset, " 15 " gives 15 and "16" gives nullopt; a sign or an inner blank fails the digit
// test.
std::optional<std::uint8_t> ParseTrimText(TrimKind kind, std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        text.remove_suffix(1);
    }
    // The length limit keeps the sum at 999 or less, so it cannot overflow. It counts leading
    // zeros: "007" is 7, but "0255" is refused.
    if (text.empty() || text.size() > 3) {
        return std::nullopt;
    }
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        value = value * 10 + (c - '0');
    }
    if (value > ParamTrims::MaxValue(kind)) {
        return std::nullopt;
    }
    return static_cast<std::uint8_t>(value);
}
