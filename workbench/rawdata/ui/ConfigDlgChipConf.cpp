// The configuration window's chip configuration operations: the headless operations
// (rawdata/conf/ChipConfOps.h) over the window's engine, status bar and grids.

#include "rawdata/model/ConfigLayout.h"
#include "rawdata/ui/CConfigDlg.h"
#include "rawdata/ui/ConfigPaint.h"
#include "shell/MessageBox.h"
#include "shell/ShowStatus.h"

#include <QApplication>

using namespace rawdata;

// Each call builds a new operations object over the same engine. The painting callback holds this,
// so the object must not outlive the window.
ChipConfOps CConfigDlg::Ops() {
    return ChipConfOps(*m_engine, ConfOpsView{
                                      .status =
                                          [](const StatusLine& line) {
                                              ShowStatus(line.error ? 1 : 0,
                                                         QString::fromStdString(line.text));
                                          },
                                      // The operations hold the GUI thread: the status text is painted now.
                                      .showNow =
                                          [this] {
                                              // The snapshot is brought up first so that the strip
                                              // is painted from the newest state. repaint() draws
                                              // before it returns; update() would only queue a
                                              // paint event, which waits until the event loop runs
                                              // again.
                                              ShowNewestSnapshot();
                                              repaint(ToQRect(StatusStrip(width(), height())));
                                          },
                                  });
}

CommStatus CConfigDlg::SetChipVoltage(std::uint8_t value) {
    const CommStatus st = Ops().SetChipVoltage(value);
    // Done whatever the status is, so that the window is up to date before the caller acts on a
    // failure.
    ShowNewestSnapshot();
    return st;
}

CommStatus CConfigDlg::SetGain(std::uint8_t value) {
    const CommStatus st = Ops().SetGain(value);
    ShowNewestSnapshot();
    return st;
}

CommStatus CConfigDlg::SetStartRx(std::uint8_t value) {
    const CommStatus st = Ops().SetStartRx(value);
    ShowNewestSnapshot();
    return st;
}

bool CConfigDlg::AutoCalibrateFw() {
    // Override cursors are stacked by Qt, so this one needs exactly one restore; a return put
    // between the two calls would leave the wait cursor on.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool done = Ops().AutoCalibrateFw();
    QApplication::restoreOverrideCursor();
    ShowNewestSnapshot();
    return done;
}

void CConfigDlg::ReadAllConf() {
    // The operation hands over the counts through this callback: the panel counts are set first,
    // then the Tx and Rx grids follow. Only the Tx side takes the extra rows.
    Ops().ReadAllConf([this](std::uint32_t tx, std::uint32_t rx, std::uint8_t extraRows) {
        SetPanelCounts(tx, rx);
        SetUsedTx(tx, extraRows);
        SetUsedRx(rx);
    });
    ShowNewestSnapshot();
    update();
}

void CConfigDlg::StoreClbResult() {
    Ops().StoreClbResult([this] {
        ShowMessageBox(this, QStringLiteral("Store clb information failed!"), QStringLiteral("Error"),
                       QMessageBox::Critical);
    });
}

void CConfigDlg::WriteTxOrder(std::span<const std::uint8_t> order) {
    // The order is passed on as a view, so the caller's bytes must stay valid until this call
    // returns.
    Ops().WriteTxOrder(order);
    ShowNewestSnapshot();
}
