#pragma once

#include "core/LinkGate.h"
#include "tools/ImageBuffer.h"
#include "tools/runtime/FlowReporter.h"
#include "tools/runtime/FlowSpec.h"

#include <QString>

#include <memory>
#include <stop_token>

class RunLog;

// One operation posted to the tools worker, as the worker runs it.
struct RunRequest {
    unsigned code = 0;                   // the ToolOperation posted
    const FlowSpec* flow = nullptr;      // its flow; null: nothing runs for the code
    std::shared_ptr<ImageBuffer> image;  // the run's own copy of the page's image
    QString resultFolder;                // where a repeated run keeps TestResult.txt
    bool repeatable = true;              // repeats as "Multi operations" says (posted flows run once)
};

// How a flow's turn ended.
enum class FlowEnd {
    Ran,       // the flow ran to its end (whatever it reported)
    NotRun,    // the link could not be had
    LinkLost,  // a board reopen or a protocol or link change took the link from the flow
    Stopped,   // the worker was told to stop
};

// Runs one flow once: under a hold on the link with a pinned protocol object (a flow that uses the
// link), the link restored on every way out and the hold released before the operator is told
// that the link was lost.
FlowEnd RunFlow(const FlowSpec& flow, ImageBuffer& image, RunLog* log, bool repeating, RunReporter& reporter,
                std::stop_token stop);

// Runs a posted operation: reads how often to repeat it ("Multi operations" and its count, as they
// stand now); for more than one repetition opens the run's own TestResult.txt and writes "%d/%d"
// per repetition into the count edit and the log, runs the flow each time (a flow's result is not
// looked at; a failed repetition does not end the run), and ends with "Multi operations finish!"
// in the log and in a box, the count back in its edit and "Open Result" enabled. A lost link, a link
// that could not be had or a stop ends the run early. The image the flows changed goes back to the page.
void RunToolOperation(const RunRequest& request, RunReporter& reporter, std::stop_token stop);
