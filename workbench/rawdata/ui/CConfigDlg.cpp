/*
 * Shows the differ, raw and noise matrices of a touch chip in three grids, with a touch chart, a
 * status line and the configuration tabs, and carries the user's commands to the acquisition
 * engine. The engine's state is reached through WithState, and its notices from the tick's thread
 * are posted to the GUI thread. ShowNewestSnapshot then points m_shown at the newest snapshot,
 * which the grids, lamps, progress bar and chart read. A command changes the state or the chip
 * through the engine and then shows the newest snapshot. g_ChipClass (1 for self-capacitance)
 * decides which views the grids show and how their rows are rebuilt. The constructor makes only
 * the engine, sources and models; the controls exist from OnInitDialog on, so code that can run
 * earlier checks for null.
 */
#include "rawdata/ui/CConfigDlg.h"

#include "core/ChipConfProfile.h"
#include "core/CommStatusText.h"
#include "core/LinkGate.h"
#include "core/Records.h"
#include "rawdata/model/AcquisitionTiming.h"
#include "rawdata/model/ScanFreq.h"
#include "rawdata/model/StatusLine.h"
#include "rawdata/model/TrimEntry.h"
#include "rawdata/ui/CConfTabBase.h"
#include "rawdata/ui/CConfTabCtrl.h"
#include "rawdata/ui/ChipConfKeys.h"
#include "rawdata/ui/ConfigPaint.h"
#include "rawdata/ui/MatrixGridView.h"
#include "rawdata/ui/adc/CToolsTabADCData.h"
#include "rawdata/ui/app/CConfTabApp.h"
#include "rawdata/ui/bank/BankViews.h"
#include "rawdata/ui/noise/NoiseCommands.h"
#include "rawdata/ui/record/RecordCommands.h"
#include "rawdata/ui/scap/CConfTabBaseSCap.h"
#include "shell/CommTable.h"
#include "shell/CrossThreadSend.h"
#include "shell/PageMessages.h"
#include "shell/ShowStatus.h"
#include "shell/widgets/TextFit.h"

#include <QApplication>
#include <QFontDatabase>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

using namespace rawdata;

// Set by OnInitDialog and cleared by OnDestroy or the destructor, each time only if it still
// points to the window that is going, so a newer window's pointer survives.
CConfigDlg* g_pConfigDlg = nullptr;

// The icons live in this static library's resources, which are registered by hand.
static void InitIconResources() {
    // Q_INIT_RESOURCE declares an external function and cannot be used inside a namespace, which
    // is why this function stands outside the anonymous one below.
    Q_INIT_RESOURCE(ConfigIcons);
}

namespace {

constexpr CommStatus kInvalidParameter = comm_status::kInvalidParameter;

// The position here is the tab's item number: InitPages gets its pages in the same order and
// OnTabSelChange derives the chip class from it. The texts are UTF-8 and must be read with
// fromUtf8, unlike the Latin-1 captions.
const char* const kTabItems[] = {"【M-Cap_Config】", "【M-Cap_Application】", "【S-Cap_Config】"};

// The two captions double as the running state: OnStartRawData compares the button's text with
// kStartCaption to choose between start and stop. Code that sets the caption has to use these
// constants.
const char* const kStartCaption = "Start RawData";
const char* const kStopCaption = "Stop RawData";

QIcon ConfigIcon(const char* name) {
    return QIcon(QStringLiteral(":/rawdata/icons/%1.svg").arg(QLatin1String(name)));
}

void ShowLine(const StatusLine& line) {
    ShowStatus(line.error ? 1 : 0, QString::fromStdString(line.text));
}

}  // namespace

// The engine's notices, handed to the GUI thread: they come from the tick's thread, which must never
// wait for the GUI (deactivation holds the GUI thread while it waits for the tick).
class CConfigDlg::EngineEvents : public RawDataEngine::Listener {
public:
    explicit EngineEvents(CConfigDlg* window) : m_window(window) {}
    void OnSnapshotReady() override {
        // The posted call captures the window and not this listener, so nothing of the listener is
        // touched when it runs later on the GUI thread.
        CConfigDlg* w = m_window;
        PostAcrossThreads(w, [w] { w->ShowNewestSnapshot(); });
    }
    void OnTickStatus(CommStatus status) override { PostPageMessage(m_window, WM_COMM_STATUS, status); }
    void OnCatchStopped() override {
        CConfigDlg* w = m_window;
        PostAcrossThreads(w, [w] { w->OnCatchStopped(); });
    }

private:
    CConfigDlg* m_window;
};

// A grid's cells from the view of the moment: the plain view, the self-capacitance views or the
// bank view. Its columns are as wide as the widest texts of every view it may show with them (the
// plain and the bank view share their columns, and the bank view comes and goes with a read).
class CConfigDlg::RoutedSource : public GridCellSource {
public:
    using Pick = std::function<GridCellSource*()>;
    using Shapes = std::function<std::vector<GridCellSource*>()>;
    // The picks are called anew for every request, so a switch of chip class or view needs no new
    // source in the model, only a refresh. Display and edit are separate because a view may be
    // shown without taking edits; a null display gives blank cells and a null edit makes the grid
    // read-only.
    RoutedSource(Pick display, Pick edit, Shapes shapes)
        : m_display(std::move(display)), m_edit(std::move(edit)), m_shapes(std::move(shapes)) {}

    QString Text(int column, int row) const override {
        GridCellSource* s = m_display();
        return s != nullptr ? s->Text(column, row) : QString();
    }
    CellColours Colours(int column, int row) const override {
        GridCellSource* s = m_display();
        return s != nullptr ? s->Colours(column, row) : CellColours{};
    }
    // With no view picked, the caller's text and colours stay as they were passed in.
    void Cell(int column, int row, QString& text, CellColours& colours) const override {
        if (GridCellSource* s = m_display()) {
            s->Cell(column, row, text, colours);
        }
    }
    QStringList WidestTexts(int column) const override {
        QStringList texts;
        for (const GridCellSource* s : m_shapes()) {
            // A view that no page has installed yet is null here and adds no widths; SetGridViews
            // measures the columns again once it is there.
            if (s != nullptr) {
                texts += s->WidestTexts(column);
            }
        }
        return texts;
    }
    bool Editable(int column, int row) const override {
        GridCellSource* s = m_edit();
        return s != nullptr && s->Editable(column, row);
    }
    void EndEdit(int column, int row, const QString& text) override {
        if (GridCellSource* s = m_edit()) {
            s->EndEdit(column, row, text);
        }
    }

private:
    Pick m_display;
    Pick m_edit;
    Shapes m_shapes;
};

