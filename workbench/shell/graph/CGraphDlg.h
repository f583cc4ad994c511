#pragma once

#include "shell/CPageDlg.h"
#include "shell/graph/CMFCToolTip.h"
#include "shell/graph/GraphCanvas.h"
#include "shell/graph/GraphLogFiles.h"
#include "shell/graph/GraphPacketList.h"
#include "shell/graph/GraphStatistics.h"
#include "shell/graph/GraphTouchState.h"
#include "shell/widgets/ControlMap.h"

#include <QPoint>
#include <QRect>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <thread>

class CStatusButton;
class QAction;
class QCheckBox;
class QComboBox;
class LiveArea;
class QLabel;
class QLineEdit;
class QPainter;
class QMenu;
class QTableView;
class QTimer;

// The "Graph" page: the path of every touch point drawn as a coloured line in a panel-shaped area,
// optionally over the panel's channel grid; the raw bytes of every report in a list that can be
// saved as packets or as decoded coordinates; a report log written as the reports arrive; and, on
// the path of the first point, the line and linearity tests with their timing statistics, judged
// by a thread of the page.
//
// Controls keep their template ids (property "ctrlId"; Control(id)). The check boxes, the combo,
// the edits and the list's menu run the handlers below; tests call them directly.
class CGraphDlg : public CPageDlg {
    Q_OBJECT
public:
    static constexpr unsigned kTemplateId = 132;

    CGraphDlg();
    ~CGraphDlg() override;

    // What the operator is asked: a Yes/No question (true for Yes) and the name of a log file to
    // write (empty when cancelled). Message boxes and a file dialog unless replaced.
    std::function<bool(const QString& text, const QString& caption)> m_askYesNo;
    std::function<QString()> m_askSaveFileName;

    QWidget* Control(int id) const;

    // The list's context menu and its commands.
    void OnPacketListRClick(const QPoint& globalPos);
    void OnClearList();
    void OnSaveLog();
    void OnChangeList();
    void OnCloseDataPacket();
    QAction* MenuCommand(int id) const;

    // The controls' handlers, reading the controls' state as the clicks left it.
    void OnMultiPoints();
    void OnOnce();
    void OnAddCursor();
    void OnFullScreen();
    void OnAutoSaveLog();
    void OnRedrawChange(int index);

    void EnterFullScreen();
    void LeaveFullScreen();
    bool IsFullScreen() const { return m_bFullScreen; }

    // What the page shows, for those who look at it from outside.
    const GraphPacketList& PacketList() const { return *m_pPackets; }
    const GraphTraces& Traces() const { return m_state.traces; }
    const QImage& TracePicture() const { return m_canvas.Picture(); }
    QRect DrawRect() const { return m_rcDraw; }
    int RedrawY() const { return m_nRedrawY; }
    bool IsLogging() const { return m_bAutoSave; }
    // Statistics threads now inside their loop: 1 while the page is active, else 0.
    int RunningStatisticsThreads() const { return m_nStatisticsThreads.load(); }
    // Passes of the running statistics thread; 0 when none runs.
    std::uint64_t StatisticsPasses() const { return m_pStatistics ? m_pStatistics->Passes() : 0; }
    // True while the running statistics thread sleeps having looked at everything the page holds
    // now, at the present time (GraphStatistics::Settled); false when none runs.
    bool StatisticsSettled() const { return m_pStatistics && m_pStatistics->Settled(); }

protected:
    void OnInitDialog() override;
    void OnDestroy() override;
    void OnPageActivate() override;
    void OnPageDeactivate() override;
    void OnPageRefresh() override;
    void OnTouchPacket(const TouchPacket& packet, CommStatus status) override;

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildControls();
    void BuildPacketList();
    void BuildMenu();
    void ApplyListLayout();
    void LayoutControls();
    void LayoutGroups(int x0, int clientWidth, int clientHeight);
    // The width the controls' column needs for its captions.
    int ControlColumnWidth() const;

    // Takes a report's frame into the traces; under the state lock.
    void RecordFrame(const TouchFrame& frame, int slotCount, bool touching);
    // Shows the label for the first point's position, or hides it (nullopt).
    void SetFirstPointLabel(std::optional<TouchPosition> chip);
    void FlushFirstPointLabel();
    void ShowFirstPointLabel(const TouchPosition& chip);
    void HideFirstPointLabel();
    void AddPacketRow(const std::string& rawText);
    void WriteAutoLogLine(const std::string& rawText);
    void StopReportLog();
    void EmptyTraces(bool discardPicture);
    // The 20 ms repaint.
    void OnRepaintTick();
    // Brings the traces' picture up to date and draws the drawing area, its top-left corner at
    // the painter's origin.
    void PaintArea(QPainter& painter);
    void MarkDrawingChanged();
    void FlushPacketRows();
    QRect FrameRect() const;

    void StartStatistics();
    void StopStatistics();
    void SetLampState(GraphLamp lamp, std::uint8_t state);

    void ReadLimitEdit(QLineEdit* edit, std::atomic<int>& limit);
    QWidget* Register(int id, QWidget* widget);

    // Shared with the statistics thread.
    GraphTouchState m_state;
    GraphTestLimits m_limits;
    std::unique_ptr<GraphStatistics> m_pStatistics;
    std::jthread m_statisticsThread;
    std::atomic<int> m_nStatisticsThreads{0};

    GraphCanvas m_canvas;
    QRect m_rcDraw;
    std::uint32_t m_nMultiPoints = 1;  // 1: only trace 0 drawn ("Multi Points" clear)
    std::uint32_t m_nGraphMode = 1;    // 0: only the latest touch kept ("Once" checked)
    bool m_bAnalyzeData = false;
    bool m_bCursor = false;
    bool m_bDrawingChanged = false;
    std::vector<std::string> m_pendingRows;
    // The label's change waiting for the tick: a position to show, or nullopt to hide it.
    std::optional<std::optional<TouchPosition>> m_pendingFirstPoint;
    bool m_bNewTouch = false;
    TouchPosition m_ptFirst{kEmptyCoordinate, kEmptyCoordinate};
    int m_nRedrawY = 0;

    bool m_bAutoSave = false;
    bool m_bLogAsPacket = true;
    GraphReportLog m_reportLog;

    bool m_bFullScreen = false;
    QWidget* m_pOldParent = nullptr;
    QRect m_wpNormal;

    QTimer* m_pRepaintTimer = nullptr;
    CMFCToolTip m_ToolTip;
    QMenu* m_pMenu = nullptr;
    std::map<int, QAction*> m_menuCommands;

    ControlMap m_controls;
    GraphPacketList* m_pPackets = nullptr;
    QTableView* m_ListPackets = nullptr;
    CStatusButton* m_LampLine = nullptr;
    CStatusButton* m_LampLinearity = nullptr;
    QLabel* m_pStatisticsText = nullptr;
    QLabel* m_pFirstPoint = nullptr;
    QWidget* m_pBuilt = nullptr;  // control 1002: the page is built once it exists
    LiveArea* m_pArea = nullptr;
    QComboBox* m_pRedraw = nullptr;
};
