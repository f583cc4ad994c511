#pragma once

#include "core/AccessRun.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

class ChipSession;

// The per-channel trims of the parameter page: capacitance and offset of up to 28 Tx and 16 Rx
// channels (index = channel number - 1), each with a mark saying whether the value is the chip's:
// read from it, or written to it, in the last attempt. A value the chip could not give keeps what
// the page had, and its mark says so.
enum class TrimKind { TxCap, TxOffset, RxCap, RxOffset };

class ParamTrims {
public:
    static constexpr int kMaxTx = 28;
    static constexpr int kMaxRx = 16;

    // How many channels the kind's array holds.
    static int Capacity(TrimKind kind);
    // The highest value the chip keeps: 255 for a capacitance, 15 for an offset (a nibble).
    static int MaxValue(TrimKind kind);

    // Every value 0, none the chip's.
    void Clear();

    std::uint8_t Value(TrimKind kind, int channel) const;
    bool FromChip(TrimKind kind, int channel) const;
    void Store(TrimKind kind, int channel, std::uint8_t value, bool fromChip);
    void MarkNotFromChip(TrimKind kind, int channel);
    // The first count values of the kind (count at most Capacity).
    std::span<const std::uint8_t> Values(TrimKind kind, int count) const;

private:
    struct Channels {
        std::array<std::uint8_t, kMaxTx> value{};
        std::array<bool, kMaxTx> fromChip{};
    };
    Channels& Of(TrimKind kind);
    const Channels& Of(TrimKind kind) const;

    std::array<Channels, 4> m_arrays{};
};

// How a read-back went.
struct TrimReadResult {
    int status = 0;           // 0, or the factory mode's status, or the first failed read's status
    int notRead = 0;          // values the chip did not give
    bool factoryMode = true;  // false: the chip did not enter factory mode and nothing was read
    bool ended = false;       // the link was taken from the job on the way
    AccessRun run;            // the chip accesses made; Stopped() when the link stopped answering
    int planned = 0;          // the accesses a whole read-back makes
};

// Reads the trims of the first txCount Tx and rxCount Rx channels (at most the arrays' sizes)
// from the chip: factory mode (nothing is read when it fails), 150 ms, the board's write-read
// delay set to 300 (with a device), the Tx then Rx capacitances, 50 ms, the Tx then Rx offsets.
// A value the chip refuses leaves its trim marked and the others are read; a link that stopped
// answering (LinkIsDown) ends the reads at once, every trim not yet read marked, so a board that
// went silent holds the GUI thread for one reply wait, not one per trim.
TrimReadResult ReadTrimsFromChip(ChipSession& chip, int txCount, int rxCount, ParamTrims& trims);

// Waits 50 ms and writes one channel's trim to the chip; the status of the write, or -1 when the
// link was taken from the job before it (nothing written).
int WriteTrimToChip(ChipSession& chip, TrimKind kind, int channel, std::uint8_t value);

// The value a trim cell's text stands for: a decimal number from 0 to MaxValue(kind), blanks
// around it allowed; nullopt for anything else.
std::optional<std::uint8_t> ParseTrimText(TrimKind kind, std::string_view text);

inline constexpr int kTrimFactoryWaitMs = 150;
inline constexpr int kTrimBetweenReadsWaitMs = 50;
inline constexpr int kTrimWriteWaitMs = 50;
inline constexpr std::uint16_t kTrimWriteReadDelay = 300;
