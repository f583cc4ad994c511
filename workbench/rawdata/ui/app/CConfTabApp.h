#pragma once

#include "rawdata/app/AppPageValues.h"
#include "shell/widgets/ControlMap.h"

#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>

class CConfigDlg;
class CStatusButton;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPainter;
class QPushButton;

// "【M-Cap_Application】", the second page of the configuration tab control: the limits and pass
// ranges the mutual-capacitance frames are judged by, with their two lamps; the record controls;
// and the commands that open the noise test and differ catching, switch the chip's data mode and
// the differ-maximum hold. The page owns no chip state: it writes the configuration window's values
// (through its engine) and calls its operations.
//
// Seams for later features:
// - recording: SetRecorder gives the record button its start and stop; the recording reads the
//   record controls (RecordTypeSelection, MeasurementChecked, NodeTxSelection, NodeRxSelection,
//   NumSelection) and calls OnRecordEnded when it ends by itself. The button is disabled until a
//   recorder is set.
// - ADC capture: SetAdcCapture gives the hidden "Get ADC Data" (1271) its modal dialog, which the
//   handler runs with the acquisition paused.
class CConfTabApp : public QWidget {
    Q_OBJECT
public:
    static constexpr unsigned kTemplateId = 181;
    static constexpr int kTabItem = 1;

    enum : int {
        kRawHighBox = 1076,
        kRawLowBox = 1094,
        kRawRangeBox = 1079,
        kRawLamp = 1123,
        kDifferHighBox = 1078,
        kDifferLowBox = 1095,
        kDifferRangeBox = 1080,
        kDifferLamp = 1096,
        kRecordButton = 1108,
        kRecordTypeList = 1110,
        kRecordNumList = 1109,
        kMeasurementCheck = 1091,
        kNodeTxList = 1058,
        kNodeRxList = 1066,
        kDataModeButton = 1206,
        kCatchDifferButton = 1188,
        kDifferMaxButton = 1189,
        kNoiseTestButton = 1061,
        kOutputNoiseButton = 1093,
        kAdcDataButton = 1271,
        kNoiseBaseNumEdit = 1274,
        kNoiseMaxNumEdit = 1276,
    };

    // What the record button starts and stops (the configuration window's recording).
    struct Recorder {
        std::function<void(int frames)> start;
        std::function<void()> stop;
    };
    using AdcCapture = std::function<void(QWidget* parent)>;

    explicit CConfTabApp(CConfigDlg& window, QWidget* parent = nullptr);
    ~CConfTabApp() override;

    QWidget* Control(int id) const { return m_controls.Get(id); }

    // The lamps (1 green, 0 red): a lamp is redrawn only when its state changes.
    void SetRawLamp(std::uint8_t state);
    void SetDifferLamp(std::uint8_t state);
    std::uint8_t RawLamp() const;
    std::uint8_t DifferLamp() const;

    // ---- Handlers --------------------------------------------------------------------------------
    void OnRawLimitSelChange();
    void OnRawLimitEditChange();
    void OnDifferLimitSelChange();
    void OnDifferLimitEditChange();
    void OnRawRangeSelChange();
    void OnRawRangeEditChange();
    void OnDifferRangeSelChange();
    void OnDifferRangeEditChange();
    void OnRecord();
    void OnMeasurement();
    void OnNodeTxSelChange(int selection);
    void OnNodeRxSelChange(int selection);
    // Writes the chip's data mode with the acquisition stopped; the caption changes only when the
    // write succeeded ("Write Register is Error!" otherwise).
    void OnModifiedData();
    void OnCatchDiffer();
    void OnDifferMax();
    void OnNoiseTest();
    void OnGetAdcData();

    // ---- Recording seam ------------------------------------------------------------------------
    void SetRecorder(Recorder recorder);
    // A recording ended by itself: the record button reads "Start Record" again.
    void OnRecordEnded();
    int RecordTypeSelection() const;  // 0 "RawData", 1 "Differ"
    bool MeasurementChecked() const;
    int NodeTxSelection() const;  // -1 for none
    int NodeRxSelection() const;
    int NumSelection() const;  // frames = (selection + 1) x 100

    // ---- ADC capture seam ----------------------------------------------------------------------
    void SetAdcCapture(AdcCapture capture);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void BuildControls();
    void OnInitDialog();
    std::optional<int> Selection(const QComboBox* box) const;
    std::int32_t Taken(rawdata::LimitBox kind, const QComboBox* box) const;
    void StoreLimits(bool raw, std::int32_t high, std::int32_t low);
    void StoreRange(bool raw, std::int32_t range);
    void FillNodeList(QComboBox* list, std::uint32_t count, const char* key);

    CConfigDlg& m_window;
    ControlMap m_controls;
    CStatusButton* m_rawLamp = nullptr;
    CStatusButton* m_differLamp = nullptr;
    QComboBox* m_rawHigh = nullptr;
    QComboBox* m_rawLow = nullptr;
    QComboBox* m_rawRange = nullptr;
    QComboBox* m_differHigh = nullptr;
    QComboBox* m_differLow = nullptr;
    QComboBox* m_differRange = nullptr;
    QPushButton* m_record = nullptr;
    QComboBox* m_recordType = nullptr;
    QComboBox* m_recordNum = nullptr;
    QCheckBox* m_measurement = nullptr;
    QComboBox* m_nodeTx = nullptr;
    QComboBox* m_nodeRx = nullptr;
    QPushButton* m_dataMode = nullptr;
    QPushButton* m_catch = nullptr;
    QPushButton* m_differMax = nullptr;
    QPushButton* m_noise = nullptr;
    Recorder m_recorder;
    AdcCapture m_adcCapture;
};

// The page, once made (null before and after).
extern CConfTabApp* g_pConfTabApp;

// The one-pixel sunken line along the top of a configuration page (this page and the S-Cap page).
void PaintConfPageTopEdge(QPainter& painter, const QWidget& page);
