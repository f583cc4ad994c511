#include "SettingsTestSupport.h"

#include "hidbridge.h"
#include "shell/CommTable.h"
#include "shell/Records.h"
#include "shell/SystemFile.h"

#include <gtest/gtest.h>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QFocusEvent>
#include <QLineEdit>

namespace shelltest {

void ScriptedSettingDlg::StoreSystemFile() {
    ++systemFileWrites;
    SaveSystemFileTo(systemFile);
}

void selectItem(CSettingDlg& dialog, int id, int index) {
    QComboBox* combo = dialog.Combo(id);
    ASSERT_NE(combo, nullptr) << id;
    ASSERT_LT(index, combo->count()) << id;
    combo->setCurrentIndex(index);
    emit combo->activated(index);
}

void typeAndLeave(CSettingDlg& dialog, int id, const QString& text) {
    QComboBox* combo = dialog.Combo(id);
    ASSERT_NE(combo, nullptr) << id;
    ASSERT_NE(combo->lineEdit(), nullptr) << id;
    combo->setEditText(text);
    QFocusEvent leave(QEvent::FocusOut, Qt::TabFocusReason);
    QCoreApplication::sendEvent(combo->lineEdit(), &leave);
}

void openBoard() {
    std::uint32_t handle = 0;
    ASSERT_EQ(KV_OpenDevice(0, &handle), 0);
    ASSERT_NE(handle, 0u) << "the simulated board is open";
    CurrentComm()->m_hDevice = handle;
    g_LinkConf.hDevice = handle;
    g_LinkConf.bOpened = 1;
    std::uint8_t iface = 0, clock = 0, address = 0, mode = 0;
    ASSERT_EQ(KV_GetInterface(handle, &iface), 0);
    ASSERT_EQ(KV_GetI2CConf(handle, &clock), 0);
    ASSERT_EQ(KV_GetSlaveAddr(handle, &address), 0);
    ASSERT_EQ(KV_GetReadTouchMode(handle, &mode), 0);
    g_LinkConf.nInterface = iface;
    g_LinkConf.nClock = clock;
    g_LinkConf.nSlaveAddr = address;
    g_LinkConf.nReadMode = mode;
    SyncCommParams();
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

}  // namespace shelltest
