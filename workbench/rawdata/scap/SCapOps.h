#pragma once

#include "rawdata/model/RawDataEngine.h"
#include "rawdata/scap/SCapLayout.h"
#include "rawdata/scap/SCapRegisters.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace rawdata {

inline constexpr std::string_view kGetCiText = "Get CI...";
// The waits of the self-capacitance chip work.
inline constexpr int kSCapReadPauseMs = 100;  // Ci, CF and "Get FW Config" reads, "Cf:" writes
inline constexpr int kCiWritePauseMs = 500;
inline constexpr int kCiReadGapMs = 5;        // after each of the first 64 Ci reads
inline constexpr int kCiSecondReadGapMs = 2;  // before and after each read of the second set

// Channels and keys fit the 64 values a frame holds.
bool SCapCountsFit(int channels, int keys);

// The self-capacitance chip work of the configuration window and its S-Cap page, without widgets.
// Every access goes through the engine (one lease of the link gate each); the reads pause the
// acquisition and resume it afterwards whatever it did before, the Ci write pauses it and puts the
// stop flag back. showNow shows the engine's state at once (the operations keep the GUI thread).
class SCapOps {
public:
    SCapOps(RawDataEngine& engine, std::function<void()> showNow = {})
        : engine_(engine), showNow_(std::move(showNow)) {}

    // Reads the Ci trims of the chip variant: 64 in Ci mode 1, 127 otherwise, "Get CI..." and the
    // progress bar meanwhile. A failed read leaves its entry 0. A link that stopped answering
    // (LinkIsDown) ends the reads there, the entries not read left 0: the message to show then
    // (AccessRun::FailureText); empty otherwise.
    std::string ReadCi(int variant, int ciMode);

    // An edited Ci trim of channel (or key) slot: the typed text limited to 0 .. 255, kept in the
    // Ci table and, after 500 ms with the acquisition paused, written to the chip. The write's
    // status.
    CommStatus WriteCi(int variant, int slot, std::string_view text);

    // The writes of a list choice; "Cf:" with the acquisition held for 100 ms first and resumed
    // after. Register writes the chip refuses are not reported; a link that stopped answering ends
    // the writes there, with the message to show (empty otherwise).
    std::string ApplySetting(int variant, SCapSetting setting, int index, int channels);

    // "Get FW Config": each field's register read with the variant's operation; a field is set only
    // when its read succeeded with a value its list has. Then the channel-number table entries of
    // the channels and keys read (each only on success).
    struct FwConfig {
        std::optional<int> index[static_cast<int>(SCapField::Cf) + 1];
        bool unlistable = false;  // a read value the list does not have was ignored
        SCapChannelNumbers numbers{};
        // A link that stopped answering ended the reads there: the message to show; empty otherwise.
        std::string linkDown;
        std::optional<int>& operator[](SCapField f) { return index[static_cast<int>(f)]; }
        const std::optional<int>& operator[](SCapField f) const { return index[static_cast<int>(f)]; }
    };
    // channels and keys: the counts in force, for the table when the chip's are not taken;
    // numbers: the table as it is (entries not read keep their value).
    FwConfig GetFwConfig(int variant, int channels, int keys, const SCapChannelNumbers& numbers);

private:
    // Paused: inside a Pause; otherwise a write the acquisition need not pause for.
    CommStatus Write(const SCapRegWrite& w, bool paused);
    CommStatus Read(int variant, std::uint8_t reg, std::uint8_t& value);
    void Show();

    RawDataEngine& engine_;
    std::function<void()> showNow_;
};

}  // namespace rawdata
