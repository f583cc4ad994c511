#pragma once

// A stand-in for the tools page as the flows see it: records every box, status text, progress
// change, file question and run control in order, answers boxes and file questions as scripted, and
// gives the options the test set. Thread-safe: the worker calls it, the test reads it.

#include "tools/runtime/FlowReporter.h"

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace toolstest {

class RecordingReporter final : public RunReporter {
public:
    // Answers a box; the default answers Yes to a Yes/No question and Ok otherwise. May wait for
    // stop (a box the operator leaves open).
    using BoxAnswer = std::function<QMessageBox::StandardButton(const FlowBox&, std::stop_token)>;

    QMessageBox::StandardButton Box(const FlowBox& box, std::stop_token stop) override;
    std::optional<QString> AskFile(const FileDialogRequest& request, std::stop_token stop) override;
    OptionSnapshot Options(std::stop_token stop) override;
    void SetStatusText(const QString& text) override;
    void ShowStatusText(bool shown) override;
    void SetProgressRange(int lower, int upper) override;
    void SetProgressPos(int position) override;
    void ShowProgress(bool shown) override;
    void SetRepeatCountText(const QString& text) override;
    void EnableOpenResult(bool enabled) override;
    void ImageChanged(const ImageBuffer& image) override;

    // Called with each status text on the flow's thread, before the flow goes on (a test arms a
    // fault at a chosen step this way).
    using StatusHook = std::function<void(const QString&)>;
    void SetStatusHook(StatusHook hook);

    void SetOptions(const OptionSnapshot& options);
    void SetBoxAnswer(BoxAnswer answer);
    // The path the next file questions get (nullopt: cancelled).
    void SetFileAnswer(std::optional<QString> path);

    // Everything reported, in order: "box:<text>|<caption>", "status:<text>", "status shown:0/1",
    // "range:<lo>-<hi>", "pos:<n>", "progress shown:0/1", "count:<text>", "open result:0/1",
    // "image:<length>", "file:<filter>".
    std::vector<std::string> Events() const;
    // Only the events that begin with prefix, without it.
    std::vector<std::string> Events(const std::string& prefix) const;
    std::vector<FlowBox> Boxes() const;
    std::vector<FileDialogRequest> FileRequests() const;
    std::optional<ImageBuffer> LastImage() const;
    void Clear();

private:
    void Add(std::string event);

    mutable std::mutex m_mutex;
    std::vector<std::string> m_events;
    std::vector<FlowBox> m_boxes;
    std::vector<FileDialogRequest> m_fileRequests;
    std::optional<ImageBuffer> m_lastImage;
    OptionSnapshot m_options;
    BoxAnswer m_answer;
    StatusHook m_statusHook;
    std::optional<QString> m_fileAnswer;
};

}  // namespace toolstest
