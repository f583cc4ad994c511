/*
 * Holds the parameter page's state, its lists, two trim grids and trim values, and carries each
 * selection or cell edit on to the panel settings, the chip or the configuration file.
 * Construction gives the lists their template contents; LoadHexParams then fills them from the
 * window, the global panel and link settings and the file, and writes the values back in one
 * batch. Trims must be read from the chip before LoadHexParams if the file is to receive them,
 * because it writes whatever m_trims holds. After that, list handlers validate the position first,
 * apply it and write their key, with problems going to the report callback.
 */
#include "fwbuild/ParamPageModel.h"

#include "core/CommStatusText.h"
#include "core/NumberText.h"
#include "core/Records.h"
#include "fwbuild/BuildChipLink.h"
#include "fwbuild/BuildChipSettings.h"
#include "fwbuild/ParamControls.h"

#include <algorithm>
#include <span>

using namespace paramdlg;

namespace {

// These serve both as values of g_LinkConf.nInterface and as positions in kInterfaces, so
// reordering that list would break the handlers.
constexpr std::uint8_t kI2c = 0;
constexpr std::uint8_t kSpi = 1;
// Upper ends of the two count lists. They are separate from ParamTrims::kMaxTx and kMaxRx, which
// limit the grids and the trim channels.
constexpr int kMaxTxChoice = 28;
constexpr int kMaxRxChoice = 16;

template <std::size_t N>
std::vector<std::string> Texts(const std::array<std::string_view, N>& texts) {
    return std::vector<std::string>(texts.begin(), texts.end());
}

// Turns a number into a list position, or -1 (nothing selected) when it falls outside the items.
// With five items, 4 stays 4 while 5 and -1 both give -1. The wide signed type lets callers
// subtract an offset first without wrapping.
int PositionIn(const ParamList& list, long long index) {
    return index >= 0 && index < static_cast<long long>(list.items.size()) ? static_cast<int>(index) : -1;
}

std::string Decimal(long long value) {
    return std::to_string(value);
}

}  // namespace

ParamPageModel::ParamPageModel(BuildChipSettings& window, ConfHexFile file, StatusReport report)
    : m_window(window), m_file(std::move(file)), m_report(std::move(report)) {
    // The lists as the page's template has them, before the page start fills them.
    m_lists[IDC_CHIP_VER].items = Texts(kTemplateChips);
    // Indexing creates an empty entry. These lists get their items in LoadHexParams, but the
    // entries must exist already because Mutable throws for an id the map lacks.
    m_lists[IDC_TX_NUM];
    m_lists[IDC_RX_NUM];
    m_lists[IDC_VOL];
    m_lists[IDC_GAIN];
    m_lists[IDC_SCAN_METHOD].items = Texts(kScanMethods);
    m_lists[IDC_SCAN_SELECT].items = Texts(kScanSelects);
    m_lists[IDC_REPORT_POINTS].items = Texts(kReportPoints);
    m_lists[IDC_INTERFACE].items = Texts(kInterfaces);
    m_lists[IDC_SLAVE_ADDR].items = Texts(kSlaveAddrs);
    m_lists[IDC_PROTOCOL].items = Texts(kProtocols);
    m_lists[IDC_IO_LEVEL].items = Texts(kIoLevels);
}

// An unknown id yields a shared empty list, so a lookup neither throws nor adds an entry.
const ParamList& ParamPageModel::List(int id) const {
    static const ParamList none;
    const auto it = m_lists.find(id);
    return it == m_lists.end() ? none : it->second;
}

ParamList& ParamPageModel::Mutable(int id) {
    return m_lists.at(id);
}

// Gate for the selection handlers: a position outside the items returns false and keeps the old
// selection, and the handler stops before it changes the chip or the file.
bool ParamPageModel::Choose(int id, int position) {
    ParamList& list = Mutable(id);
    if (position < 0 || position >= static_cast<int>(list.items.size())) {
        return false;
    }
    list.selected = position;
    return true;
}

// The limit is applied while the count is still unsigned, so a huge value becomes kMaxTx and not a
// negative int. Loops and cell checks rely on this to keep channel numbers within the trims.
int ParamPageModel::TxCount() const {
    return static_cast<int>(std::min<std::uint32_t>(g_PanelConf.nTxNum, ParamTrims::kMaxTx));
}

