#pragma once

#include "protocol/CComm.h"
#include "tools/runtime/FlowContext.h"

#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <stop_token>

// The KR3x04's chip version: byte 6 of its 1 KB information flash, 0x6A to 0x6E for the versions
// "A" to "E". The rest of the block is carried unchanged when the version is written.
inline constexpr std::size_t kVersionBlockSize = 1024;
inline constexpr std::size_t kChipVersionOffset = 6;
inline constexpr std::uint8_t kFirstChipVersion = 0x6A;  // "A"
inline constexpr int kChipVersionCount = 5;              // "A" to "E"
inline constexpr std::uint8_t kUnselectedChipVersion = 0x6B;
using VersionBlock = std::array<std::uint8_t, kVersionBlockSize>;

// What the page shows of a version check: the static's text and, for a known version, the index
// to select in the version list.
struct ChipVersionReading {
    QString text;
    std::optional<int> index;
    friend bool operator==(const ChipVersionReading&, const ChipVersionReading&) = default;
};

// "Chip Version: 3x04-C" with index 2 for 0x6C; "Chip Version: unknown" without an index for any
// other byte, and for a block that could not be read (nullopt).
ChipVersionReading DescribeChipVersion(std::optional<std::uint8_t> versionByte);
// The byte a selection of the version list writes: 0x6A to 0x6E for 0 to 4; 0x6B for no selection.
std::uint8_t ChipVersionByteFor(int selection);

// What the version flows need of the page. Called from the worker; none of them waits for the GUI
// thread but ChipVersionSelection, which gives up (-1) when stop comes first.
class ChipVersionView {
public:
    virtual ~ChipVersionView() = default;
    virtual void ShowChipVersion(const ChipVersionReading& reading) = 0;
    // The version list's selected index, -1 for none.
    virtual int ChipVersionSelection(std::stop_token stop) = 0;
    // "Main Memory" unticked, as the version write goes to the information flash.
    virtual void UncheckMainMemory() = 0;
};

// Reads the version block into out: the link to I2C at 0x6A (an SPI link left with its settings
// saved), flash mode by the pins, four reads of 256 bytes (the first failure ends them), the link
// back and the pins released (1,1,1). 0 when all four reads succeeded, else the status of the read
// that failed.
CommStatus ReadVersionBlock(FlowContext& ctx, VersionBlock& out);

// "Check Chip Version": reads the block and shows what its byte 6 says.
void CheckChipVersion(FlowContext& ctx, ChipVersionView& view);

// "Write Chip Version": reads the block (a block that cannot be read is never written: nothing
// else happens), puts the selected version into byte 6, makes it the run's image (1024 bytes),
// unticks "Main Memory", waits 100 ms and writes it into the information flash in flash mode with
// its read-back. Written and equal: the version is checked again and "write chip version
// successful" shown; otherwise "write chip version failed". True when written and equal.
bool SetChipVersion(FlowContext& ctx, ChipVersionView& view);
