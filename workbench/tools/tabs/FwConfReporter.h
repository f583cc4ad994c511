#pragma once

#include "tools/runtime/FlowReporter.h"
#include "tools/runtime/LatestUpdates.h"

#include <optional>

class CToolsTabFWConf;

// The flash configuration editor as its worker's flows see it: boxes owned by the page, asked on
// the GUI thread while the worker waits (withdrawn when it is told to stop); the page's own status
// line (1088) and progress bar (1087), brought up to the latest state by one hand-over at a time,
// so the 1,024 updates of a read never queue up behind each other. The editor has no options, no
// files and no repetitions.
class FwConfReporter final : public RunReporter {
public:
    explicit FwConfReporter(CToolsTabFWConf& page) : m_page(page) {}

    QMessageBox::StandardButton Box(const FlowBox& box, std::stop_token stop) override;
    std::optional<QString> AskFile(const FileDialogRequest&, std::stop_token) override {
        return std::nullopt;
    }
    OptionSnapshot Options(std::stop_token) override { return {}; }

    void SetStatusText(const QString& text) override;
    void ShowStatusText(bool shown) override;
    void SetProgressRange(int lower, int upper) override;
    void SetProgressPos(int position) override;
    void ShowProgress(bool shown) override;

    void SetRepeatCountText(const QString&) override {}
    void EnableOpenResult(bool) override {}
    void ImageChanged(const ImageBuffer&) override {}
    void RunEnded() override;

    // GUI thread: brings the widgets up to the state the worker left.
    void ApplyPending();

private:
    template <class Change>
    void Update(Change change);

    CToolsTabFWConf& m_page;
    LatestUpdates<StatusProgressUpdate> m_updates;
};
