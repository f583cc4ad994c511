/*
 * Runs a recording from the button press to the saved file or chart. StartRecord builds a request
 * from the application page and hands it to the recorder, which is the engine's record hook; its
 * end comes back through a posted OnEnded. A one-node recording then goes to a CSV file and the
 * chart, a whole-panel one to a text file written by a worker thread. The status text and progress
 * bar live in the engine's state, so changes go through WithState followed by Publish.
 */
#include "rawdata/ui/record/RecordCommands.h"

#include "core/ChipConfProfile.h"
#include "core/CommStatusText.h"
#include "core/Records.h"
#include "rawdata/model/AcquisitionTiming.h"
#include "rawdata/record/DistributionChart.h"
#include "rawdata/record/RecordFiles.h"
#include "rawdata/ui/app/CConfTabApp.h"
#include "rawdata/ui/record/CChartDlg.h"
#include "shell/AppPaths.h"
#include "shell/CPageDlg.h"
#include "shell/CrossThreadSend.h"
#include "shell/FileDialog.h"
#include "shell/FileUtils.h"
#include "shell/MessageBox.h"
#include "shell/PageMessages.h"

#include <QDir>
#include <QFile>

#include <array>

namespace rawdata {

namespace {

// These two texts also mark who owns the status line: later steps clear or update it only while it
// still holds their own text.
constexpr const char* kCalcBaseText = "Calculate base data...";
constexpr const char* kSaveDataText = "Save data...";
// RecordData.CSV of the longest recording takes 35 KB; the chart reads no more than this.
constexpr std::size_t kMaxChartFileBytes = 4 * 1024 * 1024;
// The progress bar of a save is brought up to date this many times at most.
constexpr int kSaveProgressSteps = 100;

// The writer and the chart both take the path from here, so they always mean the same file.
QString RecordCsvPath() {
    return g_strCurDir + QStringLiteral("/res/") + QString::fromLatin1(kRecordCsvName);
}

void ShowCreateFailed(QWidget* parent) {
    ShowMessageBox(parent, QStringLiteral("Create file failed!"), QStringLiteral("Error"),
                   QMessageBox::Critical);
}

}  // namespace

RecordCommands::RecordCommands(RawDataEngine& engine, CPageDlg* window, std::function<void()> showNow,
                               RawDataRecorder::Allocator allocate)
    : engine_(engine), window_(window), showNow_(std::move(showNow)) {
    // Called on the tick's thread with the engine's state locked (or on the deactivating thread):
    // only a hand-over to the GUI thread, never a wait for it.
    auto ended = [this](RawDataRecorder::End end, std::optional<Recording> recording) {
        // The recording is moved, not copied, into a shared pointer, which lets the posted lambda
        // be copied cheaply. An empty pointer stands for an end without a recording.
        std::shared_ptr<Recording> taken =
            recording ? std::make_shared<Recording>(std::move(*recording)) : std::shared_ptr<Recording>();
        PostAcrossThreads(window_, [this, end, taken] { OnEnded(end, taken); });
    };
    recorder_ = std::make_shared<RawDataRecorder>(std::move(ended), std::move(allocate));
    engine_.SetRecordHook(recorder_);
}

RecordCommands::~RecordCommands() {
    // The hook goes first, so that the engine is no longer given this recorder. The worker uses
    // this object and the engine, so it is told to stop and then joined before the members go.
    engine_.SetRecordHook(nullptr);
    saver_.request_stop();
    if (saver_.joinable()) {
        saver_.join();
    }
}

// ---- Start and stop --------------------------------------------------------------------------------

void RecordCommands::StartRecord(int frames) {
    const CConfTabApp* app = g_pConfTabApp;
    if (app == nullptr) {
        return;
    }
    RawDataRecorder::Request request;
    request.frames = frames;
    request.type = app->RecordTypeSelection();
    request.node = app->MeasurementChecked();
    if (request.node) {
        // The lists count from 0 and the nodes from 1: selection 0 is node 1. FinishNodeRecording
        // takes the 1 off again for the profile.
        request.txNode = app->NodeTxSelection() + 1;
        request.rxNode = app->NodeRxSelection() + 1;
    }

    if (request.type == 1) {
        // A differ recording starts from a fresh base of its own.
        bool based = false;
        {
            // The pause lasts only for the inner block, so it is over before the recorder begins.
            RawDataEngine::Pause pause(engine_, ChipOperationPause(g_ChipClass.load()));
            pause.RestoreTo(0);
            // The text has to be published and shown before CalcBaseData, which blocks this thread
            // until it is done.
            engine_.WithState([](RawDataState& s) { s.statusText = kCalcBaseText; });
            engine_.Publish();
            if (showNow_) {
                showNow_();
            }
            based = engine_.CalcBaseData();
        }
        if (!based) {
            // Another text set in the meantime, such as a reason for the failure, stays visible.
            engine_.WithState([](RawDataState& s) {
                if (s.statusText == kCalcBaseText) {
                    s.statusText.clear();
                }
            });
            engine_.Publish();
            GiveButtonBack();
            return;
        }
    }

    // Started and AlreadyRunning leave the button as it is, since a recording is running. The
    // other two outcomes fall through to the clean-up below.
    switch (recorder_->Begin(engine_, request)) {
        case RawDataRecorder::Start::Started:
        case RawDataRecorder::Start::AlreadyRunning:
            return;
        case RawDataRecorder::Start::NoMemory:
            ShowMessageBox(window_, QStringLiteral("Allocate memory failed!"), QStringLiteral("Conf"),
                           QMessageBox::Critical);
            break;
        case RawDataRecorder::Start::Invalid:
            SendPageMessage(window_, WM_COMM_STATUS, comm_status::kInvalidParameter);
            break;
    }
    // A type 1 request can still fail after its base was calculated, so the base text may have to
    // be taken back here as well.
    engine_.WithState([](RawDataState& s) {
        if (s.statusText == kCalcBaseText) {
            s.statusText.clear();
        }
    });
    engine_.Publish();
    GiveButtonBack();
}

void RecordCommands::StopRecord() {
    // The recorder returns the recording directly here, so the file is written in this call and
    // not by way of OnEnded.
    const std::optional<Recording> recording = recorder_->Stop(engine_);
    if (recording) {
        FinishNodeRecording(*recording);
    }
    if (window_ != nullptr) {
        window_->update();
    }
}

void RecordCommands::GiveButtonBack() {
    // The application page is looked up at each call and may be absent by the time a recording
    // ends.
    if (g_pConfTabApp != nullptr) {
        g_pConfTabApp->OnRecordEnded();
    }
}

// ---- The end of a recording (GUI thread) -----------------------------------------------------------

void RecordCommands::OnEnded(RawDataRecorder::End end, std::shared_ptr<Recording> recording) {
    // The button comes back for every kind of end, also one that leaves no data to keep.
    GiveButtonBack();
    if (end != RawDataRecorder::End::Completed || !recording) {
        return;
    }
    // The tick that completed the recording posted this before it published its end (bar hidden,
    // status cleared): the page shows that end before it asks or charts anything.
    engine_.Publish();
    if (showNow_) {
        showNow_();
    }
    if (recording->node.nodeFlag) {
        FinishNodeRecording(*recording);
    } else {
        OfferTextFile(std::move(recording));
    }
}

// The order is file, profile values, chart message. The chart reads both the file and the values,
// so neither may lag behind when the message is handled.
void RecordCommands::FinishNodeRecording(const Recording& recording) {
    const std::string csv = FormatRecordCsv(recording);
    QDir().mkpath(g_strCurDir + QStringLiteral("/res"));
    if (SaveFileAtomically(RecordCsvPath(), QByteArray::fromStdString(csv)) != FileSaveResult::Saved) {
        // The values keep describing the file that stays.
        ShowCreateFailed(window_);
        return;
    }
    // The values describe the file just written: its node, kind and the frames it really holds.
    const std::array<ChipConfValue, 4> values{{
        {chipconf::kTxNode, recording.node.txNode - 1},
        {chipconf::kRxNode, recording.node.rxNode - 1},
        {kRecordNumKey, recording.frames},
        {kRecordTypeKey, recording.type},
    }};
    WriteChipConfInts(values);
    // The message is posted, so this method returns before the window handles it.
    PostPageMessage(window_, WM_SHOW_CHART);
}

void RecordCommands::OfferTextFile(std::shared_ptr<Recording> recording) {
    const auto answer =
        ShowMessageBox(window_, QStringLiteral("Record is completed, do you want to save data?"),
                       QStringLiteral("Conf Dlg"), QMessageBox::Question, QMessageBox::Yes | QMessageBox::No);
    if (answer != QMessageBox::Yes) {
        return;
    }
    FileDialogRequest request;
    request.kind = FileDialogRequest::Kind::Save;
    request.parent = window_;
    request.filter = QStringLiteral("Text files (*.txt)|*.txt||");
    request.defaultExtension = QStringLiteral("txt");
    request.overwritePrompt = true;
    const std::optional<QString> path = ShowFileDialog(request);
    if (!path) {
        return;
    }
    SaveTextFile(std::move(recording), *path);
}

void RecordCommands::SaveTextFile(std::shared_ptr<Recording> recording, const QString& path) {
    // Assigning to a running jthread would request its stop and cut the earlier file short;
    // waiting first lets that save finish.
    WaitForSave();
    const int frames = recording->frames;
    // The chip type is taken in the same call that sets up the bar, and the worker gets this copy,
    // so a later change of the setting does not reach the file.
    const int chipSelection = engine_.WithState([frames](RawDataState& s) {
        s.statusText = kSaveDataText;
        s.progress = {true, frames, 0};
        return static_cast<int>(s.config.chipType);
    });
    engine_.Publish();
    const std::filesystem::path target(QFile::encodeName(path).toStdString());
    saver_ = std::jthread([this, recording, target, chipSelection](std::stop_token stop) {
        // 1000 frames give a step of 10, so the bar moves at 10, 20 and so on. Below 100 frames
        // the division gives 0, and the lower bound of 1 keeps the remainder below valid. The last
        // frame always reports, also when it is no multiple of the step.
        const int step = std::max(1, recording->frames / kSaveProgressSteps);
        const auto progress = [this, step, total = recording->frames](int written) {
            if (written % step != 0 && written != total) {
                return;
            }
            engine_.WithState([written](RawDataState& s) {
                // The bar is moved only while the status line still belongs to this save.
                if (s.statusText == kSaveDataText) {
                    s.progress.position = written;
                }
            });
            engine_.Publish();
        };
        const RecordSaveResult result = SaveRecordText(target, *recording, chipSelection, progress, stop);
        // The worker shows no box itself; the result goes to the GUI thread, where OnSaveEnded
        // tidies up.
        PostAcrossThreads(window_, [this, result] { OnSaveEnded(result); });
    });
}

void RecordCommands::OnSaveEnded(RecordSaveResult result) {
    engine_.WithState([](RawDataState& s) {
        if (s.statusText == kSaveDataText) {
            s.statusText.clear();
            s.progress.visible = false;
        }
    });
    engine_.Publish();
    // Only a failure is reported; a save that was stopped or went well ends without a box.
    if (result == RecordSaveResult::Failed) {
        ShowCreateFailed(window_);
    }
}

void RecordCommands::WaitForSave() {
    // A joined thread is no longer joinable, so a second call returns at once, as does one before
    // the first save.
    if (saver_.joinable()) {
        saver_.join();
    }
}

// ---- The chart -------------------------------------------------------------------------------------

void RecordCommands::ShowChart() {
    // Each value starts at the profile's own default, which is passed as the fallback for a key
    // that cannot be read.
    ChartProfile profile;
    profile.txNode = ReadChipConfInt(chipconf::kTxNode, profile.txNode);
    profile.rxNode = ReadChipConfInt(chipconf::kRxNode, profile.rxNode);
    profile.recordNum = ReadChipConfInt(kRecordNumKey, profile.recordNum);
    profile.recordType = ReadChipConfInt(kRecordTypeKey, profile.recordType);
    DistributionChart chart = SetupChart(profile);
    // Without a readable file this stays empty, and the dialog still opens with whatever chart
    // LoadChartData makes of that.
    std::optional<std::string> file;
    if (const std::optional<QByteArray> bytes = ReadRegularFile(RecordCsvPath(), kMaxChartFileBytes)) {
        file = bytes->toStdString();
    }
    LoadChartData(chart, file, profile.recordType);
    CChartDlg dialog(chart, window_);
    dialog.exec();
}

}  // namespace rawdata
