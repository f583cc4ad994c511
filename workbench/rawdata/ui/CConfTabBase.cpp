/*
 * The "Conf" page: lists of chip settings, a Tx-order grid and buttons for reading, calibrating
 * and storing. The constructor only builds the controls; OnInitDialog fills them from the engine's
 * configuration and g_PanelConf and has to run before the page shows values. An operator's choice
 * goes from its handler to the CConfigDlg window, which owns the engine, and OnGetConfAll brings
 * the window's values back into the controls. Grid edits come in through TxOrderSource, change the
 * page's own table first and reach the window only when the table accepts them.
 */
#include "rawdata/ui/CConfTabBase.h"

#include "core/ChipConfProfile.h"
#include "core/CommStatusText.h"
#include "core/Records.h"
#include "rawdata/conf/ConfPageLists.h"
#include "rawdata/model/TouchPeaks.h"
#include "rawdata/ui/CConfigDlg.h"
#include "rawdata/ui/ConfPageList.h"
#include "rawdata/ui/MatrixGridView.h"
#include "rawdata/ui/PcCalibration.h"
#include "shell/MessageBox.h"
#include "shell/PageMessages.h"
#include "shell/ShowStatus.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

using namespace rawdata;

// Set by OnInitDialog, so it stays null while a page is merely constructed. The destructor clears
// it.
CConfTabBase* g_pConfTabBase = nullptr;

namespace {

const char* const kCaption = "Conf";

// Clearing drops the selection, so callers set the current index again afterwards.
void Fill(QComboBox* list, const std::vector<std::string>& entries) {
    list->clear();
    for (const std::string& e : entries) {
        list->addItem(QString::fromStdString(e));
    }
}

// Returns a copy taken under WithState. It does not follow later changes, so callers fetch it
// again after the window has changed something.
ChipConfig ConfigOf(CConfigDlg& window) {
    return window.Engine().WithState([](const RawDataState& s) { return s.config; });
}

}  // namespace

// The Tx-order grid's cells from the page's table; a finished edit goes to the page once the grid's
// editor has closed (a message box must not open inside the editor's commit).
class CConfTabBase::TxOrderSource : public GridCellSource {
public:
    explicit TxOrderSource(CConfTabBase& page) : m_page(page) {}

    QString Text(int column, int row) const override {
        // The grid asks by column and row, the table by row and column, so the arguments swap
        // places here and in the methods below.
        return QString::fromStdString(m_page.m_txOrder.CellText(row, column, g_PanelConf.nTxNum));
    }
    CellColours Colours(int, int) const override { return {}; }
    bool Editable(int column, int row) const override {
        return TxOrderTable::Editable(row, column, g_PanelConf.nTxNum);
    }
    void EndEdit(int column, int row, const QString& text) override {
        // The text is captured by value because the call runs later from the event loop. With the
        // page as context object, Qt drops the call if the page is destroyed first.
        QMetaObject::invokeMethod(
            &m_page, [page = &m_page, column, row, text] { page->OnGridEndEdit(column, row, text); },
            Qt::QueuedConnection);
    }

private:
    CConfTabBase& m_page;
};

CConfTabBase::CConfTabBase(CConfigDlg& window, QWidget* parent)
    : QWidget(parent), m_window(window), m_gridSource(std::make_unique<TxOrderSource>(*this)) {
    // The model gets a bare pointer; the page keeps ownership of the source.
    m_gridModel.SetSource(m_gridSource.get());
    BuildControls();
}

CConfTabBase::~CConfTabBase() {
    // A later page may have registered itself meanwhile, and its pointer must survive this one's
    // end.
    if (g_pConfTabBase == this) {
        g_pConfTabBase = nullptr;
    }
}

// ---- Building --------------------------------------------------------------------------------------

