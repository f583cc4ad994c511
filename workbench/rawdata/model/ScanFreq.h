#pragma once

#include <cstdint>
#include <optional>

namespace rawdata {

// The chip's scan-frequency register holds the "Scan Freq:" list's index plus an offset that
// depends on the chip type.

// The register value for a list index; none for chip types that have no such register (nothing is
// written then).
std::optional<std::uint8_t> ScanFreqRegister(std::uint8_t chipType, std::uint8_t index);

// The list index for a register value read from the chip, as a byte: a value below the type's
// offset wraps around. Types without the register give 0.
std::uint8_t ScanFreqIndex(std::uint8_t chipType, std::uint8_t registerValue);

}  // namespace rawdata