int ParamPageModel::RxCount() const {
    return static_cast<int>(std::min<std::uint32_t>(g_PanelConf.nRxNum, ParamTrims::kMaxRx));
}

// ---- Page start -----------------------------------------------------------------------------

void ParamPageModel::ClearTrims() {
    m_trims.Clear();
}

// Refreshes m_trims from the chip and reports at most one problem. It changes neither the file nor
// the grid layout.
void ParamPageModel::ReadTrimsFromChip() {
    TrimReadResult result;
    bool ran = false;
    const std::string problem = RunChipJob([&](ChipSession& chip) {
        // Recorded first, so that a job that never started can be told from one that started and
        // then failed. The leading "::" picks the free function; without it the name would mean
        // this method.
        ran = true;
        result = ::ReadTrimsFromChip(chip, TxCount(), RxCount(), m_trims);
    });
    // Nothing was read, so the values still held must not pass as the chip's own.
    if (!ran) {
        for (int c = 0; c < TxCount(); ++c) {
            m_trims.MarkNotFromChip(TrimKind::TxCap, c);
            m_trims.MarkNotFromChip(TrimKind::TxOffset, c);
        }
        for (int c = 0; c < RxCount(); ++c) {
            m_trims.MarkNotFromChip(TrimKind::RxCap, c);
            m_trims.MarkNotFromChip(TrimKind::RxOffset, c);
        }
    }
    // The order matters: a failed job leaves result at its defaults or incomplete, so its text
    // comes first. The count of unread trims is looked at only after a run that was in factory
    // mode and did not stop early.
    if (!problem.empty()) {
        ReportText(1, "Trims not read from the chip: " + problem);
    } else if (result.factoryMode && result.run.Stopped()) {
        ReportText(1, result.run.FailureText("Read trims", result.planned));
    } else if (!result.factoryMode) {
        ReportText(1, "Trims not read from the chip: " + CommStatusText(result.status));
    } else if (result.notRead > 0) {
        // Each channel has a cap and an offset, so 10 Tx and 6 Rx channels make 2 * 16 = 32 trims.
        const int all = 2 * (TxCount() + RxCount());
        ReportText(1, std::to_string(result.notRead) + " of " + std::to_string(all) +
                          " trims not read from the chip: " + CommStatusText(result.status));
    }
}

// Each grid is checked on its own: a count above its limit leaves that grid's layout as it was and
// doesn't hold back the other.
void ParamPageModel::SetupGrids(std::uint32_t txNum, std::uint32_t rxNum) {
    if (txNum <= static_cast<std::uint32_t>(ParamTrims::kMaxTx)) {
        // One row more than channels: the last stays blank.
        m_txGrid.rows = static_cast<int>(txNum) + 1;
        m_txGrid.rowHeight = kTxRowHeight;
        m_txGrid.fixedColumns = 1;
    }
    if (rxNum <= static_cast<std::uint32_t>(ParamTrims::kMaxRx)) {
        SetupRxGrid(static_cast<int>(rxNum));
    }
}

void ParamPageModel::SetupRxGrid(int rxCount) {
    // Keeps just the heading column, so a repeated call replaces the channel columns instead of
    // adding to them. Three channels give four columns: the heading and Rx1 to Rx3.
    m_rxGrid.columns.resize(1);
    for (int c = 1; c <= rxCount; ++c) {
        m_rxGrid.columns.push_back({"Rx" + std::to_string(c), 50});
    }
    m_rxGrid.rows = 2;
    m_rxGrid.rowHeight = kRxRowHeight;
    m_rxGrid.fixedColumns = 1;
}

// Fills a list with the whole numbers from first to last, so position p stands for first + p. A
// last below first leaves the list empty.
void ParamPageModel::FillNumbers(int id, int first, int last) {
    ParamList& list = Mutable(id);
    list.items.clear();
    for (int n = first; n <= last; ++n) {
        list.items.push_back(Decimal(n));
    }
    // The old position may not exist in the new items; callers select again afterwards.
    list.selected = -1;
}

// Both lists start at 0, so a code is its own position. A code above the window's maximum leaves
// the list without a selection.
void ParamPageModel::FillGainAndVoltage() {
    FillNumbers(IDC_GAIN, 0, m_window.GainMax());
    Mutable(IDC_GAIN).selected = PositionIn(List(IDC_GAIN), m_window.GainCode());
    FillNumbers(IDC_VOL, 0, m_window.VolMax());
    Mutable(IDC_VOL).selected = PositionIn(List(IDC_VOL), m_window.ChipVol());
}

