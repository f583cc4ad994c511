/*
 * Runs whole ADC captures against a simulated chip and gathers what is needed to judge them.
 * AdcTest::SetUp resets the simulated world, finds the chip, starts the bridge and only then opens
 * the device; Capture hands the protocol object, a request and the reporter to RunAdcCapture. A
 * result can be checked from three sides: the files written to dir against fixtures, the calls
 * kept by the reporter, and the frames seen by the chip. A capture can be cut short at a chosen
 * page through a stop source shared between the reporter and Capture.
 */
#pragma once

// Common ground of the ADC capture tests: the default simulated board (its chip follows the
// protocol it is spoken to) reached through the real bridge exports by a Corvana protocol object,
// the waits on a virtual clock, a folder of the test's own, and a reporter that keeps what the
// capture told it.

#include "SimBridgeStart.h"
#include "WaitFor.h"
#include "core/Records.h"
#include "hidbridge.h"
#include "platform/Clock.h"
#include "protocol/CComm_Corvana.h"
#include "rawdata/adc/AdcCapture.h"
#include "rawdata/adc/AdcText.h"
#include "sim/SimWorld.h"
#include "sim/chips/AdaptiveChip.h"
#include "sim/chips/FramedChip.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <stop_token>
#include <string>
#include <vector>

namespace adctest {

using Bytes = std::vector<std::uint8_t>;

// Binary mode keeps line ends as written. A file that cannot be opened gives an empty string, not
// an error, so it shows up as size 0 in SameText.
inline std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Equal texts; otherwise where they first differ (the files are too long to print whole).
inline ::testing::AssertionResult SameText(const std::string& actual, const std::string& expected) {
    // Stops at the end of the shorter text, so one that is merely cut off differs at its own
    // length: "abc" against "abcd" differs at 3.
    const auto [a, e] = std::mismatch(actual.begin(), actual.end(), expected.begin(), expected.end());
    if (a == actual.end() && e == expected.end()) {
        return ::testing::AssertionSuccess();
    }
    const auto at = static_cast<std::size_t>(a - actual.begin());
    // Starts the excerpt 40 characters before the difference, or at the beginning if there are
    // fewer: a difference at 100 shows characters 60 to 139 of both texts.
    const std::size_t from = at < 40 ? 0 : at - 40;
    return ::testing::AssertionFailure()
           << "sizes " << actual.size() << " and " << expected.size() << ", first difference at " << at
           << ": \"" << actual.substr(from, 80) << "\" against \"" << expected.substr(from, 80) << "\"";
}

inline std::string Fixture(const char* name) {
    return ReadFile(std::filesystem::path(RAWDATA_FIXTURES) / name);
}

// The files of a capture from the default board stopped after `pages` pages (fewer than a segment).
inline std::string FirstPages(int pages) {
    // 2048 + 128 + 4 = 2180 characters a page, so two pages are the headers plus 4360. Only one
    // segment header is counted, which is why the pages must stay within the first segment.
    const std::size_t pageLength = 256 * 8 + 64 * 2 + 2 * 2;
    const std::size_t headers = rawdata::AdcFrameHeader(1).size() + rawdata::AdcSegmentHeader(1, 1).size();
    return Fixture("adc_frame1.txt").substr(0, headers + static_cast<std::size_t>(pages) * pageLength);
}
inline std::string FirstRawPages(int pages) {
    // Raw pages are shorter: 1024 + 128 + 2 = 1154 characters.
    const std::size_t pageLength = 128 * 8 + 64 * 2 + 2;
    const std::size_t headers = rawdata::AdcFrameHeader(1).size() + rawdata::AdcSegmentHeader(1, 1).size();
    return Fixture("adc_frame1_Raw.txt").substr(0, headers + static_cast<std::size_t>(pages) * pageLength);
}

// Each method takes the mutex and the getters return copies, so a test can look at the record
// while a capture reports from another thread.
class RecordingAdcReporter : public rawdata::AdcCaptureReporter {
public:
    void ShowProgress(bool shown) override {
        std::lock_guard lock(mutex_);
        progressShown_ = shown;
    }
    void Progress(int position) override {
        std::lock_guard lock(mutex_);
        positions_.push_back(position);
    }
    void PageText(const std::string& text) override {
        std::lock_guard lock(mutex_);
        lastPage_ = text;
        // Equality makes the request once, during the callback of that very page. The default of
        // -1 never matches, as the count is already 1 at the first page. The mutex is held here,
        // so a callback registered on the stop must not call this reporter.
        if (++pages_ == stopAt_) {
            stop_.request_stop();
        }
    }
    // Requests stop once `pages` pages were read.
    void StopAtPage(int pages, std::stop_source stop) {
        std::lock_guard lock(mutex_);
        stopAt_ = pages;
        stop_ = std::move(stop);
    }
    void Box(const rawdata::AdcCaptureBox& box) override {
        std::lock_guard lock(mutex_);
        boxes_.push_back(box);
    }

