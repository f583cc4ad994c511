/*
 * Simulates a touch controller with a paged register map, answering the host's bus transfers from
 * scripted data or a Scenario. Each I2C transfer goes first to the ROM model; what it does not
 * take sets the register pointer, writes data through writeData() and then reads through read().
 * The mode register selects the page and starts scans, and polling reads count scans and
 * calibrations down to their end. Touch reports, raw rows, self-capacitance and debug text are
 * streams built on demand. Bus calls and scripting setters share one mutex, and transfers are
 * logged whether or not they were answered.
 */
#include "sim/chips/PlainChip.h"

#include "chip/ChipConstants.h"
#include "platform/Clock.h"
#include "sim/SimWorld.h"
#include "sim/chips/FlashModePort.h"

#include <algorithm>
#include <string>

namespace sim {

namespace {

namespace pr = chip::plain;

// Replaces the mode field in what readMode() returns while a calibration runs; the calibration
// does not store it in mode_.
constexpr std::uint8_t kCalibratingField = 0x20;
constexpr std::size_t kTarvoPoints = 3;
constexpr std::size_t kQindoPoints = 11;
constexpr std::size_t kOrvexPoints = 10;
constexpr std::int64_t kDebugLineMs = 1000;

// Byte offset of each page's window into a raw-data row, by page index (first, 0x50, 0x60, 0x70,
// 0x30), and into the self-capacitance block.
constexpr std::array<std::size_t, 5> kRawWindow{0, 60, 40, 80, 120};
// Offsets count bytes and a value takes two, so 80 starts at value 40. The first entry also serves
// each mode that indexOfPage() does not list.
constexpr std::array<std::size_t, 5> kSelfCapWindow{0, 80, 0, 0, 0};

// Maps a mode byte to an index into pages_ and the window tables. Only the mode field counts, and
// a field that is not listed falls back to index 0, so the result is always a valid index.
std::size_t indexOfPage(std::uint8_t page) {
    switch (page & pr::kModeFieldMask) {
        case pr::kPage50:
            return 1;
        case pr::kPage60:
            return 2;
        case pr::kPage70:
            return 3;
        case pr::kPage30:
            return 4;
        default:
            return 0;
    }
}

// Packs a point into four bytes with 12-bit coordinates, high nibble first. Event 2 at x 0x123
// gives 0x81, 0x23. Higher coordinate bits are dropped, as are event bits above the low two and id
// bits above the low four.
void putPoint(std::uint8_t* b, const ChipPoint& p) {
    b[0] = static_cast<std::uint8_t>(p.event << 6 | ((p.x >> 8) & 0x0F));
    b[1] = static_cast<std::uint8_t>(p.x);
    b[2] = static_cast<std::uint8_t>(p.id << 4 | ((p.y >> 8) & 0x0F));
    b[3] = static_cast<std::uint8_t>(p.y);
}

// Reads a list of 16-bit values as a big-endian byte stream: for {0x1234}, index 0 gives 0x12,
// index 1 gives 0x34 and index 2 gives 0. The zero past the end lets callers ask for more bytes
// than there are values.
std::uint8_t valueByte(const std::vector<std::uint16_t>& values, std::size_t byteIndex) {
    const std::size_t v = byteIndex / 2;
    if (v >= values.size()) {
        return 0;
    }
    return byteIndex % 2 == 0 ? static_cast<std::uint8_t>(values[v] >> 8)
                              : static_cast<std::uint8_t>(values[v]);
}

// The plain register maps take the reset key in register 0xFC; the boot loader answers 0x7904.
RomConfig romConfig() {
    RomConfig config = RomConfig::forBootId(0x7904);
    config.resetRegister = chip::kResetRegisterFC;
    return config;
}

}  // namespace

// Works without a scenario, falling back to 15 by 10 channels. touch_ is built from the member
// scenario_, because the parameter has already been moved from by then. The defaults go to page 0,
// where takeSnapshot() and selfCapStream() later look up the channel counts.
PlainChip::PlainChip(std::shared_ptr<const Scenario> scenario)
    : scenario_(std::move(scenario)), rom_(romConfig()), touch_(scenario_) {
    // The settings a chip leaves the factory with: the panel's channel counts, mid-range trims.
    auto& first = pages_[0];
    const int tx = scenario_ ? scenario_->config().txNum : 15;
    const int rx = scenario_ ? scenario_->config().rxNum : 10;
    first[pr::kTxNumRegister] = static_cast<std::uint8_t>(tx);
    first[pr::kRxNumRegister] = static_cast<std::uint8_t>(rx);
    first[pr::kChipVolRegister] = 2;
    first[pr::kGainRegister] = 8;
    first[pr::kScanFreqRegister] = 5;
    first[pr::kWorkProbeRegister] = 1;
    // The cap keeps the per-channel tables at 40 entries even if the scenario has more channels;
    // the receive table below stops at 30 in the same way.
    for (int c = 0; c < std::min(tx, 40); ++c) {
        first[static_cast<std::size_t>(pr::kTxOrderBase + c)] = static_cast<std::uint8_t>(c);
        first[static_cast<std::size_t>(pr::kTxCapBase + c)] = 0x20;
    }
    for (int c = 0; c < std::min(rx, 30); ++c) {
        first[static_cast<std::size_t>(pr::kRxCapBase + c)] = 0x20;
    }
    for (int r = 0; r < 20; ++r) {
        first[static_cast<std::size_t>(pr::kTxOffsetBase + r)] = 0x88;
    }
    for (int r = 0; r < 15; ++r) {
        first[static_cast<std::size_t>(pr::kRxOffsetBase + r)] = 0x88;
    }
}

// ---- Bus ----------------------------------------------------------------------------------------

std::optional<std::vector<std::uint8_t>> PlainChip::i2cTransfer(std::span<const std::uint8_t> write,
                                                                std::size_t readLength) {
    std::lock_guard lock(mutex_);
    std::optional<std::vector<std::uint8_t>> reply;
    // A silent chip or a filter hit leaves reply empty, which stands for a NACK. The filter runs
    // with mutex_ held.
    if (responding_ && !(nackFilter_ && nackFilter_(write, readLength))) {
        auto answer = rom_.i2c(write, readLength);
        if (answer.taken) {
            reply = std::move(answer.bytes);
            if (reply) {
                reply->resize(readLength, 0);
            }
        } else {
            // A pending restart has to be applied before this transfer is handled; done
            // afterwards, it would wipe the pointer and mode that the transfer has just set.
            followRestart();
            // A transfer with no write bytes keeps the pointer, so a bare read carries on from
            // where the last one stopped.
            if (!write.empty()) {
                pointer_ = write[0];
                auto data = write.subspan(1);
                // With the length byte enabled, a write of {r, 2, a, b} stores only a and b,
                // starting at r. The length itself is not checked against the data.
                if (lengthByte_ && !data.empty()) {
                    data = data.subspan(1);
                }
                writeData(data);
            }
            // A pure write returns an empty vector, not nullopt, so the caller can tell an
            // acknowledged write from a NACK.
            reply = readLength > 0 ? read(readLength) : std::vector<std::uint8_t>{};
        }
    }
    log_.record(BusFrame::Bus::I2c, write, reply);
    return reply;
}

// Only the ROM model answers on SPI; the register map is not reachable here. When it gives no
// bytes the caller gets 0xFF throughout, while the log records that there was no reply. Real
// answers are cut or zero-padded to readLength.
std::vector<std::uint8_t> PlainChip::spiTransfer(std::span<const std::uint8_t> write,
                                                 std::size_t readLength) {
    std::lock_guard lock(mutex_);
    auto answer = rom_.spi(write, readLength);
    std::optional<std::vector<std::uint8_t>> reply;
    if (answer.taken && answer.bytes) {
        reply = std::move(answer.bytes);
        reply->resize(readLength, 0);
    }
    log_.record(BusFrame::Bus::Spi, write, reply);
    return reply ? *reply : std::vector<std::uint8_t>(readLength, 0xFF);
}

std::optional<std::vector<std::uint8_t>> PlainChip::flashModeTransfer(std::span<const std::uint8_t> write,
                                                                      std::size_t readLength) {
    std::lock_guard lock(mutex_);
    auto reply = rom_.flashPort(write, readLength);
    if (reply) {
        reply->resize(readLength, 0);
    }
    log_.record(BusFrame::Bus::FlashMode, write, reply);
    return reply;
}

// The port receives only a weak reference, so the chip must itself be owned by a shared_ptr for
// that reference to be usable.
std::shared_ptr<BusDevice> PlainChip::flashModePort() {
    return makeFlashModePort(weak_from_this());
}

// No answer from the ROM model counts as a refusal. In the log, an empty reply marks accepted data
// and a missing reply marks refused data.
bool PlainChip::spiFirmwareStream(std::span<const std::uint8_t> data) {
    std::lock_guard lock(mutex_);
    const bool taken = rom_.stream(data).value_or(false);
    log_.record(BusFrame::Bus::SpiStream, data,
                taken ? std::optional<std::vector<std::uint8_t>>(std::vector<std::uint8_t>{}) : std::nullopt);
    return taken;
}

void PlainChip::onPins(std::uint8_t a, std::uint8_t b, std::uint8_t c) {
    rom_.onPins(a, b, c);
}

void PlainChip::onPower(bool on) {
    rom_.onPower(on);
}

void PlainChip::onDebugModeEntry(std::span<const std::uint8_t> pattern, std::uint8_t b, std::uint8_t,
                                 std::uint8_t) {
    rom_.onDebugModeEntry(pattern, b);
}

// Brings the application's volatile state back to its start values once the ROM model reports a
// restart. It is polled from i2cTransfer() instead of being pushed. Page contents, the row
// selection and snapshots survive.
void PlainChip::followRestart() {
    if (rom_.takeApplicationRestart()) {
        mode_ = pr::kModeWork;
        pointer_ = 0;
        scanning_ = false;
        selfScanning_ = false;
        calibrating_ = false;
        resetRegister_ = 0;
    }
}

// ---- Registers ----------------------------------------------------------------------------------

std::size_t PlainChip::pageIndex() const {
    return indexOfPage(mode_);
}

// Calibration suspends work mode whatever mode_ holds, which also stops touch reports, the
// interrupt and the forwarding of sleep writes.
bool PlainChip::workMode() const {
    return (mode_ & pr::kModeFieldMask) == pr::kModeWork && !calibrating_;
}

// The debug register swallows the whole block without moving the pointer. Elsewhere each byte goes
// to the next register, with 0 following 0xFF. The page is looked up per byte, so a burst that
// crosses the mode register can change page halfway.
void PlainChip::writeData(std::span<const std::uint8_t> data) {
    if (pointer_ == pr::kDebugWriteRegister) {
        debugWrites_.insert(debugWrites_.end(), data.begin(), data.end());
        return;
    }
    for (std::uint8_t b : data) {
        writeByte(pointer_++, b);
    }
}

void PlainChip::writeByte(std::uint8_t r, std::uint8_t value) {
    switch (r) {
        case pr::kModeRegister:
            // The busy bit lives in scanning_ instead of mode_. Writing a mode without that bit
            // changes the page but does not stop a scan already running.
            mode_ = value & static_cast<std::uint8_t>(~pr::kScanBusy);
            if (value & pr::kScanBusy) {
                scanning_ = true;
                scanLeft_ = scanPolls_;
                // The frame is captured once when the scan starts, so rows read one after another
                // belong to the same moment.
                takeSnapshot();
            }
            return;
        case pr::kRowSelectRegister:
            rowSelect_ = value;
            return;
        case pr::kCommandRegister:
            // Commands are stored in page 0 whichever page is selected.
            pages_[0][r] = value;
            if (value == pr::kCommandCalibrate) {
                calibrating_ = true;
                calibrationLeft_ = calibrationPolls_;
            } else if (value == pr::kCommandStoreCalibration) {
                ++storedCalibrations_;
            }
            return;
        case pr::kSelfScanRegister:
            if (value != 0) {
                selfScanning_ = true;
                // The countdown is shared with the mode-register scan, so starting either kind
                // reloads it. Clearing the snapshot makes the next selfCapStream() capture fresh
                // values.
                scanLeft_ = scanPolls_;
                selfCapSnapshot_.clear();
            }
            return;
        case pr::kResetRegister:
            resetRegister_ = value;
            rom_.onWorkRegisterWrite(r, value);
            return;
        default:
            pages_[pageIndex()][r] = value;
            // The sleep register acts only in work mode; in other modes the same address is
            // ordinary page storage.
            if (r == chip::kSleepRegister && workMode()) {
                rom_.onWorkRegisterWrite(r, value);
            }
    }
}

// Each read counts as one poll. With a count of 3, the first two reads show the operation as
// running and the third shows it finished; a count of 1 or less finishes on the first read.
// Without a count it runs on until a restart. Calibration and scan are tested separately, so the
// read that ends a calibration may still carry the busy bit.
std::uint8_t PlainChip::readMode() {
    std::uint8_t value = mode_;
    if (calibrating_) {
        if (calibrationLeft_ && --*calibrationLeft_ <= 0) {
            calibrating_ = false;
            mode_ = calibrationEndsInFactory_ ? pr::kModeFactory : pr::kModeWork;
            value = mode_;
        } else {
            value = static_cast<std::uint8_t>((mode_ & ~pr::kModeFieldMask) | kCalibratingField);
        }
    }
    if (scanning_) {
        if (scanLeft_ && --*scanLeft_ <= 0) {
            scanning_ = false;
        } else {
            value |= pr::kScanBusy;
        }
    }
    return value;
}

std::uint8_t PlainChip::readByte(std::uint8_t r) {
    switch (r) {
        case pr::kModeRegister:
            return readMode();
        case pr::kRowSelectRegister:
            return rowSelect_;
        case pr::kSelfScanRegister:
            if (!selfScanning_) {
                return 0;
            }
            // Reading this register is itself the poll that moves the self-capacitance scan
            // towards its end.
            if (scanLeft_ && --*scanLeft_ <= 0) {
                selfScanning_ = false;
                return 0;
            }
            return 1;
        case pr::kResetRegister:
            return resetRegister_;
        case pr::kDebugLengthRegister:
            // The length read is what produces a new log line, so it has to come before the data
            // read. The result is capped at one byte: with 300 bytes waiting it gives 255, and the
            // rest shows up in a later length read.
            fillDebugLog();
            return static_cast<std::uint8_t>(std::min<std::size_t>(debugLog_.size(), 0xFF));
        default:
            return pages_[pageIndex()][r];
    }
}

// The start register decides the source. Touch reports need work mode and more than one byte; a
// single-byte read of those addresses returns the plain register. Touch reports and streams leave
// the pointer alone, while ordinary reads advance it.
std::vector<std::uint8_t> PlainChip::read(std::size_t n) {
    const std::uint8_t start = pointer_;
    if (workMode() && n > 1) {
        if (start == pr::kTarvoTouchRegister) {
            return touchReport(PlainLayout::Tarvo, n);
        }
        if (start == pr::kQindoTouchRegister) {
            return touchReport(PlainLayout::Qindo, n);
        }
        if (start == pr::kOrvexTouchRegister) {
            return touchReport(PlainLayout::Orvex, n);
        }
    }
    switch (start) {
        case pr::kRawDataRegister:
            return rawStream(n);
        case pr::kSelfCapDataRegister:
            return selfCapStream(n);
        case pr::kDebugDataRegister:
            return debugStream(n);
        default:
            break;
    }
    std::vector<std::uint8_t> out(n);
    for (auto& b : out) {
        // Goes through readByte(), so a long read that passes a status register also uses up one
        // of its polls.
        b = readByte(pointer_++);
    }
    return out;
}

// ---- Raw data, self-capacitance, debug log ------------------------------------------------------

void PlainChip::takeSnapshot() {
    haveSnapshot_ = true;
    // Scripted rows win over the scenario and may differ in length. The longest sets the width and
    // shorter ones are zero-filled: rows of 3 and 5 values give a width of 5, with two zeros
    // ending the first.
    if (!scriptedRaw_.empty()) {
        snapshotRx_ = 0;
        for (const auto& row : scriptedRaw_) {
            snapshotRx_ = std::max(snapshotRx_, static_cast<int>(row.size()));
        }
        snapshot_.assign(scriptedRaw_.size() * static_cast<std::size_t>(snapshotRx_), 0);
        for (std::size_t t = 0; t < scriptedRaw_.size(); ++t) {
            std::copy(
                scriptedRaw_[t].begin(), scriptedRaw_[t].end(),
                snapshot_.begin() + static_cast<std::ptrdiff_t>(t * static_cast<std::size_t>(snapshotRx_)));
        }
        return;
    }
    // The size comes from the registers, so a host that rewrites the channel counts changes the
    // next frame. With the 15 by 10 defaults it holds 150 values.
    const int tx = pages_[0][pr::kTxNumRegister];
    snapshotRx_ = pages_[0][pr::kRxNumRegister];
    snapshot_ = scenario_ ? scenario_->rawFrame(platform::clock().nowMs(), tx, snapshotRx_)
                          : std::vector<std::uint16_t>(static_cast<std::size_t>(tx * snapshotRx_), 0);
}

// Returns part of the selected row, starting at the current page's window. Repeating the read
// gives the same bytes; the host moves along the row by changing page. On page 0x60 the offset of
// 40 bytes starts at value 20.
std::vector<std::uint8_t> PlainChip::rawStream(std::size_t n) {
    if (!haveSnapshot_) {
        takeSnapshot();
    }
    std::vector<std::uint16_t> row;
    const auto rx = static_cast<std::size_t>(snapshotRx_);
    const std::size_t at = static_cast<std::size_t>(rowSelect_) * rx;
    // With 10 values per row, row 2 starts at value 20. A row beyond the frame leaves the list
    // empty and so reads as zeros.
    if (rx > 0 && at + rx <= snapshot_.size()) {
        row.assign(snapshot_.begin() + static_cast<std::ptrdiff_t>(at),
                   snapshot_.begin() + static_cast<std::ptrdiff_t>(at + rx));
    }
    std::vector<std::uint8_t> out(n);
    const std::size_t offset = kRawWindow[pageIndex()];
    for (std::size_t i = 0; i < n; ++i) {
        out[i] = valueByte(row, offset + i);
    }
    return out;
}

std::vector<std::uint8_t> PlainChip::selfCapStream(std::size_t n) {
    // Captures on the first read after a scan start and keeps the values for later reads, so the
    // windows of different pages fit together. With neither script nor scenario the list stays
    // empty and the reply is all zeros.
    if (selfCapSnapshot_.empty()) {
        if (!scriptedSelfCap_.empty()) {
            selfCapSnapshot_ = scriptedSelfCap_;
        } else if (scenario_) {
            const int channels = pages_[0][pr::kTxNumRegister] + pages_[0][pr::kRxNumRegister];
            selfCapSnapshot_ = scenario_->selfCapFrame(platform::clock().nowMs(), channels);
        }
    }
    std::vector<std::uint8_t> out(n);
    const std::size_t offset = kSelfCapWindow[pageIndex()];
    for (std::size_t i = 0; i < n; ++i) {
        out[i] = valueByte(selfCapSnapshot_, offset + i);
    }
    return out;
}

// Adds a generated line only when the queue is empty, so it never lands in the middle of scripted
// text, and at most once per second of the simulation's clock.
void PlainChip::fillDebugLog() {
    if (!debugLog_.empty() || !scenario_) {
        return;
    }
    const std::int64_t now = platform::clock().nowMs();
    if (now - lastDebugLineMs_ < kDebugLineMs) {
        return;
    }
    lastDebugLineMs_ = now;
    const std::string line = "scan " + std::to_string(++debugLines_) + ": " +
                             std::to_string(scenario_->fingersAt(now).size()) + " finger(s)\r\n";
    debugLog_.insert(debugLog_.end(), line.begin(), line.end());
}

// Reading consumes the log. Bytes past its end are zero, so the host needs the length register to
// know how many are real.
std::vector<std::uint8_t> PlainChip::debugStream(std::size_t n) {
    std::vector<std::uint8_t> out(n, 0);
    for (std::size_t i = 0; i < n && !debugLog_.empty(); ++i) {
        out[i] = debugLog_.front();
        debugLog_.pop_front();
    }
    return out;
}

// ---- Touch reports ------------------------------------------------------------------------------

std::vector<std::uint8_t> PlainChip::buildReport(PlainLayout layout, const std::vector<ChipPoint>& points,
                                                 std::uint8_t gesture,
                                                 std::optional<std::uint8_t> countField) {
    // A given countField replaces only the reported count, not the points placed, which allows
    // reports whose count disagrees with their contents. Orvex has no count byte and ignores both
    // it and the gesture.
    std::vector<std::uint8_t> r;
    switch (layout) {
        case PlainLayout::Tarvo: {
            const std::size_t placed = std::min(points.size(), kTarvoPoints);
            // The size is fixed at 13 bytes. Two points fill bytes 1 to 8, leaving byte 9 free for
            // the gesture.
            r.assign(1 + 4 * kTarvoPoints, 0);
            r[0] = static_cast<std::uint8_t>(countField.value_or(static_cast<std::uint8_t>(placed)) & 0x03);
            for (std::size_t k = 0; k < placed; ++k) {
                putPoint(r.data() + 1 + 4 * k, points[k]);
            }
            // Byte 9 opens the third point; with fewer points it carries the gesture bits.
            if (placed < kTarvoPoints) {
                r[9] = gesture & 0xC0;
            }
            break;
        }
        case PlainLayout::Qindo: {
            const std::size_t placed = std::min(points.size(), kQindoPoints);
            // The length follows the points: two of them make 14 bytes, and the limit of eleven
            // makes 68.
            r.assign(2 + 6 * placed, 0);
            r[0] = gesture;
            r[1] = static_cast<std::uint8_t>(countField.value_or(static_cast<std::uint8_t>(placed)) & 0x0F);
            for (std::size_t k = 0; k < placed; ++k) {
                std::uint8_t* b = r.data() + 2 + 6 * k;
                putPoint(b, points[k]);
                b[4] = points[k].area;
                b[5] = points[k].weight;
            }
            break;
        }
        case PlainLayout::Orvex: {
            // Unused slots stay 0xFF, which marks them as empty since there is no count. The
            // report size must be at least 60 bytes to hold ten points of six bytes.
            r.assign(pr::kOrvexReportBytes, 0xFF);
            const std::size_t placed = std::min(points.size(), kOrvexPoints);
            for (std::size_t k = 0; k < placed; ++k) {
                std::uint8_t* b = r.data() + 6 * k;
                putPoint(b, points[k]);
                b[4] = points[k].area;
                b[5] = points[k].weight;
            }
            break;
        }
    }
    return r;
}

std::vector<std::uint8_t> PlainChip::touchReport(PlainLayout layout, std::size_t n) {
    std::vector<std::uint8_t> report =
        touch_.next([layout](const std::vector<ChipPoint>& points, std::uint8_t gesture) {
            return buildReport(layout, points, gesture);
        });
    // Fits the report to the requested length. Orvex is padded with 0xFF so that the extra bytes
    // look like empty slots and not like a contact at the origin.
    report.resize(n, layout == PlainLayout::Orvex ? 0xFF : 0);
    return report;
}

// The line is active only when a touch read could succeed: the chip answers, its application runs,
// it is in work mode and a report is due.
bool PlainChip::interruptAsserted() {
    std::lock_guard lock(mutex_);
    return responding_ && rom_.applicationRuns() && workMode() && touch_.ready();
}

std::optional<std::int64_t> PlainChip::nextInterruptCheckMs() {
    std::lock_guard lock(mutex_);
    return touch_.nextReadyMs();
}

// ---- Scripting ----------------------------------------------------------------------------------

void PlainChip::setLengthByte(bool on) {
    std::lock_guard lock(mutex_);
    lengthByte_ = on;
}

void PlainChip::setResponding(bool responding) {
    {
        std::lock_guard lock(mutex_);
        responding_ = responding;
    }
    // Called after the lock is released, because interruptAsserted() takes the same mutex. The
    // other setters that wake readers use an inner scope for the same reason.
    world().wakeReaders();
}

void PlainChip::setNackFilter(NackFilter filter) {
    std::lock_guard lock(mutex_);
    nackFilter_ = std::move(filter);
}

// Shows the mode without using up a poll, unlike a bus read. It does not show the calibrating
// field.
std::uint8_t PlainChip::modeRegister() const {
    std::lock_guard lock(mutex_);
    return static_cast<std::uint8_t>(mode_ | (scanning_ ? pr::kScanBusy : 0));
}

// Changes the mode directly. A busy bit in the value is dropped and starts no scan; readers are
// woken because the mode gates the interrupt.
void PlainChip::setModeRegister(std::uint8_t value) {
    {
        std::lock_guard lock(mutex_);
        mode_ = value & static_cast<std::uint8_t>(~pr::kScanBusy);
    }
    world().wakeReaders();
}

// Reads page storage only. The mode, row selection, self-scan state and reset key are kept in
// separate members and do not appear here.
std::uint8_t PlainChip::reg(std::uint8_t r, std::uint8_t page) const {
    std::lock_guard lock(mutex_);
    return pages_[indexOfPage(page)][r];
}

// Stores without side effects: writing a command register this way starts no calibration.
void PlainChip::setReg(std::uint8_t r, std::uint8_t value, std::uint8_t page) {
    std::lock_guard lock(mutex_);
    pages_[indexOfPage(page)][r] = value;
}

std::uint8_t PlainChip::rowSelect() const {
    std::lock_guard lock(mutex_);
    return rowSelect_;
}

// Applies from the next scan start of either kind; a scan in progress keeps its count. An empty
// value makes scans stay busy.
void PlainChip::setScanPolls(std::optional<int> polls) {
    std::lock_guard lock(mutex_);
    scanPolls_ = polls;
}

void PlainChip::setCalibrationPolls(std::optional<int> polls) {
    std::lock_guard lock(mutex_);
    calibrationPolls_ = polls;
}

void PlainChip::setCalibrationEndsInFactory(bool factory) {
    std::lock_guard lock(mutex_);
    calibrationEndsInFactory_ = factory;
}

int PlainChip::storedCalibrations() const {
    std::lock_guard lock(mutex_);
    return storedCalibrations_;
}

// Captures at once, so the rows can be read without a new scan. An empty list goes back to
// scenario frames.
void PlainChip::setRawFrame(std::vector<std::vector<std::uint16_t>> rows) {
    std::lock_guard lock(mutex_);
    scriptedRaw_ = std::move(rows);
    takeSnapshot();
}

// Dropping the old snapshot makes the next read pick up these values; an empty list returns to the
// scenario.
void PlainChip::setSelfCapValues(std::vector<std::uint16_t> values) {
    std::lock_guard lock(mutex_);
    scriptedSelfCap_ = std::move(values);
    selfCapSnapshot_.clear();
}

// While these bytes wait, fillDebugLog() adds nothing of its own.
void PlainChip::queueDebugLog(std::vector<std::uint8_t> bytes) {
    std::lock_guard lock(mutex_);
    debugLog_.insert(debugLog_.end(), bytes.begin(), bytes.end());
}

std::vector<std::uint8_t> PlainChip::debugWrites() const {
    std::lock_guard lock(mutex_);
    return debugWrites_;
}

void PlainChip::setTouchPoints(std::vector<ChipPoint> points, std::uint8_t gesture) {
    {
        std::lock_guard lock(mutex_);
        touch_.script(std::move(points), gesture);
    }
    world().wakeReaders();
}

void PlainChip::clearTouchPoints() {
    {
        std::lock_guard lock(mutex_);
        touch_.clearScript();
    }
    world().wakeReaders();
}

void PlainChip::queueTouchReport(std::vector<std::uint8_t> bytes) {
    {
        std::lock_guard lock(mutex_);
        touch_.queue(std::move(bytes));
    }
    world().wakeReaders();
}

void PlainChip::setReportIntervalMs(int ms) {
    {
        std::lock_guard lock(mutex_);
        touch_.setIntervalMs(ms);
    }
    world().wakeReaders();
}

// Returns a copy, so the caller can inspect it while further transfers are being logged.
std::vector<BusFrame> PlainChip::frames() const {
    std::lock_guard lock(mutex_);
    return log_.frames();
}

void PlainChip::clearFrames() {
    std::lock_guard lock(mutex_);
    log_.clear();
}

}  // namespace sim
