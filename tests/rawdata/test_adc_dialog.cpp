// The ADC capture dialog over the application page, on the default simulated board: what "Get ADC
// Data" opens, the file choice, a capture to its end, and what closing does (the worker stopped
// between two page reads, the chip switched back to raw data or the failure told).

#include "WindowTestSupport.h"

#include "protocol/CComm.h"
#include "rawdata/adc/AdcCapture.h"
#include "rawdata/adc/AdcText.h"
#include "rawdata/ui/CConfTabCtrl.h"
#include "rawdata/ui/adc/CToolsTabADCData.h"
#include "rawdata/ui/app/CConfTabApp.h"
#include "shell/CommTable.h"
#include "shell/FileDialog.h"
#include "shell/MessageBox.h"
#include "shell/ProgramName.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <optional>
#include <vector>

namespace rawtest {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Joins caption and text with the same ": " that the box handler in SetUp uses, so an expected
// string made here equals a recorded box only if that box carried the program name as its caption.
QString ProgramNameCaption(const char* text) {
    return ProgramName() + QStringLiteral(": ") + QString::fromLatin1(text);
}

class AdcDialogTest : public ConfigWindowTest {
protected:
    void SetUp() override {
        ConfigWindowTest::SetUp();
        // Answers OK at once, so no box holds a test up waiting for a click, and keeps the caption
        // and text for the checks.
        SetMessageBoxHandler([this](const MessageBoxRequest& r) {
            boxes_.push_back(r.caption + QStringLiteral(": ") + r.text);
            // dialog_ is null in the test where the application page runs its own dialog. There
            // the box is recorded without the state behind it.
            if (dialog_) {
                const auto* bar = Ctl<QProgressBar>(CToolsTabADCData::kProgressBar);
                behind_.push_back(QStringLiteral("bar %1 at %2, \"%3\"")
                                      .arg(bar->isHidden() ? "hidden" : "shown")
                                      .arg(bar->value())
                                      .arg(Ctl<QLabel>(CToolsTabADCData::kProgressText)->text()));
            }
            return QMessageBox::Ok;
        });
    }
    void TearDown() override {
        // The dialog goes first, while the page it was built over, the window and the handlers
        // that capture this fixture still exist.
        dialog_.reset();
        SetMessageBoxHandler({});
        SetFileDialogChooser({});
        ConfigWindowTest::TearDown();
    }

    CConfTabApp* App() const {
        // Asking the tab control for this page also creates it if it has not been shown yet, so
        // OpenDialog needs no tab click first.
        return qobject_cast<CConfTabApp*>(Page()->TabControl()->Page(CConfTabApp::kTabItem));
    }

    // The window with the chip in factory mode, as the paused acquisition leaves it, and the dialog
    // over the application page.
    void OpenDialog(bool board = true) {
        OpenWindow(QSize(1200, 800), false, board);
        if (board) {
            Chip()->setMode(sim::FramedChip::Mode::Factory);
        }
        // The dialog gets a lookup rather than a pointer, so a call made later sees the connection
        // as it is then. The SPI case below relies on that.
        dialog_ = std::make_unique<CToolsTabADCData>(App(), [] { return CurrentComm(); });
        // Shown with show(), not run modally, so the test keeps control and can click, wait and
        // reject by itself.
        dialog_->show();
    }
    template <typename T>
    T* Ctl(int id) const {
        return qobject_cast<T*>(dialog_->Control(id));
    }
    void Click(int id) { QTest::mouseClick(Ctl<QPushButton>(id), Qt::LeftButton); }