CConfigDlg::CConfigDlg(std::unique_ptr<platform::TickTimer> timer)
    : m_engine(std::make_unique<RawDataEngine>([] { return CurrentComm(); }, std::move(timer))),
      m_events(std::make_unique<EngineEvents>(this)),
      m_noise(std::make_unique<NoiseCommands>(*m_engine, this)),
      m_record(std::make_unique<RecordCommands>(*m_engine, this,
                                                [this] {
                                                    ShowNewestSnapshot();
                                                    repaint();
                                                })),
      m_differSource(
          TrimmedMatrixSource::Grid::Differ, [this]() -> const RawDataSnapshot& { return *m_shown; },
          [this](std::optional<TrimTarget> target, const QString& text) { WriteTrim(target, text); }),
      m_rawSource(
          TrimmedMatrixSource::Grid::Raw, [this]() -> const RawDataSnapshot& { return *m_shown; },
          [this](std::optional<TrimTarget> target, const QString& text) { WriteTrim(target, text); }),
      m_noiseSource([this]() -> const RawDataSnapshot& { return *m_shown; }) {
    InitIconResources();
    // The sources and routes below dereference m_shown without a check, so it points to the empty
    // first snapshot until ShowNewestSnapshot takes a real one.
    m_shown = &m_initial;
    m_engine->SetListener(m_events.get());
    // Evaluated at each pick, not once here: the class changes with the tab selection and the chip
    // type.
    const auto selfCap = [] { return g_ChipClass.load() == 1; };
    // Display picks for the differ grid: class 1 with the S-Cap view off gives null and so a blank
    // grid, class 1 with it on gives scapDiffer, and any other class gives bankDiffer or
    // m_differSource by the shown snapshot's bankView. The shapes list ignores bankView, so the
    // column widths hold when a read switches between the two.
    m_differRoute = std::make_unique<RoutedSource>(
        [this, selfCap]() -> GridCellSource* {
            if (selfCap()) {
                return m_bSCapView ? m_views.scapDiffer : nullptr;
            }
            return m_shown->bankView ? m_views.bankDiffer : &m_differSource;
        },
        [this, selfCap]() -> GridCellSource* {
            if (selfCap()) {
                return nullptr;  // the self-capacitance differ grid takes no edit
            }
            return m_shown->bankView ? m_views.bankDiffer : &m_differSource;
        },
        [this, selfCap]() -> std::vector<GridCellSource*> {
            if (selfCap()) {
                return {m_views.scapDiffer};
            }
            return {&m_differSource, m_views.bankDiffer};
        });
    // Picks as the differ route does, except that the self-capacitance raw view also takes edits
    // while it is shown.
    m_rawRoute = std::make_unique<RoutedSource>(
        [this, selfCap]() -> GridCellSource* {
            if (selfCap()) {
                return m_bSCapView ? m_views.scapRaw : nullptr;
            }
            return m_shown->bankView ? m_views.bankRaw : &m_rawSource;
        },
        [this, selfCap]() -> GridCellSource* {
            if (selfCap()) {
                return m_bSCapView ? m_views.scapRaw : nullptr;
            }
            return m_shown->bankView ? m_views.bankRaw : &m_rawSource;
        },
        [this, selfCap]() -> std::vector<GridCellSource*> {
            if (selfCap()) {
                return {m_views.scapRaw};
            }
            return {&m_rawSource, m_views.bankRaw};
        });
    // The noise grid has no bank view, and its edit pick is null for every class, so its cells are
    // read-only.
    m_noiseRoute = std::make_unique<RoutedSource>(
        [this, selfCap]() -> GridCellSource* {
            if (selfCap()) {
                return m_bSCapView ? m_views.scapNoise : nullptr;
            }
            return &m_noiseSource;
        },
        []() -> GridCellSource* { return nullptr; },
        [this, selfCap]() -> std::vector<GridCellSource*> {
            if (selfCap()) {
                return {m_views.scapNoise};
            }
            return {&m_noiseSource};
        });
    m_differModel.SetSource(m_differRoute.get());
    m_rawModel.SetSource(m_rawRoute.get());
    m_noiseModel.SetSource(m_noiseRoute.get());
}

CConfigDlg::~CConfigDlg() {
    // The filter sits on the application, which outlives this window.
    qApp->removeEventFilter(this);
    // No tick may tell a window that is going.
    m_engine->StopTicking();
    // The engine was given a bare pointer to m_events, so it has to let go of it before the
    // members are destroyed. Ticks are stopped first, so that none is using the listener at that
    // moment.
    m_engine->SetListener(nullptr);
    if (g_pConfigDlg == this) {
        g_pConfigDlg = nullptr;
    }
}

// ---- Building ------------------------------------------------------------------------------------

void CConfigDlg::BuildControls() {
    // Gives each control a name from its id, so id 1202 becomes "ctrl_1202".
    const auto name = [](QWidget* w, int id) { w->setObjectName(QStringLiteral("ctrl_%1").arg(id)); };

    m_confPage = m_controls.Add(kConfPageStatic, new QLabel(QStringLiteral("Conf Page"), this));
    m_confPage->setStyleSheet(QStringLiteral("color: black; background: transparent;"));
    m_confPage->hide();

    // Children made later lie above those made earlier. The grids come first so that the progress
    // bar, buttons and tab control cover them, and NoiseGrid uses the progress bar as its mark
    // when it slips in its own grid later.
    m_differGrid = m_controls.Add(kDifferGrid, new MatrixGridView(this));
    m_differGrid->SetGridModel(&m_differModel);
    m_rawGrid = m_controls.Add(kRawGrid, new MatrixGridView(this));
    m_rawGrid->SetGridModel(&m_rawModel);
    m_progress = m_controls.Add(kProgressBar, new QProgressBar(this));
    m_progress->setTextVisible(false);
    m_progress->hide();

    const auto button = [&](int id, const char* caption) {
        auto* b = m_controls.Add(id, new QPushButton(QString::fromLatin1(caption), this));
        b->setIconSize(QSize(16, 16));
        return b;
    };
    m_btnReturn = button(kReturnButton, " Return");
    m_btnUp = button(kUpButton, "Up");
    m_btnDown = button(kDownButton, "Down");
    m_btnRefresh = button(kRefreshButton, "Refresh Base");
    m_btnStart = button(kStartButton, kStartCaption);

    // The configuration tab control: its pages are made in OnInitDialog.
    m_tab = m_controls.Add(kTabControl, new CConfTabCtrl(this));
    m_tab->resize(kTabWidth, kTabHeight);

    // Covers the controls registered up to here. The noise grid is made later and names itself in
    // NoiseGrid.
    for (auto [id, widget] : m_controls) {
        name(widget, id);
    }

    connect(m_btnUp, &QPushButton::clicked, this, &CConfigDlg::OnUp);
    connect(m_btnDown, &QPushButton::clicked, this, &CConfigDlg::OnDown);
    connect(m_btnReturn, &QPushButton::clicked, this, &CConfigDlg::OnReturn);
    connect(m_btnRefresh, &QPushButton::clicked, this, &CConfigDlg::OnRefreshBase);
    connect(m_btnStart, &QPushButton::clicked, this, &CConfigDlg::OnStartRawData);
}

