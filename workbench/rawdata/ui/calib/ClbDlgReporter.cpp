/*
 * Carries a worker's reports to the dialog's thread. Setters write into one pending ClbUpdate
 * under the mutex, and a posted call takes the whole update and applies it; Box goes its own way
 * and asks a question across threads.
 */
#include "rawdata/ui/calib/ClbDlgReporter.h"

#include "shell/CrossThreadAsk.h"
#include "shell/CrossThreadSend.h"

#include <QWidget>

#include <utility>

namespace rawdata::calib {

namespace {

constexpr const char* kBoxCaption = "Auto Calibration";

}  // namespace

template <class Change>
void ClbDlgReporter::Update(Change&& change) {
    {
        std::lock_guard lock(mutex_);
        change(pending_);
        // Only the first change since the last hand-over posts a call. Progress(10) followed by
        // Progress(11) before the GUI gets to it gives one call that applies 11.
        if (std::exchange(handOverPosted_, true)) {
            return;
        }
    }
    PostAcrossThreads(owner_, [this] {
        ClbUpdate update;
        {
            std::lock_guard lock(mutex_);
            // Cleared under the same lock that empties pending_, so a later report posts a new
            // call and is not left behind.
            handOverPosted_ = false;
            update = std::exchange(pending_, ClbUpdate{});
        }
        // Runs outside the lock, so slow widget work does not block the worker's next report.
        apply_(update);
    });
}

void ClbDlgReporter::Message(std::string_view text) {
    Update([text](ClbUpdate& u) { u.message = std::string(text); });
}

void ClbDlgReporter::ShowProgress(bool shown) {
    Update([shown](ClbUpdate& u) { u.progressShown = shown; });
}

void ClbDlgReporter::Progress(int position) {
    Update([position](ClbUpdate& u) { u.progress = position; });
}

void ClbDlgReporter::Pole(int capacitance) {
    Update([capacitance](ClbUpdate& u) { u.pole = capacitance; });
}

void ClbDlgReporter::Running(bool running) {
    Update([running](ClbUpdate& u) { u.running = running; });
}

void ClbDlgReporter::Ended() {
    Update([](ClbUpdate& u) { u.ended = true; });
}

void ClbDlgReporter::Box(std::string_view text, std::stop_token stop) {
    MessageBoxRequest request;
    request.parent = qobject_cast<QWidget*>(owner_);
    request.text = QString::fromStdString(std::string(text));
    request.caption = QString::fromLatin1(kBoxCaption);
    request.buttons = QMessageBox::Ok;
    AskMessageBox(owner_, request, std::move(stop));
}

}  // namespace rawdata::calib
