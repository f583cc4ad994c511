#include "sim/SimBoard.h"

#include "platform/Clock.h"

#include <algorithm>
#include <set>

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
constexpr std::size_t kMaxDebugPattern = 53;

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
    for (auto& area : otp_) {
        area.assign(kOtpAreaSize, 0xFF);
    }
}

BoardSettings SimBoard::settings() const {
    std::lock_guard lock(mutex());
    return settings_;
}

void SimBoard::setSettings(const BoardSettings& settings) {
    std::lock_guard lock(mutex());
    settings_ = settings;
}

std::array<std::uint8_t, 3> SimBoard::pins() const {
    std::lock_guard lock(mutex());
    return pins_;
}

bool SimBoard::power() const {
    std::lock_guard lock(mutex());
    return power_;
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

OtpRow SimBoard::otpRow(int area, std::uint16_t address) const {
    OtpRow row;
    row.fill(0xFF);
    std::lock_guard lock(mutex());
    if (area >= 0 && area < kOtpAreas && address + kOtpRowSize <= kOtpAreaSize) {
        std::copy_n(otp_[area].begin() + address, kOtpRowSize, row.begin());
    }
    return row;
}

void SimBoard::setOtpRow(int area, std::uint16_t address, const OtpRow& row) {
    std::lock_guard lock(mutex());
    if (area >= 0 && area < kOtpAreas && address + kOtpRowSize <= kOtpAreaSize) {
        std::copy(row.begin(), row.end(), otp_[area].begin() + address);
    }
}

void SimBoard::setFirmwareVersion(std::uint8_t major, std::uint8_t minor) {
    std::lock_guard lock(mutex());
    fwMajor_ = major;
    fwMinor_ = minor;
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
    kick();
}

void SimBoard::attachSpi(std::shared_ptr<BusDevice> device) {
    {
        std::lock_guard lock(mutex());
        spi_ = std::move(device);
    }
    kick();
}

void SimBoard::detachAll() {
    std::lock_guard lock(mutex());
    i2c_.clear();
    spi_.reset();
}

std::vector<BusDevice*> SimBoard::busDevices() const {
    std::set<BusDevice*> seen;
    std::vector<BusDevice*> out;
    auto add = [&](BusDevice* d) {
        if (d && seen.insert(d).second) {
            out.push_back(d);
        }
    };
    for (const auto& [address, d] : i2c_) {
        add(d.get());
    }
    add(spi_.get());
    return out;
}

std::vector<Report> SimBoard::handleOutputReport(const Report& r) {
    if (r[0] != kReportId || r[1] != 0xFF || r[2] != 0xFF || r[3] < kMinChecksumIndex ||
        r[3] > kMaxChecksumIndex) {
        return error(board_error::kBadFrame);
    }
    if (!checksumValid(r)) {
        return error(board_error::kBadChecksum);
    }
    if (auto l = fixedLength(r[4]); l && *l != r[3]) {
        return error(board_error::kBadFrame);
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
            s.i2cWriteReadDelay = static_cast<std::uint16_t>(r[5] | (r[6] << 8));
            return ack();
        case kGetWrDelay:
            return echo(cmd, {static_cast<std::uint8_t>(s.i2cWriteReadDelay & 0xFF),
                              static_cast<std::uint8_t>(s.i2cWriteReadDelay >> 8)});
        case kSetSpi:
            if (r[6] > 3) {
                return error(board_error::kBadArgument);
            }
            s.spiClock = r[5];
            s.spiMode = r[6];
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
            pins_ = {r[5], r[6], r[7]};
            for (auto* d : busDevices()) {
                d->onPins(r[5], r[6], r[7]);
            }
            return ack();
        case kSetPower:
            power_ = r[5] != 0;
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
            modeAfterReenumeration_ = Mode::Update;
            requestReenumeration();
            return ack();
        case kUpdatePacket:
        case kExitUpdate:
            return error(board_error::kWrongMode);
        default:
            return error(board_error::kUnknownCommand);
    }
}

std::vector<Report> SimBoard::handleBusTransfer(const Report&) {
    // Transfers to the chips on the bus are not routed by this board model.
    return error(board_error::kUnknownCommand);
}

std::vector<Report> SimBoard::handleOtp(const Report& r) {
    const std::uint8_t area = r[5];
    const std::uint8_t op = r[6];
    const std::uint16_t address = static_cast<std::uint16_t>(r[7] | (r[8] << 8));
    if ((op == 0 && r[3] != 9 + kOtpRowSize) || (op == 1 && r[3] != 9)) {
        return error(board_error::kBadFrame);
    }
    if (op > 1 || area >= kOtpAreas || address % kOtpRowSize != 0 || address + kOtpRowSize > kOtpAreaSize) {
        return error(board_error::kBadArgument);
    }
    std::vector<std::uint8_t> data{op, area, r[7], r[8]};
    auto row = otp_[area].begin() + address;
    if (op == 0) {
        std::copy_n(r.begin() + 9, kOtpRowSize, row);
    } else {
        data.insert(data.end(), row, row + kOtpRowSize);
    }
    return one(makeReply(kOtp, data));
}

std::vector<Report> SimBoard::handleDebugEntry(const Report& r) {
    const std::size_t n = r[6];
    if (r[5] != 0 || n > kMaxDebugPattern || r[3] != n + 10) {
        return error(board_error::kBadFrame);
    }
    DebugEntry e;
    e.pattern.assign(r.begin() + 7, r.begin() + 7 + static_cast<std::ptrdiff_t>(n));
    e.b = r[7 + n];
    e.c = r[8 + n];
    e.d = r[9 + n];
    for (auto* d : busDevices()) {
        d->onDebugModeEntry(e.pattern, e.b, e.c, e.d);
    }
    debugEntries_.push_back(std::move(e));
    return ack();
}

std::vector<Report> SimBoard::handleUpdateMode(const Report& r) {
    switch (r[4]) {
        case kEnterUpdate:
            return ack();
        case kUpdatePacket: {
            const std::uint8_t phase = r[5];
            const std::size_t n = r[3] - 6u;
            if (r[3] < 7) {
                return error(board_error::kBadFrame);
            }
            if (phase > 2) {
                return error(board_error::kBadArgument);
            }
            if (phase == 0) {
                image_.clear();
                imageStarted_ = true;
                imageComplete_ = false;
            } else if (!imageStarted_ || imageComplete_) {
                return error(board_error::kWrongMode);
            }
            image_.insert(image_.end(), r.begin() + 6, r.begin() + 6 + static_cast<std::ptrdiff_t>(n));
            if (phase == 2) {
                imageComplete_ = true;
            }
            return echo(kUpdatePacket, {phase});
        }
        case kExitUpdate:
            if (imageComplete_) {
                installedImage_ = image_;
            }
            modeAfterReenumeration_ = Mode::Normal;
            requestReenumeration();
            return ack();
        default:
            return error(board_error::kWrongMode);
    }
}

std::optional<Report> SimBoard::spontaneousReport() {
    if (mode_ != Mode::Normal) {
        return std::nullopt;
    }
    if (settings_.touchMode == 0) {
        const std::int64_t now = platform::clock().nowMs();
        const std::int64_t cycle = std::max<std::int64_t>(1, settings_.touchCycle);
        if (now - lastPollReportMs_ >= cycle) {
            lastPollReportMs_ = now;
            return makeTouchReady();
        }
        return std::nullopt;
    }
    bool line = false;
    for (auto* d : busDevices()) {
        line = d->interruptAsserted() || line;
    }
    const bool edge = line && !lastInterrupt_;
    lastInterrupt_ = line;
    return edge ? std::optional<Report>(makeTouchReady()) : std::nullopt;
}

bool SimBoard::wantsPolling() const {
    return mode_ == Mode::Normal && (settings_.touchMode == 0 || !i2c_.empty() || spi_ != nullptr);
}

void SimBoard::onAttachChanged(bool attached) {
    if (attached && modeAfterReenumeration_) {
        mode_ = *modeAfterReenumeration_;
        modeAfterReenumeration_.reset();
    }
    lastInterrupt_ = false;
}

}  // namespace sim
