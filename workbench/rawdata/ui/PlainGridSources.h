#pragma once

#include "rawdata/model/RawDataSnapshot.h"
#include "rawdata/ui/GridCellSource.h"

#include <cstdint>
#include <functional>
#include <optional>

namespace rawdata {

// What the three grids show for mutual-capacitance chips: the differ grid with the capacitance
// trims around it (Tx trims in the last column, Rx trims in the row under the Tx rows, the differ
// pass rate in their corner), the raw grid with the offset trims and the raw pass rate, and the
// noise grid. Each cell is read from the window's newest snapshot; the used counts are the panel
// record's.

enum class TrimKind { TxCap, RxCap, TxOffset, RxOffset };

// The trim a cell edit goes to.
struct TrimTarget {
    TrimKind kind;
    int channel;
};

// The window's answer to a finished edit: the trim (none for a cell that holds no trim) and the text.
using TrimEditHandler = std::function<void(std::optional<TrimTarget> target, const QString& text)>;
using SnapshotGetter = std::function<const RawDataSnapshot&()>;

// The used Tx and Rx counts, at most 80 each.
std::uint32_t UsedTx();
std::uint32_t UsedRx();

// The differ and raw grids: trims around a matrix.
class TrimmedMatrixSource : public GridCellSource {
public:
    enum class Grid { Differ, Raw };

    TrimmedMatrixSource(Grid grid, SnapshotGetter snapshot, TrimEditHandler onEdit);

    QString Text(int column, int row) const override;
    CellColours Colours(int column, int row) const override;
    void Cell(int column, int row, QString& text, CellColours& colours) const override;
    // The Tx trims of the last column and the Rx trims of the trim row; the pass-rate cell in their
    // corner is no trim.
    QStringList WidestTexts(int column) const override;
    bool Editable(int column, int row) const override;
    void EndEdit(int column, int row, const QString& text) override;

    // The trim a cell holds, if any.
    std::optional<TrimTarget> TrimAt(int column, int row) const;

private:
    QString CellText(const RawDataSnapshot& s, int column, int row, int nTx, int nRx) const;
    CellColours CellShade(const RawDataSnapshot& s, int column, int row, int nTx, int nRx) const;

    Grid m_grid;
    SnapshotGetter m_snapshot;
    TrimEditHandler m_onEdit;
};

// The noise grid: text only; nothing while a noise test runs.
class NoiseMatrixSource : public GridCellSource {
public:
    explicit NoiseMatrixSource(SnapshotGetter snapshot);

    QString Text(int column, int row) const override;
    CellColours Colours(int column, int row) const override;
    QStringList WidestTexts(int column) const override;

private:
    SnapshotGetter m_snapshot;
};

// "%.1f" followed by "%".
QString PassRateText(float rate);
// "%0.2lf".
QString NoiseText(float value);

}  // namespace rawdata
