#pragma once

// Common ground of the firmware build window's tests: the shell's test ground (simulated board,
// virtual clock, a profile of the test's own), the link record on I2C at 0x70 with the
// "KZT_26Bytes" protocol, a start folder with res/ in it, and the status reports kept.

#include "ShellTestSupport.h"

#include "fwbuild/IniDocument.h"
#include "fwbuild/StatusReport.h"
#include "sim/chips/FramedChip.h"

#include <QTemporaryDir>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace fwtest {

struct StatusEntry {
    int level;
    std::string text;
    bool operator==(const StatusEntry&) const = default;
};

inline void PrintTo(const StatusEntry& entry, std::ostream* out) {
    *out << "{" << entry.level << ", \"" << entry.text << "\"}";
}

class StatusLog {
public:
    StatusReport Sink() {
        return [this](int level, const std::string& text) { entries.push_back({level, text}); };
    }
    std::vector<StatusEntry> entries;
};

// The trims a test puts into the simulated chip, by channel from 0.
struct ChipTrims {
    std::vector<std::uint8_t> txCap, txOffset, rxCap, rxOffset;
};

class FwBuildTest : public shelltest::ShellTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Opens the simulated board with the link record's interface (0 I2C, 1 SPI).
    void openBoard(std::uint8_t iface = 0);
    void closeBoard();
    // The board's chip as the "KZT_26Bytes" protocol reaches it.
    std::shared_ptr<sim::FramedChip> chip() const;
    // Writes the trims into the chip's factory registers (offsets as nibbles, even channels low).
    void seedTrims(const ChipTrims& trims) const;

    std::filesystem::path startDir() const;
    std::filesystem::path iniPath() const;
    std::string readIni() const;
    std::vector<IniDocument::Entry> iniEntries() const;
    void writeIni(const std::string& text) const;
    // The ChipConf profile values the window starts from.
    static void setChipConf(int version, int voltage, int gain, int tx, int rx);

    StatusLog status_;
    QTemporaryDir startDir_;
};

std::string readFile(const std::filesystem::path& path);

// Whether a thread other than this one could make a chip access right now.
bool OtherThreadCanTakeTheLink();

}  // namespace fwtest
