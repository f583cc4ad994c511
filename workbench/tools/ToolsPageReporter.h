#pragma once

#include "tools/runtime/FlowReporter.h"
#include "tools/runtime/LatestUpdates.h"

#include <QString>

#include <optional>

class CToolsDlg;

// The tools page as its worker's flows see it. Boxes, file dialogs and option snapshots are asked
// on the GUI thread while the worker waits (and withdrawn when it is told to stop). Status text,
// progress bar, repeat count and "Open Result" never make the worker wait: the latest state is
// kept here and one hand-over at a time brings it to the widgets, so a flow that streams
// thousands of updates costs the GUI thread one update per turn of its event loop.
class ToolsPageReporter final : public RunReporter {
public:
    explicit ToolsPageReporter(CToolsDlg& page) : m_page(page) {}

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

    // GUI thread: brings the widgets up to the state the worker left (called by the hand-over).
    void ApplyPending();

private:
    // What changed since the widgets were last brought up to date.
    struct Pending : StatusProgressUpdate {
        std::optional<QString> repeatCount;
        std::optional<bool> openResult;
    };
    template <class Change>
    void Update(Change change);

    CToolsDlg& m_page;
    LatestUpdates<Pending> m_updates;
};