MatrixGridView* CConfigDlg::NoiseGrid() {
    // The grid is made on the first call and the same one is returned afterwards. This needs
    // BuildControls to have run, since the grid is stacked under m_progress.
    if (m_noiseGrid != nullptr) {
        return m_noiseGrid;
    }
    m_noiseGrid = m_controls.Add(kNoiseGrid, new MatrixGridView(this));
    m_noiseGrid->setObjectName(QStringLiteral("ctrl_%1").arg(kNoiseGrid));
    m_noiseGrid->hide();
    // Among the controls where it would have been made: below the progress bar, the buttons and
    // the tab control.
    m_noiseGrid->stackUnder(m_progress);
    // Layouts that ran before the grid existed left its rectangle in m_noiseGridPlace; without
    // this the grid would keep its default geometry until the next layout.
    if (m_noiseGridPlace) {
        m_noiseGrid->setGeometry(*m_noiseGridPlace);
    }
    m_noiseGrid->SetGridModel(&m_noiseModel);
    m_noiseGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The noise results are read side by side: every channel's column shows in the grid's width
    // where they can all show their widest figures there; otherwise the grid scrolls.
    m_noiseGrid->SetColumnsFitWidth(true);
    TrackMouse(m_noiseGrid);
    return m_noiseGrid;
}

void CConfigDlg::ShowNoiseGrid(bool shown) {
    // Hiding must not create the grid: a window that never shows noise results never builds it
    // here.
    if (shown) {
        NoiseGrid()->show();
    } else if (m_noiseGrid != nullptr) {
        m_noiseGrid->hide();
    }
}

QWidget* CConfigDlg::Control(int id) {
    // Asking for the noise grid by id makes it if need be, while the other ids are only looked up.
    return id == kNoiseGrid ? NoiseGrid() : m_controls.Get(id);
}

void CConfigDlg::OnInitDialog() {
    g_pConfigDlg = this;
    BuildControls();
    // Comes before the pages are made and the grids sized, as both work from the chip type and
    // counts read here. ApplyStartupLimits then works on the configuration the profile has filled
    // in.
    ReadProfile();
    m_engine->WithState([](RawDataState& s) { ApplyStartupLimits(s.config); });

    m_differModel.SetFirstColumn(QStringLiteral("Differ"), 65);
    m_rawModel.SetFirstColumn(QStringLiteral("RawData"), 65);
    m_noiseModel.SetFirstColumn(QStringLiteral("Noise"), 65);

    m_btnUp->setIcon(ConfigIcon("up"));
    m_btnDown->setIcon(ConfigIcon("down"));
    m_btnReturn->setIcon(ConfigIcon("return"));
    m_btnRefresh->setIcon(ConfigIcon("refresh"));
    m_btnStart->setIcon(ConfigIcon("start"));

    for (const char* item : kTabItems) {
        m_tab->InsertItem(QString::fromUtf8(item));
    }
    // The strip shows every tab whole, without scroll arrows, in the font in use: the control is
    // at least as wide as its tabs.
    m_tab->resize(std::max(m_tab->width(), m_tab->TabBar()->sizeHint().width()), m_tab->height());
    auto* confBase = new CConfTabBase(*this);
    auto* confSCap = new CConfTabBaseSCap(*this);
    // The null in the middle leaves the application item's slot free; SetPageMaker refuses an item
    // that already has a page.
    m_tab->InitPages({confBase, nullptr, confSCap});
    // The application page is made when it is first shown (or asked for): it reads nothing at its
    // making that changes before then, and takes the lamps the window shows by then.
    m_tab->SetPageMaker(CConfTabApp::kTabItem, [this] { return MakeAppPage(); });
    confBase->OnInitDialog();
    // Only the mutual-capacitance restore is new. The parameters are taken by value, so
    // m_restoreSelfCap is copied before SetTabRestore writes it back, and whatever was installed
    // there stays.
    SetTabRestore(
        [] {
            if (g_pConfTabBase != nullptr) {
                g_pConfTabBase->RestoreUsedCounts();
            }
        },
        m_restoreSelfCap);
    confSCap->OnInitDialog();
    m_tab->SetFactoryEntry([this] { m_engine->ChipCall([](CComm& c) { return c.EnterFactoryMode(); }); });
    // Connected only after the items were inserted: the first tab added to a QTabBar becomes the
    // current one and signals it, and handling that here would overwrite the chip class taken from
    // the profile.
    connect(m_tab, &CConfTabCtrl::SelChange, this, &CConfigDlg::OnTabSelChange);
    m_bankViews = std::make_unique<BankViews>(*this);

    SetUsedTx(g_PanelConf.nTxNum, 0);
    SetUsedRx(g_PanelConf.nRxNum);

    m_engine->Publish();
    ShowNewestSnapshot();
    TrackMouse(this);
    // A filter on the application sees the events of the child widgets too, which a filter on the
    // window alone would not; eventFilter sorts out the widgets that belong to this window.
    qApp->installEventFilter(this);
}

QWidget* CConfigDlg::MakeAppPage() {
    auto* app = new CConfTabApp(*this);
    app->SetRecorder({[this](int frames) { StartRecord(frames); }, [this] { StopRecord(); }});
    app->SetAdcCapture(&CToolsTabADCData::RunModal);
    // The lamps as the last snapshot shown left them, as they would be had the page been there.
    if (m_lampSink && m_lastRawLamp != kNoLampShown) {
        m_lampSink(m_lastRawLamp, m_lastDifferLamp);
    }
    return app;
}

