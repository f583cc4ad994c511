#pragma once

#include "rawdata/conf/ChipConfOps.h"
#include "rawdata/model/ConfigLayout.h"
#include "rawdata/model/RawDataEngine.h"
#include "rawdata/ui/MatrixGridModel.h"
#include "rawdata/ui/PlainGridSources.h"
#include "shell/CPageDlg.h"
#include "shell/widgets/ControlMap.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>

namespace rawdata {
class BankViews;
class MatrixGridView;
class NoiseCommands;
class RecordCommands;
}  // namespace rawdata
class CConfTabCtrl;
class QLabel;
class QProgressBar;
class QPushButton;

// The "Configure" page: the chip's raw, differ and noise matrices in three grids with the trims
// around them, the touch-position chart under its header, and the commands that start and stop the
// acquisition, refresh the base and lay the grids out. The acquisition itself is the engine's
// (RawDataEngine): the page starts and stops it on activation and deactivation, shows each
// snapshot it hands over, and writes edited trims to the chip inside its pause.
//
// Other pages reach it through g_pConfigDlg: the configuration tab's pages call SetUsedTx,
// SetUsedRx, SetChipType, the chip configuration operations and the engine's operations (Engine()),
// and plug in the self-capacitance and bank views (SetGridViews) and the pass lamps
// (SetPassLampSink).
class CConfigDlg : public CPageDlg {
    Q_OBJECT
public:
    static constexpr unsigned kTemplateId = 129;
    // The size the tab control starts with (tw x th of the layouts).
    static constexpr int kTabWidth = 360;
    static constexpr int kTabHeight = 300;

    // Control ids.
    enum : int {
        kConfPageStatic = 1001,
        kDifferGrid = 1049,
        kRawGrid = 1050,
        kReturnButton = 1057,
        kUpButton = 1055,
        kDownButton = 1056,
        kProgressBar = 1087,
        kNoiseGrid = 1092,
        kRefreshButton = 1198,
        kStartButton = 1199,
        kTabControl = 1202,
    };

    // The views the grids show in the self-capacitance class and in the bank view, and the grid
    // set-up of the self-capacitance class. Unset ones leave their grids unanswered. SetGridViews
    // installs the members given and keeps the others as they were.
    struct GridViews {
        rawdata::GridCellSource* scapDiffer = nullptr;
        rawdata::GridCellSource* scapRaw = nullptr;
        rawdata::GridCellSource* scapNoise = nullptr;
        rawdata::GridCellSource* bankDiffer = nullptr;
        rawdata::GridCellSource* bankRaw = nullptr;
        std::function<void(int channels)> setupSCapGrids;
    };

    // timer: runs the acquisition's ticks (a periodic timer when null; tests give a manual one).
    explicit CConfigDlg(std::unique_ptr<platform::TickTimer> timer = nullptr);
    ~CConfigDlg() override;

    rawdata::RawDataEngine& Engine() { return *m_engine; }
    // A control; the noise grid is made when first shown or asked for.
    QWidget* Control(int id);
    rawdata::MatrixGridModel& DifferModel() { return m_differModel; }
    rawdata::MatrixGridModel& RawModel() { return m_rawModel; }
    rawdata::MatrixGridModel& NoiseModel() { return m_noiseModel; }
    // The snapshot on show.
    const rawdata::RawDataSnapshot& Shown() const { return *m_shown; }

    // ---- Chip configuration (used counts rebuild the grids and go to the chip) ---------------
    // send false: the grids only, nothing to the chip (a run that found the link dead sends no more).
    void SetUsedTx(std::uint32_t count, std::uint32_t extraRows, bool send = true);
    void SetUsedRx(std::uint32_t count, bool send = true);
    void SetChipType(std::uint8_t type);
    // The panel record's used counts (other threads read them inside their chip accesses).
    void SetPanelCounts(std::uint32_t tx, std::uint32_t rx);
    // The chip's scan frequency as the "Scan Freq:" list's index (offset by the chip type): written
    // without pausing the acquisition (the link gate keeps it off a running tick's transfers); the
    // write's status. GetScanFreq answers index 0 for a failed read.
    CommStatus SetScanFreq(int index);
    std::uint8_t GetScanFreq();

