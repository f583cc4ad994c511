#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace sim {

// The ADC test mode of a chip in factory mode. The mode byte (bits 7-6 set, bits 5-4 the mode,
// bits 3-0 the sampling rate code 6 to 12) switches between raw data (mode 0) and sampling (mode
// 1). While sampling, each read with nothing written gives the next 134-byte page: three header
// bytes, frame (1 to 8), segment (1 to 32), page (1 to 8), 128 sample bytes. A scan starts the
// count again at frame 1, segment 1, page 1. Not thread-safe: its owner serialises the calls.
//
// Faults count page reads from the last start of the count (0 for the first page of a set); each
// happens once.
class AdcPages {
public:
    // False when the byte is not a mode byte; nothing changes then.
    bool setMode(std::uint8_t mode);
    bool sampling() const { return sampling_; }
    std::uint8_t rate() const { return rate_; }

    void restart();
    // The next page; nullopt when a fault leaves the read unanswered.
    std::optional<std::vector<std::uint8_t>> nextPage();

    // Read `index` finds the chip at frame, segment, page instead (pages skipped or repeated); the
    // count goes on from there.
    void jumpAt(int index, int frame, int segment, int page);
    // Read `index` is not answered; the page stays for the next read.
    void failReadAt(int index);

private:
    struct Jump {
        int index;
        int frame;
        int segment;
        int page;
    };

    bool sampling_ = false;
    std::uint8_t rate_ = 6;
    int frame_ = 1;
    int segment_ = 1;
    int page_ = 1;
    int reads_ = 0;
    std::optional<Jump> jump_;
    std::optional<int> failAt_;
};

}  // namespace sim