void ParamPageModel::LoadHexParams() {
    using namespace confhex;
    // The reads and writes below share this batch, and its Commit at the end gives the one status
    // that is reported.
    ConfHexFile::Batch file = m_file.Begin();
    const std::uint32_t txNum = g_PanelConf.nTxNum;
    const std::uint32_t rxNum = g_PanelConf.nRxNum;

    // The headings must be set before SetupGrids, which keeps the first Rx column and appends the
    // channels after it.
    m_txGrid.columns = {{"Tx", 40}, {"Cap", 40}, {"Offset", 50}};
    m_rxGrid.columns = {{"Rx", 50}};
    SetupGrids(txNum, rxNum);

    ParamList& chips = Mutable(IDC_CHIP_VER);
    chips.items = Texts(kChipModels);
    chips.selected = PositionIn(chips, m_window.ChipVer());
    file.Write(kParam, kChipVer, ChipModelName(m_window.ChipVer()));

    FillGainAndVoltage();
    file.Write(kParam, kVoltageValue, Decimal(m_window.ChipVol()));
    file.Write(kParam, kGainValue, Decimal(m_window.GainCode()));

    FillNumbers(IDC_TX_NUM, 1, kMaxTxChoice);
    // Position 0 stands for one channel, so 28 selects position 27. Counts of 0 or 29 select
    // nothing, yet the file still receives the real count.
    Mutable(IDC_TX_NUM).selected = PositionIn(List(IDC_TX_NUM), static_cast<long long>(txNum) - 1);
    file.Write(kParam, kNumTxLocal, Decimal(txNum));
    FillNumbers(IDC_RX_NUM, 1, kMaxRxChoice);
    Mutable(IDC_RX_NUM).selected = PositionIn(List(IDC_RX_NUM), static_cast<long long>(rxNum) - 1);
    file.Write(kParam, kNumRxLocal, Decimal(rxNum));

    // Read, shown, and written back as read.
    const struct {
        std::string_view key;
        int list;
        int offset;  // list position = number - offset
    } readBack[] = {
        {kScanMethod, IDC_SCAN_METHOD, 0},
        {kScanSelect, IDC_SCAN_SELECT, 1},
        {kCurrentNumberSupported, IDC_REPORT_POINTS, 1},
    };
    // Report points "3" selects position 2. A zero selects nothing where the offset is 1, but
    // selects the first scan method. The text is written back rather than the parsed number, so
    // its spelling survives.
    for (const auto& r : readBack) {
        const std::string text = file.Read(kParam, r.key);
        Mutable(r.list).selected =
            PositionIn(List(r.list), static_cast<long long>(DecimalOrZero(text)) - r.offset);
        file.Write(kParam, r.key, text);
    }

    const std::uint8_t iface = g_LinkConf.nInterface;
    Mutable(IDC_INTERFACE).selected = PositionIn(List(IDC_INTERFACE), iface);
    // Any other interface, such as position 2 (USB), takes neither branch: the protocol list keeps
    // its state and the two enable keys are not written.
    if (iface == kI2c) {
        Mutable(IDC_PROTOCOL).enabled = true;
        file.Write(kParam, kIicEn, kOn);
        file.Write(kParam, kSpiEn, kOff);
    } else if (iface == kSpi) {
        Mutable(IDC_PROTOCOL).enabled = false;
        file.Write(kParam, kIicEn, kOff);
        file.Write(kParam, kSpiEn, kOn);
        file.Write(kParam, kI2cProtocol, "0");
    }

    const std::string slave = file.Read(kParam, kI2cSlaveAddr);
    // The address is shown as text with no position selected, so a file value outside the two
    // listed addresses still appears as it is.
    Mutable(IDC_SLAVE_ADDR).selected = -1;
    Mutable(IDC_SLAVE_ADDR).editText = slave;
    file.Write(kParam, kI2cSlaveAddr, slave);
    for (const auto& [key, list] :
         {std::pair{kI2cProtocol, IDC_PROTOCOL}, std::pair{kIoLevel, IDC_IO_LEVEL}}) {
        const std::string text = file.Read(kParam, key);
        Mutable(list).selected = PositionIn(List(list), DecimalOrZero(text));
        file.Write(kParam, key, text);
    }

    // These come from m_trims as it stands; the chip is not asked here. TxCount() and RxCount()
    // limit the lists, so they can be shorter than the counts written above.
    file.Write(kParam, kTxCapValue, TrimList(m_trims.Values(TrimKind::TxCap, TxCount())));
    file.Write(kParam, kTxOffsetValue, TrimList(m_trims.Values(TrimKind::TxOffset, TxCount())));
    file.Write(kParam, kRxCapValue, TrimList(m_trims.Values(TrimKind::RxCap, RxCount())));
    file.Write(kParam, kRxOffsetValue, TrimList(m_trims.Values(TrimKind::RxOffset, RxCount())));

    // Every function switch starts on.
    for (std::string_view key : kFuncKeys) {
        file.Write(kFunc, key, kOn);
    }
    // A failed commit is only reported; the lists and grids filled above stay as they are.
    Report(file.Commit());
}

