/*
 * Runs RunAdcCapture on a std::jthread and passes its outcome back through an optional that both
 * threads touch only under the mutex.
 */
#include "rawdata/adc/AdcCaptureWorker.h"

namespace rawdata {

AdcCaptureWorker::AdcCaptureWorker(std::function<CComm*()> comm, AdcCaptureReporter& reporter)
    : m_comm(std::move(comm)), m_reporter(reporter) {}

AdcCaptureWorker::~AdcCaptureWorker() {
    Stop();
}

void AdcCaptureWorker::Start(AdcCaptureRequest request) {
    Stop();
    {
        // The earlier thread has been joined by now, so it cannot store its outcome after this
        // reset and pass for the new capture's.
        std::lock_guard lock(m_mutex);
        m_outcome.reset();
    }
    m_thread = std::jthread([this, request = std::move(request)](std::stop_token stop) {
        const AdcCaptureOutcome outcome = RunAdcCapture(m_comm, request, m_reporter, stop);
        std::lock_guard lock(m_mutex);
        m_outcome = outcome;
    });
}

void AdcCaptureWorker::Stop() {
    if (m_thread.joinable()) {
        m_thread.request_stop();
        m_thread.join();
    }
}

std::optional<AdcCaptureOutcome> AdcCaptureWorker::LastOutcome() const {
    std::lock_guard lock(m_mutex);
    return m_outcome;
}

}  // namespace rawdata
