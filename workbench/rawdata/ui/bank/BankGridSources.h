#pragma once

#include "rawdata/bank/BankRowMap.h"
#include "rawdata/model/RawDataSnapshot.h"
#include "rawdata/ui/GridCellSource.h"
#include "rawdata/ui/PlainGridSources.h"

#include <functional>
#include <optional>

namespace rawdata {

// The bank view of the differ and raw grids: the Tx rows grouped by bank, each group followed by
// its bank's Rx trim row ("Cap_0" .. "Cap_3" in the differ grid, "Offset_0" .. "Offset_3" in the
// raw grid), the Tx trims in the last column and the pass rate only in bank 3's trim row. Cells
// come from the window's newest snapshot; the used Rx count is the panel record's.

// A trim a bank-view cell holds: a Tx channel's (last column) or an Rx channel's of a bank.
struct BankTrimTarget {
    enum class Kind { Tx, BankRx };
    Kind kind = Kind::Tx;
    int tx = 0;    // Kind::Tx
    int bank = 0;  // Kind::BankRx
    int rx = 0;    // Kind::BankRx
    friend bool operator==(const BankTrimTarget&, const BankTrimTarget&) = default;
};

class BankMatrixSource : public GridCellSource {
public:
    enum class Grid { Differ, Raw };
    // A finished edit of a trim cell (none for a cell that holds no trim) with its text.
    using EditHandler =
        std::function<void(Grid grid, std::optional<BankTrimTarget> target, const QString& text)>;

    BankMatrixSource(Grid grid, SnapshotGetter snapshot, EditHandler onEdit);

    QString Text(int column, int row) const override;
    CellColours Colours(int column, int row) const override;
    void Cell(int column, int row, QString& text, CellColours& colours) const override;
    QStringList WidestTexts(int column) const override;
    bool Editable(int column, int row) const override;
    void EndEdit(int column, int row, const QString& text) override;

    std::optional<BankTrimTarget> TrimAt(int column, int row) const;

private:
    QString CellText(const RawDataSnapshot& s, const BankGridRow& r, int column, int nRx) const;
    CellColours CellShade(const RawDataSnapshot& s, const BankGridRow& r, int column, int nRx) const;

    Grid m_grid;
    SnapshotGetter m_snapshot;
    EditHandler m_onEdit;
};

}  // namespace rawdata