// ---- The file ---------------------------------------------------------------------------------

void ParamPageModel::Write(std::string_view section, std::string_view key, std::string_view value) {
    Report(m_file.Write(section, key, value));
}

void ParamPageModel::Report(const IniFileStatus& status) {
    ReportWrite(m_report, m_file.Path(), status);
}

// The callback may be unset, and the text is then dropped. EditCell passes level 0 for success and
// 1 for a problem.
void ParamPageModel::ReportText(int level, const std::string& text) const {
    if (m_report) {
        m_report(level, text);
    }
}

// ---- Grids ------------------------------------------------------------------------------------

std::string ParamPageModel::TxCellText(int row, int column) const {
    // The extra blank row of SetupGrids ends here: with 10 channels, row 10 has no text.
    if (row < 0 || row >= TxCount()) {
        return {};
    }
    switch (column) {
        case 0:
            return "Tx" + Decimal(row + 1);
        case 1:
            return Decimal(m_trims.Value(TrimKind::TxCap, row));
        case 2:
            return Decimal(m_trims.Value(TrimKind::TxOffset, row));
        default:
            return {};
    }
}

std::string ParamPageModel::RxCellText(int row, int column) const {
    if (column == 0) {
        return row == 0 ? "Cap" : row == 1 ? "Offset" : std::string();
    }
    if (column > RxCount() || (row != 0 && row != 1)) {
        return {};
    }
    // The Rx grid lies on its side compared with the Tx grid: rows choose the kind and columns the
    // channel. Column 0 is the heading, so column 3 is channel 2.
    return Decimal(m_trims.Value(row == 0 ? TrimKind::RxCap : TrimKind::RxOffset, column - 1));
}

// Headings and blank cells answer true, so that only a real trim can be shown as not coming from
// the chip. RxCellFromChip follows the same rule.
bool ParamPageModel::TxCellFromChip(int row, int column) const {
    if (row < 0 || row >= TxCount() || (column != 1 && column != 2)) {
        return true;
    }
    return m_trims.FromChip(column == 1 ? TrimKind::TxCap : TrimKind::TxOffset, row);
}

bool ParamPageModel::RxCellFromChip(int row, int column) const {
    if (column < 1 || column > RxCount() || (row != 0 && row != 1)) {
        return true;
    }
    return m_trims.FromChip(row == 0 ? TrimKind::RxCap : TrimKind::RxOffset, column - 1);
}

void ParamPageModel::OnSetTxCellText(int row, int column, std::string_view text) {
    // Only columns 1 and 2 of a channel row hold trims. An edit elsewhere changes nothing and
    // reports just the text for status 0.
    if (row < 0 || row >= TxCount() || (column != 1 && column != 2)) {
        ReportText(0, CommStatusText(0));
        return;
    }
    EditCell(column == 1 ? TrimKind::TxCap : TrimKind::TxOffset, row, text);
}

void ParamPageModel::OnSetRxCellText(int row, int column, std::string_view text) {
    if (column < 1 || column > RxCount() || (row != 0 && row != 1)) {
        ReportText(0, CommStatusText(0));
        return;
    }
    // The heading column shifts the channel by one, as in RxCellText.
    EditCell(row == 0 ? TrimKind::RxCap : TrimKind::RxOffset, column - 1, text);
}

