#pragma once

#include "tools/ImageBuffer.h"
#include "tools/runtime/FlowReporter.h"
#include "tools/runtime/FlowSpec.h"
#include "tools/runtime/ToolRun.h"

#include <QString>

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <thread>

// The tools page's worker: one thread that runs the posted operations one at a time, in the order
// posted, each with its repetitions (RunToolOperation). It lives as long as the page; Stop (or the
// destructor) ends it cooperatively: the running flow's waits and questions end at once, the flow
// returns at its next step, its link is restored and its hold released, and Stop returns once the
// thread has ended. Operations still queued then are dropped.
class ToolWorker {
public:
    ToolWorker(RunReporter& reporter, const FlowRegistry& flows);
    ToolWorker(const ToolWorker&) = delete;
    ToolWorker& operator=(const ToolWorker&) = delete;
    ~ToolWorker();

    // Starts the thread; false when it could not be started (nothing is ever run then).
    bool Start();
    bool Started() const { return m_thread.joinable(); }

    // Queues the operation code with the run's own copy of the image and the folder of its log;
    // false when the worker does not run. A code without a flow still goes through its
    // repetitions.
    bool Post(unsigned code, const ImageBuffer& image, const QString& resultFolder);
    // Queues a flow that has no operation code of its own (a page action run on the worker under the
    // link hold, such as the chip-version check): it runs once, whatever "Multi operations" says.
    // The flow must outlive the worker.
    bool PostFlow(const FlowSpec& flow, const ImageBuffer& image, const QString& resultFolder);

    void Stop();

    // Operations posted and not yet finished (queued or running).
    std::size_t Pending() const;

private:
    bool Enqueue(RunRequest request);
    void Loop(std::stop_token stop);

    RunReporter& m_reporter;
    const FlowRegistry& m_flows;
    mutable std::mutex m_mutex;
    std::condition_variable_any m_posted;
    std::deque<RunRequest> m_queue;
    std::size_t m_nRunning = 0;
    std::jthread m_thread;
};
