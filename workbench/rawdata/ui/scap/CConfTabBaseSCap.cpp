/*
 * Runs the self-capacitance page of the configuration window: its lists and buttons change
 * settings, and the grids of the main window are laid out to match. The controls are made on first
 * need by Ui(), which the handlers that touch a control call first. The page keeps its own
 * variant, channel and key choices and copies what others need into the engine's state. Chip
 * access goes through a short-lived SCapOps, whose error text ends up in the status line. A change
 * of counts or rows writes the state first and then calls SetupSCapGrids.
 */
#include "rawdata/ui/scap/CConfTabBaseSCap.h"

#include "core/CommStatusText.h"
#include "core/Records.h"
#include "rawdata/model/ConfigLayout.h"
#include "rawdata/model/StatusLine.h"
#include "rawdata/ui/CConfTabBase.h"
#include "rawdata/ui/CConfigDlg.h"
#include "rawdata/ui/ConfPageList.h"
#include "rawdata/ui/ConfigPaint.h"
#include "rawdata/ui/MatrixGridView.h"
#include "rawdata/ui/app/CConfTabApp.h"
#include "rawdata/ui/noise/CNoiseTestDlg.h"
#include "rawdata/ui/scap/SCapGridViews.h"
#include "shell/FileDialog.h"
#include "shell/MessageBox.h"
#include "shell/ProgramName.h"
#include "shell/ShowStatus.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>

using namespace rawdata;

// Set by OnInitDialog and cleared by the destructor, so it is null outside that span.
CConfTabBaseSCap* g_pConfTabBaseSCap = nullptr;

namespace {

// Shown by CountsRefused when a choice of channels or keys does not fit with the other count.
const char* const kTooManyChannels =
    "Total channels is larger than 64! Necessary conditions: Channel number + Key number <=64!";
const char* const kStartRecord = "Start Record";
const char* const kStopRecord = "Stop Record";
const char* const kUnDivCf = "UnDiv CF";
const char* const kDivCf = "Div CF";
const char* const kFourRows = "4 rows";
const char* const kTwoRows = "2 rows";
const char* const kRecordFilter = "RawData(*.txt)|*.txt|All files(*.*)|*.*||";

// Setting the index in code does not emit activated, the one list signal this page connects, so
// filling a list never runs a handler.
void Fill(QComboBox* list, const std::vector<std::string>& entries, int selection) {
    list->clear();
    for (const std::string& e : entries) {
        list->addItem(QString::fromStdString(e));
    }
    list->setCurrentIndex(selection);
}

void ShowLine(const StatusLine& line) {
    ShowStatus(line.error ? 1 : 0, QString::fromStdString(line.text));
}

// The message of a run that found the link dead, if there is one.
void ShowLinkDown(const std::string& text) {
    if (!text.empty()) {
        ShowLine(StatusLine{text, true});
    }
}

}  // namespace

// The hidden channel grid: each channel's row number and its entry of the channel-number table.
class CConfTabBaseSCap::ChannelGridSource : public GridCellSource {
public:
    explicit ChannelGridSource(CConfTabBaseSCap& page) : m_page(page) {}
    QString Text(int column, int row) const override {
        // Only rows in use are numbered: with 5 channels, rows 0 to 4 show 1 to 5 and the rest
        // stay blank.
        if (column == 0) {
            return row < m_page.m_channels ? QString::number(row + 1) : QString();
        }
        // The row indexes the number table directly, so anything outside the table gives an empty
        // cell.
        if (row < 0 || row >= kMaxSCapValues) {
            return {};
        }
        const std::uint8_t entry = m_page.m_view.numbers[static_cast<std::size_t>(row)];
        // The default number marks an entry that has not been set and is shown as blank.
        return entry == kDefaultChannelNumber ? QString() : QString::number(entry);
    }
    CellColours Colours(int, int) const override { return {}; }

private:
    // A reference, so the grid follows the page's current channel count and numbers; the page owns
    // this source and outlives it.
    CConfTabBaseSCap& m_page;
};