// Parses the text, then stores and sends the value inside one chip job, and finally marks it by
// the outcome. Text that doesn't parse returns before the store or the chip is touched.
void ParamPageModel::EditCell(TrimKind kind, int channel, std::string_view text) {
    const std::optional<std::uint8_t> value = ParseTrimText(kind, text);
    if (!value) {
        const bool cap = kind == TrimKind::TxCap || kind == TrimKind::RxCap;
        ReportText(1, std::string(cap ? "Cap" : "Offset") + " must be a whole number from 0 to " +
                          Decimal(ParamTrims::MaxValue(kind)) + "; nothing was written.");
        return;
    }
    int status = -1;
    const std::string problem = RunChipJob([&](ChipSession& chip) {
        // Stored as unconfirmed before the write, so if the job breaks off after this step, the
        // grid shows the new value without claiming the chip has it. If the job never starts, the
        // old value remains.
        m_trims.Store(kind, channel, *value, false);
        status = WriteTrimToChip(chip, kind, channel, *value);
    });
    if (!problem.empty()) {
        ReportText(1, problem);
        return;
    }
    // Either status counts as success, and only then is the value marked as the chip's.
    const bool fine = status == comm_status::kOk || status == comm_status::kDeviceOpened;
    m_trims.Store(kind, channel, *value, fine);
    ReportText(fine ? 0 : 1, CommStatusText(status));
}

// ---- Lists ------------------------------------------------------------------------------------

void ParamPageModel::OnSelchangeChipVer(int position) {
    if (!Choose(IDC_CHIP_VER, position)) {
        return;
    }
    // The version goes to the window before the lists are refilled, because FillGainAndVoltage
    // takes the maxima and current codes from there.
    m_window.SetChipVersion(static_cast<std::uint8_t>(position));
    FillGainAndVoltage();
    Write(confhex::kParam, confhex::kChipVer, confhex::ChipModelName(position));
}

void ParamPageModel::OnSelchangeTxNum(int position) {
    // Choose overwrites the selection, so the old one is kept to restore the list when the panel
    // refuses the new count.
    const int before = List(IDC_TX_NUM).selected;
    if (!Choose(IDC_TX_NUM, position)) {
        return;
    }
    const int count = position + 1;
    if (!SetPanelTxNum(static_cast<std::uint32_t>(count))) {
        Mutable(IDC_TX_NUM).selected = before;
        ReportText(1, kCountNotChangedText);
        return;
    }
    m_txGrid.rows = count;
    m_txGrid.rowHeight = kTxRowHeight;
    m_txGrid.fixedColumns = 1;
    // Larger counts skip this step but are still written to the file.
    if (count <= kMaxUsedTx) {
        m_window.WriteUsedTx();
    }
    Write(confhex::kParam, confhex::kNumTxLocal, Decimal(count));
    // Must follow SetPanelTxNum: the read covers TxCount() channels, which comes from g_PanelConf
    // and not from the list.
    ReadTrimsFromChip();
}

void ParamPageModel::OnSelchangeRxNum(int position) {
    const int before = List(IDC_RX_NUM).selected;
    if (!Choose(IDC_RX_NUM, position)) {
        return;
    }
    const int count = position + 1;
    // A refusal puts the old selection back before the grid, the chip or the file is touched.
    if (!SetPanelRxNum(static_cast<std::uint32_t>(count))) {
        Mutable(IDC_RX_NUM).selected = before;
        ReportText(1, kCountNotChangedText);
        return;
    }
    if (count <= ParamTrims::kMaxRx) {
        SetupRxGrid(count);
    }
    // Done for any accepted count, while the grid above is rebuilt only within the trim limit.
    m_window.WriteUsedRx(count);
    Write(confhex::kParam, confhex::kNumRxLocal, Decimal(count));
    ReadTrimsFromChip();
}

void ParamPageModel::OnSelchangeVol(int position) {
    if (!Choose(IDC_VOL, position)) {
        return;
    }
    // The list starts at 0, so the position is the voltage code itself.
    m_window.WriteVoltage(static_cast<std::uint8_t>(position));
    Write(confhex::kParam, confhex::kVoltageValue, Decimal(position));
}

void ParamPageModel::OnSelchangeGain(int position) {
    if (!Choose(IDC_GAIN, position)) {
        return;
    }
    // As with the voltage, the position is the code.
    Write(confhex::kParam, confhex::kGainValue, Decimal(position));
    m_window.WriteGain(static_cast<std::uint8_t>(position));
}

