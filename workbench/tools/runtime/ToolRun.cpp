/*
 * Carries out one posted operation on the calling thread. RunToolOperation settles the number of
 * repetitions, opens a log when there is more than one, and calls RunFlow for each. RunFlow
 * gathers what the flow may use into a FlowContext, takes the link hold if the flow needs it, and
 * reduces the outcome to a FlowEnd; an end other than Ran breaks off the loop. The repetitions
 * share one image, so each starts from what the one before left in it.
 */
#include "tools/runtime/ToolRun.h"

#include "core/LinkGate.h"
#include "shell/ShellLog.h"
#include "tools/runtime/FlowContext.h"
#include "tools/runtime/LinkSession.h"
#include "tools/runtime/RunLog.h"

#include <exception>

namespace {

// A caught exception goes no further, so RunFlow still restores the link, and the turn counts as
// Ran unless the link was lost or a stop was requested.
void runGuarded(const FlowSpec& flow, FlowContext& ctx) {
    try {
        flow.run(ctx);
    } catch (const std::exception& e) {
        // Flows report through their own messages; one that throws ends with a note, never the worker.
        qCWarning(lcShell) << "tools flow" << flow.name << "ended by an exception:" << e.what();
    }
}

}  // namespace

FlowEnd RunFlow(const FlowSpec& flow, ImageBuffer& image, RunLog* log, bool repeating, RunReporter& reporter,
                std::stop_token stop) {
    FlowContext::Setup setup;
    setup.reporter = &reporter;
    setup.image = &image;
    setup.log = log;
    setup.repeating = repeating;
    setup.repeat = flow.repeat;
    setup.stop = stop;
    if (!flow.usesLink) {
        FlowContext ctx(setup);
        runGuarded(flow, ctx);
        return stop.stop_requested() ? FlowEnd::Stopped : FlowEnd::Ran;
    }

    LinkHold hold = TheLinkGate().Hold(LinkGate::kChangeWait, stop);
    // No hold after a stop request ends the turn silently; otherwise the operator is told that the
    // link is busy.
    if (!hold) {
        if (stop.stop_requested()) {
            return FlowEnd::Stopped;
        }
        reporter.Box({QString::fromLatin1(kLinkBusyText), QStringLiteral("Error"), QMessageBox::Warning,
                      QMessageBox::Ok},
                     stop);
        return FlowEnd::NotRun;
    }
    {
        // Under the hold the protocol table and the current object stay as they are until the hold
        // ends: the object found now is the flow's for its whole run.
        LinkSession session;
        // The hold's token replaces the worker's, so losing the link also tells the flow to end.
        setup.stop = hold.StopToken();
        setup.link = &session;
        setup.hold = &hold;
        FlowContext ctx(setup);
        runGuarded(flow, ctx);
        // Done while the hold is still in place, because it writes to the bridge. The session's
        // destructor then finds nothing left to restore.
        session.Restore();
    }
    const LinkLostReason lost = hold.LostReason();
    // The GUI thread waits for the hold to end before it changes the link: let go before asking it
    // to show anything.
    hold.Release();
    // Checked before the stop token, so a turn that both lost the link and was stopped ends as
    // LinkLost.
    if (lost != LinkLostReason::None) {
        reporter.Box({QString::fromLatin1(LinkLostText(lost)), QStringLiteral("Error"), QMessageBox::Warning,
                      QMessageBox::Ok},
                     stop);
        return FlowEnd::LinkLost;
    }
    return stop.stop_requested() ? FlowEnd::Stopped : FlowEnd::Ran;
}

void RunToolOperation(const RunRequest& request, RunReporter& reporter, std::stop_token stop) {
    if (!request.image) {
        return;
    }
    // Repetitions gives at least 1, so the loop below is entered even when the count edit is
    // empty.
    const int total = request.repeatable ? reporter.Options(stop).Repetitions() : 1;
    if (stop.stop_requested()) {
        return;
    }
    const bool repeated = total > 1;
    RunLog log;
    if (repeated) {
        const QString path = TestResultPath(request.resultFolder);
        if (!log.Open(path)) {
            reporter.Box({QStringLiteral("Open log file %1 failure!").arg(path), QStringLiteral("test"),
                          QMessageBox::NoIcon, QMessageBox::Ok},
                         stop);
            return;
        }
    }

    ImageBuffer& image = *request.image;
    // Compared with the image at the end, so the page hears of it only when the contents differ.
    const ImageBuffer posted = image;
    bool finished = true;
    for (int i = 1; i <= total; ++i) {
        if (stop.stop_requested()) {
            finished = false;
            break;
        }
        if (repeated) {
            // A total of 3 gives "1/3", "2/3" and "3/3".
            const QString line = QStringLiteral("%1/%2\r\n").arg(i).arg(total);
            reporter.SetRepeatCountText(line);
            log.Write(line);
        }
        if (request.flow != nullptr) {
            const FlowEnd end =
                RunFlow(*request.flow, image, repeated ? &log : nullptr, repeated, reporter, stop);
            if (end != FlowEnd::Ran) {
                finished = false;
                break;
            }
        }
    }

    if (repeated) {
        reporter.SetRepeatCountText(QString::number(total));
        // A run broken off at 2 of 3 still gets the 3 back in its edit and the result button
        // enabled, but no finish line and no box.
        if (finished) {
            log.Write(QStringLiteral("Multi operations finish!\r\n"));
        }
        log.Close();
        if (finished) {
            reporter.Box({QStringLiteral("Multi operations finish!"), QStringLiteral("Multi Operation"),
                          QMessageBox::NoIcon, QMessageBox::Ok},
                         stop);
        }
        reporter.EnableOpenResult(true);
    }
    if (!(image == posted)) {
        reporter.ImageChanged(image);
    }
}