void CConfigDlg::ReadProfile() {
    // The counts start from the present ones, so a key that is missing from the table or holds a
    // bad number leaves its count unchanged. Both are applied together after the loop.
    std::uint32_t tx = g_PanelConf.nTxNum;
    std::uint32_t rx = g_PanelConf.nRxNum;
    bool countsValid = true;
    for (const ChipConfKey& k : kChipConfStartKeys) {
        const int v = ReadChipConfInt(k.key, k.def);
        const std::string_view key = k.key;
        if (key == "ChipVer") {
            // SetChipType enters the engine's state itself and also sets g_ChipClass, so this key
            // is handled outside the WithState below.
            SetChipType(static_cast<std::uint8_t>(v));
            continue;
        }
        if (key == "TxNum" || key == "RxNum") {
            // The number is checked as signed as well: -1 turns into 4294967295 when cast, and the
            // second test refuses it whatever the range check says.
            if (!IsValidChannelCount(static_cast<std::uint32_t>(v)) || v < 0) {
                countsValid = false;
            } else {
                (key == "TxNum" ? tx : rx) = static_cast<std::uint32_t>(v);
            }
            continue;
        }
        m_engine->WithState([&](RawDataState& s) {
            if (key == "ChipVol") {
                s.config.voltage = static_cast<std::uint8_t>(v);
            } else if (key == "StartRxNo") {
                s.config.startRx = static_cast<std::uint8_t>(v);
            } else if (key == "Gain") {
                s.config.gain = static_cast<std::uint8_t>(v);
            } else if (key == "m_RawDataMin") {
                s.limits.rawMin = v;
            } else if (key == "m_RawDataMax") {
                s.limits.rawMax = v;
            } else if (key == "m_DifferDataMin") {
                s.limits.differMin = v;
            } else if (key == "m_DifferDataMax") {
                s.limits.differMax = v;
            } else if (key == "m_RawDataRange") {
                s.limits.rawRange = v;
            } else if (key == "m_DifferDataRange") {
                s.limits.differRange = v;
            } else if (key == "TxNode") {
                // The state counts nodes from 1 and the profile from 0, so a stored 0 becomes node
                // 1.
                s.node.txNode = v + 1;
            } else if (key == "RxNode") {
                s.node.rxNode = v + 1;
            } else if (key == "TouchMax") {
                s.limits.touchThreshold = TouchThreshold(v);
            } else if (key == "m_MinDiffToShow") {
                s.differMaxHold = static_cast<std::uint32_t>(v);
            }
        });
    }
    SetPanelCounts(tx, rx);
    if (!countsValid) {
        // Shown after the loop, so two bad counts still give one message.
        ShowLine(StatusLine{CommStatusText(kInvalidParameter), true});
    }
}

void CConfigDlg::SetPanelCounts(std::uint32_t tx, std::uint32_t rx) {
    // The gate is asked for only when a count really changes. If it gives no lease, both counts
    // keep their old values; they are never changed one without the other.
    if (tx == g_PanelConf.nTxNum && rx == g_PanelConf.nRxNum) {
        return;
    }
    // Other threads read the counts inside their chip accesses.
    if (const GateLease change = TheLinkGate().BeginRecordsChange()) {
        g_PanelConf.nTxNum = tx;
        g_PanelConf.nRxNum = rx;
    }
}

void CConfigDlg::OnDestroy() {
    // Ticking stops first, so the values read below are not changed by a tick while they are being
    // stored.
    m_engine->StopTicking();
    // The values are matched to kChipConfDestroyKeys by position alone: values[0], the chip type,
    // goes to the first key, values[1], the voltage, to the second. A new key needs its value at
    // the same place here; one value too few would compile and store 0 for the last key.
    const auto values = m_engine->WithState([](const RawDataState& s) {
        return std::array<int, kChipConfDestroyKeys.size()>{
            s.config.chipType,
            s.config.voltage,
            s.config.gain,
            static_cast<int>(g_PanelConf.nTxNum),
            static_cast<int>(g_PanelConf.nRxNum),
            s.limits.rawMin,
            s.limits.rawMax,
            s.limits.differMin,
            s.limits.differMax,
            s.limits.rawRange,
            s.limits.differRange,
            0,  // "m_MinDiffToShow": the hold is off at the next start
        };
    });
    // Start Rx, the nodes and the touch threshold are read by ReadProfile but are not among the
    // values written back here.
    std::array<ChipConfValue, kChipConfDestroyKeys.size()> stored{};
    for (std::size_t i = 0; i < stored.size(); ++i) {
        stored[i] = {kChipConfDestroyKeys[i], values[i]};
    }
    WriteChipConfInts(stored);
    if (g_pConfigDlg == this) {
        g_pConfigDlg = nullptr;
    }
}

// ---- Chip configuration ----------------------------------------------------------------------------

void CConfigDlg::SetUsedTx(std::uint32_t count, std::uint32_t extraRows, bool send) {
    // A count out of range is reported and changes nothing: no grid, no state, no chip register.
    if (!IsValidChannelCount(count)) {
        ShowLine(StatusLine{CommStatusText(kInvalidParameter), true});
        return;
    }
    // Grids rebuilt without the banks' trim rows show the plain view.
    m_engine->WithState([extraRows](RawDataState& s) {
        // The limit is applied in 32 bits before the narrowing cast; a direct cast would turn 256
        // into 0. With extraRows 0 the bank view is switched off, and a view that was off is not
        // switched on by a larger number.
        s.extraGridRows = static_cast<std::uint8_t>(std::min<std::uint32_t>(extraRows, kRegBanks - 1));
        s.bankView = s.bankView && s.extraGridRows > 0;
    });
    const int rows = MatrixGridRows(static_cast<int>(count), static_cast<int>(extraRows));
    m_differModel.SetRowCount(rows);
    m_rawModel.SetRowCount(rows);
    // The noise grid has no trim rows, so its row count ignores extraRows: a count of 20 gives 21
    // rows.
    m_noiseModel.SetRowCount(static_cast<int>(count) + 1);
    // The row titles count to the new number.
    for (MatrixGridModel* model : {&m_differModel, &m_rawModel, &m_noiseModel}) {
        model->RemeasureColumns();
    }
    m_engine->ClearMatrices();
    if (send) {
        // The chip gets the count held in g_PanelConf, not the parameter, so a caller that sets
        // send must have stored the new count there first.
        const auto tx = static_cast<std::uint8_t>(g_PanelConf.nTxNum);
        ShowCommStatus(m_engine->ChipWrite([tx](CComm& c) { return c.SetTxNum(tx); }));
    }
    ShowNewestSnapshot();
}