    // ---- Chip configuration operations (rawdata/conf/ChipConfOps.h) ------------------------------
    // Each pauses the acquisition around its chip work and shows its status.
    CommStatus SetChipVoltage(std::uint8_t value);
    CommStatus SetGain(std::uint8_t value);
    CommStatus SetStartRx(std::uint8_t value);
    // The chip's own calibration, with the wait cursor; true when the chip reported it done.
    bool AutoCalibrateFw();
    // "Get Conf All": the whole configuration read from the chip; the grids rebuilt for the counts
    // read once everything was read.
    void ReadAllConf();
    // "Store Clb Result": "Store clb information failed!" when the chip did not take it.
    void StoreClbResult();
    // The Tx order of the used Tx channels (entries 0xFF skipped) to the chip.
    void WriteTxOrder(std::span<const std::uint8_t> order);
    // The chip configuration file.
    void SaveConfFile();
    void LoadConfFile();

    // ---- Noise test -----------------------------------------------------------------------------
    // Starts a test over the engine's noise frame count (a message when its buffer cannot be had;
    // nothing while a test or a base refresh runs); writes the result to a text or CSV file.
    void RunNoiseTest();
    void SaveNoiseResult();

    // ---- Recording ------------------------------------------------------------------------------
    // The application page's record button: a recording of frames frames with the page's settings,
    // and its early end. A one-node recording ends in RecordData.CSV and the distribution chart, a
    // whole-panel one in the offer of a record text file.
    void StartRecord(int frames);
    void StopRecord();
    rawdata::RecordCommands& Recording() { return *m_record; }

    // ---- Commands -------------------------------------------------------------------------------
    void OnStartRawData();
    void OnRefreshBase();
    void OnUp() { LayoutUp(); }
    void OnDown() { LayoutDown(); }
    void OnReturn();
    void LayoutUp();
    void LayoutDown();
    // The grids' end-of-edit handlers (the trims).
    void OnDifferGridEndEdit(int column, int row, const QString& text);
    void OnRawGridEndEdit(int column, int row, const QString& text);

    // ---- The configuration tab control (1202) ---------------------------------------------------
    // Its three items "【M-Cap_Config】", "【M-Cap_Application】" and "【S-Cap_Config】": the M-Cap
    // configuration page (CConfTabBase), the application page (CConfTabApp) and the S-Cap
    // configuration page (CConfTabBaseSCap); SetTabPage puts another in place (the tab control owns
    // it from then on).
    CConfTabCtrl* TabControl() const { return m_tab; }
    void SetTabPage(int item, QWidget* page);
    // What a selection re-applies after setting the chip class: the M-Cap configuration page's used
    // counts (items 0 and 1) and the S-Cap configuration page's settings (item 2).
    void SetTabRestore(std::function<void()> mutualCap, std::function<void()> selfCap);
    // A selection of the tab control: the chip class of the item's page, then its restore. The
    // acquisition is not restarted; its next tick follows the new class.
    void OnTabSelChange(int item);

    // ---- Seams for the pages of the configuration tab ------------------------------------------
    void SetGridViews(const GridViews& views);
    // Self-capacitance views answer the grids only while this is on.
    void SetSCapViewOption(bool on);
    // Receives the raw and differ lamp states of every frame shown.
    void SetPassLampSink(std::function<void(std::uint8_t raw, std::uint8_t differ)> sink);

    // The header selection: 0 "Touch Pos", 1 "Noise".
    int HeaderSelection() const;
    rawdata::LayoutRect HeaderRect() const { return m_header; }
    int DragMode() const { return m_nDragMode; }
    // Where the chart is drawn.
    rawdata::LayoutRect ChartRect() const;

