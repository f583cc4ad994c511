/*
 * Prepares the ground on which the firmware build tests run, and takes it down again. SetUp points
 * the global link record at I2C address 0x70 and the global start folder at a temporary folder
 * with res in it. A test then opens the board, which the chip lookup and the seeding of trims go
 * through, and exchanges the ini file with the code under test by way of that folder.
 */
#include "FwBuildTestSupport.h"

#include "core/ChipConfProfile.h"
#include "core/LinkGate.h"
#include "core/Records.h"
#include "shell/AppPaths.h"
#include "shell/CommTable.h"
#include "shell/touch/BridgeDevice.h"
#include "sim/SimWorld.h"
#include "sim/chips/AdaptiveChip.h"

#include <QDir>

#include <chrono>
#include <fstream>
#include <future>
#include <iterator>

namespace fwtest {

// The async policy forces a new thread, where the default policy could run the attempt on the
// caller's own. The zero wait asks for an answer at once, and only the yes or no leaves the
// thread.
bool OtherThreadCanTakeTheLink() {
    return std::async(std::launch::async,
                      [] { return static_cast<bool>(TheLinkGate().Take(std::chrono::milliseconds(0))); })
        .get();
}

// Binary mode keeps CR LF as it stands in the file. A file that cannot be opened reads as empty
// text.
std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void FwBuildTest::SetUp() {
    shelltest::ShellTest::SetUp();
    g_LinkConf.nInterface = 0;
    g_LinkConf.nSlaveAddr = 0x70;
    g_LinkConf.nClock = 0;
    g_LinkConf.nReadMode = 0;
    g_LinkConf.nSpiMode = 0;
    g_LinkConf.nProtocol = 0;
    ASSERT_TRUE(startDir_.isValid());
    ASSERT_TRUE(QDir(startDir_.path()).mkdir(QStringLiteral("res")));
    g_strCurDir = startDir_.path();
}

void FwBuildTest::TearDown() {
    g_strCurDir.clear();
    shelltest::ShellTest::TearDown();
}

void FwBuildTest::openBoard(std::uint8_t iface) {
    g_LinkConf.nInterface = iface;
    OpenBridgeDevice();
    ASSERT_NE(CurrentComm()->m_hDevice, 0u) << "the simulated board is open";
}

void FwBuildTest::closeBoard() {
    KV_CloseDevice();
    CurrentComm()->m_hDevice = 0;
    SyncCommParams();
}

// Null when the device at 0x70 is not an adaptive chip, so callers check before use.
std::shared_ptr<sim::FramedChip> FwBuildTest::chip() const {
    auto adaptive = std::dynamic_pointer_cast<sim::AdaptiveChip>(sim::world().board()->i2cDevice(0x70));
    return adaptive ? adaptive->framed(sim::FramedVariant::Corvana) : nullptr;
}

// Caps take one register per channel, offsets one per two channels: txOffset[5] goes to the high
// nibble of 0x62 + 5 / 2 = 0x64.
void FwBuildTest::seedTrims(const ChipTrims& trims) const {
    auto c = chip();
    ASSERT_NE(c, nullptr);
    for (std::size_t i = 0; i < trims.txCap.size(); ++i) {
        c->setFactoryRegister(static_cast<std::uint8_t>(0x36 + i), trims.txCap[i]);
    }
    for (std::size_t i = 0; i < trims.rxCap.size(); ++i) {
        c->setFactoryRegister(static_cast<std::uint8_t>(0x52 + i), trims.rxCap[i]);
    }
    const auto nibbles = [&](std::uint8_t base, const std::vector<std::uint8_t>& values) {
        for (std::size_t i = 0; i < values.size(); ++i) {
            const auto reg = static_cast<std::uint8_t>(base + i / 2);
            // The register is read first because the other channel's nibble must survive: 0x03
            // with 0x0A for the odd channel becomes 0xA3. Offsets must fit in four bits, as an
            // even channel's value is not masked.
            const std::uint8_t old = c->factoryRegister(reg);
            c->setFactoryRegister(reg, (i & 1) ? static_cast<std::uint8_t>((old & 0x0F) | (values[i] << 4))
                                               : static_cast<std::uint8_t>((old & 0xF0) | values[i]));
        }
    };
    nibbles(0x62, trims.txOffset);
    nibbles(0x70, trims.rxOffset);
}

std::filesystem::path FwBuildTest::startDir() const {
    return std::filesystem::path(startDir_.path().toStdString());
}

std::filesystem::path FwBuildTest::iniPath() const {
    return startDir() / "res" / "Conf_Hex.ini";
}

std::string FwBuildTest::readIni() const {
    return readFile(iniPath());
}

std::vector<IniDocument::Entry> FwBuildTest::iniEntries() const {
    return IniDocument(readIni()).Entries();
}

void FwBuildTest::writeIni(const std::string& text) const {
    std::ofstream out(iniPath(), std::ios::binary);
    out << text;
}

void FwBuildTest::setChipConf(int version, int voltage, int gain, int tx, int rx) {
    WriteChipConfInt(chipconf::kChipVer, version);
    WriteChipConfInt(chipconf::kChipVol, voltage);
    WriteChipConfInt(chipconf::kGain, gain);
    WriteChipConfInt(chipconf::kTxNum, tx);
    WriteChipConfInt(chipconf::kRxNum, rx);
}

}  // namespace fwtest