void CConfigDlg::SetUsedRx(std::uint32_t count, bool send) {
    if (!IsValidChannelCount(count)) {
        ShowLine(StatusLine{CommStatusText(kInvalidParameter), true});
        return;
    }
    m_engine->ClearMatrices();
    // UsedRx() decides how many columns are built; count serves only for the range check above.
    const std::uint32_t nRx = UsedRx();
    const struct {
        MatrixGridModel& model;
        const char* last;
    } grids[] = {{m_differModel, "Cap"}, {m_rawModel, "Offset"}, {m_noiseModel, "Total Avr"}};
    for (const auto& g : grids) {
        // The title column set by SetFirstColumn stays and all others are rebuilt. With nRx 3 the
        // differ grid gets "1", "2" and "3", 50 wide, and then "Cap", 70 wide. The columns are
        // collected first and appended in one call.
        g.model.RemoveColumnsAfterFirst();
        QVector<MatrixGridModel::Column> columns;
        for (std::uint32_t c = 1; c <= nRx; ++c) {
            columns.append({QString::number(c), 50});
        }
        columns.append({QString::fromLatin1(g.last), 70});
        g.model.AppendColumns(columns);
    }
    if (send) {
        const auto rx = static_cast<std::uint8_t>(g_PanelConf.nRxNum);
        ShowCommStatus(m_engine->ChipWrite([rx](CComm& c) { return c.SetRxNum(rx); }));
    }
    ShowNewestSnapshot();
}

void CConfigDlg::SetChipType(std::uint8_t type) {
    const std::uint32_t chipClass =
        m_engine->WithState([type](RawDataState& s) { return ApplyChipType(s.config, type); });
    // ApplyChipType changes the configuration inside the state and returns the class that goes
    // with the type. The class is stored outside the state because the grid routes and the layout
    // code read it without entering the engine.
    g_ChipClass = chipClass;
    m_engine->Publish();
}

CommStatus CConfigDlg::SetScanFreq(int index) {
    const std::uint8_t type = m_engine->WithState([](const RawDataState& s) { return s.config.chipType; });
    // An index with no register value for this chip type is not an error: nothing is sent and the
    // result is kOk.
    const auto value = ScanFreqRegister(type, static_cast<std::uint8_t>(index));
    if (!value) {
        return comm_status::kOk;
    }
    return m_engine->ChipWrite([v = *value](CComm& c) { return c.SetScanFreq(v); });
}

std::uint8_t CConfigDlg::GetScanFreq() {
    std::uint8_t value = 0;
    // The read goes through ChipWrite, and its callback returns kOk even when the read fails. A
    // failure therefore shows only as register value 0, which ScanFreqIndex turns into an index
    // like any other value.
    m_engine->ChipWrite([&value](CComm& c) {
        if (c.GetScanFreq(&value) != comm_status::kOk) {
            value = 0;
        }
        return comm_status::kOk;
    });
    const std::uint8_t type = m_engine->WithState([](const RawDataState& s) { return s.config.chipType; });
    return ScanFreqIndex(type, value);
}

// ---- Noise test ------------------------------------------------------------------------------------

void CConfigDlg::RunNoiseTest() {
    m_noise->RunNoiseTest();
    // The test changes the engine's state, and the grids follow only when a new snapshot is taken.
    ShowNewestSnapshot();
}

void CConfigDlg::SaveNoiseResult() {
    m_noise->SaveNoiseResult();
}

// ---- Recording -------------------------------------------------------------------------------------

void CConfigDlg::StartRecord(int frames) {
    m_record->StartRecord(frames);
    ShowNewestSnapshot();
}

void CConfigDlg::StopRecord() {
    m_record->StopRecord();
    ShowNewestSnapshot();
}

void CConfigDlg::OnShowChart() {
    m_record->ShowChart();
}

// ---- The configuration tab control -----------------------------------------------------------------

void CConfigDlg::SetTabPage(int item, QWidget* page) {
    m_tab->SetPage(item, page);
}

void CConfigDlg::SetTabRestore(std::function<void()> mutualCap, std::function<void()> selfCap) {
    m_restoreMutualCap = std::move(mutualCap);
    m_restoreSelfCap = std::move(selfCap);
}

void CConfigDlg::OnTabSelChange(int item) {
    const std::uint8_t type = m_engine->WithState([](const RawDataState& s) { return s.config.chipType; });
    const auto chipClass = ChipClassOfTab(item, type);
    // An item without a chip class leaves the class and the used counts as they are.
    if (!chipClass) {
        return;
    }
    // The class is set before the restore runs, because the grid routes read it whenever a model
    // asks for cells or column widths; in the other order the restored grids would be measured for
    // the class just left.
    g_ChipClass = *chipClass;
    const auto& restore = *chipClass == 1 ? m_restoreSelfCap : m_restoreMutualCap;
    if (restore) {
        restore();
    }
}

// ---- Activation ------------------------------------------------------------------------------------

void CConfigDlg::OnPageActivate() {
    m_btnStart->setFocus();
    m_engine->Activate();
    // The caption is set here as well as in OnStartRawData, because the page can also be activated
    // without a click on the button. It then already offers to stop what StartTicking begins.
    m_btnStart->setText(QString::fromLatin1(kStopCaption));
    m_engine->StartTicking();
}

void CConfigDlg::OnPageDeactivate() {
    m_engine->Deactivate();
    ShowNewestSnapshot();
}

void CConfigDlg::OnCommStatus(CommStatus status) {
    // Some statuses have no line of their own; the one on show then stays.
    if (const auto line = PageStatusLine(status)) {
        ShowLine(*line);
    }
}

// ---- Commands --------------------------------------------------------------------------------------

void CConfigDlg::OnStartRawData() {
    // The caption is switched before the message is sent. Starting and stopping take the same path
    // as activating and deactivating the page, so the engine is driven from one place.
    if (m_btnStart->text() == QLatin1String(kStartCaption)) {
        m_btnStart->setText(QString::fromLatin1(kStopCaption));
        SendPageMessage(this, WM_PAGE_ACTIVATE);
    } else {
        m_btnStart->setText(QString::fromLatin1(kStartCaption));
        SendPageMessage(this, WM_PAGE_DEACTIVATE);
    }
}

void CConfigDlg::OnRefreshBase() {
    m_engine->RefreshBase();
    ShowNewestSnapshot();
}

void CConfigDlg::OnCatchStopped() {
    LayoutDown();
    // The acquisition has ended without a click, so the caption goes back to start; otherwise the
    // next click would try to stop it again.
    m_btnStart->setText(QString::fromLatin1(kStartCaption));
}

