#pragma once

#include "tools/ImageBuffer.h"
#include "tools/runtime/FlowReporter.h"
#include "tools/runtime/FlowSpec.h"

#include <cstdint>
#include <optional>
#include <stop_token>

class LinkHold;
class LinkSession;
class RunLog;

// What a running flow has: the run's own copy of the image, its link (the pinned protocol object
// and the switch of the bridge), the page's boxes, status text and progress bar, the run's log
// while it repeats, the page's options when it asks for them, and the clock for its waits. Every
// wait and every question ends when the flow is told to stop: the page is closing, or the link
// was taken from the flow (a board reopen or a protocol change; the runtime then tells the
// operator). A flow checks Stopped() after each step and returns; the runtime restores the link.
class FlowContext {
public:
    struct Setup {
        FlowReporter* reporter = nullptr;
        ImageBuffer* image = nullptr;
        RunLog* log = nullptr;  // the run's log; null outside a repeated run
        bool repeating = false;
        RepeatRule repeat = RepeatRule::BoxesShown;
        std::stop_token stop;
        LinkSession* link = nullptr;  // null for a flow that does not use the link
        LinkHold* hold = nullptr;
    };
    explicit FlowContext(const Setup& setup);

    // ---- What the flow works on ------------------------------------------------------------
    // The run's image: read it, and change it where the flow's steps say so; the changes stay for
    // the run's later repetitions and go back to the page when the run ends.
    ImageBuffer& Image() { return *m_setup.image; }
    // The flow's link (a flow registered with usesLink only).
    LinkSession& Link() { return *m_setup.link; }
    // The flow's hold on the link (a flow that makes the board re-enumerate waits through it).
    LinkHold* Hold() { return m_setup.hold; }

    // ---- Time -------------------------------------------------------------------------------
    // Waits ms milliseconds on the process clock (virtual in tests); a wait of zero or less is
    // skipped. False when the flow was told to stop before the wait ended.
    bool Delay(std::int64_t ms);
    bool Stopped() const { return m_setup.stop.stop_requested(); }
    std::stop_token StopToken() const { return m_setup.stop; }

    // ---- What the flow tells the operator ----------------------------------------------------
    // A message of the flow: a box, or, while the run repeats a flow whose boxes are logged, the
    // line text + CR LF in the run's log (no box; the answer is then Ok). The second form logs
    // another text than the box shows. Nothing once the flow was told to stop (NoButton).
    QMessageBox::StandardButton Message(const FlowBox& box);
    QMessageBox::StandardButton Message(const FlowBox& box, const QString& logText);
    // A box shown whether the run repeats or not (the flows whose boxes are always shown).
    QMessageBox::StandardButton Ask(const FlowBox& box);
    // The box that tells the operator the flow got to its end ("Finish Downloading!"), shown as
    // Message or Ask shows it, once the page reads finished (ShowFinished with the box's text).
    QMessageBox::StandardButton Finished(const FlowBox& box);
    QMessageBox::StandardButton AskFinished(const FlowBox& box);
    // The page reads finished: a progress bar the flow shows stands at the end of its range and a
    // status text the flow shows becomes text, so no box that says the flow is over ever stands
    // over a bar short of its end or a step still "in progress". A bar or text the flow hid stays
    // as it is; a flow that never wrote a status text keeps the page's. Nothing once stopped.
    void ShowFinished(const QString& text);
    // True while this flow's boxes go to the run's log (a repetition of a flow with BoxesLogged).
    bool LogsBoxes() const;
    // text + CR LF into the run's log (nothing outside a repeated run).
    void LogLine(const QString& text);

    void Status(const QString& text);
    void ShowStatus(bool shown);
    void ProgressRange(int lower, int upper);
    void Progress(int position);
    void ShowProgress(bool shown);

    // A file dialog owned by the page: the chosen path, nullopt when cancelled or stopped.
    std::optional<QString> AskFile(const FileDialogRequest& request);

    // ---- What the flow reads of the page ------------------------------------------------------
    // The page's options as they stand now; a flow asks at the moment it needs them.
    OptionSnapshot Options();

    FlowReporter& Reporter() { return *m_setup.reporter; }

private:
    Setup m_setup;
    // The bar and the status text as this flow left them so far.
    std::optional<int> m_progressEnd;  // the upper end of the range it set last
    bool m_bProgressShown = false;     // the page's bar is hidden until a flow shows it
    std::optional<bool> m_statusShown;
    bool m_bStatusWritten = false;
};