void CConfTabBase::BuildControls() {
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setHorizontalSpacing(6);
    layout->setVerticalSpacing(4);

    int row = 0;
    // Each call takes the next row, so the order of the calls below is the order on screen. A
    // hidden list still uses up its row number.
    const auto list = [&](int id, const char* label, bool shown) {
        return AddConfPageList(m_controls, this, layout, id, label, shown, row++, 0, 8);
    };
    m_chipType = list(kChipTypeList, "Chip Type:", true);
    m_chipVol = list(kChipVolList, "Chip Vol:", true);
    m_gain = list(kGainList, "Gain:", true);
    m_startRx = list(kStartRxList, "Start Rx:", false);
    m_usedTx = list(kUsedTxList, "Used_Tx:", true);
    m_usedRx = list(kUsedRxList, "Used_Rx:", true);
    m_touchPos = list(kTouchPosList, "Touch Pos:", true);
    m_scanFreq = list(kScanFreqList, "Scan Freq:", true);
    // Row 8, just below the eight lists, takes the spare height and keeps the lists together at
    // the top.
    layout->setRowStretch(row, 1);

    m_grid = m_controls.Add(kTxOrderGrid, new MatrixGridView(this));
    m_grid->SetGridModel(&m_gridModel);
    // As wide as its two columns and a scroll bar.
    m_grid->setMaximumWidth(45 + 50 + 40);
    // Spans the eight list rows and the stretching row, 0 to 8; the buttons then go into row 9
    // across all three columns.
    layout->addWidget(m_grid, 0, 2, row + 1, 1);

    auto* buttons = new QGridLayout;
    const auto button = [&](int id, const char* caption, bool shown, int at) {
        auto* b = m_controls.Add(id, new QPushButton(QString::fromLatin1(caption), this));
        b->setVisible(shown);
        // Three buttons to a row: position 4 lands in row 1, column 1.
        buttons->addWidget(b, at / 3, at % 3);
        return b;
    };
    m_getConfAll = button(kGetConfAllButton, "Get Conf All", true, 0);
    auto* autoClbFw = button(kAutoClbFwButton, "Auto Clb_FW", true, 1);
    auto* storeClb = button(kStoreClbButton, "Store Clb Result", true, 2);
    auto* autoClbPc = button(kAutoClbPcButton, "Auto Clb_PC", false, 3);
    auto* outputConf = button(kOutputConfButton, "Output Conf...", false, 4);
    auto* inputConf = button(kInputConfButton, "Input Conf...", false, 5);
    layout->addLayout(buttons, row + 1, 0, 1, 3);
    layout->setColumnStretch(1, 1);

    // Runs once every control is registered, so that each one gets a name made from its id.
    for (auto [id, widget] : m_controls) {
        widget->setObjectName(QStringLiteral("ctrl_%1").arg(id));
    }

    // Only the operator's choices act: filling and setting the lists does not.
    connect(m_chipType, &QComboBox::activated, this, &CConfTabBase::OnChipTypeChange);
    connect(m_chipVol, &QComboBox::activated, this, &CConfTabBase::OnChipVolChange);
    connect(m_gain, &QComboBox::activated, this, &CConfTabBase::OnGainChange);
    connect(m_startRx, &QComboBox::activated, this, &CConfTabBase::OnStartRxChange);
    connect(m_usedTx, &QComboBox::activated, this, &CConfTabBase::OnUsedTxChange);
    connect(m_usedRx, &QComboBox::activated, this, &CConfTabBase::OnUsedRxChange);
    connect(m_touchPos, &QComboBox::activated, this, &CConfTabBase::OnTouchPosChange);
    connect(m_scanFreq, &QComboBox::activated, this, &CConfTabBase::OnScanFreqChange);
    connect(m_getConfAll, &QPushButton::clicked, this, &CConfTabBase::OnGetConfAll);
    connect(autoClbFw, &QPushButton::clicked, this, &CConfTabBase::OnAutoClbFw);
    connect(storeClb, &QPushButton::clicked, this, &CConfTabBase::OnStoreClbResult);
    connect(autoClbPc, &QPushButton::clicked, this, &CConfTabBase::OnAutoClbPc);
    connect(outputConf, &QPushButton::clicked, this, &CConfTabBase::OnOutputConf);
    connect(inputConf, &QPushButton::clicked, this, &CConfTabBase::OnInputConf);
}