    // "Save as..." answered with a file in the test's folder.
    void Choose(const QString& name) {
        // The path is worked out now and captured by value. The chooser stays installed until
        // TearDown or the next Choose.
        SetFileDialogChooser([this, path = dir_.filePath(name)](const FileDialogRequest& r) {
            requests_.push_back(r);
            return std::optional<QString>(path);
        });
        Click(CToolsTabADCData::kSaveAsButton);
    }
    bool CaptureEnded() {
        // LastOutcome stays empty until a capture has ended, and a refused Start leaves it empty
        // too. The 30 seconds bound the wait if the worker never finishes.
        return shelltest::waitUntil([this] { return dialog_->LastOutcome().has_value(); },
                                    std::chrono::seconds(30));
    }
    std::vector<Bytes> ModeFrames() const {
        std::vector<Bytes> out;
        for (const auto& f : Chip()->frames()) {
            // The size is tested before the first byte, so page reads, which write nothing, are
            // never indexed. What remains is in bus order, for example {0x01, 0xD9} followed by
            // {0x01, 0xC6}.
            if (f.written.size() == 2 && f.written[0] == 0x01) {
                out.push_back(f.written);
            }
        }
        return out;
    }
    int PageReads() const {
        int n = 0;
        for (const auto& f : Chip()->frames()) {
            // A page read shows up as a frame with no written bytes, so frames with anything
            // written, mode switches included, do not count.
            n += f.written.empty() ? 1 : 0;
        }
        return n;
    }

