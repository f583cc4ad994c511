#pragma once

#include "rawdata/conf/TxOrderTable.h"
#include "rawdata/ui/MatrixGridModel.h"
#include "shell/widgets/ControlMap.h"

#include <QString>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CConfigDlg;
class QComboBox;
class QPushButton;

namespace rawdata {
class MatrixGridView;
}  // namespace rawdata

// The M-Cap configuration page ("【M-Cap_Config】") of the configuration window's tab control: the
// lists that set the chip type, voltage, gain, used Tx and Rx counts, touch-position threshold and
// scan frequency, the Tx-order grid, and the buttons that read the whole configuration, run the
// chip's own calibration and store its result. It does no chip work of its own: every change goes
// through the configuration window's operations, which pause the acquisition around their chip
// work. "Start Rx:", "Auto Clb_PC", "Output Conf..." and "Input Conf..." are built hidden with
// their handlers.
class CConfTabBase : public QWidget {
    Q_OBJECT
public:
    static constexpr unsigned kTemplateId = 180;

    // Control ids.
    enum : int {
        kChipTypeList = 1077,
        kChipVolList = 1078,
        kGainList = 1079,
        kStartRxList = 1080,
        kUsedTxList = 1081,
        kUsedRxList = 1082,
        kTouchPosList = 1083,
        kGetConfAllButton = 1100,
        kScanFreqList = 1175,
        kTxOrderGrid = 1200,
        kOutputConfButton = 1205,
        kInputConfButton = 1206,
        kStoreClbButton = 1207,
        kAutoClbFwButton = 1208,
        kAutoClbPcButton = 1209,
    };

    // The page of window, built with its controls; OnInitDialog fills them.
    explicit CConfTabBase(CConfigDlg& window, QWidget* parent = nullptr);
    ~CConfTabBase() override;

    // Fills the lists from the window's values and the profile, and makes the page g_pConfTabBase.
    void OnInitDialog();

    QWidget* Control(int id) const { return m_controls.Get(id); }
    const rawdata::TxOrderTable& TxOrder() const { return m_txOrder; }
    rawdata::MatrixGridModel& TxOrderModel() { return m_gridModel; }
    std::uint8_t KeptUsedTx() const { return m_keptUsedTx; }
    std::uint8_t KeptUsedRx() const { return m_keptUsedRx; }
    std::uint8_t ScanFreqIndex() const { return m_scanFreqIndex; }

    // Re-applies the used counts kept at creation or by the last "Get Conf All" (a selection of an
    // M-Cap tab, after the S-Cap page had other counts).
    void RestoreUsedCounts();

    // ---- Handlers ------------------------------------------------------------------------------
    void OnChipTypeChange(int selection);
    void OnChipVolChange(int selection);
    void OnGainChange(int selection);
    void OnStartRxChange(int selection);
    void OnUsedTxChange(int selection);
    void OnUsedRxChange(int selection);
    void OnTouchPosChange(int selection);
    void OnScanFreqChange(int selection);
    void OnGetConfAll();
    void OnAutoClbFw();
    void OnStoreClbResult();
    void OnAutoClbPc();
    void OnOutputConf();
    void OnInputConf();
    // The edit of a Tx-order cell ended (after the grid's editor has closed).
    void OnGridEndEdit(int column, int row, const QString& text);

private:
    class TxOrderSource;

    void BuildControls();
    void ChipTypeChanged();
    void SetGridRows(int rows);

    CConfigDlg& m_window;
    ControlMap m_controls;
    QComboBox* m_chipType = nullptr;
    QComboBox* m_chipVol = nullptr;
    QComboBox* m_gain = nullptr;
    QComboBox* m_startRx = nullptr;
    QComboBox* m_usedTx = nullptr;
    QComboBox* m_usedRx = nullptr;
    QComboBox* m_touchPos = nullptr;
    QComboBox* m_scanFreq = nullptr;
    QPushButton* m_getConfAll = nullptr;
    rawdata::MatrixGridView* m_grid = nullptr;

    rawdata::TxOrderTable m_txOrder;
    rawdata::MatrixGridModel m_gridModel;
    std::unique_ptr<TxOrderSource> m_gridSource;
    std::uint8_t m_scanFreqIndex = 0;
    std::uint8_t m_keptUsedRx = 0;
    std::uint8_t m_keptUsedTx = 0;
};

// The M-Cap configuration page, once its window is initialised (null before and after).
extern CConfTabBase* g_pConfTabBase;
