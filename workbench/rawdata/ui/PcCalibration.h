#pragma once

class QWidget;

// Runs the PC-driven calibration dialog modally over parent, while the configuration window's
// acquisition is stopped ("Auto Clb_PC" of the M-Cap configuration page).
void RunPcCalibration(QWidget* parent);
