#include "rawdata/adc/AdcCapture.h"

#include "chip/ChipConstants.h"
#include "core/LinkGate.h"
#include "platform/AtomicFile.h"
#include "platform/Clock.h"
#include "rawdata/adc/AdcFileNames.h"
#include "rawdata/adc/AdcText.h"

#include <array>

namespace rawdata {

namespace {

namespace adc = chip::adc;

constexpr const char* kCreateFailedText = "Create file failed!";
constexpr const char* kSucceededText = "Succeed in Getting ADC Data!";

// The decoded and the raw file of one cycle. Each piece is appended as it comes. The two files take
// their places together when the cycle ends, also at a chip failure or a stop (they keep what was
// read), or neither does: when one of them cannot be written whole, the cycle's earlier pair stays
// as it was, so a decoded file never sits beside the raw file of another capture.
class CycleFiles {
public:
    explicit CycleFiles(const AdcFileNames& names)
        : m_names(names), m_decoded(names.decoded), m_raw(names.raw) {}

    bool Open() {
        return Check(m_decoded.open().ok(), m_names.decoded) && Check(m_raw.open().ok(), m_names.raw);
    }
    bool Both(std::string_view text) { return Decoded(text) && Raw(text); }
    bool Decoded(std::string_view text) { return Check(m_decoded.write(text).ok(), m_names.decoded); }
    bool Raw(std::string_view text) { return Check(m_raw.write(text).ok(), m_names.raw); }
    bool Commit() {
        platform::AtomicFile* const files[] = {&m_decoded, &m_raw};
        const platform::FilesCommitStatus status = platform::commitTogether(files);
        return Check(status.ok(), status.failed == 0 ? m_names.decoded : m_names.raw);
    }
    void Discard() {
        m_decoded.discard();
        m_raw.discard();
    }
    // The file that could not be made, written or put in place.
    const std::string& FailedFile() const { return m_failed; }

private:
    bool Check(bool ok, const std::string& name) {
        if (!ok && m_failed.empty()) {
            m_failed = name;
        }
        return ok;
    }