void CConfTabBase::OnInitDialog() {
    g_pConfTabBase = this;
    m_txOrder = TxOrderTable();
    m_gridModel.SetFirstColumn(QStringLiteral("Panel"), 45);
    m_gridModel.RemoveColumnsAfterFirst();
    m_gridModel.AppendColumn(QStringLiteral("Tx No"), 50);
    // One row for each Tx channel in use, as OnUsedTxChange does later.
    SetGridRows(static_cast<int>(g_PanelConf.nTxNum));

    const ChipConfig c = ConfigOf(m_window);
    Fill(m_chipType, {kChipTypeNames.begin(), kChipTypeNames.end()});
    m_chipType->setCurrentIndex(c.chipType);
    // The list starts at 0, so an entry's index is the value itself, and OnChipVolChange can pass
    // the index on unchanged.
    Fill(m_chipVol, NumberList(0, c.voltageMax));
    m_chipVol->setCurrentIndex(c.voltage);
    Fill(m_gain, NumberList(0, c.gainMax));
    // Only the value bits can serve as an index; any other bits set in the gain would point
    // elsewhere in the list.
    m_gain->setCurrentIndex(c.gain & kGainValueBits);
    Fill(m_startRx, NumberList(0, static_cast<int>(g_PanelConf.nRxNum) - 1));
    m_startRx->setCurrentIndex(c.startRx);
    // These two lists start at 1, so a count is one more than its index.
    Fill(m_usedTx, NumberList(1, kMaxChannels));
    Fill(m_usedRx, NumberList(1, kMaxChannels));
    // The cast to int comes before the subtraction: a count of 0 then gives -1, which selects
    // nothing, where unsigned arithmetic would wrap round. A count of 20 selects index 19.
    m_usedTx->setCurrentIndex(static_cast<int>(g_PanelConf.nTxNum) - 1);
    m_usedRx->setCurrentIndex(static_cast<int>(g_PanelConf.nRxNum) - 1);
    // The counts RestoreUsedCounts goes back to. OnGetConfAll renews them, while a choice in the
    // lists leaves them alone.
    m_keptUsedRx = static_cast<std::uint8_t>(g_PanelConf.nRxNum);
    m_keptUsedTx = static_cast<std::uint8_t>(g_PanelConf.nTxNum);
    Fill(m_touchPos, TouchPosList());
    // The profile stores the list index, not the threshold made from it; 8 is used when there is
    // no entry.
    m_touchPos->setCurrentIndex(ReadChipConfInt("TouchMax", 8));
    // Needs the chip type selected above. It hands that type to the window and fills the scan
    // frequency list, which is why that list's index is set only after it.
    ChipTypeChanged();
    m_scanFreq->setCurrentIndex(0);
}

void CConfTabBase::SetGridRows(int rows) {
    // A negative count becomes 0 rows, and no more than kMaxChannels rows are shown.
    m_gridModel.SetRowCount(std::clamp(rows, 0, static_cast<int>(kMaxChannels)));
    m_gridModel.RefreshAll();
}

// The lists that depend on the chip type, after the window took the type chosen.
void CConfTabBase::ChipTypeChanged() {
    const int selection = m_chipType->currentIndex();
    // With no entry chosen (a stored type the list does not have) the window keeps its type.
    m_window.SetChipType(selection >= 0 ? static_cast<std::uint8_t>(selection) : ConfigOf(m_window).chipType);
    // Fetched anew because SetChipType may have changed the limits and values that the lists below
    // are built from.
    const ChipConfig c = ConfigOf(m_window);
    Fill(m_gain, NumberList(0, c.gainMax));
    m_gain->setCurrentIndex(c.gain & kGainValueBits);
    Fill(m_chipVol, NumberList(0, c.voltageMax));
    m_chipVol->setCurrentIndex(c.voltage);
    Fill(m_scanFreq, ScanFreqList(c.chipType));
    // The index last taken from the window by OnGetConfAll. Refilling the list has dropped the
    // selection, so it is set again here.
    m_scanFreq->setCurrentIndex(m_scanFreqIndex);
}

