/*
 * Runs the page that shows incoming touch reports as a drawing and as list rows, and edits the
 * gesture definitions used to name them. A good packet goes into the model at once, but its list
 * row and the redraw wait for a timer tick, so a burst of reports costs one repaint. OnInitDialog
 * has to build the widgets before the page is activated; activation starts the timer and
 * deactivation stops it. Definitions are loaded during that build, changed through the settings
 * child and written back in OnDestroy if they changed.
 */
#include "shell/points/CPointsDlg.h"

#include "core/LinkGate.h"
#include "core/ProtocolIndex.h"
#include "core/Records.h"
#include "hidbridge.h"
#include "platform/Clock.h"
#include "shell/CommTable.h"
#include "shell/MessageBox.h"
#include "shell/ShowStatus.h"
#include "shell/points/CPointSetPage.h"
#include "shell/points/GestureListModel.h"
#include "shell/points/PointLog.h"
#include "shell/points/PointsPainter.h"
#include "shell/widgets/ItemTextFit.h"
#include "shell/widgets/LiveArea.h"
#include "shell/widgets/LiveTableView.h"

#include <qdrawutil.h>
#include <QFileDialog>
#include <QFontDatabase>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QScreen>
#include <QTableView>
#include <QTableWidget>

#include <algorithm>

namespace {

// Allows at most 50 repaints a second, however fast reports come.
constexpr int kRepaintMs = 20;
// Space kept between the drawing area and the page's edges outside full screen.
constexpr int kDrawMargin = 4;
constexpr int kSetPageWidth = 330;

const QString kCaption = QStringLiteral("Points");

// Lower-case hex without leading zeros, the same form as in the settings child's code list: 10
// gives 0xa.
QString codeText(std::uint8_t code) {
    return QStringLiteral("0x%1").arg(code, 0, 16);
}

// Halves toward minus infinity, as the margins around a narrower area are split.
int halfFloor(std::int64_t v) {
    // 5 gives 2 and -5 gives -3, where plain integer division would give -2.
    return static_cast<int>(v >= 0 ? v / 2 : -((-v + 1) / 2));
}

QString askLogFileName(QWidget* parent) {
    QFileDialog dialog(parent);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("log"));
    dialog.setNameFilter(QStringLiteral("Log files (*.log)"));
    // A cancelled dialog and one without a file both give an empty string, so the caller has one
    // case to test.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return {};
    }
    return dialog.selectedFiles().constFirst();
}

}  // namespace

// Sets up the timer without starting it; the child widgets are left to OnInitDialog.
CPointsDlg::CPointsDlg() : m_strGestureDefPath(GestureDefPath()) {
    setObjectName(QStringLiteral("CPointsDlg"));
    m_repaintTimer.setObjectName(QStringLiteral("repaintTimer"));
    m_repaintTimer.setParent(this);
    m_repaintTimer.setInterval(kRepaintMs);
    m_repaintTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_repaintTimer, &QTimer::timeout, this, &CPointsDlg::OnRepaintTick);
}

CPointsDlg::~CPointsDlg() = default;

QWidget* CPointsDlg::Control(int id) const {
    switch (id) {
        case 1000:
            return m_pBuilt;
        case 1073:
            return m_pList1073;
        case 1074:
            return m_pList1074;
        default:
            // Other numbers belong to the settings child, or to nobody while there is none.
            return m_pSetPage != nullptr ? m_pSetPage->Control(id) : nullptr;
    }
}

QRect CPointsDlg::DrawRect() const {
    // Cuts and margins can push the right edge past the left one. With left at 4 and right at 2
    // the width becomes 0, not -2.
    return QRect(m_rcLeft, m_rcTop, std::max(0, m_rcRight - m_rcLeft), std::max(0, m_rcBottom - m_rcTop));
}