    AdcFileNames m_names;
    platform::AtomicFile m_decoded;
    platform::AtomicFile m_raw;
    std::string m_failed;
};

enum class SetEnd { Read, ChipFailed, FileFailed, Stopped };

struct SetResult {
    SetEnd end = SetEnd::Read;
    CommStatus status = 0;
};

std::string MismatchText(int f, int s, int p, int gotF, int gotS, int gotP) {
    return "The returned value of ADC data is ERROR!\r\n\r\nThe Required value:\t" +
           AdcPageText(f, s, p).substr(1) + "\r\nThe returned value:\t" +
           AdcPageText(gotF, gotS, gotP).substr(1);
}

SetResult CaptureSet(CComm* comm, std::uint8_t rateCode, CycleFiles& files, AdcCaptureReporter& reporter,
                     const std::stop_token& stop) {
    reporter.ShowProgress(true);
    const auto failed = [&reporter](const char* text, CommStatus status) {
        reporter.Box({text, false});
        return SetResult{SetEnd::ChipFailed, status};
    };
    if (comm == nullptr) {
        return failed("Failed to Enter Factory Mode!", comm_status::kNoDevice);
    }
    if (const CommStatus st = comm->EnterFactoryMode(); st != 0) {
        return failed("Failed to Enter Factory Mode!", st);
    }
    if (const CommStatus st = comm->SetAdcMode(adc::kSampling, rateCode); st != 0) {
        return failed("Failed to enter ADC mode!", st);
    }
    if (const CommStatus st = comm->StartScan(1); st != 0) {
        return failed("Failed to Scan!", st);
    }
    const SetResult fileFailed{SetEnd::FileFailed, 0};
    for (int f = 1; f <= adc::kFrames; ++f) {
        if (!files.Both(AdcFrameHeader(f))) {
            return fileFailed;
        }
        for (int s = 1; s <= adc::kSegments; ++s) {
            if (!files.Both(AdcSegmentHeader(f, s))) {
                return fileFailed;
            }
            for (int p = 1; p <= adc::kPages; ++p) {
                // Only here, between two page reads, does a stop end the set.
                if (!platform::delayMs(kAdcPageWaitMs, stop)) {
                    return {SetEnd::Stopped, 0};
                }
                std::array<std::int32_t, kAdcSamples> samples{};
                std::array<std::uint32_t, kAdcBytes> bytes{};
                std::uint8_t gotF = 0;
                std::uint8_t gotS = 0;
                std::uint8_t gotP = 0;
                if (const CommStatus st =
                        comm->ReadAdcPage(&gotF, &gotS, &gotP, samples.data(), bytes.data());
                    st != 0) {
                    return failed("Failed to Read ADC Data!", st);
                }
                if (gotF != f || gotS != s || gotP != p) {
                    reporter.Box({MismatchText(f, s, p, gotF, gotS, gotP), false});
                    return {SetEnd::ChipFailed, kAdcPageMismatch};
                }
                reporter.PageText(AdcPageText(f, s, p));
                if (!files.Decoded(AdcDecodedPage(samples)) || !files.Raw(AdcRawPage(bytes))) {
                    return fileFailed;
                }
            }
            reporter.Progress(adc::kSegments * (f - 1) + s);
        }
    }
    return {SetEnd::Read, 0};
}

// "Create file failed!" with the file's name on the next line.
void CreateFailed(AdcCaptureReporter& reporter, const std::string& file) {
    reporter.Box({std::string(kCreateFailedText) + "\r\n" + file, true});
}

// The cycles, inside the hold.
AdcCaptureOutcome CaptureCycles(CComm* comm, const AdcCaptureRequest& request, AdcCaptureReporter& reporter,
                                const std::stop_token& stop) {
    const int cycles = request.cycles <= 1 ? 1 : request.cycles;
    const auto rateCode = static_cast<std::uint8_t>(request.freqSelection + kAdcRateCodeOffset);
    for (int k = 1; k <= cycles; ++k) {
        CycleFiles files(AdcFileNamesFor(request.path, request.cycles, k));
        if (!files.Open()) {
            CreateFailed(reporter, files.FailedFile());
            return {AdcCaptureEnd::Failed, 0};
        }
        const SetResult set = CaptureSet(comm, rateCode, files, reporter, stop);
        if (set.end == SetEnd::FileFailed) {
            files.Discard();
            CreateFailed(reporter, files.FailedFile());
            return {AdcCaptureEnd::Failed, 0};
        }
        const bool committed = files.Commit();
        if (set.end == SetEnd::Stopped) {
            return {AdcCaptureEnd::Stopped, 0};
        }
        if (!committed) {
            // Also after a chip failure: what was read is not in the files.
            CreateFailed(reporter, files.FailedFile());
        }
        if (set.end == SetEnd::ChipFailed) {
            return {AdcCaptureEnd::Failed, set.status};
        }
        if (!committed) {
            return {AdcCaptureEnd::Failed, 0};
        }
    }
    return {AdcCaptureEnd::Succeeded, 0};
}

}  // namespace

AdcCaptureOutcome RunAdcCapture(const std::function<CComm*()>& comm, const AdcCaptureRequest& request,
                                AdcCaptureReporter& reporter, std::stop_token stop) {
    LinkHold hold = TheLinkGate().Hold(LinkGate::kChangeWait, stop);
    if (!hold) {
        if (stop.stop_requested()) {
            return {AdcCaptureEnd::Stopped, 0};
        }
        reporter.Box({kLinkBusyText, true});
        return {AdcCaptureEnd::Failed, 0};
    }
    // Under the hold the current protocol object stays the current one until the hold ends.
    CComm* const current = comm ? comm() : nullptr;
    AdcCaptureOutcome outcome = CaptureCycles(current, request, reporter, hold.StopToken());
    const LinkLostReason lost = hold.LostReason();
    hold.Release();
    if (lost != LinkLostReason::None && outcome.end == AdcCaptureEnd::Stopped && !stop.stop_requested()) {
        reporter.Box({LinkLostText(lost), true});
        return {AdcCaptureEnd::Failed, 0};
    }
    if (outcome.end == AdcCaptureEnd::Succeeded) {
        reporter.Box({kSucceededText, false});
        reporter.ShowProgress(false);
    }
    return outcome;
}

CommStatus LeaveAdcMode(CComm* comm) {
    if (comm == nullptr) {
        return comm_status::kNoDevice;
    }
    const GateLease lease = TheLinkGate().Take(LinkGate::kAccessWait);
    if (!lease) {
        return comm_status::kCommError;
    }
    // The mode frame with raw data and the lowest rate code: [0x01, 0xC6].
    return comm->SetAdcMode(0, adc::kLowestRate);
}

}  // namespace rawdata
