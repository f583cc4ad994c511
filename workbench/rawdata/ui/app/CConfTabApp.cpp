/*
 * Connects the application page's controls to the configuration window's engine. The constructor
 * builds the widgets and then fills them from the engine's limits and the chip profile. After
 * that, handlers read the controls, change the shared state inside WithState and, where the
 * display depends on it, call Publish. Several buttons keep their state in their caption: the
 * record, data mode and differ maximum handlers read it to decide what a click means, so the
 * caption texts are part of the logic. Recording and ADC capture are supplied from outside as
 * functions, and their handlers do nothing until these are set.
 */
#include "rawdata/ui/app/CConfTabApp.h"

#include "core/ChipConfProfile.h"
#include "core/Records.h"
#include "rawdata/model/AcquisitionTiming.h"
#include "rawdata/ui/CConfigDlg.h"
#include "rawdata/ui/PlainGridSources.h"
#include "rawdata/ui/app/CCatchDlg.h"
#include "rawdata/ui/noise/CNoiseTestDlg.h"
#include "shell/DelayMs.h"
#include "shell/MessageBox.h"
#include "shell/PageMessages.h"
#include "shell/ProgramName.h"
#include "shell/widgets/CStatusButton.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>

using namespace rawdata;

// Set in OnInitDialog and cleared by the destructor of the page it points to.
CConfTabApp* g_pConfTabApp = nullptr;

namespace {

// OnRecord compares the button's text with this caption to tell whether a recording runs, so both
// must come from the same constant.
const char* const kStartRecordCaption = "Start Record";
const char* const kStopRecordCaption = "Stop Record";
constexpr const char* kRecordFramesKey = "RecordFrames";
// An index into the frame count list, not a count of frames: entry 1 stands for (1 + 1) x 100 =
// 200.
constexpr int kDefaultRecordFrames = 1;  // "200"
// Also an index: the node lists begin at "1", so entry 1 shows node 2.
constexpr int kDefaultNodeSelection = 1;
// Around the data-mode write, with the acquisition stopped.
constexpr std::uint32_t kDataModeSettleMs = 150;

std::string Text(const QComboBox* box) {
    return box->currentText().toStdString();
}

}  // namespace

// Fills the page's top pixel row across its full width with the palette's dark colour, so the line
// follows the current theme.
void PaintConfPageTopEdge(QPainter& painter, const QWidget& page) {
    const QRect client = page.rect();
    painter.fillRect(QRect(client.left(), client.top(), client.width(), 1),
                     page.palette().color(QPalette::Dark));
}

// The controls must exist first, since OnInitDialog uses their pointers without checking them.
CConfTabApp::CConfTabApp(CConfigDlg& window, QWidget* parent) : QWidget(parent), m_window(window) {
    BuildControls();
    OnInitDialog();
}

CConfTabApp::~CConfTabApp() {
    // Only the page that is registered clears the pointer, so destroying an older page does not
    // unregister a newer one.
    if (g_pConfTabApp == this) {
        g_pConfTabApp = nullptr;
    }
}

// ---- Building ------------------------------------------------------------------------------------

