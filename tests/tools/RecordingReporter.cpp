/*
 * Turns each reporter call into a text event, and keeps boxes, file requests and the last image
 * whole for closer checks. One mutex guards all of this together with the scripted answers, since
 * flow and test run on different threads. The test's callbacks are copied under the lock and run
 * after it is released; the getters return copies, so a test can examine them while the flow goes
 * on.
 */
#include "RecordingReporter.h"

namespace toolstest {

// Takes the mutex itself, and the mutex is not recursive: a method that already holds it must
// append to m_events directly, as Box and ImageChanged do.
void RecordingReporter::Add(std::string event) {
    std::lock_guard lock(m_mutex);
    m_events.push_back(std::move(event));
}

QMessageBox::StandardButton RecordingReporter::Box(const FlowBox& box, std::stop_token stop) {
    BoxAnswer answer;
    {
        // The box is recorded before it is answered, so a test can see a box that is still open.
        std::lock_guard lock(m_mutex);
        m_events.push_back("box:" + box.text.toStdString() + "|" + box.caption.toStdString());
        m_boxes.push_back(box);
        answer = m_answer;
    }
    // Runs without the lock: an answer that waits for stop would otherwise block every getter, and
    // one that calls this reporter would deadlock.
    if (answer) {
        return answer(box, stop);
    }
    return box.buttons.testFlag(QMessageBox::Yes) ? QMessageBox::Yes : QMessageBox::Ok;
}

// Does not wait, so the stop token goes unused. The same answer serves every question until it is
// replaced; with none set, the question counts as cancelled.
std::optional<QString> RecordingReporter::AskFile(const FileDialogRequest& request, std::stop_token) {
    std::lock_guard lock(m_mutex);
    m_events.push_back("file:" + request.filter.toStdString());
    m_fileRequests.push_back(request);
    return m_fileAnswer;
}

OptionSnapshot RecordingReporter::Options(std::stop_token) {
    std::lock_guard lock(m_mutex);
    return m_options;
}

void RecordingReporter::SetStatusText(const QString& text) {
    StatusHook hook;
    {
        std::lock_guard lock(m_mutex);
        m_events.push_back("status:" + text.toStdString());
        // Working on a copy lets the hook replace itself through SetStatusHook, or read the
        // events, which already include this text.
        hook = m_statusHook;
    }
    if (hook) {
        hook(text);
    }
}

void RecordingReporter::SetStatusHook(StatusHook hook) {
    std::lock_guard lock(m_mutex);
    m_statusHook = std::move(hook);
}

void RecordingReporter::ShowStatusText(bool shown) {
    Add(std::string("status shown:") + (shown ? "1" : "0"));
}

void RecordingReporter::SetProgressRange(int lower, int upper) {
    Add("range:" + std::to_string(lower) + "-" + std::to_string(upper));
}

void RecordingReporter::SetProgressPos(int position) {
    Add("pos:" + std::to_string(position));
}

void RecordingReporter::ShowProgress(bool shown) {
    Add(shown ? "progress shown:1" : "progress shown:0");
}

void RecordingReporter::SetRepeatCountText(const QString& text) {
    Add("count:" + text.toStdString());
}

void RecordingReporter::EnableOpenResult(bool enabled) {
    Add(std::string("open result:") + (enabled ? "1" : "0"));
}

void RecordingReporter::ImageChanged(const ImageBuffer& image) {
    // Event and image change under one lock, so a reader never finds the new event beside the
    // older image.
    std::lock_guard lock(m_mutex);
    m_events.push_back("image:" + std::to_string(image.length));
    m_lastImage = image;
}

void RecordingReporter::SetOptions(const OptionSnapshot& options) {
    std::lock_guard lock(m_mutex);
    m_options = options;
}

void RecordingReporter::SetBoxAnswer(BoxAnswer answer) {
    std::lock_guard lock(m_mutex);
    m_answer = std::move(answer);
}

void RecordingReporter::SetFileAnswer(std::optional<QString> path) {
    std::lock_guard lock(m_mutex);
    m_fileAnswer = std::move(path);
}

std::vector<std::string> RecordingReporter::Events() const {
    std::lock_guard lock(m_mutex);
    return m_events;
}

std::vector<std::string> RecordingReporter::Events(const std::string& prefix) const {
    std::vector<std::string> out;
    for (const std::string& e : Events()) {
        // Matches at position 0 only. "pos:" turns "pos:16" into "16", while "status" without the
        // colon picks up both "status:" and "status shown:" events.
        if (e.rfind(prefix, 0) == 0) {
            out.push_back(e.substr(prefix.size()));
        }
    }
    return out;
}

std::vector<FlowBox> RecordingReporter::Boxes() const {
    std::lock_guard lock(m_mutex);
    return m_boxes;
}

std::vector<FileDialogRequest> RecordingReporter::FileRequests() const {
    std::lock_guard lock(m_mutex);
    return m_fileRequests;
}

std::optional<ImageBuffer> RecordingReporter::LastImage() const {
    std::lock_guard lock(m_mutex);
    return m_lastImage;
}

// Drops what was recorded but keeps the script: options, box answer, file answer and status hook
// stay in force for the next run.
void RecordingReporter::Clear() {
    std::lock_guard lock(m_mutex);
    m_events.clear();
    m_boxes.clear();
    m_fileRequests.clear();
    m_lastImage.reset();
}

}  // namespace toolstest
