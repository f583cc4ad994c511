/*
 * Feeds one grid, differ or raw, with the texts, colours and trim edits of the bank layout. A
 * query carries a column and row; BankRowAt turns the row into a Tx channel or a bank's trim row
 * from the snapshot's Tx counts, and CellText, CellShade and TrimAt branch on the result. Column 0
 * holds row names, columns 1 to nRx the Rx channels and column nRx + 1 the Tx trims. Nothing is
 * cached here, so a new snapshot or used Rx count counts from the next query on.
 */
#include "rawdata/ui/bank/BankGridSources.h"

#include "rawdata/model/LargestFigures.h"

namespace rawdata {

namespace {

constexpr int kPassRateBank = 3;  // the only trim row with the pass rate in its last cell

// Bounds check for indexing the differ, raw and Tx trim arrays: a row that fails it gets no text
// and no trim target.
bool IsShownTx(const BankGridRow& r) {
    return r.kind == BankGridRow::Kind::Tx && r.index >= 0 && r.index < static_cast<int>(kMaxChannels);
}

}  // namespace

BankMatrixSource::BankMatrixSource(Grid grid, SnapshotGetter snapshot, EditHandler onEdit)
    : m_grid(grid), m_snapshot(std::move(snapshot)), m_onEdit(std::move(onEdit)) {}

QString BankMatrixSource::Text(int column, int row) const {
    QString text;
    CellColours colours;
    Cell(column, row, text, colours);
    return text;
}

CellColours BankMatrixSource::Colours(int column, int row) const {
    QString text;
    CellColours colours;
    Cell(column, row, text, colours);
    return colours;
}

// A negative column leaves both outputs as the caller passed them, which is why Text and Colours
// return default values for it. Otherwise text and shade are worked out from the same snapshot and
// row, so they agree with each other.
void BankMatrixSource::Cell(int column, int row, QString& text, CellColours& colours) const {
    if (column < 0) {
        return;
    }
    const RawDataSnapshot& s = m_snapshot();
    const BankGridRow r = BankRowAt(s.bank.txCounts, row);
    const int nRx = static_cast<int>(UsedRx());
    text = CellText(s, r, column, nRx);
    colours = CellShade(s, r, column, nRx);
}

// A column mixes Tx rows and trim rows, so the candidates cover both kinds: a reading next to a
// trim, or a Tx trim next to a pass rate.
QStringList BankMatrixSource::WidestTexts(int column) const {
    const int nRx = static_cast<int>(UsedRx());
    const bool differ = m_grid == Grid::Differ;
    const QString trim = QString::number(kLargestByte);
    if (column == 0) {
        return {QString::asprintf("Tx%u", UsedTx()),
                QString::asprintf(differ ? "Cap_%d" : "Offset_%d", static_cast<int>(kRegBanks) - 1)};
    }
    if (column <= nRx) {
        return {QString::number(differ ? kLowestDiffer : kLargestRaw), trim};
    }
    if (column == nRx + 1) {
        return {trim, PassRateText(kLargestPassRate)};
    }
    return {};
}

QString BankMatrixSource::CellText(const RawDataSnapshot& s, const BankGridRow& r, int column,
                                   int nRx) const {
    const bool differ = m_grid == Grid::Differ;
    const bool trimRow = r.kind == BankGridRow::Kind::Trim;
    if (!trimRow && !IsShownTx(r)) {
        return {};
    }
    const auto bank = static_cast<std::size_t>(r.index);
    if (column == 0) {
        if (trimRow) {
            return QString::asprintf(differ ? "Cap_%d" : "Offset_%d", r.index);
        }
        return QString::asprintf("Tx%d", r.index + 1);
    }
    if (column <= nRx) {
        // Columns count from 1 and arrays from 0: with nRx = 10, column 10 reads element 9 and
        // column 11 is the Tx trim.
        const int c = column - 1;
        if (trimRow) {
            return QString::number(differ ? s.bank.rxCap[bank][c] : s.bank.rxOffset[bank][c]);
        }
        return QString::number(differ ? s.differ[r.index][c] : s.raw[r.index][c]);
    }
    if (column == nRx + 1) {
        if (!trimRow) {
            return QString::number(differ ? s.config.txCap[r.index] : s.config.txOffset[r.index]);
        }
        if (r.index == kPassRateBank) {
            return PassRateText(differ ? s.differPassRate : s.rawPassRate);
        }
        // The other banks' trim rows get a single space here, not the empty text used for cells
        // without content.
        return QStringLiteral(" ");
    }
    return {};
}

CellColours BankMatrixSource::CellShade(const RawDataSnapshot& s, const BankGridRow& r, int column,
                                        int nRx) const {
    if (m_grid == Grid::Raw) {
        return {std::nullopt, kTrimColour};
    }
    if (r.kind == BankGridRow::Kind::Trim || column == nRx + 1) {
        return {std::nullopt, kTrimColour};
    }
    if (column < 1 || column > nRx || !IsShownTx(r)) {
        return {};
    }
    // The recorded node counts from 1 on both axes: txNode 3 and rxNode 5 mark row index 2 at
    // column 5, whose value is differ[2][4]. The test comes before BankDifferShade so that the
    // mark wins over the value's shade.
    if (s.node.nodeFlag && r.index == s.node.txNode - 1 && column == s.node.rxNode) {
        return kRecordNodeCell;
    }
    return BankDifferShade(s.differ[r.index][column - 1]);
}

std::optional<BankTrimTarget> BankMatrixSource::TrimAt(int column, int row) const {
    const RawDataSnapshot& s = m_snapshot();
    const BankGridRow r = BankRowAt(s.bank.txCounts, row);
    const int nRx = static_cast<int>(UsedRx());
    if (IsShownTx(r) && column == nRx + 1) {
        return BankTrimTarget{BankTrimTarget::Kind::Tx, r.index, 0, 0};
    }
    if (r.kind == BankGridRow::Kind::Trim && column >= 1 && column <= nRx) {
        return BankTrimTarget{BankTrimTarget::Kind::BankRx, 0, r.index, column - 1};
    }
    return std::nullopt;
}

bool BankMatrixSource::Editable(int column, int row) const {
    return TrimAt(column, row).has_value();
}

// The handler is called even when the cell holds no trim; it then receives an empty target and has
// to cope with that.
void BankMatrixSource::EndEdit(int column, int row, const QString& text) {
    if (m_onEdit) {
        m_onEdit(m_grid, TrimAt(column, row), text);
    }
}

}  // namespace rawdata
