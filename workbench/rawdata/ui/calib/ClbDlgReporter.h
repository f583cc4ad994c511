#pragma once

#include "rawdata/calib/ClbReporter.h"

#include <QObject>

#include <functional>
#include <mutex>
#include <optional>
#include <string>

namespace rawdata::calib {

// What a run last asked of the dialog's controls, field by field, since the dialog last brought
// them up to date.
struct ClbUpdate {
    std::optional<std::string> message;
    std::optional<int> progress;
    std::optional<bool> progressShown;
    std::optional<int> pole;
    std::optional<bool> running;
    bool ended = false;
};

// The dialog's side of ClbReporter: the worker's reports are gathered and handed to the GUI thread
// in one queued call at a time (a run that streams thousands of texts never queues them, never
// waits for the GUI thread); boxes are asked on the GUI thread and withdrawn on stop.
class ClbDlgReporter final : public ClbReporter {
public:
    // apply runs on the GUI thread of owner with what came since the last call.
    ClbDlgReporter(QObject* owner, std::function<void(const ClbUpdate&)> apply)
        : owner_(owner), apply_(std::move(apply)) {}

    void Message(std::string_view text) override;
    void ShowProgress(bool shown) override;
    void Progress(int position) override;
    void Pole(int capacitance) override;
    void Running(bool running) override;
    void Box(std::string_view text, std::stop_token stop) override;
    void Ended() override;

private:
    template <class Change>
    void Update(Change&& change);

    QObject* owner_;
    std::function<void(const ClbUpdate&)> apply_;
    std::mutex mutex_;
    ClbUpdate pending_;
    bool handOverPosted_ = false;
};

}  // namespace rawdata::calib
