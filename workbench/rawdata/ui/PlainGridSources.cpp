/*
 * Turns a grid position into text, colours and edit targets by comparing it with the used Tx and
 * Rx counts, which are read afresh from the panel record on each call. Column 0 holds titles,
 * columns 1 to nRx the matrix, and column nRx + 1 the trims or the noise average; in the trimmed
 * grids row nTx is the trim row. Values come through the snapshot getter at the time of the call,
 * so nothing is cached here. Column widths are estimated from fixed largest figures instead of the
 * current values.
 */
#include "rawdata/ui/PlainGridSources.h"

#include "core/Records.h"
#include "rawdata/model/LargestFigures.h"

#include <algorithm>

namespace rawdata {

// The clamp bounds the rows and columns that the sources below use as indexes into the snapshot's
// arrays.
std::uint32_t UsedTx() {
    return std::min<std::uint32_t>(g_PanelConf.nTxNum, kMaxChannels);
}

std::uint32_t UsedRx() {
    return std::min<std::uint32_t>(g_PanelConf.nRxNum, kMaxChannels);
}

// Rounds to one decimal: 98.76 gives "98.8%".
QString PassRateText(float rate) {
    return QString::asprintf("%.1f%%", static_cast<double>(rate));
}

QString NoiseText(float value) {
    return QString::asprintf("%0.2lf", static_cast<double>(value));
}

TrimmedMatrixSource::TrimmedMatrixSource(Grid grid, SnapshotGetter snapshot, TrimEditHandler onEdit)
    : m_grid(grid), m_snapshot(std::move(snapshot)), m_onEdit(std::move(onEdit)) {}

QString TrimmedMatrixSource::Text(int column, int row) const {
    QString text;
    CellColours colours;
    Cell(column, row, text, colours);
    return text;
}

CellColours TrimmedMatrixSource::Colours(int column, int row) const {
    QString text;
    CellColours colours;
    Cell(column, row, text, colours);
    return colours;
}

// Text and shade share one snapshot reference and one pair of counts, so they agree on the layout.
// A negative row or column leaves both outputs as the caller passed them.
void TrimmedMatrixSource::Cell(int column, int row, QString& text, CellColours& colours) const {
    const int nTx = static_cast<int>(UsedTx());
    const int nRx = static_cast<int>(UsedRx());
    if (row < 0 || column < 0) {
        return;
    }
    const RawDataSnapshot& s = m_snapshot();
    text = CellText(s, column, row, nTx, nRx);
    colours = CellShade(s, column, row, nTx, nRx);
}

QString TrimmedMatrixSource::CellText(const RawDataSnapshot& s, int column, int row, int nTx, int nRx) const {
    const bool differ = m_grid == Grid::Differ;
    if (column == 0) {
        return row < nTx ? QString::number(row + 1) : QString::fromLatin1(differ ? "Cap" : "Offset");
    }
    // Grid columns are one ahead of the arrays: with 4 Tx and 6 Rx, column 5 of row 2 shows index
    // [2][4], and column 5 of row 4 shows the Rx trim at index 4.
    if (column <= nRx) {
        const int c = column - 1;
        if (row < nTx) {
            return QString::number(differ ? s.differ[row][c] : s.raw[row][c]);
        }
        return QString::number(differ ? s.config.rxCap[c] : s.config.rxOffset[c]);
    }
    if (column == nRx + 1) {
        if (row < nTx) {
            return QString::number(differ ? s.config.txCap[row] : s.config.txOffset[row]);
        }
        if (row == nTx) {
            return PassRateText(differ ? s.differPassRate : s.rawPassRate);
        }
    }
    return {};
}

CellColours TrimmedMatrixSource::CellShade(const RawDataSnapshot& s, int column, int row, int nTx,
                                           int nRx) const {
    // Tested first, so the trim row's title and the pass-rate corner take the trim colour too.
    if (column == nRx + 1 || row == nTx) {
        return {std::nullopt, kTrimColour};
    }
    // Past this check row and column - 1 are valid matrix indexes.
    if (column < 1 || column > nRx || row < 0 || row >= nTx) {
        return {};
    }
    // Node numbers count from 1: txNode 3 and rxNode 5 mark row 2, column 5. The mark takes
    // precedence over the value's own shade.
    const bool recordNode = s.node.nodeFlag && row == s.node.txNode - 1 && column == s.node.rxNode;
    if (recordNode) {
        return kRecordNodeCell;
    }
    if (m_grid == Grid::Differ) {
        return DifferShade(s.differ[row][column - 1]);
    }
    const std::int32_t raw = s.raw[row][column - 1];
    // Both limits are inclusive; a value equal to either keeps the default colours.
    if (raw < s.limits.rawMin || raw > s.limits.rawMax) {
        return {std::nullopt, kOutsideColour};
    }
    return {};
}

QStringList TrimmedMatrixSource::WidestTexts(int column) const {
    const int nTx = static_cast<int>(UsedTx());
    const int nRx = static_cast<int>(UsedRx());
    const bool differ = m_grid == Grid::Differ;
    const QString trim = QString::number(kLargestByte);
    if (column == 0) {
        return {QString::number(nTx), QString::fromLatin1(differ ? "Cap" : "Offset")};
    }
    // The trim row shares these columns, so its largest figure counts as well.
    if (column <= nRx) {
        return {QString::number(differ ? kLowestDiffer : kLargestRaw), trim};
    }
    if (column == nRx + 1) {
        return {trim, PassRateText(kLargestPassRate)};
    }
    return {};
}

// With 4 Tx and 6 Rx, column 7 of row 2 is Tx channel 2, and column 3 of row 4 is Rx channel 2.
// The corner at column 7, row 4 matches neither test.
std::optional<TrimTarget> TrimmedMatrixSource::TrimAt(int column, int row) const {
    const int nTx = static_cast<int>(UsedTx());
    const int nRx = static_cast<int>(UsedRx());
    const bool differ = m_grid == Grid::Differ;
    if (column == nRx + 1 && row >= 0 && row < nTx) {
        return TrimTarget{differ ? TrimKind::TxCap : TrimKind::TxOffset, row};
    }
    if (row == nTx && column >= 1 && column <= nRx) {
        return TrimTarget{differ ? TrimKind::RxCap : TrimKind::RxOffset, column - 1};
    }
    return std::nullopt;
}

bool TrimmedMatrixSource::Editable(int column, int row) const {
    return TrimAt(column, row).has_value();
}

// The handler is called even when the cell holds no trim, so it must cope with an empty target.
void TrimmedMatrixSource::EndEdit(int column, int row, const QString& text) {
    if (m_onEdit) {
        m_onEdit(TrimAt(column, row), text);
    }
}

NoiseMatrixSource::NoiseMatrixSource(SnapshotGetter snapshot) : m_snapshot(std::move(snapshot)) {}

QString NoiseMatrixSource::Text(int column, int row) const {
    const int nTx = static_cast<int>(UsedTx());
    const int nRx = static_cast<int>(UsedRx());
    if (row < 0 || row >= nTx || column < 0) {
        return {};
    }
    if (column == 0) {
        return QString::number(row + 1);
    }
    const RawDataSnapshot& s = m_snapshot();
    // Checked after the title column, so row numbers stay visible during a test.
    if (s.noiseRunning) {
        return {};
    }
    if (column <= nRx) {
        return NoiseText(s.noise[row][column - 1]);
    }
    // The average appears once, in the first row of the extra column.
    if (column == nRx + 1 && row == 0) {
        return NoiseText(s.noiseAvg);
    }
    return {};
}

// With no colours set, the view falls back to its palette.
CellColours NoiseMatrixSource::Colours(int, int) const {
    return {};
}

QStringList NoiseMatrixSource::WidestTexts(int column) const {
    const int nRx = static_cast<int>(UsedRx());
    if (column == 0) {
        return {QString::number(UsedTx())};
    }
    if (column <= nRx + 1) {
        return {NoiseText(kLargestNoise)};
    }
    return {};
}

}  // namespace rawdata
