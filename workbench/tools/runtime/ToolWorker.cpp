/*
 * Passes requests from the posting side to a single thread through a queue. Enqueue adds one under
 * m_mutex and wakes Loop, which moves it out, runs it with the mutex free and then reports its
 * end. m_nRunning covers the time between leaving the queue and finishing, so Pending counts a
 * request in both states.
 */
#include "tools/runtime/ToolWorker.h"

#include "shell/ShellLog.h"

#include <memory>
#include <system_error>

ToolWorker::ToolWorker(RunReporter& reporter, const FlowRegistry& flows)
    : m_reporter(reporter), m_flows(flows) {}

ToolWorker::~ToolWorker() {
    Stop();
}

bool ToolWorker::Start() {
    if (m_thread.joinable()) {
        return true;
    }
    try {
        m_thread = std::jthread([this](std::stop_token stop) { Loop(stop); });
    } catch (const std::system_error& e) {
        qCWarning(lcShell) << "tools worker not started:" << e.what();
        return false;
    }
    return true;
}

bool ToolWorker::Post(unsigned code, const ImageBuffer& image, const QString& resultFolder) {
    return Enqueue(RunRequest{code, m_flows.Find(code), std::make_shared<ImageBuffer>(image), resultFolder});
}

bool ToolWorker::PostFlow(const FlowSpec& flow, const ImageBuffer& image, const QString& resultFolder) {
    return Enqueue(RunRequest{flow.code, &flow, std::make_shared<ImageBuffer>(image), resultFolder, false});
}

bool ToolWorker::Enqueue(RunRequest request) {
    if (!m_thread.joinable()) {
        return false;
    }
    {
        std::lock_guard lock(m_mutex);
        m_queue.push_back(std::move(request));
    }
    m_posted.notify_all();
    return true;
}

void ToolWorker::Stop() {
    if (!m_thread.joinable()) {
        return;
    }
    m_thread.request_stop();
    // Joined without holding m_mutex, which Loop needs on its way out; after the join nothing else
    // takes from the queue.
    m_thread.join();
    std::lock_guard lock(m_mutex);
    m_queue.clear();
    m_nRunning = 0;
}

std::size_t ToolWorker::Pending() const {
    std::lock_guard lock(m_mutex);
    return m_queue.size() + m_nRunning;
}

void ToolWorker::Loop(std::stop_token stop) {
    for (;;) {
        RunRequest request;
        {
            std::unique_lock lock(m_mutex);
            // After a stop the wait returns whether the queue holds anything. Requests still
            // queued are therefore taken out one by one, and RunToolOperation returns before
            // starting their flows; an empty queue ends the thread.
            if (!m_posted.wait(lock, stop, [this] { return !m_queue.empty(); })) {
                return;
            }
            request = std::move(m_queue.front());
            m_queue.pop_front();
            m_nRunning = 1;
        }
        RunToolOperation(request, m_reporter, stop);
        {
            std::lock_guard lock(m_mutex);
            // Reset before RunEnded, so a Pending call made in answer to it no longer counts this
            // request.
            m_nRunning = 0;
        }
        m_reporter.RunEnded();
    }
}
