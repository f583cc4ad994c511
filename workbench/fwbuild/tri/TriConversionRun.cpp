/*
 * Runs the conversion, then settles the file's fate in a fixed order: a stop, a write error, a
 * failed conversion, and only then the commit. The three earlier exits discard the file before
 * returning.
 */
#include "fwbuild/tri/TriConversionRun.h"

#include <utility>

TriConvertRoutine DefaultTriConvert() {
    // The token goes unused because hooks.stopRequested already asks it.
    return [](const TriJob& job, VectorSink& sink, const TriHooks& hooks, std::stop_token) {
        return ConvertTri(job, sink, hooks);
    };
}

std::optional<tripage::PageMessage> RunTriConversion(
    const TriJob& job, FileSink& file, std::function<void(std::uint32_t, std::uint32_t)> progress,
    std::stop_token stop, const TriConvertRoutine& convert) {
    const TriHooks hooks{std::move(progress), [stop] { return stop.stop_requested(); }};
    const TriResult result = convert(job, file, hooks, stop);
    // A stop that came after the last byte group still keeps the file out: the operator asked for
    // no file.
    if (result.outcome == TriOutcome::Stopped || stop.stop_requested()) {
        file.Discard();
        return std::nullopt;
    }
    // Checked before the outcome, so a write error is reported as such even if the conversion
    // returned a message of its own.
    if (!file.Status().ok()) {
        file.Discard();
        return tripage::MessageFor(tripage::PageFailure::WriteFailed);
    }
    if (result.outcome != TriOutcome::Completed) {
        file.Discard();
        return tripage::MessageFor(result.message, result.outcome);
    }
    if (!file.Commit().ok()) {
        return tripage::MessageFor(tripage::PageFailure::WriteFailed);
    }
    return tripage::MessageFor(result.message, result.outcome);
}
