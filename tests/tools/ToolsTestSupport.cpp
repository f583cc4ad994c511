#include "ToolsTestSupport.h"

#include "core/Records.h"
#include "shell/CommTable.h"
#include "shell/touch/BridgeDevice.h"
#include "sim/SimWorld.h"

#include <QFile>

namespace toolstest {

void ToolsSimTest::SetUp() {
    ShellTest::SetUp();
    chip_ = std::make_shared<sim::RegisterFileChip>();
    board()->attachI2c(kDemoChipAddress, chip_);
}

void ToolsSimTest::TearDown() {
    chip_.reset();
    ShellTest::TearDown();
}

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

QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

QByteArray countingBytes(int count) {
    QByteArray bytes(count, '\0');
    for (int i = 0; i < count; ++i) {
        bytes[i] = static_cast<char>(i % 251);
    }
    return bytes;
}

}  // namespace toolstest
