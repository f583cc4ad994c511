#pragma once

// The configuration window in the main window, on the default simulated board: page 0 is the real
// CConfigDlg, its ticks on a manual timer the test fires (or a periodic one), the other pages record
// what they are told. The profile, clock and bridge are the shell tests' (ShellTestSupport.h).

#include "MainWindowTestSupport.h"

#include "platform/PeriodicTimer.h"
#include "rawdata/ui/CConfigDlg.h"
#include "sim/chips/AdaptiveChip.h"
#include "sim/chips/FramedChip.h"

#include <QLabel>

#include <memory>

namespace rawtest {

using namespace rawdata;

class ConfigWindowTest : public shelltest::ShellTest {
protected:
    void TearDown() override;

    // Opens the main window at size with the configuration page made (not activated) and, unless
    // there is none, the board opened.
    void OpenWindow(QSize size = QSize(1200, 800), bool periodicTimer = false, bool board = true);
    CConfigDlg* Page() const;
    // The default board's chip as the Corvana protocol object talks to it.
    std::shared_ptr<sim::FramedChip> Chip() const;
    QString StatusText() const;
    bool StatusIsError() const;
    // Runs the GUI's queued work (snapshots, statuses) until nothing is pending.
    void Settle();
    int Fire(int n = 1);

    shelltest::EventLog log_;
    std::unique_ptr<CMainDlg> window_;
    platform::ManualTimer* timer_ = nullptr;
};

}  // namespace rawtest