void CConfigDlg::OnDifferGridEndEdit(int column, int row, const QString& text) {
    // The route passes the edit to the view that takes edits at this moment and drops it if there
    // is none, so it never lands in a view that is not shown.
    m_differRoute->EndEdit(column, row, text);
}

void CConfigDlg::OnRawGridEndEdit(int column, int row, const QString& text) {
    m_rawRoute->EndEdit(column, row, text);
}

void CConfigDlg::WriteTrim(std::optional<TrimTarget> target, const QString& text) {
    // Without a target nothing is stored or sent, and st stays kOk for the status line below.
    CommStatus st = comm_status::kOk;
    if (target) {
        const auto channel = static_cast<std::uint8_t>(target->channel);
        const std::string typed = text.toStdString();
        const std::uint8_t value = m_engine->WithState([&](RawDataState& s) {
            const bool cap = target->kind == TrimKind::TxCap || target->kind == TrimKind::RxCap;
            // Tx and Rx caps share the limit capMax, both offsets share offsetMax. The typed text
            // is converted inside the state, so the limit used is the one in force when the value
            // is stored.
            const std::uint8_t v = TrimFromText(typed, cap ? s.config.capMax : s.config.offsetMax);
            switch (target->kind) {
                case TrimKind::TxCap:
                    s.config.txCap[channel] = v;
                    break;
                case TrimKind::RxCap:
                    s.config.rxCap[channel] = v;
                    break;
                case TrimKind::TxOffset:
                    s.config.txOffset[channel] = v;
                    break;
                case TrimKind::RxOffset:
                    s.config.rxOffset[channel] = v;
                    break;
            }
            return v;
        });
        const TrimKind kind = target->kind;
        // The value sent is the one WithState returned, so the chip and the configuration get the
        // same number. The chip work starts only after WithState has ended and does not hold the
        // state while it waits for the chip.
        st = m_engine->RunPaused(ChipOperationPause(g_ChipClass.load()), [&](CComm& c) {
            switch (kind) {
                case TrimKind::TxCap:
                    return c.SetTxCap(channel, value);
                case TrimKind::RxCap:
                    return c.SetRxCap(channel, value);
                case TrimKind::TxOffset:
                    return c.SetTxOffset(channel, value);
                case TrimKind::RxOffset:
                    return c.SetRxOffset(channel, value);
            }
            return comm_status::kOk;
        });
    }
    ShowLine(EditStatusLine(st));
    // Publish makes the changed trim part of a snapshot and ShowNewestSnapshot then takes it; the
    // other way round the grid would still show the old value.
    m_engine->Publish();
    ShowNewestSnapshot();
}

// ---- Showing ---------------------------------------------------------------------------------------

void CConfigDlg::ShowNewestSnapshot() {
    // The grids, the chart's series and the status text all read through m_shown, so between two
    // calls they show one and the same moment of the engine.
    m_shown = &m_engine->TakeSnapshot();
    // A noise test switches the header to "Noise" itself (once the controls are built: a snapshot
    // can be shown before).
    if (m_progress != nullptr) {
        ShowNoiseGrid(m_shown->headerSelection == 1);
    }
    RefreshGrids();
    if (m_progress != nullptr) {
        const ProgressState& p = m_shown->progress;
        m_progress->setRange(0, p.maximum);
        m_progress->setValue(p.position);
        m_progress->setVisible(p.visible);
    }
    if (m_lampSink) {
        m_lampSink(m_shown->rawLamp, m_shown->differLamp);
    }
    // Kept even when no sink is installed, so that MakeAppPage can bring a page made later up to
    // date without waiting for the next snapshot.
    m_lastRawLamp = m_shown->rawLamp;
    m_lastDifferLamp = m_shown->differLamp;
    // The chart under the header and the status line; the header with them.
    const LayoutRect chart = ChartRect();
    // The strip runs from the chart's left edge to the window's right and from the top down to the
    // chart's end: with chart.x 300 in a window 1000 wide it is 700 wide. The grids to the left
    // repaint through their models.
    update(QRect(chart.x, 0, width() - chart.x, chart.bottom()));
    update(ToQRect(StatusStrip(width(), height())));
}

void CConfigDlg::RefreshGrids() {
    m_differModel.RefreshAll();
    m_rawModel.RefreshAll();
    m_noiseModel.RefreshAll();
}

void CConfigDlg::SetGridViews(const GridViews& views) {
    // Each page installs its own views: the members left unset keep what another installed.
    const auto take = [](auto& kept, const auto& given) {
        // Null pointers and empty functions count as not given, so a view once installed can be
        // replaced here but not removed.
        if (given) {
            kept = given;
        }
    };
    take(m_views.scapDiffer, views.scapDiffer);
    take(m_views.scapRaw, views.scapRaw);
    take(m_views.scapNoise, views.scapNoise);
    take(m_views.bankDiffer, views.bankDiffer);
    take(m_views.bankRaw, views.bankRaw);
    take(m_views.setupSCapGrids, views.setupSCapGrids);
    // Their figures and titles may need wider columns.
    for (MatrixGridModel* model : {&m_differModel, &m_rawModel, &m_noiseModel}) {
        model->RemeasureColumns();
    }
    RefreshGrids();
}

void CConfigDlg::SetSCapViewOption(bool on) {
    // Matters only while the chip class is 1; for the other classes the routes do not look at it.
    m_bSCapView = on;
    RefreshGrids();
}

void CConfigDlg::SetPassLampSink(std::function<void(std::uint8_t, std::uint8_t)> sink) {
    // The new sink is not called here. It first hears of the lamps at the next snapshot, or from
    // MakeAppPage.
    m_lampSink = std::move(sink);
}

int CConfigDlg::HeaderSelection() const {
    // Reads the live state, not m_shown, so a click on the header shows in the next paint even
    // before a snapshot carries it.
    return m_engine->WithState([](const RawDataState& s) { return s.headerSelection; });
}

LayoutRect CConfigDlg::ChartRect() const {
    // A snapshot can be shown before the controls exist; their sizes then count as 0.
    const int Gw = m_rawGrid != nullptr ? m_rawGrid->width() : 0;
    const int th = m_tab != nullptr ? m_tab->height() : 0;
    return ChartArea(width(), height(), Gw, th);
}

