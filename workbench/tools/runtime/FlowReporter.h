#pragma once

#include "shell/FileDialog.h"
#include "tools/ImageBuffer.h"
#include "tools/runtime/OptionSnapshot.h"

#include <QMessageBox>
#include <QString>

#include <optional>
#include <stop_token>

// Everything a firmware flow tells the operator and reads of the tools page, and nothing else: the
// page's message boxes, its status text (control 1088), its progress bar (control 1087), the save
// dialog of a chip dump and a snapshot of its options. The page implements it for the GUI thread
// (ToolsPageReporter); tests use a double that records what a flow reported.
//
// The calls come from the worker thread. Those that wait for an answer (Box, AskSavePath,
// Options) end when stop is requested; the page then withdraws a box on show. The others never
// wait for the GUI thread.

struct FlowBox {
    QString text;
    QString caption;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
    friend bool operator==(const FlowBox&, const FlowBox&) = default;
};

class FlowReporter {
public:
    virtual ~FlowReporter() = default;

    // A message box owned by the page; the button chosen, QMessageBox::NoButton when stop came
    // first.
    virtual QMessageBox::StandardButton Box(const FlowBox& box, std::stop_token stop) = 0;
    // A file dialog owned by the page (the request's parent is the page's to fill); the chosen
    // path, nullopt when cancelled or stopped.
    virtual std::optional<QString> AskFile(const FileDialogRequest& request, std::stop_token stop) = 0;
    // The page's options now; the snapshot as last taken (or a default one) when stopped.
    virtual OptionSnapshot Options(std::stop_token stop) = 0;

    virtual void SetStatusText(const QString& text) = 0;
    virtual void ShowStatusText(bool shown) = 0;
    virtual void SetProgressRange(int lower, int upper) = 0;
    virtual void SetProgressPos(int position) = 0;
    virtual void ShowProgress(bool shown) = 0;
};

// What the worker's run loop adds: the repeat count edit (1272), "Open Result" (1106) and the
// image a run hands back to the page when it ends.
class RunReporter : public FlowReporter {
public:
    virtual void SetRepeatCountText(const QString& text) = 0;
    virtual void EnableOpenResult(bool enabled) = 0;
    // The run's image after a flow changed it (raised length, padding, bytes read back): the page
    // keeps it as its own.
    virtual void ImageChanged(const ImageBuffer& image) = 0;
    // The worker finished a posted operation, however it ended (ran, not started, stopped).
    virtual void RunEnded() {}
};
