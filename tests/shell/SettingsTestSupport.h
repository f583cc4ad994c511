#pragma once

// The settings dialog with its file choices, message boxes and System.sys write answered by the
// test, and helpers that work its controls as the operator does.

#include "shell/MessageBox.h"
#include "shell/settings/CSettingDlg.h"
#include "shell/settings/SettingDlgTemplate.h"

#include <QByteArray>
#include <QString>

#include <utility>
#include <vector>

namespace shelltest {

class ScriptedSettingDlg : public CSettingDlg {
    Q_OBJECT
public:
    explicit ScriptedSettingDlg(QWidget* parent = nullptr);
    ~ScriptedSettingDlg() override;

    QString saveName;                                 // answer to the save-file dialog ("" = cancelled)
    QString openName;                                 // answer to the open-file dialog
    QString systemFile;                               // where System.sys goes
    std::vector<std::pair<QString, QString>> errors;  // the message boxes shown: text, caption
    int systemFileWrites = 0;

protected:
    QString AskSaveFileName() override { return saveName; }
    QString AskOpenFileName() override { return openName; }
    void StoreSystemFile() override;

private:
    MessageBoxHandler previousHandler_;
};

// Chooses entry index of a list, as a click in its drop-down does.
void selectItem(CSettingDlg& dialog, int id, int index);
// Types text into an editable list and leaves it.
void typeAndLeave(CSettingDlg& dialog, int id, const QString& text);

// Opens the simulated board into the current protocol object as the main window does at start.
void openBoard();

QByteArray readFile(const QString& path);
void writeFile(const QString& path, const QByteArray& bytes);

}  // namespace shelltest