void CConfTabApp::BuildControls() {
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(6, 6, 6, 6);
    grid->setHorizontalSpacing(4);
    grid->setVerticalSpacing(4);
    const auto label = [&](const char* text, int row, int column) {
        grid->addWidget(new QLabel(QString::fromLatin1(text), this), row, column);
    };
    const auto limitBox = [&](int id, LimitBox kind) {
        auto* box = m_controls.Add(id, new QComboBox(this));
        // Editable makes the box own a line edit, which the typing connections below need.
        // NoInsert stops Enter from adding the typed text to the list, which would make
        // Selection() find it as an entry.
        box->setEditable(true);
        box->setInsertPolicy(QComboBox::NoInsert);
        const LimitBoxList list = ListOf(kind);
        for (int i = 0; i < list.count; ++i) {
            // Entries are evenly spaced: a list with first 10, step 5 and count 3 would offer 10,
            // 15 and 20, or "10%", "15%" and "20%" when it is a percent list.
            const int v = list.first + i * list.step;
            box->addItem(list.percent ? QStringLiteral("%1%").arg(v) : QString::number(v));
        }
        return box;
    };
    const auto button = [&](int id, const char* caption) {
        return m_controls.Add(id, new QPushButton(QString::fromLatin1(caption), this));
    };

    label("RawDataH:", 0, 0);
    m_rawHigh = limitBox(kRawHighBox, LimitBox::RawHigh);
    grid->addWidget(m_rawHigh, 0, 1);
    label("RawDataL:", 0, 2);
    m_rawLow = limitBox(kRawLowBox, LimitBox::RawLow);
    grid->addWidget(m_rawLow, 0, 3);
    label("Range:", 1, 0);
    m_rawRange = limitBox(kRawRangeBox, LimitBox::Range);
    grid->addWidget(m_rawRange, 1, 1);
    m_rawLamp = m_controls.Add(kRawLamp, new CStatusButton(QStringLiteral("RawData"), this));
    grid->addWidget(m_rawLamp, 1, 2, 1, 2);

    label("DifferH:", 2, 0);
    m_differHigh = limitBox(kDifferHighBox, LimitBox::DifferHigh);
    grid->addWidget(m_differHigh, 2, 1);
    label("DifferL:", 2, 2);
    m_differLow = limitBox(kDifferLowBox, LimitBox::DifferLow);
    grid->addWidget(m_differLow, 2, 3);
    label("Range:", 3, 0);
    m_differRange = limitBox(kDifferRangeBox, LimitBox::Range);
    grid->addWidget(m_differRange, 3, 1);
    m_differLamp = m_controls.Add(kDifferLamp, new CStatusButton(QStringLiteral("Differ"), this));
    grid->addWidget(m_differLamp, 3, 2, 1, 2);

    m_record = button(kRecordButton, kStartRecordCaption);
    grid->addWidget(m_record, 4, 0, 1, 2);
    label("Type:", 5, 0);
    m_recordType = m_controls.Add(kRecordTypeList, new QComboBox(this));
    // The order counts, because RecordTypeSelection hands out the bare index.
    m_recordType->addItems({QStringLiteral("RawData"), QStringLiteral("Differ")});
    grid->addWidget(m_recordType, 5, 1);
    label("Num:", 5, 2);
    m_recordNum = m_controls.Add(kRecordNumList, new QComboBox(this));
    grid->addWidget(m_recordNum, 5, 3);

    m_measurement = m_controls.Add(kMeasurementCheck, new QCheckBox(QStringLiteral("measurement"), this));
    grid->addWidget(m_measurement, 6, 0, 1, 2);
    label("Node_Tx:", 7, 0);
    m_nodeTx = m_controls.Add(kNodeTxList, new QComboBox(this));
    grid->addWidget(m_nodeTx, 7, 1);
    label("Node_Rx:", 7, 2);
    m_nodeRx = m_controls.Add(kNodeRxList, new QComboBox(this));
    grid->addWidget(m_nodeRx, 7, 3);

    // The starting caption is also the starting state: OnModifiedData derives its first register
    // write from this text.
    m_dataMode = button(kDataModeButton, kModifiedDataCaption);
    grid->addWidget(m_dataMode, 8, 0, 1, 2);
    m_catch = button(kCatchDifferButton, "Catch Differ");
    grid->addWidget(m_catch, 8, 2, 1, 2);
    // As with the data mode button, OnDifferMax reads this caption to decide what the first click
    // does.
    m_differMax = button(kDifferMaxButton, kDifferMaxCaption);
    grid->addWidget(m_differMax, 9, 0, 1, 2);
    m_noise = button(kNoiseTestButton, "Noise Test");
    grid->addWidget(m_noise, 9, 2, 1, 2);
    grid->setRowStretch(10, 1);

    // Built hidden and disabled, and never shown; their handlers exist all the same.
    QPushButton* outputNoise = button(kOutputNoiseButton, "Output Noise..");
    QPushButton* adcData = button(kAdcDataButton, "Get ADC Data");
    auto* baseNum = m_controls.Add(kNoiseBaseNumEdit, new QLineEdit(this));
    auto* maxNum = m_controls.Add(kNoiseMaxNumEdit, new QLineEdit(this));
    auto* baseNumLabel = new QLabel(QStringLiteral("NoiseBaseDataNum:"), this);
    auto* maxNumLabel = new QLabel(QStringLiteral("NoiseMaxDataNum:"), this);
    // The element type is spelled out because the pointers have different types, from which a
    // plain braced list could not deduce one.
    for (QWidget* hidden :
         std::initializer_list<QWidget*>{outputNoise, adcData, baseNum, maxNum, baseNumLabel, maxNumLabel}) {
        hidden->setEnabled(false);
        hidden->hide();
    }

    for (auto [id, widget] : m_controls) {
        widget->setObjectName(QStringLiteral("ctrl_%1").arg(id));
    }

    // Selection changes are the operator's picks from the lists; edit changes are typing.
    const auto onPick = [this](QComboBox* box, void (CConfTabApp::*handler)()) {
        // The signal passes an index the limit handlers do not want, since they read the boxes
        // themselves, so the lambda drops it. activated is not sent when code sets the selection.
        connect(box, &QComboBox::activated, this, [this, handler](int) { (this->*handler)(); });
    };
    const auto onType = [this](QComboBox* box, void (CConfTabApp::*handler)()) {
        // textEdited, unlike textChanged, stays silent when code sets the text. That is why
        // filling the boxes in OnInitDialog does not write the limits back to the engine.
        connect(box->lineEdit(), &QLineEdit::textEdited, this,
                [this, handler](const QString&) { (this->*handler)(); });
    };
    // The high and low boxes share a handler, because the two limits are always read and stored as
    // a pair.
    onPick(m_rawHigh, &CConfTabApp::OnRawLimitSelChange);
    onPick(m_rawLow, &CConfTabApp::OnRawLimitSelChange);
    onType(m_rawHigh, &CConfTabApp::OnRawLimitEditChange);
    onType(m_rawLow, &CConfTabApp::OnRawLimitEditChange);
    onPick(m_differHigh, &CConfTabApp::OnDifferLimitSelChange);
    onPick(m_differLow, &CConfTabApp::OnDifferLimitSelChange);
    onType(m_differHigh, &CConfTabApp::OnDifferLimitEditChange);
    onType(m_differLow, &CConfTabApp::OnDifferLimitEditChange);
    onPick(m_rawRange, &CConfTabApp::OnRawRangeSelChange);
    onType(m_rawRange, &CConfTabApp::OnRawRangeEditChange);
    onPick(m_differRange, &CConfTabApp::OnDifferRangeSelChange);
    onType(m_differRange, &CConfTabApp::OnDifferRangeEditChange);
    connect(m_record, &QPushButton::clicked, this, &CConfTabApp::OnRecord);
    // clicked reports the operator's clicks and not setChecked, so the reset in OnInitDialog does
    // not run OnMeasurement.
    connect(m_measurement, &QCheckBox::clicked, this, &CConfTabApp::OnMeasurement);
    connect(m_nodeTx, &QComboBox::activated, this, &CConfTabApp::OnNodeTxSelChange);
    connect(m_nodeRx, &QComboBox::activated, this, &CConfTabApp::OnNodeRxSelChange);
    connect(m_dataMode, &QPushButton::clicked, this, &CConfTabApp::OnModifiedData);
    connect(m_catch, &QPushButton::clicked, this, &CConfTabApp::OnCatchDiffer);
    connect(m_differMax, &QPushButton::clicked, this, &CConfTabApp::OnDifferMax);
    connect(m_noise, &QPushButton::clicked, this, &CConfTabApp::OnNoiseTest);
    connect(outputNoise, &QPushButton::clicked, this, [] { CNoiseTestDlg::OnOutputNoise(); });
    connect(adcData, &QPushButton::clicked, this, &CConfTabApp::OnGetAdcData);
}

