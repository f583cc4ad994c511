#pragma once

// Common ground of the tools tests: the shell's test ground (simulated board, virtual clock, own
// profile) with the board opened into the current protocol object as the main window opens it,
// and a register-file chip for the demo flows at kDemoChipAddress.

#include "DemoFlows.h"
#include "ShellTestSupport.h"

#include "sim/SimBoard.h"
#include "sim/chips/RegisterFileChip.h"

#include <QByteArray>
#include <QString>

#include <memory>

namespace toolstest {

struct LinkStart {
    std::uint8_t iface = 0;  // 0 I2C, 1 SPI
    std::uint8_t clock = 0;
    std::uint8_t spiMode = 0;
};

class ToolsSimTest : public shelltest::ShellTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Opens the simulated board as the main window does, on the given link.
    void OpenBoard(const LinkStart& link = {});
    static std::shared_ptr<sim::SimBoard> board();
    // The I2C transfers to the chip (board command 0x21) in the board's log.
    static std::size_t ChipTransfersLogged();

    std::shared_ptr<sim::RegisterFileChip> chip_;
};

QByteArray readFile(const QString& path);
void writeFile(const QString& path, const QByteArray& bytes);
// bytes as Intel HEX from address 0: records of 16 data bytes, CR LF line ends, the end record.
QByteArray intelHex(const QByteArray& bytes);
// count bytes 0, 1, 2, ... (modulo 251, so no 256-periodic pattern hides a misplaced block).
QByteArray countingBytes(int count);

}  // namespace toolstest
