#include "rawdata/ui/PcCalibration.h"

// The PC-driven calibration dialog is not built yet: the page's stop and restart of the
// acquisition around it run all the same.
void RunPcCalibration(QWidget* /*parent*/) {}