// Registers the page and sets each control to its starting value. It runs once, from the
// constructor, after BuildControls.
void CConfTabApp::OnInitDialog() {
    g_pConfTabApp = this;
    m_measurement->setChecked(false);
    m_nodeTx->setEnabled(false);
    m_nodeRx->setEnabled(false);

    // The limits are copied out in one call, so the boxes below are filled from a single
    // consistent set.
    const DisplayLimits limits = m_window.Engine().WithState([](const RawDataState& s) { return s.limits; });
    m_rawHigh->setEditText(QString::number(limits.rawMax));
    m_rawLow->setEditText(QString::number(limits.rawMin));
    m_differHigh->setEditText(QString::number(limits.differMax));
    m_differLow->setEditText(QString::number(limits.differMin));
    // In this pattern %1 is the place for the number and the last % is literal, so 20 gives "20%".
    m_rawRange->setEditText(QStringLiteral("%1%").arg(limits.rawRange));
    m_differRange->setEditText(QStringLiteral("%1%").arg(limits.differRange));

    m_recordType->setCurrentIndex(0);
    for (int i = 0; i < kRecordNumEntries; ++i) {
        m_recordNum->addItem(QString::number(RecordFramesOf(i)));
    }
    // The profile holds the list index. A value outside the list, such as -1 or kRecordNumEntries,
    // falls back to entry 1, so a selection always exists.
    int num = ReadChipConfInt(kRecordFramesKey, kDefaultRecordFrames);
    if (num < 0 || num >= kRecordNumEntries) {
        num = kDefaultRecordFrames;
    }
    m_recordNum->setCurrentIndex(num);

    // Until a recording is there to start, the button offers nothing.
    m_record->setEnabled(static_cast<bool>(m_recorder.start));

    for (CStatusButton* lamp : {m_rawLamp, m_differLamp}) {
        // Both lamps start green, before any frame has been judged.
        if (lamp->m_nState != 1) {
            lamp->SetState(1);
        }
    }
    // The window keeps the sink, perhaps for longer than the page lives. QPointer turns null when
    // the page is destroyed, so a late call does nothing, where a captured this would dangle.
    QPointer<CConfTabApp> self(this);
    m_window.SetPassLampSink([self](std::uint8_t raw, std::uint8_t differ) {
        if (self) {
            self->SetRawLamp(raw);
            self->SetDifferLamp(differ);
        }
    });
}

