/*
 * Lets a test operate the settings dialog without a person: message boxes are collected in errors,
 * System.sys goes to a path the test chose, and the helpers raise the signals and events that user
 * input would raise. The dialog replaces the global message box handler for its lifetime.
 */
#include "SettingsTestSupport.h"

#include "core/Records.h"
#include "shell/CommTable.h"
#include "shell/SystemFile.h"
#include "shell/touch/BridgeDevice.h"

#include <gtest/gtest.h>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QFocusEvent>
#include <QLineEdit>

namespace shelltest {

ScriptedSettingDlg::ScriptedSettingDlg(QWidget* parent) : CSettingDlg(parent) {
    previousHandler_ = SetMessageBoxHandler([this](const MessageBoxRequest& request) {
        errors.emplace_back(request.text, request.caption);
        return QMessageBox::Ok;
    });
}

ScriptedSettingDlg::~ScriptedSettingDlg() {
    // The handler captures this, so it must not stay installed after the dialog. Nested dialogs
    // have to end in reverse order for the right handler to come back.
    SetMessageBoxHandler(previousHandler_);
}

void ScriptedSettingDlg::StoreSystemFile() {
    ++systemFileWrites;
    SaveSystemFileTo(systemFile);
}

void selectItem(CSettingDlg& dialog, int id, int index) {
    QComboBox* combo = dialog.Combo(id);
    ASSERT_NE(combo, nullptr) << id;
    ASSERT_LT(index, combo->count()) << id;
    combo->setCurrentIndex(index);
    // setCurrentIndex alone does not emit activated, which Qt keeps for a choice by the user, so
    // it is emitted by hand.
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
    OpenBridgeDevice();
    ASSERT_NE(CurrentComm()->m_hDevice, 0u) << "the simulated board is open";
    ASSERT_EQ(g_LinkConf.bOpened, 1);
}

QByteArray readFile(const QString& path) {
    // A file that cannot be opened and an empty file both give an empty array.
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

}  // namespace shelltest
