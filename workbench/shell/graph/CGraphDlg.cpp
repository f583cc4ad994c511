/*
 * Draws the touch traces of incoming reports, lists their raw packets and shows the results of a
 * line and a linearity test beside them. OnTouchPacket records each good report's mapped points in
 * m_state under its mutex and queues the list row and the first point's label; a 20 ms timer
 * flushes both and repaints the drawing area when something changed. A statistics thread works on
 * the same m_state and posts lamp states and text back to the GUI thread. OnPageActivate starts
 * timer and thread, OnPageDeactivate stops them. Layout and painting do nothing until OnInitDialog
 * has made m_pBuilt.
 */
#include "shell/graph/CGraphDlg.h"

#include "core/ChipConfProfile.h"
#include "core/LinkGate.h"
#include "core/MapTouchPoint.h"
#include "core/NumberText.h"
#include "core/ProtocolIndex.h"
#include "core/Records.h"
#include "hidbridge.h"
#include "platform/Clock.h"
#include "shell/CommTable.h"
#include "shell/CrossThreadSend.h"
#include "shell/MessageBox.h"
#include "shell/ShowStatus.h"
#include "shell/graph/GraphLayout.h"
#include "shell/graph/GraphLogFormat.h"
#include "shell/widgets/CStatusButton.h"
#include "shell/widgets/ItemTextFit.h"
#include "shell/widgets/LiveArea.h"
#include "shell/widgets/LiveTableView.h"

#include <qdrawutil.h>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QScreen>
#include <QTableView>
#include <QTimer>

#include <chrono>
#include <optional>
#include <ranges>
#include <utility>

