/*
 * Blocks the caller in the dialog's own event loop until it closes; the result is dropped.
 */
#include "rawdata/ui/PcCalibration.h"

#include "rawdata/ui/calib/CClbDlg.h"

void RunPcCalibration(QWidget* parent) {
    CClbDlg dlg(parent);
    dlg.exec();
}