// ---- Lists ---------------------------------------------------------------------------------------

void CConfTabBase::OnChipTypeChange(int /*selection*/) {
    ChipTypeChanged();
}

void CConfTabBase::OnChipVolChange(int selection) {
    if (selection >= 0) {
        m_window.SetChipVoltage(static_cast<std::uint8_t>(selection));
    }
}

void CConfTabBase::OnGainChange(int selection) {
    if (selection >= 0) {
        m_window.SetGain(static_cast<std::uint8_t>(selection));
    }
}

void CConfTabBase::OnStartRxChange(int selection) {
    if (selection >= 0) {
        m_window.SetStartRx(static_cast<std::uint8_t>(selection));
    }
}

void CConfTabBase::OnUsedTxChange(int selection) {
    // RestoreUsedCounts can pass -1 when its list has no selection, and a count of 0 must not
    // reach the window.
    if (selection < 0) {
        return;
    }
    const auto tx = static_cast<std::uint32_t>(selection + 1);
    // The window takes both counts in one call, so the Rx count in force is passed along
    // unchanged. Index 0 means one Tx channel.
    m_window.SetPanelCounts(tx, g_PanelConf.nRxNum);
    SetGridRows(static_cast<int>(tx));
    m_window.SetUsedTx(tx, 0);
}

void CConfTabBase::OnUsedRxChange(int selection) {
    if (selection < 0) {
        return;
    }
    const auto rx = static_cast<std::uint32_t>(selection + 1);
    m_window.SetPanelCounts(g_PanelConf.nTxNum, rx);
    m_window.SetUsedRx(rx);
}

void CConfTabBase::OnTouchPosChange(int selection) {
    if (selection < 0) {
        return;
    }
    // The engine gets the threshold derived from the index, changed under WithState because its
    // state is shared. The index itself goes to the profile, where OnInitDialog finds it again.
    m_window.Engine().WithState(
        [selection](RawDataState& s) { s.limits.touchThreshold = TouchThreshold(selection); });
    WriteChipConfInt("TouchMax", selection);
}

void CConfTabBase::OnScanFreqChange(int selection) {
    if (selection >= 0) {
        m_window.SetScanFreq(selection);
    }
}

void CConfTabBase::RestoreUsedCounts() {
    // Setting an index in code does not emit activated, so the handlers are called directly to
    // pass the counts on. A kept count of 16 selects index 15, and the handler turns that back
    // into 16.
    m_usedRx->setCurrentIndex(m_keptUsedRx - 1);
    OnUsedRxChange(m_usedRx->currentIndex());
    m_usedTx->setCurrentIndex(m_keptUsedTx - 1);
    OnUsedTxChange(m_usedTx->currentIndex());
}

// ---- Buttons -------------------------------------------------------------------------------------

void CConfTabBase::OnGetConfAll() {
    // Disabled until the read is over, so that a second click cannot start another one.
    m_getConfAll->setEnabled(false);
    m_window.ReadAllConf();
    const ChipConfig c = ConfigOf(m_window);
    // Taken after ReadAllConf, so these are the counts it left in g_PanelConf.
    const std::uint32_t tx = g_PanelConf.nTxNum;
    const std::uint32_t rx = g_PanelConf.nRxNum;
    m_chipType->setCurrentIndex(c.chipType);
    m_chipVol->setCurrentIndex(c.voltage);
    m_gain->setCurrentIndex(c.gain & kGainValueBits);
    m_startRx->setCurrentIndex(c.startRx);
    m_usedTx->setCurrentIndex(static_cast<int>(tx) - 1);
    m_usedRx->setCurrentIndex(static_cast<int>(rx) - 1);
    m_keptUsedTx = static_cast<std::uint8_t>(tx);
    m_keptUsedRx = static_cast<std::uint8_t>(rx);
    // Remembered in the member as well, because ChipTypeChanged selects it again after refilling
    // the list.
    m_scanFreqIndex = m_window.GetScanFreq();
    m_scanFreq->setCurrentIndex(m_scanFreqIndex);
    // Replaces the page's whole table, including edits made since the last read.
    m_txOrder.CopyFrom(c.txOrder, tx);
    // The grid shows a row for each Tx channel read.
    SetGridRows(static_cast<int>(tx));
    update();
    m_getConfAll->setEnabled(true);
}

