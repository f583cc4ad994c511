#pragma once

#include "protocol/CComm.h"
#include "rawdata/adc/AdcCaptureWorker.h"
#include "shell/widgets/ControlMap.h"

#include <QDialog>

#include <functional>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QSpinBox;

// "Dialog": the ADC data capture the application page's "Get ADC Data" opens modally. The operator
// chooses the output file, the sampling frequency and the number of cycles; "Start" runs the
// capture (rawdata/adc) on the dialog's worker, which reports the page read and the progress here.
// "Start" again stops a running capture and starts anew. When the dialog closes it stops and joins
// the worker, then switches the chip back to raw data.
class CToolsTabADCData : public QDialog {
    Q_OBJECT
public:
    static constexpr unsigned kTemplateId = 196;
    enum : int {
        kPathEdit = 1076,
        kSaveAsButton = 1259,
        kFreqList = 1013,
        kCycleEdit = 1269,
        kCycleSpin = 1268,  // the arrows of the cycle edit: one control with it here
        kStartButton = 1267,
        kProgressText = 1263,
        kProgressBar = 1266,
    };

    // The application page's capture: the dialog, modal over parent, on the current protocol object.
    static void RunModal(QWidget* parent);

    explicit CToolsTabADCData(QWidget* parent, std::function<CComm*()> comm);
    ~CToolsTabADCData() override;

    QWidget* Control(int id) const { return m_controls.Get(id); }

    // ---- Handlers --------------------------------------------------------------------------------
    void OnSaveAs();
    void OnStart();
    // Stops the capture, then the chip goes back to raw data ("Failed to change to RAWDATA MODE!"
    // when it cannot: no device, not I2C, or the write failed). Once, however the dialog ends.
    void OnDestroy();

    // How the last capture ended; nullopt while one runs or before the first.
    std::optional<rawdata::AdcCaptureOutcome> LastOutcome() const { return m_worker.LastOutcome(); }

    void done(int result) override;

private:
    class Reporter;
    void OnInitDialog();

    ControlMap m_controls;
    QLineEdit* m_path = nullptr;
    QComboBox* m_freq = nullptr;
    QSpinBox* m_cycles = nullptr;
    QLabel* m_progressText = nullptr;
    QProgressBar* m_progress = nullptr;
    std::function<CComm*()> m_comm;
    std::unique_ptr<Reporter> m_reporter;
    rawdata::AdcCaptureWorker m_worker;
    bool m_destroyed = false;
};
