#include "rawdata/calib/CalibrationThread.h"

#include "core/CommStatusText.h"
#include "core/LinkGate.h"
#include "core/Records.h"
#include "rawdata/calib/ClbSession.h"
#include "rawdata/calib/ClbSteps.h"

#include <memory>
#include <string>
#include <vector>

namespace rawdata::calib {

namespace {

// The names the final message gives the steps that failed.
constexpr const char* kOffsetStepName = "offset";
constexpr const char* kCapStepName = "capacitance";
constexpr const char* kVoltageStepName = "voltage";
constexpr const char* kPoleStepName = "pole search";
constexpr const char* kPoleCapStepName = "capacitance after the pole";
constexpr const char* kFineStepName = "fine tuning";
constexpr const char* kChipCalibrationName = "chip calibration";

struct RunEnd {
    bool stopped = false;
    std::string box;  // the last message, shown once the link is let go
};

// The final message of a run that found the link dead: what failed, and that it went no further.
std::string LinkDownText(const ClbJob& job, CommStatus status) {
    std::string text;
    switch (job.kind) {
        case ClbJobKind::Calibrate:
            text = kCalibrationFailedText;
            break;
        case ClbJobKind::GetPole:
            text = kPoleFailedText;
            break;
        case ClbJobKind::SetAllCap:
            text = "Failed to set Cap!";
            break;
        case ClbJobKind::SetAllOffset:
            text = "Failed to set Offset!";
            break;
    }
    return text + "\r\n" + CommStatusText(status) + " " + std::string(kLinkStoppedText);
}

std::string FailedStepsText(const std::vector<const char*>& failed) {
    std::string text(kCalibrationFailedText);
    text += "\r\n";
    text += kFailedStepsLead;
    for (std::size_t i = 0; i < failed.size(); ++i) {
        text += i == 0 ? "" : ", ";
        text += failed[i];
    }
    return text;
}

RunEnd RunGetPole(ClbSession& session, const ClbJob& job) {
    const PoleResult pole = FindPole(session, PoleSearchLength(job.version), false);
    if (pole.end == StepEnd::Stopped) {
        return {true, {}};
    }
    if (pole.end == StepEnd::Passed) {
        // The search moves the bar to 60 at most; the box that says it is complete stands over a
        // full one, as after a calibration.
        session.Reporter().Progress(100);
        return {false, std::string(kPoleDoneText)};
    }
    return {false, std::string(kPoleFailedText)};
}

RunEnd RunCalibration(ClbSession& session, const ClbJob& job, UsedCounts used, CComm& comm) {
    ClbReporter& reporter = session.Reporter();
    std::vector<const char*> failed;
    std::string poleInformation;
    const auto stopped = [](StepEnd e) { return e == StepEnd::Stopped; };

    // Raw data into the window: offsets first, then capacitances, then the voltage.
    StepEnd raw = AdjustOffsets(session, used);
    if (raw == StepEnd::Failed) {
        reporter.Progress(10);
        raw = AdjustCaps(session, used);
        if (raw == StepEnd::Failed) {
            reporter.Progress(20);
            raw = AdjustChipVol(session, used);
            if (raw == StepEnd::Failed) {
                failed = {kOffsetStepName, kCapStepName, kVoltageStepName};
            }
        }
    }
    if (stopped(raw)) {
        return {true, {}};
    }
    if (raw == StepEnd::Passed) {
        reporter.Progress(30);
        const PoleResult pole = FindPole(session, PoleSearchLength(job.version), true);
        if (stopped(pole.end)) {
            return {true, {}};
        }
        poleInformation = pole.information;
        if (pole.end == StepEnd::Failed) {
            failed.push_back(kPoleStepName);
            // A dead link is told once, at the end.
            if (session.LinkDown() == 0) {
                reporter.Box(kPoleFailedText, session.StopToken());
            }
        } else {
            reporter.Progress(60);
            const StepEnd caps = AdjustCaps(session, used);
            if (stopped(caps)) {
                return {true, {}};
            }
            if (caps == StepEnd::Failed) {
                failed.push_back(kPoleCapStepName);
            } else {
                const StepEnd fine = FineTuneCaps(session, used, pole.pole, poleInformation);
                if (stopped(fine)) {
                    return {true, {}};
                }
                if (fine == StepEnd::Failed) {
                    failed.push_back(kFineStepName);
                }
                reporter.Progress(90);
            }
        }
    }
    if (session.Stopped()) {
        return {true, {}};
    }
    if (session.LinkDown() != 0) {
        return {false, {}};  // worded by the caller, as for every kind of run
    }

    // The chip's own calibration ends every run that was not stopped and still has its link.
    std::uint8_t done = 0;
    const CommStatus st = comm.AutoCalibrate(&done, session.StopToken());
    if (session.Stopped()) {
        return {true, {}};
    }
    if (st != comm_status::kOk || done == 0) {
        failed.push_back(kChipCalibrationName);
    }
    reporter.Progress(100);
    session.Say(poleInformation);
    return {false, failed.empty() ? std::string(kCalibrationDoneText) : FailedStepsText(failed)};
}

RunEnd RunSetAll(ClbSession& session, const ClbJob& job) {
    const bool cap = job.kind == ClbJobKind::SetAllCap;
    const bool all = SetAll(session, cap ? Trim::Cap : Trim::Offset, job.values);
    if (session.Stopped()) {
        return {true, {}};
    }
    std::string text = all ? (cap ? "Succeed to set Cap!" : "Succeed to set Offset!")
                           : (cap ? "Failed to set Cap!" : "Failed to set Offset!");
    session.Say(text);
    return {false, std::move(text)};
}

}  // namespace

void CalibrationThread(const ClbJob& job, ClbReporter& reporter, std::stop_token stop) {
    const bool setAll = job.kind == ClbJobKind::SetAllCap || job.kind == ClbJobKind::SetAllOffset;
    RunEnd end;
    LinkLostReason lost = LinkLostReason::None;
    bool ran = false;
    {
        LinkHold hold = TheLinkGate().Hold(LinkGate::kChangeWait, stop);
        if (!hold) {
            if (!stop.stop_requested()) {
                reporter.Box(kLinkBusyText, stop);
            }
            reporter.Ended();
            return;
        }
        // Under the hold the records and the protocol table stay as they are: what is read now
        // holds for the whole run.
        CComm* comm = job.comm ? job.comm() : nullptr;
        const bool open = g_LinkConf.bOpened != 0 && comm != nullptr;
        const int tx = static_cast<int>(g_PanelConf.nTxNum);
        const int rx = static_cast<int>(g_PanelConf.nRxNum);
        std::string_view refusal;
        if (!open) {
            refusal = kNoDeviceText;
        } else if (!IsValidChannelCount(static_cast<std::uint32_t>(tx)) ||
                   !IsValidChannelCount(static_cast<std::uint32_t>(rx))) {
            refusal = kInvalidCountText;
        }
        if (!refusal.empty()) {
            hold.Release();
            reporter.Box(refusal, stop);
            reporter.Ended();
            return;
        }

        const auto session = std::make_unique<ClbSession>(
            ClbSession::Setup{comm, tx, rx, &reporter, hold.StopToken(),
                              [&hold] { return g_LinkConf.bOpened != 0 && !hold.Lost(); }});
        if (setAll) {
            // The trims are factory registers; a chip left in work mode (after its own
            // calibration, say) would take none of the writes.
            session->EnterFactoryMode();
            end = RunSetAll(*session, job);
        } else {
            ran = true;
            reporter.ShowProgress(true);
            reporter.Progress(0);
            reporter.Running(true);
            session->EnterFactoryMode();
            const SavedTrims saved = SaveTrims(*session);
            UsedCounts used{tx, rx};
            if (job.limit) {
                used = {std::min(job.limit->tx, tx), std::min(job.limit->rx, rx)};
            }
            end = job.kind == ClbJobKind::GetPole ? RunGetPole(*session, job)
                                                  : RunCalibration(*session, job, used, *comm);
            if (end.stopped && session->LinkDown() == 0) {
                RestoreTrims(*comm, saved, [&hold] { return !hold.Lost(); });
            }
        }
        if (!end.stopped && session->LinkDown() != 0) {
            end.box = LinkDownText(job, session->LinkDown());
        }
        lost = hold.LostReason();
    }
    // The GUI thread may be waiting for the link: tell the operator only once it is let go.
    if (lost != LinkLostReason::None) {
        reporter.Box(LinkLostText(lost), stop);
    } else if (!end.stopped && !end.box.empty()) {
        reporter.Box(end.box, stop);
    }
    if (ran) {
        reporter.ShowProgress(false);
        reporter.Running(false);
    }
    reporter.Ended();
}

}  // namespace rawdata::calib
