#pragma once

// The configuration window in the main window, on the default simulated board: page 0 is the real
// CConfigDlg, its ticks on a manual timer the test fires (or a periodic one), the other pages record
// what they are told. The profile, clock and bridge are the shell tests' (ShellTestSupport.h).

#include "MainWindowTestSupport.h"

#include "platform/PeriodicTimer.h"
#include "rawdata/ui/CConfigDlg.h"
#include "shell/MessageBox.h"
#include "sim/chips/AdaptiveChip.h"
#include "sim/chips/FramedChip.h"

#include <QLabel>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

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

// The message boxes shown while it lives, answered from a script (Yes, or Ok where there is no
// Yes, when nothing is scripted).
class Boxes {
public:
    struct Box {
        std::string text;
        std::string caption;
        QMessageBox::Icon icon;
        bool yesNo;
        friend bool operator==(const Box&, const Box&) = default;
    };
    Boxes() {
        previous_ = SetMessageBoxHandler([this](const MessageBoxRequest& r) {
            shown.push_back({r.text.toStdString(), r.caption.toStdString(), r.icon,
                             r.buttons == (QMessageBox::Yes | QMessageBox::No)});
            if (onShown) {
                onShown();
            }
            if (answers.empty()) {
                return r.buttons.testFlag(QMessageBox::Yes) ? QMessageBox::Yes : QMessageBox::Ok;
            }
            const auto a = answers.front();
            answers.pop_front();
            return a;
        });
    }
    ~Boxes() { SetMessageBoxHandler(previous_); }
    Boxes(const Boxes&) = delete;
    Boxes& operator=(const Boxes&) = delete;

    // The texts of the boxes shown, in order.
    std::vector<std::string> Texts() const {
        std::vector<std::string> texts;
        for (const Box& b : shown) {
            texts.push_back(b.text);
        }
        return texts;
    }

    std::vector<Box> shown;
    std::deque<QMessageBox::StandardButton> answers;
    // Called while each box is shown (a test looks at what stands behind it).
    std::function<void()> onShown;

private:
    MessageBoxHandler previous_;
};

}  // namespace rawtest