// The controls the handlers work with.
struct CConfTabBaseSCap::Widgets {
    QComboBox* chipType = nullptr;
    QComboBox* scanTimes = nullptr;
    QComboBox* channelNum = nullptr;
    QComboBox* keyNum = nullptr;
    QComboBox* csChannel = nullptr;
    QComboBox* csKeys = nullptr;
    QComboBox* cf = nullptr;
    QComboBox* k1 = nullptr;
    QComboBox* k2 = nullptr;
    QComboBox* vdd5 = nullptr;
    QComboBox* setRows = nullptr;
    QPushButton* getFwConfig = nullptr;
    QPushButton* record = nullptr;
    QPushButton* unDivCf = nullptr;
    QPushButton* noise = nullptr;
    QPushButton* fourRows = nullptr;
};

// The grid views get a function that returns m_view by reference, so they see later changes
// without being told. Edits of a cell come back the other way, through OnCiEdit.
CConfTabBaseSCap::CConfTabBaseSCap(CConfigDlg& window, QWidget* parent)
    : QWidget(parent),
      m_window(window),
      m_channelSource(std::make_unique<ChannelGridSource>(*this)),
      m_gridViews(std::make_unique<SCapGridViews>(
          window, [this]() -> const SCapViewSettings& { return m_view; },
          [this](int entry, const QString& text) { OnCiEdit(entry, text); })),
      m_recorder(window.Engine()) {
    m_channelModel.SetSource(m_channelSource.get());
}

CConfTabBaseSCap::~CConfTabBaseSCap() {
    // A newer page may have put itself here already; its pointer must not be cleared.
    if (g_pConfTabBaseSCap == this) {
        g_pConfTabBaseSCap = nullptr;
    }
}

// ---- Building --------------------------------------------------------------------------------------