void ParamPageModel::OnSelchangeInterface(int position) {
    using namespace confhex;
    if (!Choose(IDC_INTERFACE, position)) {
        return;
    }
    // Only the file and the protocol list change; the link keeps its interface.
    ConfHexFile::Batch file = m_file.Begin();
    if (position == kI2c) {
        Mutable(IDC_PROTOCOL).enabled = true;
        file.Write(kParam, kIicEn, kOn);
        file.Write(kParam, kSpiEn, kOff);
    } else if (position == kSpi) {
        // The stored protocol goes back to "0" with the list disabled, but the list's own
        // selection is left alone.
        Mutable(IDC_PROTOCOL).enabled = false;
        file.Write(kParam, kIicEn, kOff);
        file.Write(kParam, kSpiEn, kOn);
        file.Write(kParam, kI2cProtocol, "0");
    } else {
        // Returns without Commit, so choosing USB changes the selection and nothing in the file.
        return;
    }
    Report(file.Commit());
}

void ParamPageModel::OnSelchangeSlaveAddr(int position) {
    // Choose admits only the two listed positions, so anything but 0 is position 1. The texts here
    // must match kSlaveAddrs.
    if (Choose(IDC_SLAVE_ADDR, position)) {
        Write(confhex::kParam, confhex::kI2cSlaveAddr, position == 0 ? "0x70" : "0x72");
    }
}

void ParamPageModel::OnSelchangeProtocol(int position) {
    // The position is stored as a digit, which LoadHexParams reads back as a position without an
    // offset.
    if (Choose(IDC_PROTOCOL, position)) {
        Write(confhex::kParam, confhex::kI2cProtocol, position == 0 ? "0" : "1");
    }
}

void ParamPageModel::OnSelchangeIoLevel(int position) {
    if (Choose(IDC_IO_LEVEL, position)) {
        Write(confhex::kParam, confhex::kIoLevel, position == 0 ? "0" : "1");
    }
}

void ParamPageModel::OnSelchangeReportPoints(int position) {
    if (Choose(IDC_REPORT_POINTS, position)) {
        // The inverse of offset 1 in LoadHexParams: position 2 is stored as "3" and read back as
        // position 2. Both places must change together.
        Write(confhex::kParam, confhex::kCurrentNumberSupported, Decimal(position + 1));
    }
}

void ParamPageModel::OnSelchangeScanSelect(int position) {
    if (Choose(IDC_SCAN_SELECT, position)) {
        // Pairs with offset 1 in LoadHexParams, so position 5 is stored as "6".
        Write(confhex::kParam, confhex::kScanSelect, Decimal(position + 1));
    }
}

void ParamPageModel::OnSelchangeScanMethod(int position) {
    if (Choose(IDC_SCAN_METHOD, position)) {
        // Stored without an offset, unlike the two lists above, to match offset 0 in
        // LoadHexParams.
        Write(confhex::kParam, confhex::kScanMethod, Decimal(position));
    }
}

// Sends a list's change to its handler by control id. A new list needs a case here and an entry in
// the constructor, since Choose throws for an id missing from the map.
void ParamPageModel::OnSelchange(int id, int position) {
    switch (id) {
        case IDC_CHIP_VER:
            return OnSelchangeChipVer(position);
        case IDC_TX_NUM:
            return OnSelchangeTxNum(position);
        case IDC_RX_NUM:
            return OnSelchangeRxNum(position);
        case IDC_VOL:
            return OnSelchangeVol(position);
        case IDC_GAIN:
            return OnSelchangeGain(position);
        case IDC_INTERFACE:
            return OnSelchangeInterface(position);
        case IDC_SLAVE_ADDR:
            return OnSelchangeSlaveAddr(position);
        case IDC_PROTOCOL:
            return OnSelchangeProtocol(position);
        case IDC_IO_LEVEL:
            return OnSelchangeIoLevel(position);
        case IDC_REPORT_POINTS:
            return OnSelchangeReportPoints(position);
        case IDC_SCAN_SELECT:
            return OnSelchangeScanSelect(position);
        case IDC_SCAN_METHOD:
            return OnSelchangeScanMethod(position);
        // Controls without a handler are ignored.
        default:
            return;
    }
}