// ---- Lamps ---------------------------------------------------------------------------------------

void CConfTabApp::SetRawLamp(std::uint8_t state) {
    // The comparison saves a repaint for each frame that leaves the verdict as it was.
    if (m_rawLamp->m_nState != state) {
        m_rawLamp->SetState(state);
    }
}

void CConfTabApp::SetDifferLamp(std::uint8_t state) {
    if (m_differLamp->m_nState != state) {
        m_differLamp->SetState(state);
    }
}

std::uint8_t CConfTabApp::RawLamp() const {
    return m_rawLamp->m_nState;
}

std::uint8_t CConfTabApp::DifferLamp() const {
    return m_differLamp->m_nState;
}

// ---- Limits and ranges -----------------------------------------------------------------------------

std::optional<int> CConfTabApp::Selection(const QComboBox* box) const {
    // A typed text leaves the box without a selection unless it reads as one of its entries.
    const int index = box->findText(box->currentText(), Qt::MatchExactly);
    // findText gives -1 for a text that is not an entry. In a list that holds "50%", typing "50"
    // therefore counts as no selection, while typing "50%" counts as that entry.
    return index >= 0 ? std::optional<int>(index) : std::nullopt;
}

// Passes on both the matching entry, if there is one, and the raw text, so TakenValue can work
// from either. The kind tells it which list the index belongs to.
std::int32_t CConfTabApp::Taken(LimitBox kind, const QComboBox* box) const {
    return TakenValue(kind, Selection(box), Text(box));
}

// Writes both limits of one signal in a single WithState call, so the pair changes together.
// Publish follows once that call has returned, not from inside it.
void CConfTabApp::StoreLimits(bool raw, std::int32_t high, std::int32_t low) {
    m_window.Engine().WithState([&](RawDataState& s) {
        if (raw) {
            s.limits.rawMax = high;
            s.limits.rawMin = low;
        } else {
            s.limits.differMax = high;
            s.limits.differMin = low;
        }
    });
    m_window.Engine().Publish();
}

void CConfTabApp::StoreRange(bool raw, std::int32_t range) {
    // The conditional yields a reference to one of the two fields, so the assignment writes
    // straight into the shared state.
    m_window.Engine().WithState(
        [&](RawDataState& s) { (raw ? s.limits.rawRange : s.limits.differRange) = range; });
    m_window.Engine().Publish();
}

// Runs when either raw box gets a pick and reads both again, so a number typed earlier in the
// other box is taken along.
void CConfTabApp::OnRawLimitSelChange() {
    StoreLimits(true, Taken(LimitBox::RawHigh, m_rawHigh), Taken(LimitBox::RawLow, m_rawLow));
}

// Runs at every keystroke, when a text may be half typed. If EditedPair gives no pair, nothing is
// stored or published and the previous limits stay in force.
void CConfTabApp::OnRawLimitEditChange() {
    if (const auto pair = EditedPair(Text(m_rawHigh), Text(m_rawLow))) {
        StoreLimits(true, pair->high, pair->low);
    }
}