std::unique_ptr<CConfTabBaseSCap::Widgets> CConfTabBaseSCap::BuildControls() {
    auto ui = std::make_unique<Widgets>();
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setHorizontalSpacing(6);
    layout->setVerticalSpacing(4);

    int row = 0;
    // Two lists a line; a hidden one takes no place of its own.
    const auto list = [&](int id, const char* label, bool shown) {
        auto* combo = AddConfPageList(m_controls, this, layout, id, label, shown, row / 2, (row % 2) * 2, 6);
        if (shown) {
            ++row;
        }
        return combo;
    };
    ui->chipType = list(kChipTypeList, "Chip Type:", true);
    ui->scanTimes = list(kScanTimesList, "Scan times:", true);
    ui->channelNum = list(kChannelNumList, "Channel Num:", true);
    ui->keyNum = list(kKeyNumList, "Key Num:", true);
    ui->csChannel = list(kCsChannelList, "Cs for channel:", true);
    ui->csKeys = list(kCsKeysList, "Cs for keys:", true);
    ui->cf = list(kCfList, "Cf:", true);
    ui->k1 = list(kK1List, "K1:", true);
    ui->k2 = list(kK2List, "K2:", true);
    ui->vdd5 = list(kVdd5List, "VDD5:", true);
    ui->setRows = list(kSetRowsList, "Set Rows:", true);
    auto* globalOffset = list(kGlobalOffsetList, "Global Offset:", false);
    auto* vdd5Second = list(kVdd5SecondList, "VDD5:", false);

    auto* buttons = new QGridLayout;
    int at = 0;
    const auto button = [&](int id, const char* caption, bool shown) {
        auto* b = m_controls.Add(id, new QPushButton(QString::fromLatin1(caption), this));
        b->setVisible(shown);
        if (shown) {
            buttons->addWidget(b, at / 3, at % 3);
            ++at;
        }
        return b;
    };
    ui->getFwConfig = button(kGetFwConfigButton, "Get FW Config", true);
    auto* getCi = button(kGetCiButton, "Get Ci", true);
    ui->record = button(kRecordButton, kStartRecord, true);
    ui->unDivCf = button(kUnDivCfButton, kUnDivCf, true);
    ui->noise = button(kNoiseTestButton, "Noise Test", true);
    ui->fourRows = button(kFourRowsButton, kFourRows, false);
    auto* outputNoise = button(kOutputNoiseButton, "Output Noise..", false);
    const int listRows = (row + 1) / 2;
    layout->addLayout(buttons, listRows, 0, 1, 4);
    layout->setRowStretch(listRows + 1, 1);

    // These edits and the channel grid below are never placed in the layout; they exist for lookup
    // through Control.
    for (const int id : {kNoiseBaseNumEdit, kNoiseMaxNumEdit}) {
        m_controls.Add(id, new QLineEdit(this))->hide();
    }
    auto* grid = m_controls.Add(kChannelGrid, new MatrixGridView(this));
    grid->SetGridModel(&m_channelModel);
    grid->hide();

    for (auto [id, widget] : m_controls) {
        widget->setObjectName(QStringLiteral("ctrl_%1").arg(id));
    }

    // Only the operator's choices act: filling and setting the lists does not.
    connect(ui->chipType, &QComboBox::activated, this, &CConfTabBaseSCap::OnChipType);
    connect(ui->channelNum, &QComboBox::activated, this, &CConfTabBaseSCap::OnChannelNum);
    connect(ui->keyNum, &QComboBox::activated, this, &CConfTabBaseSCap::OnKeyNum);
    // Pairs each plain list with its setting, so that one handler serves them all. The chip type,
    // the counts and the rows have handlers of their own because they also change lists or grids.
    const struct {
        QComboBox* list;
        SCapSetting setting;
    } settings[] = {
        {ui->scanTimes, SCapSetting::ScanTimes},
        {ui->k1, SCapSetting::K1},
        {ui->k2, SCapSetting::K2},
        {ui->vdd5, SCapSetting::Vdd5},
        {ui->csChannel, SCapSetting::CsChannel},
        {ui->csKeys, SCapSetting::CsKeys},
        {ui->cf, SCapSetting::Cf},
        {globalOffset, SCapSetting::GlobalOffset},
        {vdd5Second, SCapSetting::Vdd5Second},
    };
    for (const auto& s : settings) {
        // The setting is copied into the lambda, because this table is gone when the function
        // returns.
        connect(s.list, &QComboBox::activated, this,
                [this, setting = s.setting](int i) { OnSetting(setting, i); });
    }
    connect(ui->setRows, &QComboBox::activated, this, [this] { OnSetRows(); });
    connect(ui->getFwConfig, &QPushButton::clicked, this, &CConfTabBaseSCap::OnGetFwConfig);
    connect(getCi, &QPushButton::clicked, this, &CConfTabBaseSCap::OnGetCi);
    connect(ui->record, &QPushButton::clicked, this, &CConfTabBaseSCap::OnRecord);
    connect(ui->unDivCf, &QPushButton::clicked, this, &CConfTabBaseSCap::OnUnDivCf);
    connect(ui->noise, &QPushButton::clicked, this, &CConfTabBaseSCap::OnNoiseTest);
    connect(ui->fourRows, &QPushButton::clicked, this, &CConfTabBaseSCap::OnFourRows);
    connect(outputNoise, &QPushButton::clicked, this, [] { CNoiseTestDlg::OnOutputNoise(); });
    return ui;
}

// The controls and their lists as OnInitDialog leaves them: until the controls are made, nothing can
// change what they show (every change comes through them, or through a handler that makes them
// first).
CConfTabBaseSCap::Widgets& CConfTabBaseSCap::Ui() {
    // Later calls return the same controls, so callers may ask as often as they like.
    if (m_ui) {
        return *m_ui;
    }
    m_ui = BuildControls();
    Widgets& ui = *m_ui;
    Fill(ui.chipType, {kSCapChipNames[0], kSCapChipNames[1]}, m_variant);
    // In the count lists the index is the count itself, which is why the handlers store the
    // selection unchanged.
    Fill(ui.channelNum, SCapCountEntries(), m_channels);
    Fill(ui.keyNum, SCapCountEntries(), m_keys);
    // These three lists are filled once, from variant 0; a change of the chip type does not touch
    // them.
    for (auto [list, setting] :
         {std::pair{ui.csChannel, SCapSetting::CsChannel}, std::pair{ui.csKeys, SCapSetting::CsKeys},
          std::pair{ui.cf, SCapSetting::Cf}}) {
        Fill(list, SCapListEntries(0, setting), SCapListStart(0, setting));
    }
    Fill(ui.setRows, {"2", "3", "4"}, 0);
    FillVariantLists(ui);
    return ui;
}