    QTemporaryDir dir_;
    std::unique_ptr<CToolsTabADCData> dialog_;
    std::vector<QString> boxes_;
    std::vector<QString> behind_;  // the bar and the page text behind each box
    std::vector<FileDialogRequest> requests_;
};

// "Get ADC Data" runs the dialog modally with its controls and start values; closing it switches
// the chip back to raw data.
TEST_F(AdcDialogTest, GetAdcDataOpensTheDialogWithItsControlsAndClosingSwitchesBackToRawData) {
    OpenWindow();
    Chip()->setMode(sim::FramedChip::Mode::Factory);
    // Cleared after the mode is set, so the frames checked at the end come from the dialog alone.
    Chip()->clearFrames();
    struct Seen {
        QString title, group, save, start;
        QStringList freqs;
        int freq = -1, cycleMin = 0, cycleMax = 0, cycle = 0;
        bool readOnly = false, progressHidden = false;
        int progressMax = 0;
    };
    std::optional<Seen> seen;
    // Queued before OnGetAdcData because that call does not return while the modal dialog is open.
    // The timer fires inside the dialog's own event loop, reads the controls and rejects the
    // dialog, which lets the call return.
    QTimer::singleShot(0, [&seen] {
        auto* dlg = qobject_cast<CToolsTabADCData*>(QApplication::activeModalWidget());
        if (dlg == nullptr) {
            // With no modal dialog of this type, seen stays empty and the ASSERT after the call
            // fails.
            return;
        }
        Seen s;
        s.title = dlg->windowTitle();
        s.group = dlg->findChild<QGroupBox*>()->title();
        s.save = qobject_cast<QPushButton*>(dlg->Control(CToolsTabADCData::kSaveAsButton))->text();
        s.start = qobject_cast<QPushButton*>(dlg->Control(CToolsTabADCData::kStartButton))->text();
        auto* freq = qobject_cast<QComboBox*>(dlg->Control(CToolsTabADCData::kFreqList));
        for (int i = 0; i < freq->count(); ++i) {
            s.freqs << freq->itemText(i);
        }
        s.freq = freq->currentIndex();
        auto* cycles = qobject_cast<QSpinBox*>(dlg->Control(CToolsTabADCData::kCycleEdit));
        s.cycleMin = cycles->minimum();
        s.cycleMax = cycles->maximum();
        s.cycle = cycles->value();
        s.readOnly = qobject_cast<QLineEdit*>(dlg->Control(CToolsTabADCData::kPathEdit))->isReadOnly();
        auto* progress = qobject_cast<QProgressBar*>(dlg->Control(CToolsTabADCData::kProgressBar));
        s.progressHidden = progress->isHidden();
        s.progressMax = progress->maximum();
        seen = s;
        dlg->reject();
    });
    App()->OnGetAdcData();
    ASSERT_TRUE(seen) << "the dialog ran modally";
    EXPECT_EQ(seen->title, QStringLiteral("Dialog"));
    EXPECT_EQ(seen->group, QStringLiteral("Capture ADC Data:   "));
    EXPECT_EQ(seen->save, QStringLiteral("Save as..."));
    EXPECT_EQ(seen->start, QStringLiteral("Start"));
    EXPECT_EQ(seen->freqs, (QStringList{"60", "70", "80", "90", "100", "110", "120"}));
    EXPECT_EQ(seen->freq, 0);
    EXPECT_EQ(seen->cycleMin, 1);
    EXPECT_EQ(seen->cycleMax, 100);
    EXPECT_EQ(seen->cycle, 1);
    EXPECT_TRUE(seen->readOnly);
    EXPECT_TRUE(seen->progressHidden);
    EXPECT_EQ(seen->progressMax, 256);
    // Exactly one mode write in all: the switch back on closing. Opening the dialog without
    // pressing Start adds none.
    EXPECT_EQ(ModeFrames(), (std::vector<Bytes>{{0x01, 0xC6}}));
    EXPECT_TRUE(boxes_.empty());
}

TEST_F(AdcDialogTest, StartWithoutAFileAsksForOne) {
    OpenDialog();
    // Starts from an empty record, so the last check proves that the refused Start sent nothing to
    // the chip.
    Chip()->clearFrames();
    Click(CToolsTabADCData::kStartButton);
    EXPECT_EQ(boxes_, (std::vector<QString>{ProgramNameCaption("Please select a file to save data!")}));
    EXPECT_FALSE(dialog_->LastOutcome());
    EXPECT_TRUE(Chip()->frames().empty());
}

// A capture from the dialog: the chosen file and frequency, the page and progress shown, the success
// message with the bar hidden again, and the chosen path left as it was.
TEST_F(AdcDialogTest, ACaptureRunsToItsEndAndReportsSuccess) {
    OpenDialog();
    Choose(QStringLiteral("adc.txt"));
    ASSERT_EQ(requests_.size(), 1u);
    EXPECT_EQ(requests_[0].kind, FileDialogRequest::Kind::Save);
    EXPECT_EQ(requests_[0].filter, QStringLiteral("txt files (*.txt)|*.txt||"));
    EXPECT_EQ(requests_[0].defaultExtension, QStringLiteral("txt"));
    EXPECT_TRUE(requests_[0].overwritePrompt);
    EXPECT_EQ(Ctl<QLineEdit>(CToolsTabADCData::kPathEdit)->text(), dir_.filePath("adc.txt"));

    Ctl<QComboBox>(CToolsTabADCData::kFreqList)->setCurrentIndex(3);  // "90"
    Chip()->clearFrames();
    Click(CToolsTabADCData::kStartButton);
    ASSERT_TRUE(CaptureEnded());
    Settle();
    EXPECT_EQ(dialog_->LastOutcome()->end, rawdata::AdcCaptureEnd::Succeeded);
    EXPECT_EQ(boxes_, (std::vector<QString>{ProgramNameCaption("Succeed in Getting ADC Data!")}));
    // The box stands over the bar at its end and the last page read.
    EXPECT_EQ(behind_, (std::vector<QString>{"bar shown at 256, \" Frame: 8, Segment: 32, Page: 8\""}));
    EXPECT_TRUE(Ctl<QProgressBar>(CToolsTabADCData::kProgressBar)->isHidden());
    // The bar ends at 256, which is 8 frames of 32 segments, matching the last page text. Hiding
    // the bar does not reset its value.
    EXPECT_EQ(Ctl<QProgressBar>(CToolsTabADCData::kProgressBar)->value(), 256);
    EXPECT_EQ(Ctl<QLabel>(CToolsTabADCData::kProgressText)->text(),
              QStringLiteral(" Frame: 8, Segment: 32, Page: 8"));
    EXPECT_EQ(Ctl<QLineEdit>(CToolsTabADCData::kPathEdit)->text(), dir_.filePath("adc.txt"));
    // Only the write made for the capture so far. The capture's end does not switch the chip back;
    // rejecting the dialog below does.
    EXPECT_EQ(ModeFrames(), (std::vector<Bytes>{{0x01, 0xD9}}));
    // A second file is written beside the chosen one, named by putting _Raw before the extension,
    // while the path box goes on showing adc.txt.
    EXPECT_TRUE(QFile::exists(dir_.filePath("adc_Raw.txt")));

    dialog_->reject();
    EXPECT_EQ(ModeFrames(), (std::vector<Bytes>{{0x01, 0xD9}, {0x01, 0xC6}}));
}

// Closing mid-capture: the worker ends between two page reads and is joined before the chip is
// switched back; the file keeps every page read.
TEST_F(AdcDialogTest, ClosingMidCaptureStopsTheWorkerBeforeSwitchingBack) {
    OpenDialog();
    Choose(QStringLiteral("adc.txt"));
    // From here the clock moves only when the wait loop below advances it, one millisecond a poll,
    // so the test sets the capture's pace and can close the dialog part way.
    clock_.setAutoAdvance(false);
    Chip()->clearFrames();
    Click(CToolsTabADCData::kStartButton);
    ASSERT_TRUE(shelltest::waitUntil([this] {
        clock_.advanceMs(1);
        return PageReads() >= 3;
    }));
    dialog_->reject();
    clock_.setAutoAdvance(true);
    // Checked with no wait in between: the outcome must already be there when reject() returns,
    // which is so only if the worker has ended by then.
    ASSERT_TRUE(dialog_->LastOutcome());
    EXPECT_EQ(dialog_->LastOutcome()->end, rawdata::AdcCaptureEnd::Stopped);
    const auto frames = Chip()->frames();
    // Both searches run from the back, so a smaller distance from rbegin means a later frame. With
    // the switch back as the very last frame and a page read just before it, the distances are 0
    // and 1.
    const auto lastPage =
        std::find_if(frames.rbegin(), frames.rend(), [](const auto& f) { return f.written.empty(); });
    const auto back = std::find_if(frames.rbegin(), frames.rend(), [](const auto& f) {
        return f.written == Bytes{0x01, 0xC6};
    });
    ASSERT_NE(back, frames.rend());
    EXPECT_LT(back - frames.rbegin(), lastPage - frames.rbegin()) << "switched back after the last page read";
    const int pages = PageReads();
    QFile decoded(dir_.filePath("adc.txt"));
    ASSERT_TRUE(decoded.open(QIODevice::ReadOnly));
    const QByteArray text = decoded.readAll();
    EXPECT_EQ(text.count("\r\n\r\n//===="), 1) << "one segment begun";
    // The size shows that no page is lost or cut short. Each page adds 2048 + 128 + 4 = 2180
    // bytes, so three pages add 6540 to the two headers.
    EXPECT_EQ(static_cast<int>(text.size()),
              static_cast<int>(rawdata::AdcFrameHeader(1).size() + rawdata::AdcSegmentHeader(1, 1).size()) +
                  pages * (256 * 8 + 64 * 2 + 2 * 2));
    EXPECT_TRUE(boxes_.empty());
}

// Closing when the chip cannot be switched back tells so.
TEST_F(AdcDialogTest, ClosingWithoutAnI2cDeviceTellsTheSwitchFailed) {
    struct Case {
        const char* name;
        bool board;
        bool spi;
    };
    // Two ways to have no I2C device at closing: no board at all, or a board whose interface is
    // set to SPI once the dialog is open.
    for (const Case& c : {Case{"no device", false, false}, Case{"SPI", true, true}}) {
        SCOPED_TRACE(c.name);
        OpenDialog(c.board);
        if (c.spi) {
            CurrentComm()->m_nInterface = kInterfaceSpi;
        }
        // Drops anything shown while opening, so the single expected box can only come from
        // reject().
        boxes_.clear();
        dialog_->reject();
        EXPECT_EQ(boxes_, (std::vector<QString>{ProgramNameCaption("Failed to change to RAWDATA MODE!")}));
        if (c.spi) {
            // Put back before the window closes, so that closing it and the rest of the test find
            // the interface as it was.
            CurrentComm()->m_nInterface = kInterfaceI2c;
        }
        // Dialog before window, the order TearDown keeps too. Each round then opens a fresh pair.
        dialog_.reset();
        window_->close();
        window_.reset();
    }
}

}  // namespace
}  // namespace rawtest