void CConfTabApp::OnDifferLimitSelChange() {
    StoreLimits(false, Taken(LimitBox::DifferHigh, m_differHigh), Taken(LimitBox::DifferLow, m_differLow));
}

// Works like the raw version, on the differ pair: without a usable pair the stored limits stay.
void CConfTabApp::OnDifferLimitEditChange() {
    if (const auto pair = EditedPair(Text(m_differHigh), Text(m_differLow))) {
        StoreLimits(false, pair->high, pair->low);
    }
}

void CConfTabApp::OnRawRangeSelChange() {
    StoreRange(true, Taken(LimitBox::Range, m_rawRange));
}

// While the text does not yet read as a range, the stored one is kept.
void CConfTabApp::OnRawRangeEditChange() {
    if (const auto range = EditedRange(Text(m_rawRange))) {
        StoreRange(true, *range);
    }
}

void CConfTabApp::OnDifferRangeSelChange() {
    StoreRange(false, Taken(LimitBox::Range, m_differRange));
}

void CConfTabApp::OnDifferRangeEditChange() {
    if (const auto range = EditedRange(Text(m_differRange))) {
        StoreRange(false, *range);
    }
}

// ---- Recording -------------------------------------------------------------------------------------

void CConfTabApp::OnRecord() {
    // Both functions are required, because a recording that could be started but not stopped would
    // leave the button stuck.
    if (!m_recorder.start || !m_recorder.stop) {
        return;
    }
    if (m_record->text() == QLatin1String(kStartRecordCaption)) {
        // The caption changes before start() is called. If the recording ended at once and called
        // OnRecordEnded from within start(), the button would still finish on "Start Record"; the
        // other order would overwrite that.
        m_record->setText(QString::fromLatin1(kStopRecordCaption));
        m_recorder.start(RecordFramesOf(NumSelection()));
    } else {
        m_record->setText(QString::fromLatin1(kStartRecordCaption));
        m_recorder.stop();
    }
}

// Replaces the earlier functions. Passing an empty Recorder disables the button again.
void CConfTabApp::SetRecorder(Recorder recorder) {
    m_recorder = std::move(recorder);
    m_record->setEnabled(m_recorder.start && m_recorder.stop);
}

// Changes the caption only. It does not call stop(), as the recording is already over, and the
// next click then starts a new one.
void CConfTabApp::OnRecordEnded() {
    m_record->setText(QString::fromLatin1(kStartRecordCaption));
}

int CConfTabApp::RecordTypeSelection() const {
    return m_recordType->currentIndex();
}

bool CConfTabApp::MeasurementChecked() const {
    return m_measurement->isChecked();
}

int CConfTabApp::NodeTxSelection() const {
    return m_nodeTx->currentIndex();
}

int CConfTabApp::NodeRxSelection() const {
    return m_nodeRx->currentIndex();
}

int CConfTabApp::NumSelection() const {
    // A list without a selection reports -1, which is raised to 0, so the caller gets the first
    // entry, 100 frames.
    return std::max(m_recordNum->currentIndex(), 0);
}

void CConfTabApp::FillNodeList(QComboBox* list, std::uint32_t count, const char* key) {
    // Clearing and refilling changes the current index several times, and the blocker keeps the
    // list from signalling these passing values.
    const QSignalBlocker quiet(list);
    list->clear();
    for (std::uint32_t n = 1; n <= count; ++n) {
        list->addItem(QString::number(n));
    }
    // The profile stores a list index, as the node handlers write it: a stored 4 selects the entry
    // "5".
    list->setCurrentIndex(ReadChipConfInt(key, kDefaultNodeSelection));
}