void CPointsDlg::OnInitDialog() {
    // The area widget calls back into PaintArea, so the page holds the drawing code and the widget
    // holds only the place.
    m_pArea = new LiveArea(*this, [this](QPainter& p) { PaintArea(p); });
    m_pSetPage = new CPointSetPage(*this, this);
    m_pSetPage->setFixedSize(kSetPageWidth, m_pSetPage->sizeHint().height());

    m_pGestureList = new GestureListModel(this);
    m_pList1073 = new LiveTableView(this);
    m_pList1073->setProperty("ctrlId", 1073);
    m_pList1073->setModel(m_pGestureList);
    m_pList1073->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_pList1073->setSelectionMode(QAbstractItemView::SingleSelection);
    m_pList1073->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_pList1073->setShowGrid(true);
    m_pList1073->verticalHeader()->hide();
    m_pList1073->verticalHeader()->setDefaultSectionSize(m_pList1073->fontMetrics().height() + 4);
    m_pList1073->horizontalHeader()->setHighlightSections(false);
    // Wide enough for a definition's name in this font.
    m_pList1073->setColumnWidth(
        0, std::max(50, m_pList1073->fontMetrics().horizontalAdvance(QStringLiteral("Move Right")) + 12));
    m_pList1073->setColumnWidth(1, 300);
    // Wider where a title needs more in this font; rows widen their columns as they come.
    controls::WidenColumnsToTexts(*m_pList1073);
    m_pList1073->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_pList1073, &QWidget::customContextMenuRequested, this, &CPointsDlg::ShowGestureListMenu);

    m_pList1074 = new QTableWidget(0, 2, this);
    m_pList1074->setProperty("ctrlId", 1074);
    m_pList1074->setHorizontalHeaderLabels({QStringLiteral("Gesture Name"), QStringLiteral("Code")});
    m_pList1074->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_pList1074->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_pList1074->setShowGrid(true);
    m_pList1074->verticalHeader()->hide();
    m_pList1074->verticalHeader()->setDefaultSectionSize(m_pList1074->fontMetrics().height() + 4);
    m_pList1074->horizontalHeader()->setHighlightSections(false);
    m_pList1074->setColumnWidth(0, 100);
    m_pList1074->setColumnWidth(1, 150);
    connect(m_pList1074, &QTableWidget::cellActivated, this,
            [this](int row, int) { OnGestureDefActivate(row); });

    // Starts from an empty model and the definitions on disk. The timer stays off until
    // OnPageActivate.
    m_model = PointsModel();
    LoadGestureDefinitions();
    m_repaintTimer.stop();
    m_bFullScreen = false;

    // Key presses go to the focused child, so the page filters its children's events to see Enter
    // and Escape first. The loop reaches only widgets that already exist: a control made after it
    // would escape PreTranslateMessage.
    for (QWidget* w : findChildren<QWidget*>()) {
        w->installEventFilter(this);
    }
    // Made last: the layout waits for it.
    m_pBuilt = new QLabel(QStringLiteral("Points dlg"), this);
    m_pBuilt->setProperty("ctrlId", 1000);
    m_pBuilt->hide();
    // Earlier calls returned at once because m_pBuilt was not set, so the first real layout has to
    // be asked for here.
    OnSize();
}

void CPointsDlg::OnDestroy() {
    // Leaving full screen puts the page back under its former parent before it is torn down.
    if (m_bFullScreen) {
        m_pSetPage->SetFullScreenCheck(false);
        SetFullScreen(false);
    }
    m_repaintTimer.stop();
    SaveGestureDefinitions();
}

void CPointsDlg::OnPageActivate() {
    // Skipped while a flow holds the link: it would take the chip out of the flow's mode.
    if (const GateLease lease = TheLinkGate().Take()) {
        if (CComm* comm = CurrentComm()) {
            ShowCommStatus(comm->EnterWorkMode());
        }
    }
    // From here on the lease no longer matters: the page starts repainting even when a flow holds
    // the link.
    KV_Win7_Setting(g_LinkConf.nProtocol == kWin7Protocol ? 1 : 0);
    m_repaintTimer.start();
    m_model.ResetRate();
    // Makes the first tick repaint even if no report has come yet.
    m_bDrawingChanged = true;
}

void CPointsDlg::OnPageDeactivate() {
    m_repaintTimer.stop();
    // With the timer stopped no tick would move the waiting rows, so they go into the list now.
    FlushGestureRows();
}

void CPointsDlg::OnRepaintTick() {
    // Only what changed since the last tick: the rows of the reports that came, and the drawing
    // area when a report, an activation or a rate gone stale changed what it shows.
    FlushGestureRows();
    // The time comes from the same clock and in the same unit as the one given to Consume in
    // OnTouchPacket.
    if (m_model.ExpireRate(
            std::chrono::duration_cast<std::chrono::nanoseconds>(platform::clock().now()).count())) {
        m_bDrawingChanged = true;
    }
    if (m_bDrawingChanged) {
        m_bDrawingChanged = false;
        m_pArea->update();
    }
}