void CConfTabBase::OnAutoClbFw() {
    if (m_window.AutoCalibrateFw()) {
        const auto answer = ShowMessageBox(
            this, QStringLiteral("Auto calibration finished, do you want to get the clb information?"),
            QString::fromLatin1(kCaption), QMessageBox::Question, QMessageBox::Yes | QMessageBox::No);
        // Calibration alone leaves the controls as they were; a Yes reads everything back through
        // the same path as the "Get Conf All" button.
        if (answer == QMessageBox::Yes) {
            OnGetConfAll();
        }
    } else {
        ShowMessageBox(this, QStringLiteral("Auto calibration failed!"), QString::fromLatin1(kCaption),
                       QMessageBox::Warning);
    }
}

void CConfTabBase::OnStoreClbResult() {
    // Asked first because OTP memory can be programmed only once, so a store made by mistake
    // cannot be taken back.
    const auto answer = ShowMessageBox(
        this, QStringLiteral("Do you really want to store the clb result information to flash or OTP?"),
        QString::fromLatin1(kCaption), QMessageBox::Question, QMessageBox::Yes | QMessageBox::No);
    if (answer == QMessageBox::Yes) {
        m_window.StoreClbResult();
    }
}

void CConfTabBase::OnAutoClbPc() {
    // The cast gives null when the control is missing or is no push button; the calibration then
    // runs without the caption changes.
    auto* start = qobject_cast<QPushButton*>(m_window.Control(CConfigDlg::kStartButton));
    if (start != nullptr) {
        start->setText(QStringLiteral("Start RawData"));
    }
    // The window is told to deactivate before the calibration and to activate once it has
    // returned. The two messages have to stay paired around the call, so an early return between
    // them would leave the window deactivated.
    SendPageMessage(&m_window, WM_PAGE_DEACTIVATE);
    RunPcCalibration(this);
    if (start != nullptr) {
        start->setText(QStringLiteral("Stop RawData"));
    }
    SendPageMessage(&m_window, WM_PAGE_ACTIVATE);
}

void CConfTabBase::OnOutputConf() {
    m_window.SaveConfFile();
}

void CConfTabBase::OnInputConf() {
    m_window.LoadConfFile();
}

// ---- The Tx-order grid ---------------------------------------------------------------------------

void CConfTabBase::OnGridEndEdit(int column, int row, const QString& text) {
    const TxOrderTable::EditResult result =
        m_txOrder.EndEdit(row, column, text.toStdString(), g_PanelConf.nTxNum);
    // Comes before the outcome is looked at, so the grid shows the table's content even after a
    // refused text, and already does so while a message box is open.
    m_gridModel.RefreshAll();
    switch (result.kind) {
        case TxOrderTable::EditResult::Refused:
            ShowStatus(1, CommStatusText(comm_status::kInvalidParameter));
            return;
        case TxOrderTable::EditResult::Duplicate:
            // Names both rows that hold the same number. Nothing is sent to the window in this
            // case.
            ShowMessageBox(this,
                           QString::fromStdString(TxOrderDuplicateMessage(result.firstRow, result.secondRow)),
                           QString::fromLatin1(kCaption), QMessageBox::Warning);
            return;
        case TxOrderTable::EditResult::Write:
            // Sends the whole order, not just the cell that was edited.
            m_window.WriteTxOrder(m_txOrder.Entries());
            return;
    }
}
