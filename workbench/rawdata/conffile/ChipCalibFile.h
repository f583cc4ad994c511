#pragma once

#include "rawdata/model/ChipConfig.h"
#include "rawdata/model/RawMatrix.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace rawdata {

// The chip configuration file: the configuration the window knows, carried from one chip to
// another. 426 bytes through the binary archive, little-endian, no header and no check value:
//   u32 Tx count, u32 Rx count, u8 chip type, u8 voltage, u8 gain (the whole register), u8 start
//   Rx, 80 pairs (Tx offset, Tx cap), 80 pairs (Rx offset, Rx cap), 80 Tx order bytes (0xFF: not
//   set), 14 reserved bytes (kept as loaded, written as held).
// Every array is stored whole, whatever the counts.
inline constexpr std::size_t kChipCalibFileBytes = 426;
inline constexpr const char* kChipCalibFileFilter = "dat files (*.dat)|*.dat||";
inline constexpr const char* kChipCalibFileExtension = "dat";

struct ChipCalibFile {
    std::uint32_t txNum = 0;
    std::uint32_t rxNum = 0;
    std::uint8_t chipType = 0;
    std::uint8_t voltage = 0;
    std::uint8_t gain = 0;
    std::uint8_t startRx = 0;
    std::array<std::uint8_t, kMaxChannels> txOffset{};
    std::array<std::uint8_t, kMaxChannels> txCap{};
    std::array<std::uint8_t, kMaxChannels> rxOffset{};
    std::array<std::uint8_t, kMaxChannels> rxCap{};
    std::array<std::uint8_t, kMaxChannels> txOrder{};
    std::array<std::uint8_t, 14> reserved{};
    friend bool operator==(const ChipCalibFile&, const ChipCalibFile&) = default;
};

// The file of a configuration and the used counts.
ChipCalibFile ChipCalibFileOf(const ChipConfig& config, std::uint32_t tx, std::uint32_t rx);

std::vector<std::uint8_t> EncodeChipCalibFile(const ChipCalibFile& file);

// Decodes the first 426 bytes (bytes after them are not looked at), then checks the record: the
// counts must be 1 to 80, since they bound the chip writes over the 80-entry arrays. Nothing for a
// shorter file or a bad count.
enum class ChipCalibFileError { None, TooShort, BadCount };
struct DecodedChipCalibFile {
    ChipCalibFileError error = ChipCalibFileError::None;
    ChipCalibFile file;
    bool ok() const { return error == ChipCalibFileError::None; }
};
DecodedChipCalibFile DecodeChipCalibFile(std::span<const std::uint8_t> bytes);

}  // namespace rawdata
