/*
 * Joins the two bank grids to the configuration window: both sources read the window's shown
 * snapshot, and both send finished edits to OnEdit. An edit is written through the engine, its
 * status shown, and the grids are then refreshed from a newly published snapshot.
 */
#include "rawdata/ui/bank/BankViews.h"

#include "rawdata/bank/BankTrimWrites.h"
#include "rawdata/model/StatusLine.h"
#include "rawdata/ui/CConfigDlg.h"
#include "rawdata/ui/MatrixGridView.h"
#include "shell/ShowStatus.h"

namespace rawdata {

// The window receives the addresses of m_differ and m_raw, and their callbacks hold the window and
// this object, so neither side may be used after the other is gone.
BankViews::BankViews(CConfigDlg& window)
    : m_window(window),
      m_differ(
          BankMatrixSource::Grid::Differ, [&window]() -> const RawDataSnapshot& { return window.Shown(); },
          [this](auto grid, auto target, const QString& text) { OnEdit(grid, target, text); }),
      m_raw(
          BankMatrixSource::Grid::Raw, [&window]() -> const RawDataSnapshot& { return window.Shown(); },
          [this](auto grid, auto target, const QString& text) { OnEdit(grid, target, text); }) {
    window.SetGridViews({.bankDiffer = &m_differ, .bankRaw = &m_raw});
}

void BankViews::OnEdit(BankMatrixSource::Grid grid, std::optional<BankTrimTarget> target,
                       const QString& text) {
    const TrimPart part = grid == BankMatrixSource::Grid::Differ ? TrimPart::Cap : TrimPart::Offset;
    const std::string typed = text.toStdString();
    CommStatus st = comm_status::kOk;
    // Without a target nothing is written and st stays kOk, but the status and refresh below still
    // run.
    if (target && target->kind == BankTrimTarget::Kind::Tx) {
        st = EditBankTxTrim(m_window.Engine(), part, target->tx, typed);
    } else if (target) {
        st = EditBankRxTrim(m_window.Engine(), part, static_cast<std::uint8_t>(target->bank), target->rx,
                            typed);
    }
    const StatusLine line = EditStatusLine(st);
    ShowStatus(line.error ? 1 : 0, QString::fromStdString(line.text));
    // Publish comes first; otherwise the window would redraw from a snapshot that predates the
    // edit.
    m_window.Engine().Publish();
    m_window.ShowNewestSnapshot();
    if (grid == BankMatrixSource::Grid::Differ) {
        if (auto* raw = qobject_cast<MatrixGridView*>(m_window.Control(CConfigDlg::kRawGrid))) {
            raw->EndEditing();
        }
    }
}

}  // namespace rawdata