void CConfigDlg::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    PaintHeader(painter, m_header, HeaderSelection(), fixed);
    const LayoutRect chart = ChartRect();
    // The chart belongs to header selection 0. With selection 1 the noise grid is shown instead,
    // and nothing is painted in the chart's place.
    if (HeaderSelection() == 0) {
        PaintTouchChart(painter, QPoint(chart.x, chart.y), QSize(chart.w, chart.h), m_shown->series, font());
    }
    PaintStatusLine(painter, StatusStrip(width(), height()), chart.x,
                    QString::fromStdString(m_shown->statusText), fixed);
}

// ---- Layouts ---------------------------------------------------------------------------------------

void CConfigDlg::ApplyLayout(const ConfigLayout& layout) {
    // Indexed by ConfigControl, so the order must match that enum: controls[1] is the tab
    // control's rectangle. The loop runs up to ConfigControl::Count, so a new enum value needs its
    // id here too, or the loop reads past the end.
    static constexpr int kIds[] = {kConfPageStatic, kTabControl, kDifferGrid,  kReturnButton,
                                   kUpButton,       kDownButton, kStartButton, kRefreshButton,
                                   kRawGrid,        kNoiseGrid,  kProgressBar};
    // The buttons widen where their caption and icon need more than the layout's width, and push
    // the buttons beside them along.
    std::vector<QWidget*> buttons;
    std::vector<QRect> places;
    for (std::size_t i = 0; i < static_cast<std::size_t>(ConfigControl::Count); ++i) {
        const auto& r = layout.controls[i];
        if (kIds[i] == kNoiseGrid && r) {
            m_noiseGridPlace = QRect(r->x, r->y, r->w, r->h);
        }
        // Looks the control up directly, because Control() would create the noise grid just to
        // place it. A control that is not there, or has no rectangle in this layout, is left
        // alone.
        QWidget* w = m_controls.Get(kIds[i]);
        if (!r || w == nullptr) {
            continue;
        }
        if (qobject_cast<QPushButton*>(w) != nullptr) {
            buttons.push_back(w);
            places.emplace_back(r->x, r->y, r->w, r->h);
        } else {
            w->setGeometry(r->x, r->y, r->w, r->h);
        }
    }
    // places is matched to buttons by index and is adjusted in place, so the geometries are set
    // only after the whole row has been fitted.
    controls::FitTexts(buttons, places);
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        buttons[i]->setGeometry(places[i]);
    }
    // A layout without a header keeps the old one, which the painting, the cursor and the hit test
    // all go on using.
    if (layout.header) {
        m_header = *layout.header;
    }
}

void CConfigDlg::resizeEvent(QResizeEvent* event) {
    CPageDlg::resizeEvent(event);
    // Qt may send a resize before OnInitDialog has built the controls; the first control made
    // serves as the sign that they exist.
    if (m_confPage == nullptr) {
        return;
    }
    // OnReturn uses the same two sizes to get back to this layout after drags and the Up and Down
    // layouts.
    m_tw = m_tab->width();
    m_th = m_tab->height();
    ApplyLayout(ResizeLayout(width(), height(), m_tw, m_th));
    if (g_ChipClass.load() == 1) {
        // The self-capacitance grids are set up by the page that installed this function, from the
        // channels in the state; until one is installed their rows stay as they are.
        if (m_views.setupSCapGrids) {
            m_views.setupSCapGrids(
                m_engine->WithState([](const RawDataState& s) { return s.scap.channels; }));
        }
    } else {
        const int rows = MatrixGridRows(static_cast<int>(UsedTx()), m_shown->extraGridRows);
        m_rawGrid->ResetRows(rows);
        m_differGrid->ResetRows(rows);
    }
    update();
}

void CConfigDlg::RefreshRows(RowRefresh kind) {
    const int nTx = static_cast<int>(UsedTx());
    if (g_ChipClass.load() == 1) {
        // Only the end of a drag sets the plain row count for class 1, so 20 used Tx give 23 rows
        // before the page's own setup runs.
        if (kind == RowRefresh::DragEnd) {
            m_rawModel.SetRowCount(nTx + 3);
            m_differModel.SetRowCount(nTx + 3);
        }
        if (m_views.setupSCapGrids) {
            m_views.setupSCapGrids(
                m_engine->WithState([](const RawDataState& s) { return s.scap.channels; }));
        }
    } else {
        const int rows = MatrixGridRows(nTx, m_shown->extraGridRows);
        // Going through 0 drops all rows and makes them anew even when the number stays the same,
        // so they are laid out for the grid's new height.
        m_rawModel.SetRowCount(0);
        m_rawModel.SetRowCount(rows);
        m_differModel.SetRowCount(0);
        m_differModel.SetRowCount(rows);
        // For the mutual-capacitance classes the noise rows are rebuilt after Layout and DragEnd
        // but not after Return. Class 1 rebuilds them only after DragEnd, in the block below.
        if (kind == RowRefresh::Layout) {
            m_noiseModel.SetRowCount(0);
            m_noiseModel.SetRowCount(nTx);
        }
    }
    if (kind == RowRefresh::DragEnd) {
        m_noiseModel.SetRowCount(0);
        m_noiseModel.SetRowCount(nTx);
    }
}

LayoutRect CConfigDlg::RawGridRect() const {
    const QRect g = m_rawGrid->geometry();
    return {g.x(), g.y(), g.width(), g.height()};
}

void CConfigDlg::LayoutDown() {
    // The layout comes first, because the rows are rebuilt for the height it gives the grids.
    ApplyLayout(DownLayout(height(), m_rawGrid->width(), static_cast<int>(UsedTx())));
    RefreshRows(RowRefresh::Layout);
    // The splitters have moved away from the pointer, so a drag still under way ends here.
    m_nDragMode = 0;
    update();
}

void CConfigDlg::LayoutUp() {
    // Read once, so that the layout and the drag test below go by the same class. For class 1 a
    // drag under way is kept.
    const unsigned chipClass = g_ChipClass.load();
    ApplyLayout(
        UpLayout(height(), m_rawGrid->width(), static_cast<int>(UsedTx()), chipClass, m_rawModel.rowCount()));
    RefreshRows(RowRefresh::Layout);
    if (chipClass != 1) {
        m_nDragMode = 0;
    }
    update();
}

void CConfigDlg::OnReturn() {
    if (m_confPage == nullptr) {
        return;
    }
    ApplyLayout(ResizeLayout(width(), height(), m_tw, m_th));
    RefreshRows(RowRefresh::Return);
    update();
}

// ---- Mouse and keys --------------------------------------------------------------------------------

void CConfigDlg::TrackMouse(QWidget* widget) {
    // Without tracking, Qt sends moves only while a button is held, and the cursor could not
    // change over the splitters and header. findChildren is recursive, so grandchildren such as a
    // grid's viewport are covered too.
    widget->setMouseTracking(true);
    for (QWidget* child : widget->findChildren<QWidget*>()) {
        child->setMouseTracking(true);
    }
}

