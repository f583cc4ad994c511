#pragma once

#include "rawdata/adc/AdcCapture.h"

#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace rawdata {

// The capture dialog's worker thread: one capture at a time (RunAdcCapture). A new start and the
// end of the worker's owner stop the running capture between two page reads, never inside a
// bridge transaction, and wait for its thread. Start and Stop from one thread (the GUI thread).
class AdcCaptureWorker {
public:
    // reporter is called on the worker thread and must outlive the worker.
    AdcCaptureWorker(std::function<CComm*()> comm, AdcCaptureReporter& reporter);
    ~AdcCaptureWorker();
    AdcCaptureWorker(const AdcCaptureWorker&) = delete;
    AdcCaptureWorker& operator=(const AdcCaptureWorker&) = delete;

    // Stops a running capture, then starts this one.
    void Start(AdcCaptureRequest request);
    // Stops the running capture, if any, and waits for its thread.
    void Stop();
    // How the last capture ended; nullopt while one runs or before the first.
    std::optional<AdcCaptureOutcome> LastOutcome() const;

private:
    const std::function<CComm*()> m_comm;
    AdcCaptureReporter& m_reporter;
    mutable std::mutex m_mutex;
    std::optional<AdcCaptureOutcome> m_outcome;
    std::jthread m_thread;
};

}  // namespace rawdata
