/*
 * Prepares the simulated board for the tools tests and supplies file and test-data helpers. SetUp
 * attaches a register chip at the demo address; a test then calls OpenBoard to open the board on
 * the link it wants, runs a flow, and checks the chip or the board's log.
 */
#include "ToolsTestSupport.h"

#include "core/Records.h"
#include "shell/CommTable.h"
#include "shell/touch/BridgeDevice.h"
#include "sim/SimWorld.h"

#include <QFile>

#include <algorithm>

namespace toolstest {

void ToolsSimTest::SetUp() {
    // The base class goes first here and last in TearDown, so the chip is attached and released
    // within the base fixture's lifetime.
    ShellTest::SetUp();
    chip_ = std::make_shared<sim::RegisterFileChip>();
    board()->attachI2c(kDemoChipAddress, chip_);
}

void ToolsSimTest::TearDown() {
    chip_.reset();
    ShellTest::TearDown();
}

// Fills the shared link settings before opening the device, then checks that the board took over
// the interface. A failed ASSERT leaves only this function, so the calling test runs on unless it
// checks for failures.
void ToolsSimTest::OpenBoard(const LinkStart& link) {
    g_LinkConf.nInterface = link.iface;
    g_LinkConf.nClock = link.clock;
    g_LinkConf.nSpiMode = link.spiMode;
    g_LinkConf.nSlaveAddr = 0x70;
    g_LinkConf.nReadMode = 1;
    g_LinkConf.nProtocol = 0;
    OpenBridgeDevice();
    ASSERT_NE(CurrentComm()->m_hDevice, 0u) << "the simulated board is open";
    ASSERT_EQ(board()->settings().interface, link.iface);
}

std::shared_ptr<sim::SimBoard> ToolsSimTest::board() {
    return sim::world().board(0);
}

std::size_t ToolsSimTest::ChipTransfersLogged() {
    const auto requests = board()->log().reports(sim::LogEntry::Kind::Request);
    // A transfer's first report carries 0 in byte 5; its continuations carry 1.
    return static_cast<std::size_t>(std::count_if(
        requests.begin(), requests.end(), [](const sim::Report& r) { return r[4] == 0x21 && r[5] == 0; }));
}

QByteArray readFile(const QString& path) {
    QFile f(path);
    // A file that cannot be opened gives the same empty result as an empty file.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

QByteArray intelHex(const QByteArray& bytes) {
    QByteArray text;
    for (int at = 0; at < bytes.size(); at += 16) {
        const int n = std::min(16, static_cast<int>(bytes.size()) - at);
        QByteArray record;
        record.append(static_cast<char>(n));
        // The address field has 16 bits and no extended-address record is written, so the input
        // must stay within 64 KiB. For 20 bytes there are two records: 16 bytes at 0x0000 and 4 at
        // 0x0010.
        record.append(static_cast<char>((at >> 8) & 0xFF));
        record.append(static_cast<char>(at & 0xFF));
        record.append('\0');
        record.append(bytes.mid(at, n));
        unsigned sum = 0;
        for (const char c : record) {
            sum += static_cast<unsigned char>(c);
        }
        // The checksum brings the record's byte sum to 0 modulo 256. A single zero byte at address
        // 0 sums to 1 and gives FF, hence ":0100000000FF". The outer mask turns 0x100 into 0 when
        // the sum is already a multiple of 256.
        record.append(static_cast<char>((0x100 - (sum & 0xFF)) & 0xFF));
        text += ":" + record.toHex().toUpper() + "\r\n";
    }
    text += ":00000001FF\r\n";
    return text;
}

QByteArray countingBytes(int count) {
    QByteArray bytes(count, '\0');
    for (int i = 0; i < count; ++i) {
        // Index 251 starts again at 0, so index 256 holds 5 and differs from index 0.
        bytes[i] = static_cast<char>(i % 251);
    }
    return bytes;
}

}  // namespace toolstest
