/*
 * Plays the device end of a report-based board protocol against in-memory state: settings, pins,
 * OTP, a firmware image and attached bus devices. handleOutputReport checks a frame and passes it
 * by mode to handleNormal or handleUpdateMode; bus transfers collect in transfer_ over several
 * packets until runTransfer executes them. spontaneousReport and nextSpontaneousMs produce and
 * time the touch reports the board sends unasked. These handlers take no lock, because SimDevice
 * holds the mutex when it calls into the board, while the public accessors lock for themselves. A
 * switch between normal and update mode is only noted by the command and takes effect in
 * onAttachChanged.
 */
#include "sim/SimBoard.h"

#include "platform/Clock.h"

#include <algorithm>
#include <set>
#include <tuple>

namespace sim {

namespace {

// Command bytes of the board protocol.
enum Command : std::uint8_t {
    kGetVersion = 0x01,
    kSetInterface = 0x02,
    kGetInterface = 0x03,
    kSetSlaveAddr = 0x04,
    kGetSlaveAddr = 0x05,
    kSetI2cClock = 0x06,
    kGetI2cClock = 0x07,
    kSetByteDelay = 0x08,
    kGetByteDelay = 0x09,
    kSetWrDelay = 0x0A,
    kGetWrDelay = 0x0B,
    kSetSpi = 0x10,
    kGetSpi = 0x11,
    kSetCsMode = 0x12,
    kGetCsMode = 0x13,
    kSetPins = 0x14,
    kSetPower = 0x15,
    kSetVpp = 0x16,
    kSetLeds = 0x17,
    kSetTouchMode = 0x18,
    kGetTouchMode = 0x19,
    kSetTouchCycle = 0x1A,
    kGetTouchCycle = 0x1B,
    kSpiTransfer = 0x20,
    kI2cTransfer = 0x21,
    kSpiFirmware = 0x22,
    kI2cFixedTransfer = 0x23,
    kOtp = 0x24,
    kDebugEntry = 0x25,
    kEnterUpdate = 0x40,
    kUpdatePacket = 0x41,
    kExitUpdate = 0x42,
};

constexpr std::size_t kMaxPacketData = 57;
// The longest pattern that fits a debug entry: it starts at byte 7 and three more bytes follow, so
// 53 puts the checksum at index 53 + 10 = 63.
constexpr std::size_t kMaxDebugPattern = 53;

// Bus transfer limits and framing.
constexpr std::size_t kMaxWrite = 512;
// Checked after a fixed-format read has been rounded up to whole blocks, so with 60-byte blocks a
// request for 301 bytes becomes 360 and passes, while 361 becomes 420 and is refused.
constexpr std::size_t kMaxRead = 360;
constexpr std::size_t kTransferHeader = 4;  // write length, read length (bytes 6 to 9)
constexpr std::size_t kStreamHeader = 2;    // stream length (bytes 6 and 7)
constexpr std::size_t kSpan = 57;           // bytes 6 to 62 of a full report
constexpr std::size_t kEchoReplyData = 57;

// These commands may span several reports, so they are the ones that may leave a half-collected
// transfer_ in place between reports.
bool isTransfer(std::uint8_t command) {
    return command == kSpiTransfer || command == kI2cTransfer || command == kSpiFirmware ||
           command == kI2cFixedTransfer;
}

std::size_t bigEndian16(const Report& r, std::size_t at) {
    // High byte first: 0x01 0x2C gives 300. Only the transfer lengths use this order; the
    // write-read delay and the OTP address arrive low byte first.
    return static_cast<std::size_t>(r[at] << 8 | r[at + 1]);
}

// Replies of a 0x20/0x21 transfer: 57 data bytes each after the sequence byte.
std::vector<Report> echoReplies(std::uint8_t command, const std::vector<std::uint8_t>& data) {
    std::vector<Report> out;
    std::size_t at = 0;
    do {
        // The loop body runs at least once, so a transfer that reads nothing still gets one reply,
        // holding just the sequence byte. 120 bytes of data become replies of 57, 57 and 6 bytes.
        const std::size_t n = std::min(kEchoReplyData, data.size() - at);
        std::vector<std::uint8_t> payload;
        payload.reserve(n + 1);
        // The sequence byte tells a first reply (0) from a continuation (1); it does not count up,
        // so three replies carry 0, 1, 1.
        payload.push_back(at == 0 ? 0 : 1);
        payload.insert(payload.end(), data.begin() + static_cast<std::ptrdiff_t>(at),
                       data.begin() + static_cast<std::ptrdiff_t>(at + n));
        out.push_back(makeReply(command, payload));
        at += n;
    } while (at < data.size());
    return out;
}

// Replies of a 0x23 transfer: whole 60-byte blocks.
std::vector<Report> fixedReplies(const std::vector<std::uint8_t>& data) {
    std::vector<Report> out;
    std::size_t at = 0;
    do {
        // As in echoReplies, empty data still yields one reply. The caller has already sized the
        // data to a multiple of the block size, so 120 bytes give two full blocks.
        const std::size_t n = std::min(kFixedDataSize, data.size() - at);
        out.push_back(makeFixedFormatReply(std::span(data).subspan(at, n)));
        at += n;
    } while (at < data.size());
    return out;
}

std::vector<Report> one(const Report& r) {
    return {r};
}
std::vector<Report> ack() {
    return one(makeAck());
}
std::vector<Report> error(std::uint8_t code) {
    return one(makeError(code));
}

std::vector<Report> echo(std::uint8_t command, std::initializer_list<std::uint8_t> data) {
    const std::vector<std::uint8_t> bytes(data);
    return one(makeReply(command, bytes));
}

// The checksum index each fixed-size command must carry.
std::optional<std::size_t> fixedLength(std::uint8_t command) {
    // Arguments start at byte 5 and the checksum follows the last one, so the index is 5 plus the
    // number of argument bytes. Commands of variable length, and unknown ones, give nullopt and
    // are left to their handlers.
    switch (command) {
        case kGetVersion:
        case kGetInterface:
        case kGetSlaveAddr:
        case kGetI2cClock:
        case kGetByteDelay:
        case kGetWrDelay:
        case kGetSpi:
        case kGetCsMode:
        case kGetTouchMode:
        case kGetTouchCycle:
        case kEnterUpdate:
        case kExitUpdate:
            return 5;
        case kSetInterface:
        case kSetSlaveAddr:
        case kSetI2cClock:
        case kSetByteDelay:
        case kSetCsMode:
        case kSetPower:
        case kSetVpp:
        case kSetTouchMode:
        case kSetTouchCycle:
            return 6;
        case kSetWrDelay:
        case kSetSpi:
            return 7;
        case kSetPins:
        case kSetLeds:
            return 8;
        default:
            return std::nullopt;
    }
}

}  // namespace

SimBoard::SimBoard(const BoardConfig& config)
    : SimDevice(config.vendorId, config.productId),
      fwMajor_(config.firmwareMajor),
      fwMinor_(config.firmwareMinor) {
    setOnRootHubPort(config.onRootHubPort);
}

BoardSettings SimBoard::settings() const {
    std::lock_guard lock(mutex());
    return settings_;
}

void SimBoard::setSettings(const BoardSettings& settings) {
    std::lock_guard lock(mutex());
    settings_ = settings;
    // The attached SPI device learns the mode through this callback, so replacing the settings has
    // to announce it just as kSetSpi does.
    if (spi_) {
        spi_->onSpiMode(settings_.spiMode);
    }
}

std::array<std::uint8_t, 3> SimBoard::pins() const {
    std::lock_guard lock(mutex());
    return pins_;
}

bool SimBoard::power() const {
    std::lock_guard lock(mutex());
    return power_;
}

std::vector<PinChange> SimBoard::pinLog() const {
    std::lock_guard lock(mutex());
    return pinLog_;
}

void SimBoard::clearPinLog() {
    std::lock_guard lock(mutex());
    pinLog_.clear();
}

void SimBoard::logPins(PinChange::Command command) {
    // When the log is full, the older half goes in one step, so the cost of shifting the vector is
    // not paid on each new entry.
    if (pinLog_.size() >= kPinLogCap) {
        pinLog_.erase(pinLog_.begin(), pinLog_.begin() + static_cast<std::ptrdiff_t>(kPinLogCap / 2));
    }
    // Records both pins_ and power_ as they are now, so a command must store its new value before
    // it calls this. The caller holds the mutex.
    pinLog_.push_back({platform::clock().nowMs(), command, pins_, power_});
}

std::uint8_t SimBoard::vpp() const {
    std::lock_guard lock(mutex());
    return vpp_;
}

std::array<std::uint8_t, 3> SimBoard::leds() const {
    std::lock_guard lock(mutex());
    return leds_;
}

std::vector<DebugEntry> SimBoard::debugEntries() const {
    std::lock_guard lock(mutex());
    return debugEntries_;
}

namespace {

bool otpChunkAt(std::size_t address) {
    // The address is widened to size_t, so adding the chunk size cannot wrap at 16 bits. A chunk
    // must be aligned and lie wholly inside the OTP area.
    return address % kOtpChunkSize == 0 && address + kOtpChunkSize <= kOtpSize;
}

}  // namespace

OtpChunk SimBoard::otpChunk(std::uint16_t address) const {
    OtpChunk chunk;
    // An address that is misaligned or out of range gives a chunk of 0xFF rather than an error.
    chunk.fill(0xFF);
    std::lock_guard lock(mutex());
    if (otpChunkAt(address)) {
        std::copy_n(otp_.begin() + address, kOtpChunkSize, chunk.begin());
    }
    return chunk;
}

std::vector<std::uint8_t> SimBoard::otp() const {
    std::lock_guard lock(mutex());
    return otp_;
}

void SimBoard::setOtpChunk(std::uint16_t address, const OtpChunk& chunk) {
    std::lock_guard lock(mutex());
    // Overwrites even a chunk that is already programmed, unlike the kOtp command, and marks it,
    // so a later write by the host is refused. A bad address is ignored.
    if (otpChunkAt(address)) {
        std::copy(chunk.begin(), chunk.end(), otp_.begin() + address);
        otpProgrammed_[address / kOtpChunkSize] = true;
    }
}

bool SimBoard::otpChunkProgrammed(std::uint16_t address) const {
    std::lock_guard lock(mutex());
    // The address check comes first, because it keeps the index into otpProgrammed_ within range.
    return otpChunkAt(address) && otpProgrammed_[address / kOtpChunkSize];
}

void SimBoard::setFirmwareVersion(std::uint8_t major, std::uint8_t minor) {
    std::lock_guard lock(mutex());
    fwMajor_ = major;
    fwMinor_ = minor;
}

std::pair<std::uint8_t, std::uint8_t> SimBoard::firmwareVersion() const {
    std::lock_guard lock(mutex());
    return {fwMajor_, fwMinor_};
}

void SimBoard::setReturnAfterEnteringUpdate(std::optional<std::int64_t> ms) {
    std::lock_guard lock(mutex());
    returnAfterEnter_ = ms;
}

void SimBoard::setReturnAfterLeavingUpdate(std::optional<std::int64_t> ms) {
    std::lock_guard lock(mutex());
    returnAfterExit_ = ms;
}

void SimBoard::setVersionAfterUpdate(std::uint8_t major, std::uint8_t minor) {
    std::lock_guard lock(mutex());
    // Stays set once given, so each later completed update reports this version instead of raising
    // the minor number.
    versionAfterUpdate_ = std::pair{major, minor};
}

bool SimBoard::inUpdateMode() const {
    std::lock_guard lock(mutex());
    return mode_ == Mode::Update;
}

std::vector<std::uint8_t> SimBoard::receivedImage() const {
    std::lock_guard lock(mutex());
    return image_;
}

bool SimBoard::imageComplete() const {
    std::lock_guard lock(mutex());
    return imageComplete_;
}

std::vector<std::uint8_t> SimBoard::installedImage() const {
    std::lock_guard lock(mutex());
    return installedImage_;
}

void SimBoard::attachI2c(std::uint8_t address, std::shared_ptr<BusDevice> device) {
    {
        std::lock_guard lock(mutex());
        i2c_[address] = std::move(device);
    }
    // kick() takes the device lock itself, so it is called after the inner scope has released it.
    // It wakes a waiting read, which then works out its next look with the new device included.
    kick();
}

void SimBoard::attachSpi(std::shared_ptr<BusDevice> device) {
    {
        std::lock_guard lock(mutex());
        spi_ = std::move(device);
        // A null device is allowed and leaves the SPI bus empty. A real one is told the current
        // mode at once, since it may have been set before the device was attached.
        if (spi_) {
            spi_->onSpiMode(settings_.spiMode);
        }
    }
    kick();
}

void SimBoard::detachAll() {
    std::lock_guard lock(mutex());
    i2c_.clear();
    spi_.reset();
}

void SimBoard::detachI2c(std::uint8_t address) {
    std::lock_guard lock(mutex());
    i2c_.erase(address);
}

std::shared_ptr<BusDevice> SimBoard::i2cDevice(std::uint8_t address) const {
    std::lock_guard lock(mutex());
    const auto it = i2c_.find(address);
    return it == i2c_.end() ? nullptr : it->second;
}

std::shared_ptr<BusDevice> SimBoard::spiDevice() const {
    std::lock_guard lock(mutex());
    return spi_;
}

std::vector<BusDevice*> SimBoard::busDevices() const {
    // One device may be attached at several I2C addresses or on both buses. The set keeps it to
    // one entry, so it hears each pin, power or mode event once.
    std::set<BusDevice*> seen;
    std::vector<BusDevice*> out;
    auto add = [&](BusDevice* d) {
        if (d && seen.insert(d).second) {
            out.push_back(d);
        }
    };
    // The raw pointers stay valid only while i2c_ and spi_ keep their owners, so callers must hold
    // the mutex for as long as they use the list.
    for (const auto& [address, d] : i2c_) {
        add(d.get());
    }
    add(spi_.get());
    return out;
}

std::vector<Report> SimBoard::handleOutputReport(const Report& r) {
    // The checksum index is range-checked before anything else relies on it, as checksumValid and
    // the handlers use it to tell where the data ends.
    if (r[0] != kReportId || r[1] != 0xFF || r[2] != 0xFF || r[3] < kMinChecksumIndex ||
        r[3] > kMaxChecksumIndex) {
        return error(board_error::kBadFrame);
    }
    if (!checksumValid(r)) {
        return error(board_error::kBadChecksum);
    }
    // A known command with the wrong number of arguments is refused here, so the simple cases in
    // handleNormal can read their argument bytes without checking the length.
    if (auto l = fixedLength(r[4]); l && *l != r[3]) {
        return error(board_error::kBadFrame);
    }
    // Any other command between two packets abandons a half-sent transfer. A frame refused above
    // returns earlier and leaves the collected data as it was.
    if (!isTransfer(r[4]) || mode_ != Mode::Normal) {
        transfer_.reset();
    }
    return mode_ == Mode::Update ? handleUpdateMode(r) : handleNormal(r);
}

std::vector<Report> SimBoard::handleNormal(const Report& r) {
    const std::uint8_t cmd = r[4];
    auto& s = settings_;
    switch (cmd) {
        case kGetVersion:
            return echo(cmd, {fwMajor_, fwMinor_});
        case kSetInterface:
            if (r[5] > 1) {
                return error(board_error::kBadArgument);
            }
            s.interface = r[5];
            return ack();
        case kGetInterface:
            return echo(cmd, {s.interface});
        case kSetSlaveAddr:
            s.slaveAddress = r[5];
            return ack();
        case kGetSlaveAddr:
            return echo(cmd, {s.slaveAddress});
        case kSetI2cClock:
            s.i2cClock = r[5];
            return ack();
        case kGetI2cClock:
            return echo(cmd, {s.i2cClock});
        case kSetByteDelay:
            s.i2cByteDelay = r[5];
            return ack();
        case kGetByteDelay:
            return echo(cmd, {s.i2cByteDelay});
        case kSetWrDelay:
            // Low byte first: 0x2C 0x01 gives 300, and kGetWrDelay sends it back in the same
            // order.
            s.i2cWriteReadDelay = static_cast<std::uint16_t>(r[5] | (r[6] << 8));
            return ack();
        case kGetWrDelay:
            return echo(cmd, {static_cast<std::uint8_t>(s.i2cWriteReadDelay & 0xFF),
                              static_cast<std::uint8_t>(s.i2cWriteReadDelay >> 8)});
        case kSetSpi:
            // Checked before either field is stored, so a refused command leaves the clock as well
            // as the mode unchanged.
            if (r[6] > 3) {
                return error(board_error::kBadArgument);
            }
            s.spiClock = r[5];
            s.spiMode = r[6];
            if (spi_) {
                spi_->onSpiMode(s.spiMode);
            }
            return ack();
        case kGetSpi:
            return echo(cmd, {s.spiClock, s.spiMode});
        case kSetCsMode:
            s.csMode = r[5];
            for (auto* d : busDevices()) {
                d->onCsMode(r[5]);
            }
            return ack();
        case kGetCsMode:
            return echo(cmd, {s.csMode});
        case kSetPins:
            // The state and the log are updated before the devices are told, so a callback runs
            // when the board already shows the new pins.
            pins_ = {r[5], r[6], r[7]};
            logPins(PinChange::Command::Pins);
            for (auto* d : busDevices()) {
                d->onPins(r[5], r[6], r[7]);
            }
            return ack();
        case kSetPower:
            power_ = r[5] != 0;
            logPins(PinChange::Command::Power);
            for (auto* d : busDevices()) {
                d->onPower(power_);
            }
            return ack();
        case kSetVpp:
            vpp_ = r[5];
            for (auto* d : busDevices()) {
                d->onVpp(vpp_);
            }
            return ack();
        case kSetLeds:
            leds_ = {r[5], r[6], r[7]};
            return ack();
        case kSetTouchMode:
            if (r[5] > 1) {
                return error(board_error::kBadArgument);
            }
            s.touchMode = r[5];
            // Restarts the polling period, so the first timed report comes a full touch cycle
            // after the command rather than at once.
            lastPollReportMs_ = platform::clock().nowMs();
            return ack();
        case kGetTouchMode:
            return echo(cmd, {s.touchMode});
        case kSetTouchCycle:
            s.touchCycle = r[5];
            return ack();
        case kGetTouchCycle:
            return echo(cmd, {s.touchCycle});
        case kSpiTransfer:
        case kI2cTransfer:
        case kSpiFirmware:
        case kI2cFixedTransfer:
            return handleBusTransfer(r);
        case kOtp:
            return handleOtp(r);
        case kDebugEntry:
            return handleDebugEntry(r);
        case kEnterUpdate:
            // A new update starts from nothing: leaving without packets installs nothing.
            image_.clear();
            imageStarted_ = false;
            imageComplete_ = false;
            // The board stays in normal mode for now; onAttachChanged applies the new mode when
            // the device comes back on the bus.
            modeAfterReenumeration_ = Mode::Update;
            requestReenumeration(returnAfterEnter_);
            return ack();
        case kUpdatePacket:
        case kExitUpdate:
            // These commands are known but belong to update mode, so the host gets a different
            // error from the one for an unknown command.
            return error(board_error::kWrongMode);
        default:
            return error(board_error::kUnknownCommand);
    }
}

std::vector<Report> SimBoard::handleBusTransfer(const Report& r) {
    const std::uint8_t cmd = r[4];
    const std::size_t l = r[3];
    // With a checksum index of 5 the frame has no sequence byte and r[5] is the checksum. 0xFF
    // sends it to the bad-frame branch instead of having the checksum taken for a sequence.
    const std::uint8_t sequence = l > 5 ? r[5] : 0xFF;
    if (sequence == 0) {
        // A packet with sequence 0 starts over, even if an earlier transfer was still waiting for
        // data.
        transfer_.reset();
        const std::size_t header = cmd == kSpiFirmware ? kStreamHeader : kTransferHeader;
        const std::size_t dataAt = 6 + header;
        // Must come before l - dataAt below, which is unsigned and would wrap for a frame too
        // short to hold the length fields.
        if (l < dataAt) {
            return error(board_error::kBadFrame);
        }
        Transfer t;
        t.command = cmd;
        t.writeLength = bigEndian16(r, 6);
        if (cmd == kSpiFirmware) {
            // A stream has no read part, so an empty one would do nothing and is refused.
            // readLength is not set on this path.
            if (t.writeLength == 0 || t.writeLength > kMaxWrite) {
                return error(board_error::kBadArgument);
            }
        } else {
            const std::size_t asked = bigEndian16(r, 8);
            t.readLength = asked;
            if (cmd == kI2cFixedTransfer) {
                // Rounds up to whole blocks: with 60-byte blocks, a request for 61 becomes (61 +
                // 59) / 60 * 60 = 120, and 0 stays 0.
                t.readLength = (asked + kFixedDataSize - 1) / kFixedDataSize * kFixedDataSize;
            }
            if (t.writeLength > kMaxWrite || t.readLength > kMaxRead || (t.writeLength == 0 && asked == 0)) {
                return error(board_error::kBadArgument);
            }
        }
        const std::size_t n = l - dataAt;
        // The first packet must carry as much as fits: up to 57 - 4 = 53 bytes for a transfer, or
        // 57 - 2 = 55 for a stream. A write of 100 bytes therefore starts with exactly 53.
        if (n != std::min(t.writeLength, kSpan - header)) {
            return error(board_error::kBadFrame);
        }
        t.data.assign(r.begin() + static_cast<std::ptrdiff_t>(dataAt),
                      r.begin() + static_cast<std::ptrdiff_t>(dataAt + n));
        transfer_ = std::move(t);
    } else if (sequence == 1 && transfer_ && transfer_->command == cmd) {
        const std::size_t n = l - 6;
        // A later packet must hold exactly what is left, up to 57 bytes, so the data cannot grow
        // past writeLength. After 53 of 100 bytes, only a packet of 47 is accepted; any other size
        // drops the transfer.
        if (n != std::min(transfer_->writeLength - transfer_->data.size(), kSpan)) {
            transfer_.reset();
            return error(board_error::kBadFrame);
        }
        transfer_->data.insert(transfer_->data.end(), r.begin() + 6,
                               r.begin() + static_cast<std::ptrdiff_t>(l));
    } else {
        transfer_.reset();
        return error(board_error::kBadFrame);
    }
    if (transfer_->data.size() < transfer_->writeLength) {
        return {};  // the rest of the write data is still to come
    }
    auto replies = runTransfer();
    // The board watches the interrupt line all the time, not only while the host waits for input:
    // a transfer that takes the chip's report releases the line at once, so the chip's next report
    // is a new edge however late the board next looks.
    if (!interruptLine()) {
        lastInterrupt_ = false;
    }
    return replies;
}

bool SimBoard::interruptLine() {
    bool line = false;
    for (auto* d : busDevices()) {
        // The device is asked before line is tested, so each one is queried even when an earlier
        // one has already raised the line. Swapping the operands would skip the later calls.
        line = d->interruptAsserted() || line;
    }
    return line;
}

std::vector<Report> SimBoard::runTransfer() {
    // Taken out of transfer_ before anything can fail, so each way out of this method leaves the
    // board ready for a new transfer.
    const Transfer t = std::move(*transfer_);
    transfer_.reset();
    if (faults().takeTransferFault(t.data)) {
        if (t.command == kSpiFirmware) {
            return error(board_error::kStreamRefused);
        }
        // An injected fault looks like a device that does not answer: a transfer with write data
        // fails in the write phase, a pure read in the read phase.
        const std::uint8_t code = t.data.empty() ? board_error::kI2cReadNack : board_error::kI2cWriteNack;
        return one(t.command == kI2cFixedTransfer ? makeFixedFormatError(code) : makeError(code));
    }
    switch (t.command) {
        case kSpiFirmware:
            // The stream is accepted only in chip-select mode 0; in any other mode it is refused
            // before the device sees the data.
            if (settings_.csMode != 0) {
                return error(board_error::kWrongMode);
            }
            // With no SPI device attached the stream still succeeds, as there is nothing to refuse
            // it.
            if (spi_ && !spi_->spiFirmwareStream(t.data)) {
                return error(board_error::kStreamRefused);
            }
            return one(makeReply(kSpiFirmware));
        case kSpiTransfer: {
            // Nobody drives the data line without a device: it reads 0xFF.
            auto in = spi_ ? spi_->spiTransfer(t.data, t.readLength) : std::vector<std::uint8_t>();
            // Also cuts an answer that is too long, so the host gets exactly the number of bytes
            // it asked for.
            in.resize(t.readLength, 0xFF);
            return echoReplies(kSpiTransfer, in);
        }
        default: {
            const bool fixed = t.command == kI2cFixedTransfer;
            std::optional<std::vector<std::uint8_t>> in;
            // The target is the slave address in the settings, not part of the transfer itself. An
            // address with no device, or with a null one, leaves in empty and is answered as a
            // NACK below.
            if (auto it = i2c_.find(settings_.slaveAddress); it != i2c_.end() && it->second) {
                in = it->second->i2cTransfer(t.data, t.readLength);
            }
            if (!in) {
                const std::uint8_t code =
                    t.data.empty() ? board_error::kI2cReadNack : board_error::kI2cWriteNack;
                return one(fixed ? makeFixedFormatError(code) : makeError(code));
            }
            // A device that acknowledged but returned too few bytes is padded with 0xFF; for a
            // fixed-format read this also fills the last block.
            in->resize(t.readLength, 0xFF);
            return fixed ? fixedReplies(*in) : echoReplies(kI2cTransfer, *in);
        }
    }
}

std::vector<Report> SimBoard::handleOtp(const Report& r) {
    constexpr std::uint8_t kOtpTypes = 3;
    const std::uint8_t type = r[5];
    const std::uint8_t op = r[6];
    const std::uint16_t address = static_cast<std::uint16_t>(r[7] | (r[8] << 8));
    // Operation 0 writes and carries a chunk from byte 9 on; operation 1 reads and ends after the
    // address. Other operations pass this length check and are refused as bad arguments next.
    if ((op == 0 && r[3] != 9 + kOtpChunkSize) || (op == 1 && r[3] != 9)) {
        return error(board_error::kBadFrame);
    }
    // The address must be checked before the iterator and index below are formed from it. The type
    // is only checked and echoed; the address alone selects the chunk.
    if (op > 1 || type >= kOtpTypes || !otpChunkAt(address)) {
        return error(board_error::kBadArgument);
    }
    std::vector<std::uint8_t> data{op, type, r[7], r[8]};
    const auto chunk = otp_.begin() + address;
    const std::size_t index = address / kOtpChunkSize;
    if (op == 0) {
        // A chunk can be programmed once. A second write is refused even if its data is the same,
        // and the stored bytes stay as they are.
        if (otpProgrammed_[index]) {
            return error(board_error::kOtpProgrammed);
        }
        std::copy_n(r.begin() + 9, kOtpChunkSize, chunk);
        otpProgrammed_[index] = true;
    } else {
        // A read returns the chunk after the four header bytes, while a write is answered with the
        // header alone.
        data.insert(data.end(), chunk, chunk + static_cast<std::ptrdiff_t>(kOtpChunkSize));
    }
    return one(makeReply(kOtp, data));
}

std::vector<Report> SimBoard::handleDebugEntry(const Report& r) {
    const std::size_t n = r[6];
    // The checksum index must match the pattern length: for n = 4 the pattern takes bytes 7 to 10,
    // the three single bytes 11 to 13, and the checksum sits at 14. This bounds the reads below.
    if (r[5] != 0 || n > kMaxDebugPattern || r[3] != n + 10) {
        return error(board_error::kBadFrame);
    }
    DebugEntry e;
    e.pattern.assign(r.begin() + 7, r.begin() + 7 + static_cast<std::ptrdiff_t>(n));
    e.b = r[7 + n];
    e.c = r[8 + n];
    e.d = r[9 + n];
    // The devices are told before the entry is moved into the log, since the move empties the
    // pattern.
    for (auto* d : busDevices()) {
        d->onDebugModeEntry(e.pattern, e.b, e.c, e.d);
    }
    debugEntries_.push_back(std::move(e));
    return ack();
}

std::vector<Report> SimBoard::handleUpdateMode(const Report& r) {
    switch (r[4]) {
        case kEnterUpdate:
            // The board is already in update mode, so this is acknowledged without a new
            // re-enumeration and without touching an image in progress.
            return ack();
        case kUpdatePacket: {
            const std::uint8_t phase = r[5];
            // Wraps to a huge value when the checksum index is below 6, but the check on the next
            // line returns before n is used. An index of 7 is the smallest accepted and means one
            // data byte.
            const std::size_t n = r[3] - 6u;
            if (r[3] < 7) {
                return error(board_error::kBadFrame);
            }
            if (phase > 2) {
                return error(board_error::kBadArgument);
            }
            // An image is open from its first packet until its end packet. A middle packet outside
            // that span is refused, while an end packet then counts as a whole image.
            const bool open = imageStarted_ && !imageComplete_;
            if (phase == 0 || (phase == 2 && !open)) {
                // A first packet starts an image; so does an end packet on its own, which carries a
                // whole image of up to one packet.
                image_.clear();
                imageStarted_ = true;
                imageComplete_ = false;
            } else if (!open) {
                return error(board_error::kWrongMode);
            }
            // Packets carry no offset, so the image is simply the data in order of arrival.
            image_.insert(image_.end(), r.begin() + 6, r.begin() + 6 + static_cast<std::ptrdiff_t>(n));
            if (phase == 2) {
                imageComplete_ = true;
            }
            return echo(kUpdatePacket, {phase});
        }
        case kExitUpdate:
            // Leaving with an unfinished image installs nothing and keeps the old version. A
            // finished one takes the version set by setVersionAfterUpdate or else raises the minor
            // number, so 1.4 becomes 1.5.
            if (imageComplete_) {
                installedImage_ = image_;
                if (versionAfterUpdate_) {
                    std::tie(fwMajor_, fwMinor_) = *versionAfterUpdate_;
                } else {
                    ++fwMinor_;
                }
            }
            modeAfterReenumeration_ = Mode::Normal;
            requestReenumeration(returnAfterExit_);
            return ack();
        default:
            // Everything else, kGetVersion included, is refused until the board has returned to
            // normal mode.
            return error(board_error::kWrongMode);
    }
}

std::optional<Report> SimBoard::spontaneousReport() {
    if (mode_ != Mode::Normal) {
        return std::nullopt;
    }
    if (settings_.touchMode == 0) {
        const std::int64_t now = platform::clock().nowMs();
        // A cycle of 0 counts as 1 ms, so reads cannot receive touch reports without any time
        // passing between them. nextSpontaneousMs uses the same minimum.
        const std::int64_t cycle = std::max<std::int64_t>(1, settings_.touchCycle);
        if (now - lastPollReportMs_ >= cycle) {
            // Counts from now rather than from the time the report was due, so a late look yields
            // one report and not a burst to catch up.
            lastPollReportMs_ = now;
            return makeTouchReady();
        }
        return std::nullopt;
    }
    const bool line = interruptLine();
    // In interrupt mode only a rise of the line is reported. While it stays up, further looks
    // return nothing.
    const bool edge = line && !lastInterrupt_;
    lastInterrupt_ = line;
    return edge ? std::optional<Report>(makeTouchReady()) : std::nullopt;
}

// Tells a waiting read when to look again, in milliseconds of the platform clock, so it has to
// follow the same conditions as spontaneousReport. With nullopt the read sleeps until it is woken
// or times out.
std::optional<std::int64_t> SimBoard::nextSpontaneousMs() {
    if (mode_ != Mode::Normal) {
        return std::nullopt;
    }
    if (settings_.touchMode == 0) {
        return lastPollReportMs_ + std::max<std::int64_t>(1, settings_.touchCycle);
    }
    // A raised line stays raised until a transfer takes the chip's report; only a new rise counts.
    if (lastInterrupt_) {
        return std::nullopt;
    }
    std::optional<std::int64_t> earliest;
    for (auto* d : busDevices()) {
        // Devices that expect no interrupt give no time and are skipped; the earliest of the
        // others decides when to look.
        if (const auto due = d->nextInterruptCheckMs(); due && (!earliest || *due < *earliest)) {
            earliest = due;
        }
    }
    return earliest;
}

void SimBoard::onAttachChanged(bool attached) {
    // The pending mode is applied on arrival, not on removal. A plain unplug and replug has none
    // pending, so a board in update mode comes back in update mode.
    if (attached && modeAfterReenumeration_) {
        mode_ = *modeAfterReenumeration_;
        modeAfterReenumeration_.reset();
    }
    // Runs on removal as well as arrival: a line that is up after the return counts as a new rise,
    // and data collected before the break cannot be continued.
    lastInterrupt_ = false;
    transfer_.reset();
}

}  // namespace sim
