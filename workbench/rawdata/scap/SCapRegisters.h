#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace rawdata {

// The self-capacitance chip's registers as the S-Cap configuration page sets and reads them. Two
// chip variants ("KR4x01" and "KR4x04") keep the same settings in different registers, and each
// register is reached through one of the protocol's two operation pairs (WriteSCapReg/ReadSCapReg,
// the first; WriteSCapReg2/ReadSCapReg2, the second).

inline constexpr int kSCapVariants = 2;
inline constexpr const char* kSCapChipNames[kSCapVariants] = {"KR4x01", "KR4x04"};
// Channels and keys together.
inline constexpr int kSCapMaxChannels = 64;

enum class SCapSetting { ScanTimes, K1, K2, Vdd5, CsChannel, CsKeys, Cf, GlobalOffset, Vdd5Second };

// One register write: the register, which operation pair, the value.
struct SCapRegWrite {
    std::uint8_t reg = 0;
    bool second = false;
    std::uint8_t value = 0;
    friend bool operator==(const SCapRegWrite&, const SCapRegWrite&) = default;
};

// The writes a choice of entry `index` in a setting's list makes: the index itself, or for "K1:" and
// "K2:" the number the entry shows. "Cf:" of variant 0 goes to 0x11 + i for every i below
// channels / 2. Nothing for an index outside the list.
std::vector<SCapRegWrite> SCapSettingWrites(int variant, SCapSetting setting, int index, int channels);

// The entries of the page's lists for a variant ("Scan times:", "K1:", "K2:", "VDD5:", "Cs for
// channel:", "Cs for keys:", "Cf:"; the two hidden lists have none), the entry each starts at, and
// the number entry 0 of "K1:" and "K2:" shows.
std::vector<std::string> SCapListEntries(int variant, SCapSetting setting);
int SCapListStart(int variant, SCapSetting setting);
int SCapListFirstNumber(int variant, SCapSetting setting);
// "Channel Num:" and "Key Num:": "0" to "64".
std::vector<std::string> SCapCountEntries();

// What "Get FW Config" reads, in each variant's order.
enum class SCapField { Channels, Keys, Vdd5, ScanTimes, K2, K1, CsChannel, CsKeys, Cf };
struct SCapFieldRead {
    SCapField field;
    std::uint8_t reg;
};
std::span<const SCapFieldRead> SCapFwConfigReads(int variant);

// The list index a value read from a field's register stands for; none when the list has no such
// entry (the read is not taken). Channels and keys: 0 .. 64.
std::optional<int> SCapListIndexOfRead(int variant, SCapField field, std::uint8_t value);

// The read-only channel-number table entry i (the key numbers after the channels).
std::uint8_t SCapChannelNumberRegister(int variant, int i);
// The register that holds Ci trim i of the first read set, and of the second (127-value) set.
std::uint8_t SCapCiRegister(int variant, int i);
std::uint8_t SCapCiSecondRegister(int variant, int j);
// The write of an edited Ci trim of channel (or key) i. Variant 0 writes its first-set channel
// register 0x35 + i; variant 1, whose 0x35 + i is the read-only channel-number table, the register
// it reads the trim from, 0x11 + i, through the second operation pair (the protocol's second
// channel write).
SCapRegWrite SCapCiWrite(int variant, int i, std::uint8_t value);
// The register the CF factor is read from, and through which pair.
SCapRegWrite SCapCfRead(int variant);

}  // namespace rawdata
