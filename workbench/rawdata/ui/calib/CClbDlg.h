#pragma once

#include "rawdata/calib/CalibrationThread.h"
#include "rawdata/ui/calib/ClbDlgReporter.h"
#include "shell/widgets/ControlMap.h"

#include <QDialog>

#include <thread>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

// "Auto Calibration": the modal dialog of the PC-driven calibration. A thin view over
// CalibrationThread, which runs each of its actions ("Start Clb", "Get Pole", "Set All Cap", "Set
// All Offset") on a worker of its own while the four buttons are disabled. Closing the dialog while
// a calibration runs asks first; the dialog going away stops the worker (within one transaction)
// and waits for it.
class CClbDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr unsigned kTemplateId = 173;
    enum : int {
        kChipVerList = 1052,
        kTxNumList = 1053,
        kRxNumList = 1054,
        kLimitCheck = 1091,
        kStartClbButton = 1055,
        kGetPoleButton = 1056,
        kPoleEdit = 1076,
        kCapTxEdit = 1193,
        kCapRxEdit = 1192,
        kOffsetTxEdit = 1191,
        kOffsetRxEdit = 1190,
        kSetAllCapButton = 1082,
        kSetAllOffsetButton = 1081,
        kMessageEdit = 1189,
        kProgressBar = 1087,
    };

    explicit CClbDlg(QWidget* parent = nullptr);
    ~CClbDlg() override;

    QWidget* Control(int id) const { return m_controls.Get(id); }
    // A calibration or pole search runs (the close asks first).
    bool Running() const { return m_bRunning; }
    // An action runs on the worker (its buttons are disabled).
    bool Busy() const { return m_bBusy; }

    void OnStartClb();
    void OnGetPole();
    void OnSetAllCap();
    void OnSetAllOffset();
    void OnLimitTxRx(bool checked);
    // Enter: the dialog stays open.
    void OnOK();

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void OnInitDialog();
    rawdata::calib::ChipVersion Version() const;
    void Start(rawdata::calib::ClbJob job);
    void EnableActions(bool enabled);
    void Apply(const rawdata::calib::ClbUpdate& update);
    void StopWorker();

    ControlMap m_controls;
    QComboBox* m_chipVer = nullptr;
    QComboBox* m_txNum = nullptr;
    QComboBox* m_rxNum = nullptr;
    QCheckBox* m_limit = nullptr;
    QLineEdit* m_pole = nullptr;
    QLineEdit* m_capTx = nullptr;
    QLineEdit* m_capRx = nullptr;
    QLineEdit* m_offsetTx = nullptr;
    QLineEdit* m_offsetRx = nullptr;
    QPlainTextEdit* m_message = nullptr;
    QProgressBar* m_progress = nullptr;

    bool m_bLimit = false;
    bool m_bRunning = false;
    bool m_bBusy = false;
    rawdata::calib::ClbDlgReporter m_reporter;
    // Last: stopped and joined before anything it uses goes.
    std::jthread m_worker;
};