    // Takes the newest snapshot and shows it (as the engine's notice does).
    void ShowNewestSnapshot();

protected:
    void OnInitDialog() override;
    void OnDestroy() override;
    void OnPageActivate() override;
    void OnPageDeactivate() override;
    // OnCommError: a status below 16 in the status bar.
    void OnCommStatus(CommStatus status) override;
    // The chart of the last one-node recording (modal).
    void OnShowChart() override;

    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class EngineEvents;
    enum class RowRefresh { Layout, Return, DragEnd };

    void BuildControls();
    // The noise grid, made hidden at its place the first time it is needed: it shows only when the
    // header's "Noise" is chosen, and most sessions never do.
    rawdata::MatrixGridView* NoiseGrid();
    void ShowNoiseGrid(bool shown);
    void ReadProfile();
    // The "【M-Cap_Application】" page, made on its first use (see OnInitDialog).
    QWidget* MakeAppPage();
    void ApplyLayout(const rawdata::ConfigLayout& layout);
    void RefreshRows(RowRefresh kind);
    void RefreshGrids();
    void WriteTrim(std::optional<rawdata::TrimTarget> target, const QString& text);
    void OnCatchStopped();
    void OnMouseMoveAt(QPoint pos);
    void OnLButtonUpAt(QPoint pos);
    void SetHeaderSelection(int selection);
    rawdata::LayoutRect RawGridRect() const;
    void TrackMouse(QWidget* widget);
    rawdata::ChipConfOps Ops();

    std::unique_ptr<rawdata::RawDataEngine> m_engine;
    std::unique_ptr<EngineEvents> m_events;
    std::unique_ptr<rawdata::NoiseCommands> m_noise;
    std::unique_ptr<rawdata::BankViews> m_bankViews;
    std::unique_ptr<rawdata::RecordCommands> m_record;
    const rawdata::RawDataSnapshot* m_shown = nullptr;
    rawdata::RawDataSnapshot m_initial;  // shown until the engine hands over its first snapshot

    ControlMap m_controls;
    QLabel* m_confPage = nullptr;
    rawdata::MatrixGridView* m_differGrid = nullptr;
    rawdata::MatrixGridView* m_rawGrid = nullptr;
    rawdata::MatrixGridView* m_noiseGrid = nullptr;
    std::optional<QRect> m_noiseGridPlace;  // where the last layout put the noise grid
    QProgressBar* m_progress = nullptr;
    QPushButton* m_btnUp = nullptr;
    QPushButton* m_btnDown = nullptr;
    QPushButton* m_btnReturn = nullptr;
    QPushButton* m_btnRefresh = nullptr;
    QPushButton* m_btnStart = nullptr;
    CConfTabCtrl* m_tab = nullptr;

    rawdata::MatrixGridModel m_differModel;
    rawdata::MatrixGridModel m_rawModel;
    rawdata::MatrixGridModel m_noiseModel;
    rawdata::TrimmedMatrixSource m_differSource;
    rawdata::TrimmedMatrixSource m_rawSource;
    rawdata::NoiseMatrixSource m_noiseSource;

    // Routing of the grids to the plain, self-capacitance and bank views.
    class RoutedSource;
    std::unique_ptr<RoutedSource> m_differRoute;
    std::unique_ptr<RoutedSource> m_rawRoute;
    std::unique_ptr<RoutedSource> m_noiseRoute;
    GridViews m_views;
    bool m_bSCapView = false;

    std::function<void(std::uint8_t, std::uint8_t)> m_lampSink;
    std::function<void()> m_restoreMutualCap;
    std::function<void()> m_restoreSelfCap;
    // The lamps of the last snapshot shown; kNoLampShown before the first.
    static constexpr std::uint8_t kNoLampShown = 0xFF;
    std::uint8_t m_lastRawLamp = kNoLampShown;
    std::uint8_t m_lastDifferLamp = kNoLampShown;

    int m_tw = kTabWidth;
    int m_th = kTabHeight;
    rawdata::LayoutRect m_header;
    int m_nDragMode = 0;
    unsigned long m_lastReleaseStamp = 0;
    QPointF m_lastReleasePos;
};

// The configuration window, once made (null before and after).
extern CConfigDlg* g_pConfigDlg;