void CPointsDlg::FlushGestureRows() {
    if (!m_pendingRows.empty()) {
        m_pGestureList->AddRows(std::move(m_pendingRows));
    }
    // A moved-from container need not be empty, so it is cleared before new rows are added to it.
    m_pendingRows.clear();
}

void CPointsDlg::OnPageRefresh() {
    OnSize();
}

void CPointsDlg::OnTouchPacket(const TouchPacket& packet, CommStatus status) {
    // A bad status is only reported: the packet is not consumed, no row is added and the drawing
    // stays as it is.
    if (status != comm_status::kOk) {
        PostPageMessage(this, WM_COMM_STATUS, status);
        return;
    }
    const QRect draw = DrawRect();
    m_model.Consume(packet, g_PanelConf, draw.width(), draw.height(),
                    std::chrono::duration_cast<std::chrono::nanoseconds>(platform::clock().now()).count());
    m_bDrawingChanged = true;
    // Has to follow Consume, because the row's texts are taken from the model's current state.
    UpdateGestureList();
    PostPageMessage(this, WM_COMM_STATUS, comm_status::kOk);
}

void CPointsDlg::UpdateGestureList() {
    // The row goes into the list at the next repaint tick, with the other rows that came by then:
    // the list is drawn once for them all, not once per report.
    m_pendingRows.push_back({m_model.GestureText(m_GestureDefs), m_model.CoordinateText()});
}

void CPointsDlg::resizeEvent(QResizeEvent* event) {
    CPageDlg::resizeEvent(event);
    OnSize();
}

void CPointsDlg::OnSize() {
    // Resize events can arrive before OnInitDialog has made the widgets that are used below.
    if (m_pBuilt == nullptr) {
        return;
    }
    const int sW = m_pSetPage->width();
    const int sH = m_pSetPage->height();
    int cW = width();
    int cH = height();
    // In full screen the layout goes by the screen's size, so it does not depend on the window
    // having reached that size yet.
    if (m_bFullScreen && screen() != nullptr) {
        cW = screen()->geometry().width();
        cH = screen()->geometry().height();
    }
    // Full screen takes the whole width, which also puts the lists, placed at x = AW, just past
    // the right edge. Otherwise a page 800 wide with the 330 wide settings child leaves 470.
    const int AW = std::max(0, m_bFullScreen ? cW : cW - sW);
    const int AH = std::max(0, cH);

    // The drawing area takes the panel's proportions, centred in the space left of the lists.
    int left = 0;
    int top = 0;
    int right = AW;
    int bottom = AH;
    const std::int64_t maxX = g_PanelConf.nMaxX;
    const std::int64_t maxY = g_PanelConf.nMaxY;
    if (maxX > 0 && maxY > 0 && AW > 0 && AH > 0) {
        // A panel narrower in proportion than the space gets the full height and bars at the
        // sides, another gets the full width and bars above and below. For a 1000 x 1000 panel, a
        // space of 900 x 600 gives a drawn width of 600 and a margin of 150, so left is 150 and
        // right 750. A space of 470 x 600 gives a height of 470 and a margin of 65, so top is 65
        // and bottom 535.
        if (static_cast<double>(maxX) / static_cast<double>(maxY) <
            static_cast<double>(AW) / static_cast<double>(AH)) {
            // The product is formed in 64 bits and divided last, which avoids both int overflow
            // and the loss from an early division.
            const std::int64_t drawn = AH * maxX / maxY;
            const int m = halfFloor(AW - drawn);
            left = m;
            right = AW - m;
        } else {
            const std::int64_t drawn = AW * maxY / maxX;
            const int m = halfFloor(AH - drawn);
            top = m;
            bottom = AH - m;
        }
    }
    // A cut that would bring the edge to 0 or below is dropped from the member itself, so it does
    // not return when the page grows again.
    if (right - m_nRedrawX <= 0) {
        m_nRedrawX = 0;
    }
    if (bottom - m_nRedrawY <= 0) {
        m_nRedrawY = 0;
    }
    right -= m_nRedrawX;
    bottom -= m_nRedrawY;
    // The margin leaves room for the frame that paintEvent draws around the area.
    if (!m_bFullScreen) {
        left += kDrawMargin;
        top += kDrawMargin;
        right -= kDrawMargin;
        bottom -= kDrawMargin;
    }
    m_rcLeft = left;
    m_rcTop = top;
    m_rcRight = right;
    m_rcBottom = bottom;
    m_pArea->setGeometry(DrawRect());

    const int listsHeight = std::max(0, cH - sH);
    // The gesture list gets 60 percent and the definition list 40, both truncated: of 501 pixels
    // they take 300 and 200, and one stays free.
    const int gestureHeight = static_cast<int>(listsHeight * 0.6);
    m_pSetPage->move(AW, cH - sH);
    m_pSetPage->show();
    m_pList1073->setGeometry(AW, 0, sW, gestureHeight);
    m_pList1074->setGeometry(AW, gestureHeight, sW, static_cast<int>(listsHeight * 0.4));
    update();
}

