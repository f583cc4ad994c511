/*
 * Stands between a running flow and the page: most calls go on to the reporter, with the stop
 * token where an answer is awaited. Messages are routed either to a box or to the run's log,
 * depending on the repeat rule. The progress and status calls also record what the flow has shown,
 * and ShowFinished uses that record to bring the page to its end state before a closing box.
 */
#include "tools/runtime/FlowContext.h"

#include "platform/Clock.h"
#include "tools/runtime/RunLog.h"

FlowContext::FlowContext(const Setup& setup) : m_setup(setup) {}

bool FlowContext::Delay(std::int64_t ms) {
    if (Stopped()) {
        return false;
    }
    // A stop that came while the wait ran ends it as false on any clock (a virtual clock may have
    // moved past the whole wait at once).
    return platform::delayMs(ms, m_setup.stop) && !Stopped();
}

bool FlowContext::LogsBoxes() const {
    return m_setup.repeating && m_setup.repeat == RepeatRule::BoxesLogged;
}

QMessageBox::StandardButton FlowContext::Message(const FlowBox& box) {
    return Message(box, box.text);
}

// The stop check comes first, so a stopped flow neither logs nor gets the automatic Ok, which a
// caller could take for consent to go on.
QMessageBox::StandardButton FlowContext::Message(const FlowBox& box, const QString& logText) {
    if (Stopped()) {
        return QMessageBox::NoButton;
    }
    if (LogsBoxes()) {
        LogLine(logText);
        return QMessageBox::Ok;
    }
    return m_setup.reporter->Box(box, m_setup.stop);
}

QMessageBox::StandardButton FlowContext::Ask(const FlowBox& box) {
    if (Stopped()) {
        return QMessageBox::NoButton;
    }
    return m_setup.reporter->Box(box, m_setup.stop);
}

QMessageBox::StandardButton FlowContext::Finished(const FlowBox& box) {
    ShowFinished(box.text);
    return Message(box);
}

QMessageBox::StandardButton FlowContext::AskFinished(const FlowBox& box) {
    ShowFinished(box.text);
    return Ask(box);
}

void FlowContext::ShowFinished(const QString& text) {
    if (Stopped()) {
        return;
    }
    // Both reach the page in the order reported, so before the box that follows.
    if (m_bProgressShown && m_progressEnd) {
        // Needs a bar that is shown and a range set by this flow: after ProgressRange(0, 200) and
        // ShowProgress(true) the position becomes 200.
        Progress(*m_progressEnd);
    }
    // The last ShowStatus call decides; without one, having written a text counts as showing it.
    // So Status followed by ShowStatus(false) leaves the text alone.
    if (m_statusShown.value_or(m_bStatusWritten)) {
        Status(text);
    }
}

void FlowContext::LogLine(const QString& text) {
    if (m_setup.repeating && m_setup.log != nullptr) {
        m_setup.log->Write(text + QStringLiteral("\r\n"));
    }
}

void FlowContext::Status(const QString& text) {
    m_bStatusWritten = true;
    m_setup.reporter->SetStatusText(text);
}

void FlowContext::ShowStatus(bool shown) {
    m_statusShown = shown;
    m_setup.reporter->ShowStatusText(shown);
}

void FlowContext::ProgressRange(int lower, int upper) {
    // Kept because the reporter offers no way to read the range back.
    m_progressEnd = upper;
    m_setup.reporter->SetProgressRange(lower, upper);
}

void FlowContext::Progress(int position) {
    m_setup.reporter->SetProgressPos(position);
}

void FlowContext::ShowProgress(bool shown) {
    m_bProgressShown = shown;
    m_setup.reporter->ShowProgress(shown);
}

std::optional<QString> FlowContext::AskFile(const FileDialogRequest& request) {
    if (Stopped()) {
        return std::nullopt;
    }
    return m_setup.reporter->AskFile(request, m_setup.stop);
}

OptionSnapshot FlowContext::Options() {
    return m_setup.reporter->Options(m_setup.stop);
}