void CConfigDlg::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        CPageDlg::mousePressEvent(event);
        return;
    }
    const QPoint p = event->position().toPoint();
    const LayoutRect G = RawGridRect();
    // Where the two bands overlap, the horizontal splitter wins. m_nDragMode is 1 while that
    // splitter is dragged up or down, 2 while the vertical one is dragged sideways, and 0
    // otherwise. The press only starts the drag; moves and the release come in through
    // eventFilter.
    if (HorizontalSplitterBand(G).Contains(p.x(), p.y())) {
        setCursor(Qt::SizeVerCursor);
        m_nDragMode = 1;
    } else if (VerticalSplitterBand(G, height()).Contains(p.x(), p.y())) {
        setCursor(Qt::SizeHorCursor);
        m_nDragMode = 2;
    }
}

bool CConfigDlg::eventFilter(QObject* watched, QEvent* event) {
    auto* widget = qobject_cast<QWidget*>(watched);
    // The filter sees the whole application. isAncestorOf is false for a widget in another
    // top-level window, so a dialog opened from this one keeps its events to itself.
    if (widget == nullptr || (widget != this && !isAncestorOf(widget))) {
        return false;
    }
    switch (event->type()) {
        case QEvent::ChildAdded:
            if (auto* child = qobject_cast<QWidget*>(static_cast<QChildEvent*>(event)->child())) {
                // Children added after OnInitDialog, such as a page made on its first click, get
                // tracking here.
                TrackMouse(child);
            }
            return false;
        case QEvent::MouseMove: {
            const auto* me = static_cast<QMouseEvent*>(event);
            // The position is relative to the widget under the pointer; mapTo turns it into window
            // coordinates, which the layout code uses.
            OnMouseMoveAt(widget->mapTo(this, me->position().toPoint()));
            return true;  // the window handles every move itself
        }
        case QEvent::MouseButtonRelease: {
            const auto* me = static_cast<QMouseEvent*>(event);
            // A release a child leaves unhandled travels up to its parents: act on it once.
            if (me->button() == Qt::LeftButton &&
                (me->timestamp() != m_lastReleaseStamp || me->globalPosition() != m_lastReleasePos)) {
                // The same release offered again to a parent carries the same time stamp and
                // global position, and so is skipped.
                m_lastReleaseStamp = me->timestamp();
                m_lastReleasePos = me->globalPosition();
                OnLButtonUpAt(widget->mapTo(this, me->position().toPoint()));
            }
            return false;
        }
        case QEvent::KeyPress: {
            const auto* ke = static_cast<QKeyEvent*>(event);
            // An unhandled key press also travels up through the parents and passes this filter at
            // each one. Only the focus widget counts, so one press refreshes once; repeats of a
            // held key and presses during a running refresh are ignored.
            if (ke->key() == Qt::Key_F5 && !ke->isAutoRepeat() && widget == QApplication::focusWidget() &&
                !m_engine->WithState([](const RawDataState& s) { return s.baseRefresh; })) {
                OnRefreshBase();
            }
            return false;
        }
        default:
            return false;
    }
}

void CConfigDlg::OnMouseMoveAt(QPoint pos) {
    const int W = width();
    const int H = height();
    const int x = pos.x();
    const int y = pos.y();
    // Inside the guard zone the move is ignored as a whole: the layout stays, and so does the
    // drag, which goes on when the pointer comes out.
    if (m_nDragMode != 0 && InDragGuard(W, H, x, y)) {
        return;
    }
    const LayoutRect G = RawGridRect();
    // The header is tested first, then the horizontal and the vertical band. The plain cursor
    // returns only when no drag is on, so a pointer that runs ahead of its splitter keeps the
    // drag's shape.
    if (m_header.Contains(x, y)) {
        setCursor(Qt::PointingHandCursor);
    } else if (HorizontalSplitterBand(G).Contains(x, y)) {
        setCursor(Qt::SizeVerCursor);
    } else if (VerticalSplitterBand(G, H).Contains(x, y)) {
        setCursor(Qt::SizeHorCursor);
    } else if (m_nDragMode == 0) {
        unsetCursor();
    }
    if (m_nDragMode == 1) {
        setCursor(Qt::SizeVerCursor);
        // Each move lays out from the raw grid's present rectangle and the pointer's y, or its x
        // for the other splitter. Rows are not rebuilt here but once, at the release.
        ApplyLayout(HorizontalDragLayout(W, H, G, m_header, y));
        update();
    } else if (m_nDragMode == 2) {
        setCursor(Qt::SizeHorCursor);
        ApplyLayout(VerticalDragLayout(W, H, G, x));
        update();
    }
    // Tested after the layout, so the last position before the pointer leaves the area still
    // counts. The release that follows finds mode 0.
    if (OutsideDragArea(W, H, x, y)) {
        m_nDragMode = 0;
    }
}

void CConfigDlg::OnLButtonUpAt(QPoint pos) {
    // The rows are rebuilt before the mode is cleared, and only if a drag was on; a plain click
    // goes straight to the header test.
    if (m_nDragMode != 0) {
        RefreshRows(RowRefresh::DragEnd);
        m_nDragMode = 0;
    }
    const HeaderField field = HitHeader(m_header, pos.x(), pos.y());
    if (field == HeaderField::None) {
        return;
    }
    setCursor(Qt::PointingHandCursor);
    // Touch position is selection 0; the other header field is 1, noise.
    SetHeaderSelection(field == HeaderField::TouchPos ? 0 : 1);
    update();
}

void CConfigDlg::SetHeaderSelection(int selection) {
    // Comparing and setting happen in one visit to the state, so a noise test that switches the
    // header at the same time cannot come in between. Choosing the present selection again keeps
    // the chart's series and publishes nothing.
    const bool changed = m_engine->WithState([selection](RawDataState& s) {
        if (s.headerSelection == selection) {
            return false;
        }
        s.headerSelection = selection;
        if (selection == 0) {
            // The chart is empty until the next tick finds the touches again.
            s.series.count = 0;
        }
        return true;
    });
    if (!changed) {
        return;
    }
    ShowNoiseGrid(selection == 1);
    // Published before it is shown: ShowNewestSnapshot sets the noise grid by the snapshot's own
    // headerSelection, and an older snapshot would undo the switch made just above.
    m_engine->Publish();
    ShowNewestSnapshot();
}