namespace {

// Controls of the page's template.
enum : int {
    // A hidden widget made last; its presence tells the layout and paint code that the other
    // controls exist.
    IDC_BUILT = 1002,
    IDC_FIRST_POINT = 1003,
    IDC_GROUP_SETTING = 1012,
    IDC_GROUP_LINE = 1013,
    IDC_GROUP_LINEARITY = 1014,
    IDC_PACKETS = 1051,
    IDC_LINE_TIMES = 1076,
    IDC_REDRAW = 1078,
    IDC_MULTI_POINTS = 1091,
    IDC_ONCE = 1092,
    IDC_DRAW_GRID = 1093,
    IDC_ADD_CURSOR = 1098,
    IDC_SPACER = 1099,
    IDC_FULL_SCREEN = 1100,
    IDC_AUTO_SAVE = 1101,
    IDC_LAMP_LINE = 1103,
    IDC_LAMP_LINEARITY = 1127,
    IDC_LINE_TIMES_LABEL = 1128,
    IDC_LINE_DIS_LABEL = 1129,
    IDC_LINE_DIS = 1130,
    IDC_LINEARITY_DIS_LABEL = 1131,
    IDC_LINEARITY_DIS = 1132,
    IDC_LINE_TIMES_UNIT = 1133,
    IDC_LINE_DIS_UNIT = 1134,
    IDC_LINEARITY_DIS_UNIT = 1135,
    IDC_STATISTICS = 1257,
    IDC_REDRAW_LABEL = 1265,
};

// Commands of the list's context menu.
enum : int {
    ID_CLEAR = 32772,
    ID_SAVE_LOG = 32773,
    ID_CHANGE_LIST = 32777,
    ID_CLOSE_DATAPACKET = 32778,
};

// The names under which the settings are stored. Changing one, spelling included, cuts the page
// off from the value saved before.
constexpr const char* kKeyTestLineTimes = "TestLineTimes";
constexpr const char* kKeyTestLineDis = "TestLineDis";
constexpr const char* kKeyTestLinerityDis = "TestLinerityDis";
constexpr const char* kKeyMultiPoints = "MultiPoints";
constexpr const char* kKeyGraphMode = "GraphMode";
constexpr const char* kKeyAnalyzeData = "AnalyzeData";

// Milliseconds between repaint ticks, so about 50 redraws a second at most, however fast reports
// come.
constexpr int kRepaintMs = 20;
constexpr int kRedrawItems = 2001;

// In both questions Yes means coordinates; OnAutoSaveLog keeps the answer inverted, in
// m_bLogAsPacket.
const char* const kSaveLogQuestion =
    "To convert into point coordinates?\r\nSelect Yes, will save as point coordinates;\r\n"
    "Select No, will save as data packet.";
const char* const kAutoLogQuestion =
    "Save as point coordinates?\r\nSelect Yes, will save as point coordinates;\r\n"
    "Select No, will save as data packet.";

// The statistics text breaks its lines with a lone CR as well as with CR LF; a label breaks them
// only at LF. Four lines: minimum, maximum and average time, then the counts.
constexpr int kStatisticsLines = 4;

// CR LF is replaced first: the other way round its CR would become a line break of its own, and
// each such line end would show as two.
QString StatisticsLines(const std::string& text) {
    QString shown = QString::fromStdString(text);
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return shown;
}

// An answer other than Yes counts as No, which the callers take as "save as data packet".
bool AskYesNoBox(QWidget* parent, const QString& text, const QString& caption) {
    QString shown = text;
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return ShowMessageBox(parent, shown, caption, QMessageBox::Question,
                          QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

// Returns an empty name when the dialog is cancelled; the callers then open and write no file.
QString AskLogFileName(QWidget* parent) {
    QFileDialog dialog(parent);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("log"));
    dialog.setNameFilter(QStringLiteral("Log files (*.log)"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return QString();
    }
    return dialog.selectedFiles().constFirst();
}

// A slot with another event is passed over when OnTouchPacket looks for the first touching point.
bool IsTouchEvent(std::uint8_t event) {
    return event == kEventDown || event == kEventContact;
}

}  // namespace

// The limits are read before BuildControls puts them into the edits. The saving code reaches its
// two dialogs through m_askYesNo and m_askSaveFileName, not directly.
CGraphDlg::CGraphDlg() {
    m_limits.nTestLineTimes = ReadChipConfInt(kKeyTestLineTimes, 5);
    m_limits.nTestLineDis = ReadChipConfInt(kKeyTestLineDis, 9);
    m_limits.nTestLinerityDis = ReadChipConfInt(kKeyTestLinerityDis, 9);
    m_askYesNo = [this](const QString& text, const QString& caption) {
        return AskYesNoBox(this, text, caption);
    };
    m_askSaveFileName = [this] { return AskLogFileName(this); };
}

// Joins the statistics thread before member destruction begins, since the thread uses m_state,
// m_limits and m_pStatistics.
CGraphDlg::~CGraphDlg() {
    StopStatistics();
}

QWidget* CGraphDlg::Register(int id, QWidget* widget) {
    return m_controls.Add(id, widget);
}

QWidget* CGraphDlg::Control(int id) const {
    return m_controls.Get(id);
}

QAction* CGraphDlg::MenuCommand(int id) const {
    const auto it = m_menuCommands.find(id);
    return it == m_menuCommands.end() ? nullptr : it->second;
}

void CGraphDlg::OnInitDialog() {
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    // Made before its siblings, so it lies at the bottom of the stacking order and those made
    // later, such as the first point's label, stay visible where they overlap it.
    m_pArea = new LiveArea(*this, [this](QPainter& painter) { PaintArea(painter); });
    BuildControls();
    m_ToolTip.SetParent(this);
    BuildMenu();
    // Needs the list view from BuildControls and the "Change List" action from BuildMenu, so it
    // comes after both.
    BuildPacketList();

    {
        // The pattern for each change this page makes to m_state: take its mutex, change it, call
        // NoteChange before letting go.
        std::lock_guard lock(m_state.mutex);
        m_state.traces.EmptyAll();
        m_state.NoteChange();
    }
    m_ptFirst = {kEmptyCoordinate, kEmptyCoordinate};

    // Both flags are 0 or 1, and a stored value other than 0 counts as 1. They run opposite to
    // their boxes: a checked box means 0. The default 1 thus leaves both unchecked, which draws
    // one trace and lets strokes pile up.
    m_nMultiPoints = ReadChipConfInt(kKeyMultiPoints, 1) == 0 ? 0 : 1;
    m_nGraphMode = ReadChipConfInt(kKeyGraphMode, 1) == 0 ? 0 : 1;
    // setChecked does not emit clicked, so OnMultiPoints and OnOnce do not run here.
    static_cast<QCheckBox*>(Control(IDC_MULTI_POINTS))->setChecked(m_nMultiPoints == 0);
    static_cast<QCheckBox*>(Control(IDC_ONCE))->setChecked(m_nGraphMode == 0);

    SetLampState(GraphLamp::Line, 1);
    SetLampState(GraphLamp::Linearity, 1);
    m_wpNormal = geometry();
    m_bFullScreen = false;

    // Set up but not started: OnPageActivate does that. As long as it is not running, rows and
    // label changes are applied at once instead of being queued.
    m_pRepaintTimer = new QTimer(this);
    m_pRepaintTimer->setObjectName(QStringLiteral("repaintTimer"));
    m_pRepaintTimer->setInterval(kRepaintMs);
    m_pRepaintTimer->setTimerType(Qt::PreciseTimer);
    connect(m_pRepaintTimer, &QTimer::timeout, this, &CGraphDlg::OnRepaintTick);

    // The page is built: layouts take effect from now on.
    m_pBuilt = Register(IDC_BUILT, new QWidget(this));
    m_pBuilt->hide();
    // Resize events that came before m_pBuilt existed were ignored, so the first layout is made
    // here. resizeEvent does not use its argument, hence the null.
    resizeEvent(nullptr);
}

// Makes the controls and registers them under their ids. Those with a group box as parent are
// placed relative to that box and are hidden and shown with it, which the full screen code relies
// on.
void CGraphDlg::BuildControls() {
    auto* list = new LiveTableView(this);
    m_ListPackets = list;
    Register(IDC_PACKETS, list);

    auto* setting =
        static_cast<QGroupBox*>(Register(IDC_GROUP_SETTING, new QGroupBox(QStringLiteral("Setting"), this)));
    auto* line =
        static_cast<QGroupBox*>(Register(IDC_GROUP_LINE, new QGroupBox(QStringLiteral("Test Line"), this)));
    auto* linearity = static_cast<QGroupBox*>(
        Register(IDC_GROUP_LINEARITY, new QGroupBox(QStringLiteral("Test Linearity"), this)));

    m_LampLine = new CStatusButton(QStringLiteral("Test Line"), line);
    Register(IDC_LAMP_LINE, m_LampLine);
    m_LampLinearity = new CStatusButton(QStringLiteral("Test Linearity"), linearity);
    Register(IDC_LAMP_LINEARITY, m_LampLinearity);

    const auto label = [this](int id, const char* text, QWidget* parent) {
        return static_cast<QLabel*>(Register(id, new QLabel(QString::fromLatin1(text), parent)));
    };
    const auto edit = [this](int id, int value, QWidget* parent) {
        auto* e = new QLineEdit(QString::number(value), parent);
        Register(id, e);
        return e;
    };
    label(IDC_LINE_TIMES_LABEL, "Time:", line);
    auto* times = edit(IDC_LINE_TIMES, m_limits.nTestLineTimes.load(), line);
    label(IDC_LINE_TIMES_UNIT, "ms", line);
    label(IDC_LINE_DIS_LABEL, "Distance:", line);
    auto* lineDis = edit(IDC_LINE_DIS, m_limits.nTestLineDis.load(), line);
    label(IDC_LINE_DIS_UNIT, "Pixel", line);
    label(IDC_LINEARITY_DIS_LABEL, "Distance:", linearity);
    auto* linearityDis = edit(IDC_LINEARITY_DIS, m_limits.nTestLinerityDis.load(), linearity);
    label(IDC_LINEARITY_DIS_UNIT, "Pixel", linearity);
    // Connected after the edits got their first text, so filling them does not run ReadLimitEdit.
    // From here on a change that leaves a readable number takes effect at once, also for a running
    // statistics thread.
    connect(times, &QLineEdit::textChanged, this,
            [this, times] { ReadLimitEdit(times, m_limits.nTestLineTimes); });
    connect(lineDis, &QLineEdit::textChanged, this,
            [this, lineDis] { ReadLimitEdit(lineDis, m_limits.nTestLineDis); });
    connect(linearityDis, &QLineEdit::textChanged, this,
            [this, linearityDis] { ReadLimitEdit(linearityDis, m_limits.nTestLinerityDis); });

    m_pStatisticsText = label(IDC_STATISTICS, "", this);
    m_pStatisticsText->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label(IDC_SPACER, "", this);

    // The handlers hang on clicked, not toggled: they run for the user's clicks, while code can
    // set a box, as LeaveFullScreen's callers do, without starting its handler.
    const auto check = [this](int id, const char* text, QWidget* parent, void (CGraphDlg::*handler)()) {
        auto* box = new QCheckBox(QString::fromLatin1(text), parent);
        Register(id, box);
        if (handler != nullptr) {
            connect(box, &QCheckBox::clicked, this, handler);
        }
        return box;
    };
    check(IDC_MULTI_POINTS, "Multi Points", setting, &CGraphDlg::OnMultiPoints);
    check(IDC_ONCE, "Once", setting, &CGraphDlg::OnOnce);
    check(IDC_ADD_CURSOR, "Add Cursor", setting, &CGraphDlg::OnAddCursor);
    check(IDC_FULL_SCREEN, "Full Screen", setting, &CGraphDlg::OnFullScreen);
    check(IDC_AUTO_SAVE, "Auto Save Log", setting, &CGraphDlg::OnAutoSaveLog);
    // The paint reads this one's state: the next repaint draws or erases the grid.
    check(IDC_DRAW_GRID, "Draw Grid", setting, &CGraphDlg::MarkDrawingChanged);

    label(IDC_REDRAW_LABEL, "Redraw:", setting);
    m_pRedraw = new QComboBox(setting);
    Register(IDC_REDRAW, m_pRedraw);
    QStringList items;
    items.reserve(kRedrawItems);
    items << QStringLiteral("-0 pixel");
    // The index doubles as the number of pixels: item 120 reads "-120 pixels", and OnRedrawChange
    // stores 120. Items must therefore stay in order and without gaps.
    for (int i = 1; i < kRedrawItems; ++i) {
        items << QStringLiteral("-%1 pixels").arg(i);
    }
    m_pRedraw->addItems(items);
    m_pRedraw->setCurrentIndex(0);
    m_pRedraw->setMaxVisibleItems(20);
    // activated comes from the user's choice alone, so LayoutControls can set the index back to 0
    // without being called again through OnRedrawChange.
    connect(m_pRedraw, &QComboBox::activated, this, &CGraphDlg::OnRedrawChange);

    m_pFirstPoint = label(IDC_FIRST_POINT, "", this);
    m_pFirstPoint->hide();

    // Mouse moves over a child go to that child, not to the page. Tracking makes them come without
    // a pressed button, and the filter lets eventFilter pass them to the tool tip.
    for (QWidget* control : std::as_const(m_controls) | std::views::values) {
        control->setMouseTracking(true);
        control->installEventFilter(this);
    }
}

void CGraphDlg::BuildMenu() {
    m_pMenu = new QMenu(this);
    const auto add = [this](int id, const char* text, bool checkable, void (CGraphDlg::*handler)()) {
        QAction* action = m_pMenu->addAction(QString::fromLatin1(text));
        action->setCheckable(checkable);
        m_menuCommands[id] = action;
        connect(action, &QAction::triggered, this, [this, action, checkable, handler] {
            // The handlers toggle their own check marks, as they do when called directly.
            if (checkable) {
                // Qt flips the mark before it emits triggered; this flips it back, so the handler
                // sees the state from before the click. With "Change List" off, Qt checks it, this
                // line unchecks it, and OnChangeList reads "off" and turns it on.
                action->setChecked(!action->isChecked());
            }
            (this->*handler)();
        });
    };
    add(ID_CLEAR, "Clear", false, &CGraphDlg::OnClearList);
    add(ID_SAVE_LOG, "Save Log", false, &CGraphDlg::OnSaveLog);
    m_pMenu->addSeparator();
    add(ID_CHANGE_LIST, "Change List", true, &CGraphDlg::OnChangeList);
    add(ID_CLOSE_DATAPACKET, "Close DataPacket", true, &CGraphDlg::OnCloseDataPacket);
}

// Connects the model to the view, then applies the stored column layout.
void CGraphDlg::BuildPacketList() {
    m_pPackets = new GraphPacketList(this);
    m_ListPackets->setModel(m_pPackets);
    m_ListPackets->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_ListPackets->setSelectionMode(QAbstractItemView::SingleSelection);
    m_ListPackets->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_ListPackets->setShowGrid(true);
    m_ListPackets->setWordWrap(false);
    m_ListPackets->verticalHeader()->hide();
    // Rows share one fixed height taken from the font, so none has to be measured as reports come
    // in.
    m_ListPackets->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_ListPackets->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    m_ListPackets->horizontalHeader()->setHighlightSections(false);
    // "Data" is far wider than the list: its caption stays in view at the left.
    m_ListPackets->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_ListPackets->setContextMenuPolicy(Qt::CustomContextMenu);
    // A scroll area such as this view reports the position in its viewport's coordinates, so the
    // viewport, not the view, maps it to the screen.
    connect(m_ListPackets, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { OnPacketListRClick(m_ListPackets->viewport()->mapToGlobal(pos)); });

    m_bAnalyzeData = ReadChipConfInt(kKeyAnalyzeData, 0) != 0;
    // The model gets its layout first, because ApplyListLayout sets the widths of the columns that
    // layout has.
    m_pPackets->SetAnalyzeLayout(m_bAnalyzeData);
    MenuCommand(ID_CHANGE_LIST)->setChecked(m_bAnalyzeData);
    ApplyListLayout();
}

// Sets the widths for the layout in m_bAnalyzeData: narrow columns of 36 pixels, one per byte
// column, or two columns of 1200 and 150. To be called after each change of the model's layout, as
// BuildPacketList and OnChangeList do.
void CGraphDlg::ApplyListLayout() {
    if (m_bAnalyzeData) {
        for (int c = 0; c < GraphPacketList::kByteColumns; ++c) {
            m_ListPackets->setColumnWidth(c, 36);
        }
    } else {
        m_ListPackets->setColumnWidth(0, 1200);
        m_ListPackets->setColumnWidth(1, 150);
    }
    // Wider where a title needs more in this font (rows widen their columns as they come).
    controls::WidenColumnsToTexts(*m_ListPackets);
}

// Ends the thread and the timer before the log is closed and the settings are stored. The limits
// come from m_limits, not from the edits, so an edit left empty stores the last number that could
// be read.
void CGraphDlg::OnDestroy() {
    StopStatistics();
    if (m_pRepaintTimer != nullptr) {
        m_pRepaintTimer->stop();
    }
    StopReportLog();
    WriteChipConfInt(kKeyTestLineTimes, m_limits.nTestLineTimes.load());
    WriteChipConfInt(kKeyTestLineDis, m_limits.nTestLineDis.load());
    WriteChipConfInt(kKeyTestLinerityDis, m_limits.nTestLinerityDis.load());
    WriteChipConfInt(kKeyMultiPoints, static_cast<int>(m_nMultiPoints));
    WriteChipConfInt(kKeyGraphMode, static_cast<int>(m_nGraphMode));
    WriteChipConfInt(kKeyAnalyzeData, m_bAnalyzeData ? 1 : 0);
}

// Asks the chip for work mode before the timer and the statistics start. Without the lease or a
// protocol object that step is left out, and the rest still runs.
void CGraphDlg::OnPageActivate() {
    // Skipped while a flow holds the link: it would take the chip out of the flow's mode.
    if (const GateLease lease = TheLinkGate().Take()) {
        if (CComm* comm = CurrentComm()) {
            ShowCommStatus(comm->EnterWorkMode());
        }
    }
    KV_Win7_Setting(g_LinkConf.nProtocol == kWin7Protocol ? 1 : 0);
    if (m_pRepaintTimer != nullptr) {
        m_pRepaintTimer->stop();
        m_pRepaintTimer->start();
    }
    StartStatistics();
}

void CGraphDlg::OnPageDeactivate() {
    if (m_pRepaintTimer != nullptr) {
        m_pRepaintTimer->stop();
    }
    // With the timer stopped no tick will apply what is queued, and a later report would go
    // straight into the list ahead of older rows. Hence first the stop, then the flush.
    FlushPacketRows();
    FlushFirstPointLabel();
    StopStatistics();
}

void CGraphDlg::OnPageRefresh() {
    LayoutControls();
}

void CGraphDlg::StartStatistics() {
    // Ends an earlier run first: its thread still uses the object that m_pStatistics is about to
    // replace.
    StopStatistics();
    GraphStatisticsHooks hooks;
    // The same clock stamps dwLastPacketTick in OnTouchPacket, so the thread can compare its ticks
    // with that time.
    hooks.tick = [] { return platform::clock().nowMs(); };
    hooks.wait = [](std::int64_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
    // Posted: the GUI thread may be waiting for this thread's end and must not be waited for.
    hooks.setLamp = [this](GraphLamp lamp, std::uint8_t state) {
        PostAcrossThreads(this, [this, lamp, state] { SetLampState(lamp, state); });
    };
    hooks.setText = [this](const std::string& text) {
        // The text is converted on the statistics thread and captured by value; the label is
        // touched in the posted call, on the GUI thread.
        PostAcrossThreads(this, [this, shown = StatisticsLines(text)] { m_pStatisticsText->setText(shown); });
    };
    // Must exist before the thread starts, as the thread's first steps dereference it.
    m_pStatistics = std::make_unique<GraphStatistics>(m_state, m_limits, std::move(hooks));
    m_statisticsThread = std::jthread([this](std::stop_token stop) {
        // Counts the threads now inside the statistics loop: up on entry, down once
        // GraphStatisticsThread has returned.
        ++m_nStatisticsThreads;
        GraphStatisticsThread(*m_pStatistics, platform::clock(), std::move(stop));
        --m_nStatisticsThreads;
    });
}

// Blocks the GUI thread until the statistics thread has ended, and only then frees the object it
// worked on. Called again, or with no thread started, it does nothing more.
void CGraphDlg::StopStatistics() {
    if (m_statisticsThread.joinable()) {
        m_statisticsThread.request_stop();
        m_statisticsThread.join();
    }
    m_pStatistics.reset();
}

void CGraphDlg::SetLampState(GraphLamp lamp, std::uint8_t state) {
    CStatusButton* button = lamp == GraphLamp::Line ? m_LampLine : m_LampLinearity;
    if (button != nullptr) {
        button->SetState(state);
    }
}

// Text without a number, as in an edit just emptied, leaves the last limit in force. The limit is
// atomic, yet it is written under the mutex so that a holder of the mutex sees it together with
// the noted change.
void CGraphDlg::ReadLimitEdit(QLineEdit* edit, std::atomic<int>& limit) {
    // The edit's text read as "%d": leading blanks, a sign and digits, anything after them ignored.
    if (const auto value = ScanDecimal(edit->text().toLatin1().toStdString())) {
        std::lock_guard lock(m_state.mutex);
        limit = *value;
        m_state.NoteChange();
    }
}

// Runs for each packet handed to the page. Status 0 alone records points, sets the label and asks
// for a redraw. With another status the packet still renews the time stamp, gets its list row, has
// its status posted and, with auto save on, goes into the log.
void CGraphDlg::OnTouchPacket(const TouchPacket& packet, CommStatus status) {
    const int slotCount = GraphSlotCount(g_PanelConf.nMaxPoints);
    const TouchFrame& frame = packet.frame;
    bool touching = false;
    const TouchPosition* first = nullptr;
    if (status == 0) {
        // With point ids, the first slot that is down or in contact gives the label's point: if
        // slot 0 has another event and slot 1 is in contact, slot 1 is taken. Without ids a count
        // above zero is enough for touching, and no first point is picked.
        if (g_PanelConf.bPointId != 0) {
            for (int i = 0; i < slotCount && frame.count != 0; ++i) {
                if (IsTouchEvent(frame.event[i])) {
                    first = &frame.position[i];
                    break;
                }
            }
            touching = first != nullptr;
        } else {
            touching = frame.count != 0;
        }
    }

    {
        std::lock_guard lock(m_state.mutex);
        m_state.dwLastPacketTick = platform::clock().nowMs();
        // Set for a packet of whatever status; RecordFrame clears it again when a good report
        // holds no touch.
        m_state.bTouching = true;
        if (status == 0) {
            RecordFrame(frame, slotCount, touching);
        }
        m_state.NoteChange();
    }
    if (status == 0) {
        m_bDrawingChanged = true;
    }
    if (status == 0) {
        // Three cases: a found point is shown, no touch hides the label, and a touch without point
        // ids leaves the label as it is.
        if (first != nullptr) {
            SetFirstPointLabel(*first);
        } else if (!touching) {
            SetFirstPointLabel(std::nullopt);
        }
    }

    // One text serves the list and the log, so both hold the same bytes of this packet.
    const std::string rawText = RawPacketText(packet.raw);
    AddPacketRow(rawText);
    PostPageMessage(this, WM_COMM_STATUS, status);
    if (m_bAutoSave) {
        WriteAutoLogLine(rawText);
    }
}

// Adds one good report to the traces; the caller holds m_state.mutex. A report without touch
// closes the stroke but is still appended below.
void CGraphDlg::RecordFrame(const TouchFrame& frame, int slotCount, bool touching) {
    GraphTraces& traces = m_state.traces;
    if (!touching) {
        m_state.bTouching = false;
        // Taken before the loop below appends this report: with 40 points in the first trace it
        // becomes 40, the stroke's length without the closing report.
        m_state.nEndCount = traces[0].count;
        m_bNewTouch = true;
    } else if (m_nGraphMode == 0 && m_bNewTouch) {
        // With "Once" checked, the first touching report after a lift empties the traces, so the
        // last stroke stays in view until a new one begins. m_bNewTouch then stays off until the
        // next lift; left on, each report would wipe the one before.
        for (int i = 0; i < slotCount; ++i) {
            traces[i].Empty();
        }
        m_canvas.Discard();
        m_bNewTouch = false;
    }
    // The origin is the drawing area's own corner, not the page's, because PaintArea paints in the
    // area's coordinates.
    const TouchArea area{0, 0, m_rcDraw.width(), m_rcDraw.height()};
    // No event is looked at here: each slot below slotCount is handed to Append, whether it
    // touches or not.
    for (int i = 0; i < slotCount; ++i) {
        const TouchPosition& chip = frame.position[i];
        std::int32_t x = static_cast<std::int32_t>(chip.x);
        std::int32_t y = static_cast<std::int32_t>(chip.y);
        MapTouchPoint(g_PanelConf, chip.x, chip.y, area, x, y);
        traces[i].Append({x, y});
    }
}

void CGraphDlg::SetFirstPointLabel(std::optional<TouchPosition> chip) {
    // While the page repaints on its timer the label changes at the next tick, with the drawing
    // and the list: it is drawn once for the reports that came by then, not once per report.
    if (m_pRepaintTimer != nullptr && m_pRepaintTimer->isActive()) {
        // Overwrites what an earlier report left, so the tick shows the latest state. An empty
        // chip is stored as well, as a request to hide the label.
        m_pendingFirstPoint = chip;
        return;
    }
    if (chip) {
        ShowFirstPointLabel(*chip);
    } else {
        HideFirstPointLabel();
    }
}

// The pending value is an optional inside an optional: the outer one says whether a change is
// waiting, the inner one holds the point to show or, when empty, asks to hide the label. The
// exchange clears it, so each change is applied once.
void CGraphDlg::FlushFirstPointLabel() {
    if (const auto pending = std::exchange(m_pendingFirstPoint, std::nullopt)) {
        if (*pending) {
            ShowFirstPointLabel(**pending);
        } else {
            HideFirstPointLabel();
        }
    }
}

void CGraphDlg::ShowFirstPointLabel(const TouchPosition& chip) {
    m_ptFirst = chip;
    const int screenWidth = screen() != nullptr ? screen()->geometry().width() : width();
    // The text is set before the geometry because the rectangle depends on the label's size hint.
    // The numbers are the chip's own coordinates, not pixels of the drawing.
    m_pFirstPoint->setText(QStringLiteral("(Point1[X:%1, Y:%2])").arg(chip.x).arg(chip.y));
    m_pFirstPoint->setGeometry(
        GraphLabelRect(m_rcDraw, m_bFullScreen, screenWidth, m_pFirstPoint->sizeHint()));
    m_pFirstPoint->show();
}

void CGraphDlg::HideFirstPointLabel() {
    m_pFirstPoint->setText(QString());
    m_pFirstPoint->hide();
}

void CGraphDlg::AddPacketRow(const std::string& rawText) {
    // While the page repaints on its timer the row goes into the list at the next tick, with the
    // other rows that came by then: the list is drawn once for them all, not once per report.
    if (m_pRepaintTimer != nullptr && m_pRepaintTimer->isActive()) {
        // Unlike the label, where the latest value is enough, every waiting row is kept, in the
        // order of arrival.
        m_pendingRows.push_back(rawText);
        return;
    }
    m_pPackets->AddPacketRow(rawText);
}

void CGraphDlg::WriteAutoLogLine(const std::string& rawText) {
    std::string line;
    // The form was chosen once, in OnAutoSaveLog. Coordinates are decoded anew from the raw text
    // with the protocol object current at this moment.
    if (m_bLogAsPacket) {
        line = ReportPacketLine(rawText);
    } else {
        line = ReportCoordinateLine(DecodeLogText(CurrentComm(), rawText),
                                    GraphSlotCount(g_PanelConf.nMaxPoints));
    }
    if (!m_reportLog.WriteLine(line)) {
        // A log that can no longer be written (a full disk, a removed drive) stops, and says so,
        // rather than losing reports unnoticed.
        const QString name = m_reportLog.FileName();
        StopReportLog();
        static_cast<QCheckBox*>(Control(IDC_AUTO_SAVE))->setChecked(false);
        ShowStatus(1, QStringLiteral("Write log file failed: %1").arg(name));
    }
}

void CGraphDlg::StopReportLog() {
    m_bAutoSave = false;
    m_reportLog.Close();
}

void CGraphDlg::OnAutoSaveLog() {
    auto* box = static_cast<QCheckBox*>(Control(IDC_AUTO_SAVE));
    // Whatever happens next, a log opened before is finished first.
    StopReportLog();
    if (!box->isChecked()) {
        return;
    }
    // The dialogs run event loops of their own, in which reports can still arrive. m_bAutoSave
    // stays off until the file is open, so none of those is written.
    m_bLogAsPacket = !m_askYesNo(QString::fromLatin1(kAutoLogQuestion), QStringLiteral("Select"));
    const QString name = m_askSaveFileName();
    if (name.isEmpty() || !m_reportLog.Open(name)) {
        // A cancelled dialog or a file that cannot be opened takes the check mark back, so the box
        // shows whether a log is running.
        box->setChecked(false);
        return;
    }
    m_bAutoSave = true;
}

void CGraphDlg::OnSaveLog() {
    const bool asCoordinates = m_askYesNo(QString::fromLatin1(kSaveLogQuestion), QStringLiteral("Select"));
    const QString name = m_askSaveFileName();
    if (name.isEmpty()) {
        return;
    }
    // Rows still waiting for the next tick belong to the log as well; without this the latest
    // reports would be missing from the file.
    FlushPacketRows();
    const int slotCount = GraphSlotCount(g_PanelConf.nMaxPoints);
    CComm* comm = CurrentComm();
    std::vector<std::string> lines;
    lines.reserve(static_cast<std::size_t>(m_pPackets->RowCount()));
    for (int row = 0; row < m_pPackets->RowCount(); ++row) {
        // The lines are rebuilt from the list's cells, so rows that are no longer in the list are
        // not saved.
        const std::string text = ListRowText(m_pPackets->Cells(row));
        lines.push_back(asCoordinates ? ListCoordinateLine(DecodeLogText(comm, text), slotCount)
                                      : ListPacketLine(text));
    }
    SaveGraphListLog(name, lines);
}

void CGraphDlg::OnPacketListRClick(const QPoint& globalPos) {
    m_pMenu->popup(globalPos);
}

void CGraphDlg::OnClearList() {
    // The queue goes with the list, or the next tick would bring back rows from before the
    // clearing.
    m_pendingRows.clear();
    m_pPackets->Clear();
    m_ToolTip.RemoveTool(IDC_PACKETS);
    EmptyTraces(true);
    update(FrameRect());
}

void CGraphDlg::OnChangeList() {
    QAction* action = MenuCommand(ID_CHANGE_LIST);
    // The mark still shows the state before the choice, so its opposite is the new layout.
    m_bAnalyzeData = !action->isChecked();
    action->setChecked(m_bAnalyzeData);
    // Rows queued under the old layout are dropped, not carried over into the new one.
    m_pendingRows.clear();
    m_pPackets->SetAnalyzeLayout(m_bAnalyzeData);
    ApplyListLayout();
}

// Turning the command on pauses the list, then clears rows, queue and traces. Turning it off lets
// rows in again and clears nothing.
void CGraphDlg::OnCloseDataPacket() {
    QAction* action = MenuCommand(ID_CLOSE_DATAPACKET);
    if (action->isChecked()) {
        action->setChecked(false);
        m_pPackets->SetPaused(false);
        return;
    }
    action->setChecked(true);
    m_pPackets->SetPaused(true);
    OnClearList();
}

void CGraphDlg::OnMultiPoints() {
    m_nMultiPoints = static_cast<QCheckBox*>(Control(IDC_MULTI_POINTS))->isChecked() ? 0 : 1;
    EmptyTraces(false);
    update(FrameRect());
}

void CGraphDlg::OnOnce() {
    m_nGraphMode = static_cast<QCheckBox*>(Control(IDC_ONCE))->isChecked() ? 0 : 1;
    EmptyTraces(true);
    update(FrameRect());
}

void CGraphDlg::OnAddCursor() {
    m_bCursor = static_cast<QCheckBox*>(Control(IDC_ADD_CURSOR))->isChecked();
    MarkDrawingChanged();
}

void CGraphDlg::OnFullScreen() {
    if (static_cast<QCheckBox*>(Control(IDC_FULL_SCREEN))->isChecked()) {
        EnterFullScreen();
    } else {
        LeaveFullScreen();
    }
}

void CGraphDlg::OnRedrawChange(int index) {
    m_nRedrawY = index;
    LayoutControls();
}

// Empties the points and, if asked, the picture the canvas has kept. resizeEvent passes false
// because LayoutControls, which it calls next, discards the picture anyway.
void CGraphDlg::EmptyTraces(bool discardPicture) {
    {
        std::lock_guard lock(m_state.mutex);
        m_state.traces.EmptyAll();
        m_state.NoteChange();
    }
    if (discardPicture) {
        m_canvas.Discard();
    }
}

void CGraphDlg::EnterFullScreen() {
    if (m_bFullScreen) {
        return;
    }
    // Hiding the page's direct children is enough, since controls inside the groups go with their
    // box. The drawing area is not in m_controls and stays in view.
    for (QWidget* control : std::as_const(m_controls) | std::views::values) {
        if (control->parentWidget() == this) {
            control->hide();
        }
    }
    // Parent and geometry are noted before setParent turns the page into a window of its own;
    // LeaveFullScreen puts both back.
    m_pOldParent = parentWidget();
    m_wpNormal = geometry();
    const QRect screenRect = screen() != nullptr ? screen()->geometry() : QRect(QPoint(), size());
    setParent(nullptr, Qt::Window | Qt::FramelessWindowHint);
    // Set before the new geometry, because the layout and the frame margin depend on it.
    m_bFullScreen = true;
    setGeometry(screenRect);
    // setParent hides a widget, so it has to be shown again.
    show();
    activateWindow();
    // Keyboard focus lets Escape reach keyPressEvent, which leads back out.
    setFocus();
}

// Puts the page back into its old parent at its old place. It does not touch the "Full Screen"
// box, so the key and double-click handlers uncheck it themselves before calling.
void CGraphDlg::LeaveFullScreen() {
    if (!m_bFullScreen) {
        return;
    }
    m_bFullScreen = false;
    setParent(m_pOldParent, Qt::Widget);
    setGeometry(m_wpNormal);
    for (QWidget* control : std::as_const(m_controls) | std::views::values) {
        if (control->parentWidget() == this) {
            control->show();
        }
    }
    // The loop above has shown the marker widget along with the real controls.
    m_pBuilt->hide();
    show();
}

// The drawing rectangle widened by the frame's margin on each side: with a margin of 2, an area of
// 100 by 50 gives 104 by 54.
QRect CGraphDlg::FrameRect() const {
    const int e = GraphFrameMargin(m_bFullScreen);
    return m_rcDraw.adjusted(-e, -e, e, e);
}

void CGraphDlg::OnRepaintTick() {
    // Only what changed since the last tick: the rows of the reports that came, the first point's
    // label, and the drawing area when traces grew or a setting it is drawn with changed.
    FlushPacketRows();
    FlushFirstPointLabel();
    if (m_bDrawingChanged) {
        m_bDrawingChanged = false;
        m_pArea->update();
    }
}

void CGraphDlg::MarkDrawingChanged() {
    m_bDrawingChanged = true;
}

void CGraphDlg::FlushPacketRows() {
    if (!m_pendingRows.empty()) {
        // Handed over in one call, so the list can take the waiting rows together.
        m_pPackets->AddPacketRows(m_pendingRows);
    }
    m_pendingRows.clear();
}

void CGraphDlg::resizeEvent(QResizeEvent*) {
    if (m_pBuilt == nullptr) {
        return;
    }
    // The stored points are pixels of the old drawing area and would not fit the new one.
    EmptyTraces(false);
    m_pBuilt->setGeometry(width() / 2 - 16, height() - 32, 32, 32);
    LayoutControls();
    update();
}

void CGraphDlg::LayoutControls() {
    if (m_pBuilt == nullptr) {
        return;
    }
    const int cW = width();
    const int cH = height();
    // The controls' column takes a fifth of the width, or what its captions need where that is
    // more.
    const int x0 = std::max(0, std::min(GraphColumnLeft(cW), cW - ControlColumnWidth()));
    // With 700 pixels chosen in a page 600 high no height would be left, so the choice falls back
    // to 0 and the box shows it.
    if (cH - m_nRedrawY <= 0) {
        m_nRedrawY = 0;
        m_pRedraw->setCurrentIndex(0);
    }
    // The drawing gets what the controls' column leaves, less the chosen strip at the bottom: with
    // x0 at 800, a height of 700 and 100 chosen, 800 by 600 pixels.
    QRect available(0, 0, x0, cH - m_nRedrawY);
    if (m_bFullScreen) {
        // In full screen the column and the "Redraw" choice do not count; the whole screen is
        // available, measured from the page's own corner.
        available = screen() != nullptr ? QRect(QPoint(), screen()->geometry().size()) : rect();
    }
    m_rcDraw = GraphDrawRect(available, GraphPanelRatio(g_PanelConf), m_bFullScreen);
    m_pArea->setGeometry(m_rcDraw);
    // The kept picture was drawn for the former rectangle.
    m_canvas.Discard();
    LayoutGroups(x0, cW, cH);
}

namespace {

// ControlColumnWidth measures with these and LayoutGroups places with them, so the width asked for
// matches the width used.
constexpr int kColumnGap = 4;
constexpr int kGroupInset = 8;
// The check boxes of the "Setting" group, two to a row.
constexpr int kSettingChecks[][2] = {
    {IDC_MULTI_POINTS, IDC_ONCE}, {IDC_ADD_CURSOR, IDC_FULL_SCREEN}, {IDC_AUTO_SAVE, IDC_DRAW_GRID}};

}  // namespace

// The narrowest column in which both check boxes of each row fit. With widest boxes of 90 and 85
// pixels: 8 for the gaps, 16 for the insets and 175 for the boxes make 199.
int CGraphDlg::ControlColumnWidth() const {
    int first = 0;
    int second = 0;
    for (const auto& row : kSettingChecks) {
        first = std::max(first, Control(row[0])->sizeHint().width());
        second = std::max(second, Control(row[1])->sizeHint().width());
    }
    return 2 * kColumnGap + 2 * kGroupInset + first + second;
}

void CGraphDlg::LayoutGroups(int x0, int clientWidth, int clientHeight) {
    constexpr int kGap = kColumnGap;
    constexpr int kRow = 22;
    const int left = x0 + kGap;
    // A window too narrow for the column gives width 0, not a negative one.
    const int width = std::max(clientWidth - left - kGap, 0);
    const int statisticsHeight = fontMetrics().lineSpacing() * kStatisticsLines + 6;

    // The groups hang from the bottom edge and keep their heights. In a page 700 high their tops
    // are 420, 500 and 600, and heights of 76, 96 and 96 leave gaps of 4.
    const int linearityTop = clientHeight - 280;
    const int lineTop = clientHeight - 200;
    const int settingTop = clientHeight - 100;
    const int statisticsTop = linearityTop - statisticsHeight - kGap;

    // The list takes the height that is left. With statisticsTop at 340 it runs from 4 to 336; in
    // a low window it shrinks to 0.
    Control(IDC_PACKETS)->setGeometry(left, kGap, width, std::max(statisticsTop - 2 * kGap, 0));
    Control(IDC_STATISTICS)->setGeometry(left + 2, statisticsTop, width - 2, statisticsHeight);
    Control(IDC_SPACER)->setGeometry(left, statisticsTop, 0, 0);

    Control(IDC_GROUP_LINEARITY)->setGeometry(left, linearityTop, width, 80 - kGap);
    Control(IDC_GROUP_LINE)->setGeometry(left, lineTop, width, 100 - kGap);
    Control(IDC_GROUP_SETTING)->setGeometry(left, settingTop, width, 100 - kGap);

    // Inside the groups: a lamp row, then rows of "label [edit] unit".
    const int inner = width - 2 * kGroupInset;
    // Measured from the longest label and the longest unit, so the edits line up in all three
    // value rows, whatever the font.
    const int labelWidth = fontMetrics().horizontalAdvance(QStringLiteral("Distance:")) + 6;
    const int unitWidth = fontMetrics().horizontalAdvance(QStringLiteral("Pixel")) + 6;
    const int editWidth = std::max(inner - labelWidth - unitWidth, 24);
    const auto valueRow = [&](int labelId, int editId, int unitId, int y) {
        Control(labelId)->setGeometry(8, y, labelWidth, kRow);
        Control(editId)->setGeometry(8 + labelWidth, y, editWidth, kRow);
        Control(unitId)->setGeometry(8 + labelWidth + editWidth + 4, y, unitWidth, kRow);
    };
    // Positions from here on are relative to the group boxes; the first row starts below the box
    // title's text height.
    const int firstRow = fontMetrics().height() + 2;
    Control(IDC_LAMP_LINEARITY)->setGeometry(8, firstRow, inner, 20);
    valueRow(IDC_LINEARITY_DIS_LABEL, IDC_LINEARITY_DIS, IDC_LINEARITY_DIS_UNIT, firstRow + 24);
    Control(IDC_LAMP_LINE)->setGeometry(8, firstRow, inner, 20);
    valueRow(IDC_LINE_TIMES_LABEL, IDC_LINE_TIMES, IDC_LINE_TIMES_UNIT, firstRow + 22);
    valueRow(IDC_LINE_DIS_LABEL, IDC_LINE_DIS, IDC_LINE_DIS_UNIT, firstRow + 22 + kRow + 2);

    const int checkRow = 18;
    // The first column as wide as its longest caption, the second takes the rest.
    int firstColumn = 0;
    for (const auto& row : kSettingChecks) {
        firstColumn = std::max(firstColumn, Control(row[0])->sizeHint().width());
    }
    // Long captions may take three quarters at most: of 160 pixels the first column gets up to
    // 120, so the second keeps 40.
    firstColumn = std::min(firstColumn, inner / 2 + inner / 4);
    // The 3 is the number of rows in kSettingChecks, and redrawTop below counts on it too: a new
    // row needs both changed.
    for (int r = 0; r < 3; ++r) {
        const int y = firstRow - 2 + r * checkRow;
        Control(kSettingChecks[r][0])->setGeometry(kGroupInset, y, firstColumn, checkRow);
        Control(kSettingChecks[r][1])
            ->setGeometry(kGroupInset + firstColumn, y, inner - firstColumn, checkRow);
    }
    const int redrawTop = firstRow - 2 + 3 * checkRow + 1;
    const int redrawLabelWidth = fontMetrics().horizontalAdvance(QStringLiteral("Redraw:")) + 6;
    Control(IDC_REDRAW_LABEL)->setGeometry(8, redrawTop, redrawLabelWidth, kRow);
    Control(IDC_REDRAW)
        ->setGeometry(8 + redrawLabelWidth, redrawTop, std::max(inner - redrawLabelWidth, 40), kRow);
}

// Paints the sunken frame alone; the traces are painted by the child m_pArea through PaintArea.
void CGraphDlg::paintEvent(QPaintEvent*) {
    if (m_pBuilt == nullptr) {
        return;
    }
    QPainter painter(this);
    qDrawShadePanel(&painter, FrameRect(), palette(), true, 1);
}

void CGraphDlg::PaintArea(QPainter& painter) {
    if (m_rcDraw.isEmpty()) {
        return;
    }
    const int e = GraphFrameMargin(m_bFullScreen);
    const int slotCount = GraphSlotCount(g_PanelConf.nMaxPoints);
    // At 1, with "Multi Points" unchecked, the first trace alone is drawn; the minimum keeps the
    // count at 0 when there are no slots.
    const int traceCount = m_nMultiPoints == 1 ? std::min(slotCount, 1) : slotCount;
    const bool drawGrid = static_cast<QCheckBox*>(Control(IDC_DRAW_GRID))->isChecked();
    // Held to the end, because the canvas and the cursor both read traces that the statistics
    // thread shares.
    std::lock_guard lock(m_state.mutex);
    m_canvas.Update(m_rcDraw.size(), QSize(m_rcDraw.width() + 2 * e, m_rcDraw.height() + 2 * e),
                    g_PanelConf.nRxNum, g_PanelConf.nTxNum, drawGrid, m_state.traces, traceCount);
    if (m_canvas.HasPicture()) {
        painter.drawImage(0, 0, m_canvas.Picture());
    }
    if (m_bCursor) {
        // Painted on top of the picture, not into it, so the cursor can move without leaving marks
        // behind.
        GraphCanvas::DrawCursor(painter, QRect(QPoint(), m_rcDraw.size()), m_state.traces, traceCount);
    }
}

// Enter and Escape are accepted even where they do nothing, so they do not travel on to the parent
// widget.
void CGraphDlg::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            event->accept();
            return;
        case Qt::Key_Escape:
            event->accept();
            if (m_bFullScreen) {
                static_cast<QCheckBox*>(Control(IDC_FULL_SCREEN))->setChecked(false);
                LeaveFullScreen();
            }
            return;
        default:
            CPageDlg::keyPressEvent(event);
    }
}

void CGraphDlg::mouseDoubleClickEvent(QMouseEvent* event) {
    m_ToolTip.OnParentMouseMove(event->position().toPoint());
    // The "Full Screen" box is hidden in this state, so a double click serves as a way back
    // besides Escape.
    if (m_bFullScreen) {
        static_cast<QCheckBox*>(Control(IDC_FULL_SCREEN))->setChecked(false);
        LeaveFullScreen();
    }
    CPageDlg::mouseDoubleClickEvent(event);
}

void CGraphDlg::mouseMoveEvent(QMouseEvent* event) {
    m_ToolTip.OnParentMouseMove(event->position().toPoint());
    CPageDlg::mouseMoveEvent(event);
}

// Passes mouse moves and double clicks over the controls to the tool tip in page coordinates, the
// same ones mouseMoveEvent uses: a mouse at (10, 6) in a child at (800, 4) is reported as (810,
// 10). The event itself still goes on to the base class.
bool CGraphDlg::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseMove || event->type() == QEvent::MouseButtonDblClick) {
        if (auto* widget = qobject_cast<QWidget*>(watched)) {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            m_ToolTip.OnParentMouseMove(widget->mapTo(this, mouse->position().toPoint()));
        }
    }
    return CPageDlg::eventFilter(watched, event);
}
