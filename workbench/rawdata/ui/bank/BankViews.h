#pragma once

#include "rawdata/ui/bank/BankGridSources.h"

class CConfigDlg;

namespace rawdata {

// The bank view of the configuration window's differ and raw grids, installed into the window
// (CConfigDlg::SetGridViews), which shows it while the last configuration read found Tx channels
// in banks 1 to 3. Edits of its trims go to the chip (rawdata/bank/BankTrimWrites.h), their status
// to the status bar; after an edit in the differ grid the raw grid's in-place editing ends.
class BankViews {
public:
    explicit BankViews(CConfigDlg& window);

    BankMatrixSource& Differ() { return m_differ; }
    BankMatrixSource& Raw() { return m_raw; }

private:
    void OnEdit(BankMatrixSource::Grid grid, std::optional<BankTrimTarget> target, const QString& text);

    CConfigDlg& m_window;
    BankMatrixSource m_differ;
    BankMatrixSource m_raw;
};

}  // namespace rawdata