// The controls are made before the base call, so Qt shows them together with the page. Children
// added to a page already visible would stay hidden until shown one by one.
void CConfTabBaseSCap::setVisible(bool visible) {
    if (visible) {
        Ui();
    }
    QWidget::setVisible(visible);
}

QWidget* CConfTabBaseSCap::Control(int id) {
    // A lookup makes the controls if need be; ControlsMade is the way to ask without that effect.
    Ui();
    return m_controls.Get(id);
}

bool CConfTabBaseSCap::ControlsMade() const {
    return m_ui != nullptr;
}

// Prepares the page's data, the engine's state and the window's callbacks without making a
// control, so Ui() can wait until the page is shown or used.
void CConfTabBaseSCap::OnInitDialog() {
    g_pConfTabBaseSCap = this;
    m_variant = 0;
    m_view.numbers.fill(kDefaultChannelNumber);
    m_channelModel.SetFirstColumn(QStringLiteral("No."), 40);
    m_channelModel.RemoveColumnsAfterFirst();
    m_channelModel.AppendColumn(QStringLiteral("Ch"), 40);
    m_channelModel.SetRowCount(kMaxSCapValues);
    // The engine keeps its own copy of the variant, which has to start equal to m_variant.
    m_window.Engine().WithState([](RawDataState& s) { s.scap.chipVariant = 0; });

    m_gridViews->Install();
    m_window.SetSCapViewOption(m_viewOption);
    // The first function restores the counts of the other base page, if there is one; the second
    // restores this page's.
    m_window.SetTabRestore(
        [] {
            if (g_pConfTabBase != nullptr) {
                g_pConfTabBase->RestoreUsedCounts();
            }
        },
        [this] { RestoreCounts(); });
}

// The lists whose entries depend on the chip variant, at their starting entries.
void CConfTabBaseSCap::FillVariantLists(Widgets& ui) {
    for (auto [list, setting] :
         {std::pair{ui.scanTimes, SCapSetting::ScanTimes}, std::pair{ui.k1, SCapSetting::K1},
          std::pair{ui.k2, SCapSetting::K2}, std::pair{ui.vdd5, SCapSetting::Vdd5}}) {
        // Read before Fill, which clears the list. In a list just made this is -1, so the starting
        // entry stands. A kept index of 3 survives in a list of 4 entries but not in one of 3.
        const int kept = list->currentIndex();
        Fill(list, SCapListEntries(m_variant, setting), SCapListStart(m_variant, setting));
        // The scan times keep their choice where the list still has it.
        if (setting == SCapSetting::ScanTimes && kept >= 0 && kept < list->count()) {
            list->setCurrentIndex(kept);
        }
    }
}

void CConfTabBaseSCap::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    PaintConfPageTopEdge(painter, *this);
}

// ---- Helpers ---------------------------------------------------------------------------------------

void CConfTabBaseSCap::ShowNow() {
    // The newest snapshot is taken first, then the status strip alone is repainted. Qt's repaint
    // draws at once, so the text appears even while an operation blocks the event loop.
    m_window.ShowNewestSnapshot();
    m_window.repaint(ToQRect(StatusStrip(m_window.width(), m_window.height())));
}

// Each action gets a fresh object; the callback lets a long operation show its progress through
// ShowNow.
SCapOps CConfTabBaseSCap::Ops() {
    return SCapOps(m_window.Engine(), [this] { ShowNow(); });
}

// Returns true when the counts are refused, after the operator has been told. The caller then puts
// its list back and changes nothing else.
bool CConfTabBaseSCap::CountsRefused(int channels, int keys) {
    if (SCapCountsFit(channels, keys)) {
        return false;
    }
    ShowMessageBox(this, QString::fromLatin1(kTooManyChannels), ProgramName(), QMessageBox::Critical);
    return true;
}

void CConfTabBaseSCap::SetWindowKeys(int keys) {
    m_window.Engine().WithState([keys](RawDataState& s) { s.scap.keys = static_cast<std::uint8_t>(keys); });
}

// The count held in the engine's state, which is not the same variable as m_channels.
int CConfTabBaseSCap::WindowChannels() const {
    return m_window.Engine().WithState([](const RawDataState& s) { return int{s.scap.channels}; });
}

