#pragma once

#include "shell/CPageDlg.h"
#include "shell/points/GestureDefs.h"
#include "shell/points/PointLog.h"
#include "shell/points/PointsModel.h"

#include <QPointer>
#include <QRect>
#include <QTimer>

#include <vector>

class CPointSetPage;
class GestureListModel;
class LiveArea;
class QPainter;
class QLabel;
class QTableView;
class QTableWidget;

// The "Points" page: the chip's touch reports live. Every report updates the current points
// (PointsModel), mapped into a drawing area shaped like the panel; a 20 ms timer repaints it with
// a marker per point, the report's raw bytes, the points' coordinates and the rate of reports.
// Beside it: the gesture list (one row per report, newest first, with the gesture's name and the
// points), the gesture definitions and the settings child. The page can fill the screen.
class CPointsDlg : public CPageDlg {
    Q_OBJECT
public:
    CPointsDlg();
    ~CPointsDlg() override;

    // The control of that id: 1000 (hidden "Points dlg"), 1073 (gesture list), 1074 (definition
    // list), or one of the settings child; null for another id.
    QWidget* Control(int id) const;
    CPointSetPage* SetPage() const { return m_pSetPage; }
    const PointsModel& Model() const { return m_model; }
    const GestureTable& GestureDefs() const { return m_GestureDefs; }
    const GestureListModel& GestureList() const { return *m_pGestureList; }
    // The drawing area, in the page's coordinates.
    QRect DrawRect() const;
    bool IsFullScreen() const { return m_bFullScreen; }
    bool RepaintTimerActive() const { return m_repaintTimer.isActive(); }

    // The definitions file: GestureDefPath() unless set before the page is created.
    void SetGestureDefFile(const QString& path) { m_strGestureDefPath = path; }

    // Called by the settings child.
    void AddGesture(const QString& name, std::uint8_t code);
    void RemoveGesture(std::uint8_t code);
    void SetFullScreen(bool on);
    void SetRedrawCuts(int x, int y);

    // Commands of the gesture list's context menu.
    void OnClearList();
    void OnSaveLog();
    // A row of the definition list activated: the definition goes into the settings child.
    void OnGestureDefActivate(int row);

    // Enter is swallowed; Escape is swallowed and leaves full screen. True when the key was taken.
    bool PreTranslateMessage(QKeyEvent* event);

protected:
    void OnInitDialog() override;
    void OnDestroy() override;
    void OnPageActivate() override;
    void OnPageDeactivate() override;
    void OnPageRefresh() override;
    void OnTouchPacket(const TouchPacket& packet, CommStatus status) override;

    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OnSize();
    void UpdateGestureList();
    // The 20 ms repaint.
    void OnRepaintTick();
    // Draws the drawing area, its top-left corner at the painter's origin.
    void PaintArea(QPainter& p) const;
    void FlushGestureRows();
    void ShowGestureListMenu(const QPoint& pos);
    void FillDefinitionList();
    void LoadGestureDefinitions();
    void SaveGestureDefinitions();

    PointsModel m_model;
    GestureTable m_GestureDefs;
    bool m_bDefsChanged = false;
    QString m_strGestureDefPath;

    QLabel* m_pBuilt = nullptr;  // control 1000: its existence tells the layout the page is built
    LiveArea* m_pArea = nullptr;
    QTableView* m_pList1073 = nullptr;
    GestureListModel* m_pGestureList = nullptr;
    QTableWidget* m_pList1074 = nullptr;
    CPointSetPage* m_pSetPage = nullptr;

    QTimer m_repaintTimer;
    bool m_bDrawingChanged = false;
    std::vector<GestureListRow> m_pendingRows;
    // The drawing area as left, top, right and bottom edges (right and bottom exclusive).
    int m_rcLeft = 0;
    int m_rcTop = 0;
    int m_rcRight = 0;
    int m_rcBottom = 0;
    int m_nRedrawX = 0;
    int m_nRedrawY = 0;

    bool m_bFullScreen = false;
    QPointer<QWidget> m_pOldParent;
    QRect m_normalGeometry;
};
