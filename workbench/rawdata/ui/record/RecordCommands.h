#pragma once

#include "rawdata/record/RawDataRecorder.h"
#include "rawdata/record/RecordFiles.h"

#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

class CConfTabApp;
class CPageDlg;

namespace rawdata {

// The configuration window's recording: started and stopped by the application page's record
// button, fed by the acquisition tick (RawDataRecorder as the engine's record hook), and finished on
// the GUI thread.
//
// What a recording's end needs of the window (the button's caption, the profile, RecordData.CSV and
// the chart, the question and the save dialog of a whole-panel recording) is posted to the GUI
// thread; the tick never waits for it. The record text file is written on a worker of its own,
// with the window's progress bar following, so a long recording leaves the window working; closing
// the window stops the worker and keeps an old file of that name as it was. A one-node recording's
// profile values are written only once its RecordData.CSV is: when the file cannot be written
// ("Create file failed!"), file and values both stay as they were, so the chart never reads an old
// file by new values.
class RecordCommands {
public:
    // window: the configuration window (parent of the boxes, target of the posted work); showNow
    // shows the engine's state at once (the status of a base calculation that blocks the window).
    RecordCommands(RawDataEngine& engine, CPageDlg* window, std::function<void()> showNow,
                   RawDataRecorder::Allocator allocate = {});
    ~RecordCommands();
    RecordCommands(const RecordCommands&) = delete;
    RecordCommands& operator=(const RecordCommands&) = delete;

    // The application page's "Start Record" with its settings: a differ recording calculates a
    // fresh base first and starts only when it has one. A recording that does not start gives the
    // button back ("Start Record").
    void StartRecord(int frames);
    // "Stop Record": a one-node recording with frames recorded writes them and opens the chart.
    void StopRecord();
    // The chart of the last one-node recording, modal.
    void ShowChart();

    // A record text file is being written.
    bool Saving() const;
    // Waits for a record text file being written (tests; the window's end stops it instead).
    void WaitForSave();

private:
    void OnEnded(RawDataRecorder::End end, std::shared_ptr<Recording> recording);
    void FinishNodeRecording(const Recording& recording);
    void OfferTextFile(std::shared_ptr<Recording> recording);
    void SaveTextFile(std::shared_ptr<Recording> recording, const QString& path);
    void OnSaveEnded(RecordSaveResult result);
    static void GiveButtonBack();

    RawDataEngine& engine_;
    CPageDlg* window_;
    std::function<void()> showNow_;
    std::shared_ptr<RawDataRecorder> recorder_;
    std::atomic<bool> saving_{false};
    std::jthread saver_;
};

}  // namespace rawdata