// ---- Handlers --------------------------------------------------------------------------------------

void CConfTabBaseSCap::RestoreCounts() {
    Widgets& ui = Ui();
    // The chip list shows the variant in force (it has no entry for anything else).
    ui.chipType->setCurrentIndex(m_variant);
    ui.channelNum->setCurrentIndex(m_channels);
    // Going through the handler also writes this page's key count to the engine again and lays out
    // the grids.
    OnChannelNum(m_channels);
}

void CConfTabBaseSCap::OnChipType(int selection) {
    Widgets& ui = Ui();
    // An index outside the known variants changes nothing, so m_variant always names one of them.
    if (selection < 0 || selection >= kSCapVariants) {
        return;
    }
    m_variant = selection;
    m_window.Engine().WithState(
        [selection](RawDataState& s) { s.scap.chipVariant = static_cast<std::uint8_t>(selection); });
    // Runs after m_variant is set, because the entries are looked up by it.
    FillVariantLists(ui);
    // This is the value SaveNoiseResult compares with for its selfCap flag.
    g_ChipClass = 1;
}

void CConfTabBaseSCap::OnChannelNum(int selection) {
    Widgets& ui = Ui();
    if (CountsRefused(selection, m_keys)) {
        // The list already shows the refused choice, so it goes back to the count still in force.
        // This does not call the handler again.
        ui.channelNum->setCurrentIndex(m_channels);
        return;
    }
    m_channels = selection;
    SetWindowKeys(m_keys);
    // The new choice is passed directly here; the key and row handlers pass the count from the
    // engine's state instead.
    m_gridViews->SetupSCapGrids(m_channels);
    // The number column depends on m_channels, so the hidden channel grid has to be redrawn too.
    m_channelModel.RefreshAll();
}

void CConfTabBaseSCap::OnKeyNum(int selection) {
    Widgets& ui = Ui();
    if (CountsRefused(m_channels, selection)) {
        ui.keyNum->setCurrentIndex(m_keys);
        return;
    }
    m_keys = selection;
    // The key count must be in the engine's state before the grids are laid out again.
    SetWindowKeys(m_keys);
    m_gridViews->SetupSCapGrids(WindowChannels());
}

void CConfTabBaseSCap::OnSetting(SCapSetting setting, int selection) {
    // ApplySetting returns an empty text unless the link was found dead, and ShowLinkDown shows
    // nothing for an empty one.
    ShowLinkDown(Ops().ApplySetting(m_variant, setting, selection, m_channels));
}

void CConfTabBaseSCap::OnSetRows() {
    Widgets& ui = Ui();
    bool ok = false;
    // The entry's text is the row count, not its index: "3" is index 1 but sets 3 rows. A text
    // that is not a number gives 2.
    const int rows = ui.setRows->currentText().toInt(&ok);
    m_window.Engine().WithState([&](RawDataState& s) { s.scap.rowsPerGroup = ok ? rows : 2; });
    m_gridViews->SetupSCapGrids(WindowChannels());
}

void CConfTabBaseSCap::OnFourRows() {
    Widgets& ui = Ui();
    // The caption names what the next press does and is the only record of the button's state. A
    // press on "4 rows" sets 4 and turns the caption into "2 rows"; the next press sets 2 again.
    const bool four = ui.fourRows->text() == QLatin1String(kFourRows);
    m_window.Engine().WithState([four](RawDataState& s) { s.scap.rowsPerGroup = four ? 4 : 2; });
    ui.fourRows->setText(QString::fromLatin1(four ? kTwoRows : kFourRows));
    m_gridViews->SetupSCapGrids(WindowChannels());
}

void CConfTabBaseSCap::OnUnDivCf() {
    Widgets& ui = Ui();
    // The caption serves as the state here as well, so changing the text elsewhere would change
    // what the next press does.
    const bool undivide = ui.unDivCf->text() == QLatin1String(kUnDivCf);
    m_window.Engine().WithState([undivide](RawDataState& s) { s.scap.undivided = undivide; });
    ui.unDivCf->setText(QString::fromLatin1(undivide ? kDivCf : kUnDivCf));
}