    // Forgets what was recorded but keeps the stop page and its source.
    void Clear() {
        std::lock_guard lock(mutex_);
        progressShown_ = false;
        positions_.clear();
        lastPage_.clear();
        pages_ = 0;
        boxes_.clear();
    }

    std::vector<rawdata::AdcCaptureBox> Boxes() const {
        std::lock_guard lock(mutex_);
        return boxes_;
    }
    std::vector<int> Positions() const {
        std::lock_guard lock(mutex_);
        return positions_;
    }
    bool ProgressShown() const {
        std::lock_guard lock(mutex_);
        return progressShown_;
    }
    std::string LastPage() const {
        std::lock_guard lock(mutex_);
        return lastPage_;
    }
    int Pages() const {
        std::lock_guard lock(mutex_);
        return pages_;
    }

private:
    mutable std::mutex mutex_;
    bool progressShown_ = false;
    std::vector<int> positions_;
    std::string lastPage_;
    int pages_ = 0;
    int stopAt_ = -1;
    std::stop_source stop_;
    std::vector<rawdata::AdcCaptureBox> boxes_;
};

// Members are public so that the tables of cases can reach them.
class AdcTest : public ::testing::Test {
public:
    // Set before any bridge of the suite is started, replacing a value already in the environment.
    static void SetUpTestSuite() { setenv("HIDBRIDGE_BACKEND", "sim", 1); }

    void SetUp() override {
        sim::world().reset();
        board = sim::world().board(0);
        chip = std::dynamic_pointer_cast<sim::AdaptiveChip>(board->i2cDevice(0x70))
                   ->framed(sim::FramedVariant::Corvana);
        ASSERT_TRUE(chip);
        ASSERT_TRUE(testsupport::StartBridgeForTests());
        KV_OpenDevice(0, &comm.m_hDevice);
        ASSERT_NE(comm.m_hDevice, 0u);
        ASSERT_EQ(comm.SetInterface(kInterfaceI2c), 0);
        std::string pattern = (std::filesystem::temp_directory_path() / "tactilab-adc-XXXXXX").string();
        // mkdtemp writes the unique name over the six X characters in place, hence the modifiable
        // string.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir = pattern;
    }

    void TearDown() override {
        // The bridge is shut down before the world is reset, while the simulated devices it opened
        // still exist.
        Hidbridge_Shutdown();
        Hidbridge_SetTimings(nullptr);
        sim::world().reset();
        std::error_code ec;
        // The overload with an error code does not throw, so a failed cleanup cannot fail the
        // test.
        std::filesystem::remove_all(dir, ec);
    }

    // Returns once the capture has ended. The default token has no source behind it, so such a
    // capture is never asked to stop.
    rawdata::AdcCaptureOutcome Capture(const std::string& name, int cycles = 1, int freqSelection = 0,
                                       std::stop_token stop = {}) {
        rawdata::AdcCaptureRequest request{(dir / name).string(), cycles, freqSelection};
        return rawdata::RunAdcCapture([this] { return &comm; }, request, reporter, std::move(stop));
    }

    // Page reads (nothing written) and ADC mode frames the chip saw.
    int PageReads() const {
        int n = 0;
        for (const auto& f : chip->frames()) {
            n += f.written.empty() ? 1 : 0;
        }
        return n;
    }
    std::vector<Bytes> ModeFrames() const {
        std::vector<Bytes> out;
        for (const auto& f : chip->frames()) {
            if (f.written.size() == 2 && f.written[0] == 0x01) {
                out.push_back(f.written);
            }
        }
        return out;
    }

    platform::VirtualClock clock;
    // Declared after the clock it refers to: members are destroyed in reverse order, so it is gone
    // before the clock is.
    platform::ScopedClock useClock{clock};
    std::shared_ptr<sim::SimBoard> board;
    std::shared_ptr<sim::FramedChip> chip;
    CComm_Corvana comm;
    RecordingAdcReporter reporter;
    std::filesystem::path dir;
};

}  // namespace adctest