void CPointsDlg::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (m_bFullScreen) {
        p.fillRect(rect(), Qt::black);
    }
    // The frame is drawn outside DrawRect, since the area widget covers everything within it.
    const int edge = m_bFullScreen ? 1 : kDrawMargin;
    qDrawShadePanel(&p, DrawRect().adjusted(-edge, -edge, edge, edge), palette(), true, 1);
}

void CPointsDlg::PaintArea(QPainter& p) const {
    static const QFont font = [] {
        QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        f.setStyleHint(QFont::TypeWriter);
        return f;
    }();
    // Only the size is passed on, because the painter of the area widget counts from that widget's
    // own corner.
    PaintPoints(p, m_model, DrawRect().size(), g_LinkConf.nProtocol, g_PanelConf.bPointId != 0, font);
}

void CPointsDlg::mouseDoubleClickEvent(QMouseEvent* event) {
    if (m_bFullScreen) {
        m_pSetPage->SetFullScreenCheck(false);
        SetFullScreen(false);
    }
    CPageDlg::mouseDoubleClickEvent(event);
}

bool CPointsDlg::eventFilter(QObject* watched, QEvent* event) {
    // Returning true stops the key here, so the focused child never gets it.
    if (event->type() == QEvent::KeyPress && PreTranslateMessage(static_cast<QKeyEvent*>(event))) {
        return true;
    }
    return CPageDlg::eventFilter(watched, event);
}

bool CPointsDlg::PreTranslateMessage(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // Enter is swallowed without any action, so it does not activate a row of the
            // definition list either.
            return true;
        case Qt::Key_Escape:
            if (m_bFullScreen) {
                m_pSetPage->SetFullScreenCheck(false);
                SetFullScreen(false);
            }
            // Escape is swallowed outside full screen as well.
            return true;
        default:
            return false;
    }
}

void CPointsDlg::SetFullScreen(bool on) {
    if (on == m_bFullScreen) {
        return;
    }
    if (on) {
        // Parent, geometry and screen are read before setParent, which makes the page a window of
        // its own and would change the answers.
        m_pOldParent = parentWidget();
        m_normalGeometry = geometry();
        // Set before the window changes, so that resize events on the way already lay the page out
        // for full screen.
        m_bFullScreen = true;
        QScreen* const where = screen();
        setParent(nullptr, Qt::Window | Qt::FramelessWindowHint);
        // The whole screen the page was on, also where no window manager applies the full-screen
        // state.
        if (where != nullptr) {
            setGeometry(where->geometry());
        }
        showFullScreen();
    } else {
        m_bFullScreen = false;
        setParent(m_pOldParent, Qt::Widget);
        setGeometry(m_normalGeometry);
        // setParent hides a widget, so it has to be shown again explicitly.
        show();
    }
    OnSize();
}

void CPointsDlg::SetRedrawCuts(int x, int y) {
    m_nRedrawX = std::clamp(x, 0, 2000);
    m_nRedrawY = std::clamp(y, 0, 2000);
    // The layout is queued and runs once the list's signal handler has returned to the event loop.
    // As the page is the call's context, the call is dropped if the page is gone by then.
    QMetaObject::invokeMethod(
        this, [this] { OnSize(); }, Qt::QueuedConnection);
}

void CPointsDlg::ShowGestureListMenu(const QPoint& pos) {
    QMenu menu(this);
    QAction* clear = menu.addAction(QStringLiteral("Clear"));
    QAction* save = menu.addAction(QStringLiteral("Save Log"));
    menu.addSeparator();
    menu.addAction(QStringLiteral("Change List"))->setEnabled(false);
    menu.addAction(QStringLiteral("Close DataPacket"))->setEnabled(false);
    // exec gives null when the menu is dismissed, which matches neither branch below.
    QAction* chosen = menu.exec(m_pList1073->viewport()->mapToGlobal(pos));
    if (chosen == clear) {
        OnClearList();
    } else if (chosen == save) {
        OnSaveLog();
    }
}