// Turning measurement on refills both lists from the current Tx and Rx counts, so they fit the
// panel in use at that moment. The lists must be filled before the selections are read below.
void CConfTabApp::OnMeasurement() {
    const bool on = m_measurement->isChecked();
    m_nodeTx->setEnabled(on);
    m_nodeRx->setEnabled(on);
    if (on) {
        FillNodeList(m_nodeTx, UsedTx(), chipconf::kTxNode);
        FillNodeList(m_nodeRx, UsedRx(), chipconf::kRxNode);
    }
    // The lists were just set from the profile (or its default), which need not be the node the
    // window held: the grid marks the node the lists show, the one a recording will take.
    const int tx = NodeTxSelection() + 1;
    // List indices start at 0 and node numbers at 1, so entry 1 becomes node 2.
    const int rx = NodeRxSelection() + 1;
    m_window.Engine().WithState([on, tx, rx](RawDataState& s) {
        s.node.nodeFlag = on;
        // When measurement goes off only the flag is cleared, and the engine keeps the last node
        // numbers.
        if (on) {
            s.node.txNode = tx;
            s.node.rxNode = rx;
        }
    });
    m_window.Engine().Publish();
}

// Two numberings meet here: the engine gets the node number, counted from 1, and the profile gets
// the list index. Picking "5" arrives as selection 4, sets txNode to 5 and writes 4, which
// FillNodeList later reads back as an index.
void CConfTabApp::OnNodeTxSelChange(int selection) {
    m_window.Engine().WithState([selection](RawDataState& s) { s.node.txNode = selection + 1; });
    m_window.Engine().Publish();
    WriteChipConfInt(chipconf::kTxNode, selection);
}

// The same for the Rx node, under its own profile key.
void CConfTabApp::OnNodeRxSelChange(int selection) {
    m_window.Engine().WithState([selection](RawDataState& s) { s.node.rxNode = selection + 1; });
    m_window.Engine().Publish();
    WriteChipConfInt(chipconf::kRxNode, selection);
}

// ---- Commands --------------------------------------------------------------------------------------

void CConfTabApp::OnModifiedData() {
    // The caption and the link protocol together choose the register and the value, so the text
    // has to match the mode the chip is in.
    const DataModeWrite write = DataModeWriteFor(m_dataMode->text().toStdString(), g_LinkConf.nProtocol);
    // The acquisition is stopped and given 150 ms before the write, and the chip gets another 150
    // ms before it resumes, so a click takes at least 300 ms.
    SendPageMessage(&m_window, WM_PAGE_DEACTIVATE);
    DelayMs(kDataModeSettleMs);
    const CommStatus st =
        m_window.Engine().ChipCall([&write](CComm& c) { return c.WriteReg(write.reg, write.value); });
    DelayMs(kDataModeSettleMs);
    // The page is reactivated before the result is checked, so the acquisition resumes after a
    // failed write too, and is not held up by the message box.
    SendPageMessage(&m_window, WM_PAGE_ACTIVATE);
    if (st != comm_status::kOk) {
        // The caption keeps telling the chip's mode as it is.
        ShowMessageBox(this, QStringLiteral("Write Register is Error!"), ProgramName(), QMessageBox::Warning);
        return;
    }
    // This text is also the input for the next click, so changing it after a failed write would
    // make that click choose the wrong value.
    m_dataMode->setText(QString::fromLatin1(write.nextCaption));
}

void CConfTabApp::OnCatchDiffer() {
    // The returned pointer is dropped, since the dialog deletes itself. As this page is its
    // parent, it cannot outlive the page.
    CCatchDlg::Open(this);
}

void CConfTabApp::OnDifferMax() {
    // The toggle gives both the new hold state and the caption for the next click, so flag and
    // button move together.
    const DifferMaxToggle toggle = DifferMaxToggleFor(m_differMax->text().toStdString());
    m_window.Engine().WithState([&toggle](RawDataState& s) { s.differMaxHold = toggle.hold; });
    m_differMax->setText(QString::fromLatin1(toggle.nextCaption));
}

void CConfTabApp::OnNoiseTest() {
    CNoiseTestDlg::Open(this, m_noise);
}

void CConfTabApp::SetAdcCapture(AdcCapture capture) {
    m_adcCapture = std::move(capture);
}

void CConfTabApp::OnGetAdcData() {
    // Without a capture function the handler returns before pausing, so the acquisition is not
    // disturbed for nothing.
    if (!m_adcCapture) {
        return;
    }
    // The pause is a local object that lives until the handler returns. It therefore covers the
    // whole modal call below and must be declared before it.
    const RawDataEngine::Pause pause(m_window.Engine(), kAdcCapturePause);
    m_adcCapture(this);
}

// ---- Paint -----------------------------------------------------------------------------------------

void CConfTabApp::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The drawing sits in a free function so that another configuration page can show the same
    // edge.
    PaintConfPageTopEdge(painter, *this);
}
