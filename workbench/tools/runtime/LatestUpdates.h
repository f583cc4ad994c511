#pragma once

#include <QString>

#include <mutex>
#include <optional>
#include <utility>

class QLabel;
class QProgressBar;

// What a flow last asked of a status line and a progress bar, field by field, since the widgets
// were last brought up to date.
struct StatusProgressUpdate {
    std::optional<QString> statusText;
    std::optional<bool> statusShown;
    std::optional<std::pair<int, int>> progressRange;
    std::optional<int> progressPos;
    std::optional<bool> progressShown;
};

// GUI thread: applies the fields that were set; a missing widget is skipped.
void ApplyStatusProgress(const StatusProgressUpdate& update, QLabel* status, QProgressBar* progress);

// The latest state a worker reported, for the GUI thread to take in one hand-over: changes made
// while a hand-over is pending join it, so a flow that streams thousands of updates never queues
// them behind each other and never waits for the GUI thread.
template <class State>
class LatestUpdates {
public:
    // Worker: applies `change` to the pending state. True when no hand-over is pending yet, so
    // the caller must post one.
    template <class Change>
    bool Update(Change&& change) {
        std::lock_guard lock(m_mutex);
        change(m_pending);
        return !std::exchange(m_bHandOverPosted, true);
    }

    // GUI thread, in the hand-over: what came since the previous one.
    State Take() {
        std::lock_guard lock(m_mutex);
        m_bHandOverPosted = false;
        return std::exchange(m_pending, State{});
    }

private:
    std::mutex m_mutex;
    State m_pending;
    bool m_bHandOverPosted = false;
};