void CPointsDlg::OnClearList() {
    // Rows still waiting are dropped too; otherwise the next tick would put them into the list
    // just cleared.
    m_pendingRows.clear();
    m_pGestureList->Clear();
}

void CPointsDlg::OnSaveLog() {
    // An empty answer cancels.
    const QString path = askLogFileName(this);
    if (path.isEmpty()) {
        return;
    }
    // Brings in the rows received since the last tick, including those that came while the dialog
    // was open, so the log holds them too.
    FlushGestureRows();
    WritePointLog(path, m_pGestureList->Rows());
}

void CPointsDlg::OnGestureDefActivate(int row) {
    if (row < 0 || static_cast<std::size_t>(row) >= m_GestureDefs.Size()) {
        return;
    }
    // List rows and definitions share their order, because FillDefinitionList writes definition i
    // into row i.
    const GestureDef& def = m_GestureDefs.Defs()[static_cast<std::size_t>(row)];
    m_pSetPage->ShowDefinition(def.name, def.code);
}

void CPointsDlg::AddGesture(const QString& name, std::uint8_t code) {
    // Only Added gets past the switch. The other results tell the user and leave both the changed
    // mark and the list alone.
    switch (m_GestureDefs.Add(name, code)) {
        case GestureTable::AddResult::Taken:
            ShowMessageBox(this, QStringLiteral("This m_Gesture has been defined!"), kCaption,
                           QMessageBox::Warning);
            return;
        case GestureTable::AddResult::Full:
            ShowMessageBox(
                this,
                QStringLiteral("No more gesture definitions can be added (%1 at most).").arg(kMaxGestureDefs),
                kCaption, QMessageBox::Warning);
            return;
        case GestureTable::AddResult::Added:
            break;
    }
    m_bDefsChanged = true;
    FillDefinitionList();
}

void CPointsDlg::RemoveGesture(std::uint8_t code) {
    // A code without a definition changes nothing, so it does not cause the file to be written
    // either.
    if (m_GestureDefs.Remove(code)) {
        m_bDefsChanged = true;
        FillDefinitionList();
    }
}

void CPointsDlg::FillDefinitionList() {
    const auto& defs = m_GestureDefs.Defs();
    // Shrinking the count drops surplus rows after a removal; setItem then replaces the remaining
    // items, and the table widget owns and frees them.
    m_pList1074->setRowCount(static_cast<int>(defs.size()));
    for (std::size_t i = 0; i < defs.size(); ++i) {
        const int row = static_cast<int>(i);
        m_pList1074->setItem(row, 0, new QTableWidgetItem(defs[i].name));
        m_pList1074->setItem(row, 1, new QTableWidgetItem(codeText(defs[i].code)));
    }
    // Every definition's name and code whole (the columns never narrow).
    controls::WidenColumnsToTexts(*m_pList1074);
}

void CPointsDlg::LoadGestureDefinitions() {
    GestureFileResult loaded = LoadGestureDefs(m_strGestureDefPath);
    // Whatever the load returned is taken over, even after a failure, and counts as unchanged. A
    // failed load alone therefore never leads to a write in OnDestroy.
    m_GestureDefs.Assign(std::move(loaded.defs));
    m_bDefsChanged = false;
    FillDefinitionList();
    if (loaded.status == GestureFileResult::Status::Failed) {
        ShowMessageBox(this, QStringLiteral("Open m_Gesture definition file failed!"), kCaption,
                       QMessageBox::Critical);
    }
}

void CPointsDlg::SaveGestureDefinitions() {
    // An unchanged table is not written back: the file may hold more than the table could take.
    if (!m_bDefsChanged) {
        return;
    }
    // After a failure the changed mark stays set, so a later call tries again.
    if (SaveGestureDefs(m_strGestureDefPath, m_GestureDefs.Defs()) == GestureFileResult::Status::Failed) {
        ShowMessageBox(this, QStringLiteral("Save m_Gesture definition failed!"), kCaption,
                       QMessageBox::Critical);
        return;
    }
    m_bDefsChanged = false;
}
