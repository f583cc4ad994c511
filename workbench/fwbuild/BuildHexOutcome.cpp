/*
 * Turns the outcome of a firmware build run into the text shown to the operator. The result picks
 * the sentence, and the outcome's code, line or reason fills it in where that result carries one.
 * The settings must be those the run was started with, because the program and HEX file names are
 * taken from them.
 */
#include "fwbuild/BuildHexOutcome.h"

#include <QDir>

#include <cstring>

namespace {

QString Shown(const QString& path) {
    return QDir::toNativeSeparators(path);
}

QString SignalName(int signal) {
    // strsignal may reuse its buffer on a later call, so the name is copied into a QString at
    // once.
    const char* name = ::strsignal(signal);
    return name != nullptr ? QString::fromLocal8Bit(name) : QStringLiteral("unknown signal");
}

}  // namespace

QString BuildHexMessage(const BuildHexOutcome& outcome, const BuildHexSettings& settings,
                        const QString& destination) {
    switch (outcome.result) {
        case BuildHexResult::Saved:
            return QStringLiteral("运行成功！");
        case BuildHexResult::StartFailed:
            // Names the program as it was set, not the absolute path the launcher makes of a
            // relative one.
            return QStringLiteral("     运行   “ ") + settings.program + QStringLiteral("”   失败！     ");
        case BuildHexResult::Cancelled:
            return QStringLiteral("The build was cancelled; no Hex file was saved.");
        case BuildHexResult::Crashed:
            // The code is a signal number here but an exit status for Failed, so only this case
            // looks up a name: 9 is SIGKILL, for instance.
            return QStringLiteral("The build program was ended by signal %1 (%2); no Hex file was saved.")
                .arg(outcome.code)
                .arg(SignalName(outcome.code));
        case BuildHexResult::Failed:
            return QStringLiteral("The build program failed with exit status %1; no Hex file was saved.")
                .arg(outcome.code);
        case BuildHexResult::NoHexFile:
            return QStringLiteral("The build program left no Hex file at %1; no Hex file was saved.")
                .arg(Shown(settings.hexFile));
        case BuildHexResult::StaleHexFile:
            return QStringLiteral(
                       "The Hex file %1 is not from this build (it was not written after the build started); "
                       "no Hex file was saved.")
                .arg(Shown(settings.hexFile));
        case BuildHexResult::UnreadableHexFile:
            // Passing both texts to one arg call fills the markers in a single pass, so a "%2"
            // inside the path is left as it is.
            return QStringLiteral("The Hex file %1 cannot be read (%2); no Hex file was saved.")
                .arg(Shown(settings.hexFile), outcome.reason);
        case BuildHexResult::InvalidHexFile:
            return QStringLiteral(
                       "The Hex file %1 is not a valid Hex file (line %2: %3); no Hex file was saved.")
                .arg(Shown(settings.hexFile))
                .arg(outcome.line)
                .arg(outcome.reason);
        case BuildHexResult::SaveFailed:
            return QStringLiteral(
                       "The Hex file could not be saved as %1 (%2); a file there before is unchanged.")
                .arg(Shown(destination), outcome.reason);
    }
    // Reached only for a value outside the enumeration. Without a default case the compiler can
    // warn when a new result has no message.
    return {};
}