void CConfTabBaseSCap::OnGetFwConfig() {
    Widgets& ui = Ui();
    // Disabled until the last line of this handler, which has no early return that could leave it
    // so.
    ui.getFwConfig->setEnabled(false);
    const SCapOps::FwConfig read = Ops().GetFwConfig(m_variant, m_channels, m_keys, m_view.numbers);
    const struct {
        SCapField field;
        QComboBox* list;
    } lists[] = {
        {SCapField::Vdd5, ui.vdd5}, {SCapField::ScanTimes, ui.scanTimes}, {SCapField::K2, ui.k2},
        {SCapField::K1, ui.k1},     {SCapField::CsChannel, ui.csChannel}, {SCapField::CsKeys, ui.csKeys},
        {SCapField::Cf, ui.cf},
    };
    for (const auto& l : lists) {
        // A field that was not read, or whose index lies past the end of its list, leaves the
        // list's choice as it was: index 5 in a list of 5 entries is skipped.
        if (const auto& index = read[l.field]; index && *index < l.list->count()) {
            l.list->setCurrentIndex(*index);
        }
    }
    if (const auto& channels = read[SCapField::Channels]) {
        ui.channelNum->setCurrentIndex(*channels);
        m_channels = *channels;
    }
    // Only variant 1 takes its key count from the chip; for the other one the count is set to 0.
    if (m_variant == 1) {
        if (const auto& keys = read[SCapField::Keys]) {
            ui.keyNum->setCurrentIndex(*keys);
            m_keys = *keys;
        }
    } else {
        ui.keyNum->setCurrentIndex(0);
        m_keys = 0;
    }
    // The numbers are stored first, because OnChannelNum refreshes the channel grid that shows
    // them.
    m_view.numbers = read.numbers;
    // Reusing the handler brings the fit check, the engine's key count and the grids into line
    // with the counts just read.
    OnChannelNum(ui.channelNum->currentIndex());
    if (read.unlistable) {
        ShowLine(StatusLine{CommStatusText(comm_status::kInvalidParameter), true});
    }
    // When both messages apply, the one about the link is shown second.
    ShowLinkDown(read.linkDown);
    update();
    ui.getFwConfig->setEnabled(true);
}

void CConfTabBaseSCap::OnGetCi() {
    ShowLinkDown(Ops().ReadCi(m_variant, m_view.ciMode));
}

void CConfTabBaseSCap::OnCiEdit(int entry, const QString& text) {
    const CommStatus st = Ops().WriteCi(m_variant, entry, text.toStdString());
    // The line is shown for each outcome of the write, with EditStatusLine deciding its text and
    // whether it is an error.
    ShowLine(EditStatusLine(st));
    // Publishing comes before showing, since the window shows the newest published snapshot.
    m_window.Engine().Publish();
    m_window.ShowNewestSnapshot();
}

void CConfTabBaseSCap::OnRecord() {
    Widgets& ui = Ui();
    // Any caption other than "Start Record" means a recording is open, so this press ends it. The
    // caption goes back before the file is closed, so a failed close still leaves the button ready
    // for a new start.
    if (ui.record->text() != QLatin1String(kStartRecord)) {
        ui.record->setText(QString::fromLatin1(kStartRecord));
        if (!m_recorder.Close()) {
            ShowLine(StatusLine{"Create file failed!", true});
        }
        return;
    }
    FileDialogRequest request;
    request.kind = FileDialogRequest::Kind::Open;
    request.parent = this;
    request.filter = QString::fromLatin1(kRecordFilter);
    request.defaultExtension = QStringLiteral("txt");
    request.overwritePrompt = true;
    const auto path = ShowFileDialog(request);
    // The caption changes only once the file is open; a cancelled dialog or a failed open leaves
    // "Start Record" in place.
    if (path && m_recorder.Open(path->toStdString())) {
        ui.record->setText(QString::fromLatin1(kStopRecord));
    }
}

void CConfTabBaseSCap::OnNoiseTest() {
    Widgets& ui = Ui();
    // The returned dialog is not kept: it deletes itself when closed and switches this button back
    // on.
    CNoiseTestDlg::Open(this, ui.noise);
}
