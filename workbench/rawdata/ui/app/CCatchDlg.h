#pragma once

#include "shell/widgets/ControlMap.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;

// "Catching Differ": the modeless dialog the application page's "Catch Differ" opens, a new one on
// every click. "Start Catching" checks the range and arms differ catching in the configuration
// window, whose acquisition then stops at the first frame with a differ outside it; the dialog then
// goes. Deactivating the window does not disarm catching.
class CCatchDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr unsigned kTemplateId = 175;
    enum : int {
        kMinimumCheck = 1091,
        kMinimumEdit = 1076,
        kMaximumCheck = 1092,
        kMaximumEdit = 1077,
        kStartButton = 1188,
    };

    // A new dialog over owner, shown.
    static CCatchDlg* Open(QWidget* owner);

    explicit CCatchDlg(QWidget* owner);

    QWidget* Control(int id) const { return m_controls.Get(id); }

    // "Start Catching": a refused range shows why and arms nothing; an accepted one is handed to the
    // configuration window, the button reads "Catching..." and the dialog is hidden and goes.
    void OnStartCatching();

protected:
    void showEvent(QShowEvent* event) override;

private:
    ControlMap m_controls;
    bool m_centred = false;
    QCheckBox* m_minCheck = nullptr;
    QLineEdit* m_minEdit = nullptr;
    QCheckBox* m_maxCheck = nullptr;
    QLineEdit* m_maxEdit = nullptr;
    QPushButton* m_start = nullptr;
};
