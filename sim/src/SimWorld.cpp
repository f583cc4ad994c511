/*
 * Holds the simulated devices that count as connected to the machine and tells listeners when one
 * arrives or leaves. reset() builds the default set, addDevice() and remove() change the list,
 * while unplug() and plug() only switch the presence of a device that stays listed. mutex_ guards
 * the list, the listeners, the chip family and the epoch; it is released before listeners run, so
 * they may call back in. Emptying the world advances the epoch, which cancels returns that
 * leaveAndReturn() has scheduled.
 */
#include "sim/SimWorld.h"

#include "Later.h"
#include "chip/ChipConstants.h"
#include "sim/chips/AdaptiveChip.h"
#include "sim/chips/SelfCapRegisters.h"
#include "sim/panels/Win7Panel.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iostream>

namespace sim {

namespace {

// A configuration block as the factory leaves it: slave address 0x70, 3.3 V I/O, factory id 1 and
// two names, each field followed by its complement; the rest erased.
std::vector<std::uint8_t> demoConfigBlock() {
    std::vector<std::uint8_t> block(chip::boot::kConfigBlockSize, 0xFF);
    // Writes a value and its complement side by side: 0x70 gives 70 8F, and 1 gives 01 FE. The
    // cast is needed because ~ works on a promoted int.
    const auto field = [&](std::size_t at, std::uint8_t value) {
        block[at] = value;
        block[at + 1] = static_cast<std::uint8_t>(~value);
    };
    field(0, kDefaultChipAddress);
    field(2, 0);
    field(4, 1);
    // Names are zero-terminated and have no complement. The terminator is written explicitly since
    // the block is filled with 0xFF: "DEMO-PANEL" takes 0x20 to 0x29 and its zero goes to 0x2A.
    const auto name = [&](std::size_t at, const char* text) {
        const std::size_t n = std::strlen(text);
        std::copy_n(text, n, block.begin() + static_cast<std::ptrdiff_t>(at));
        block[at + n] = 0;
    };
    name(0x20, "DEMO-PANEL");
    name(0x42, "SIMULATED");
    return block;
}

constexpr std::size_t kChipVersionByte = 6;
constexpr std::uint8_t kDemoChipVersion = 0x6C;  // "C"

}  // namespace

// An unknown family in the environment is reported with the known names and otherwise ignored, so
// the world still comes up. An empty variable counts as unset.
SimWorld::SimWorld() : later_(std::make_unique<Later>()) {
    if (const char* family = std::getenv(kChipFamilyVariable); family && *family) {
        if (!setDefaultChipFamily(family)) {
            std::cerr << kChipFamilyVariable << ": no simulated chip family \"" << family << "\"; known:";
            for (auto name : RomConfig::familyNames()) {
                std::cerr << ' ' << name;
            }
            std::cerr << '\n';
        }
    }
}

SimWorld::~SimWorld() = default;

std::shared_ptr<SimWorld> SimWorld::shared() {
    // Clients (the bridge library's transport) keep their own reference, so the world outlives
    // them however the process tears its statics down.
    static const std::shared_ptr<SimWorld> instance = [] {
        std::shared_ptr<SimWorld> w(new SimWorld());
        // Not done in the constructor, because reset() calls shared_from_this(), which works only
        // once a shared_ptr owns the world.
        w->reset();
        return w;
    }();
    return instance;
}

SimWorld& world() {
    return *SimWorld::shared();
}

// Empties the list without notifying listeners. The epoch moves in the same locked step as the
// swap, and presence is switched off after the lock is released.
void SimWorld::removeAllQuietly() {
    std::vector<std::shared_ptr<SimDevice>> gone;
    {
        std::lock_guard lock(mutex_);
        gone.swap(devices_);
        ++epoch_;
    }
    for (auto& d : gone) {
        d->setPresence(false);
    }
}

// Replaces everything with one board and two panels, again without notifying. nextPath_ keeps
// counting, so paths handed out earlier do not come back.
void SimWorld::reset() {
    removeAllQuietly();
    auto board = std::make_shared<SimBoard>(BoardConfig{});
    // A panel to look at whatever protocol is chosen: fingers from the default scenario.
    auto chip = std::make_shared<AdaptiveChip>();
    if (const auto family = RomConfig::forFamily(defaultChipFamily())) {
        chip->setFamily(*family);
    }
    // The self-capacitance families answer the raw-data reads with their channel values.
    if (const auto variant = selfCapVariantOfFamily(defaultChipFamily())) {
        for (auto v : {FramedVariant::Corvana, FramedVariant::Velmar, FramedVariant::Kzt}) {
            chip->framed(v)->setSelfCapacitance(true);
            chip->framed(v)->setSelfCapVariant(*variant);
        }
    }
    const auto block = demoConfigBlock();
    chip->forEachRom([&](ChipRom& rom) {
        rom.setFlash(chip::boot::kConfigBlockAddress, block);
        rom.setInfo(kChipVersionByte, std::vector<std::uint8_t>{kDemoChipVersion});
    });
    // Everything attached comes from the one chip object: itself at the default address, its
    // pinned form and its flash-mode port at two further addresses, and itself again on SPI.
    board->attachI2c(kDefaultChipAddress, chip);
    board->attachI2c(kVelmarChipAddress, chip->pinnedTo(AdaptiveChip::Personality::Velmar));
    board->attachI2c(chip::rom::kFlashModeAddress, chip->flashModePort());
    chip->pinSpiMode(kVelmarSpiMode, AdaptiveChip::Personality::Velmar);
    board->attachSpi(chip);
    // The order carries over to devices_, and board() and panel() count in it.
    std::vector<std::shared_ptr<SimDevice>> defaults{board};
    for (auto [pid, layout] : {std::pair{kSerialPanelProductId, Win7Layout::Serial},
                               std::pair{kParallelPanelProductId, Win7Layout::Parallel}}) {
        defaults.push_back(std::make_shared<Win7Panel>(
            PanelConfig{
                .vendorId = kDefaultPanelVendorId, .productId = pid, .maxPoints = kDefaultPanelPoints},
            layout));
    }
    std::lock_guard lock(mutex_);
    for (auto& d : defaults) {
        d->bindToWorld(shared_from_this(), "sim:" + std::to_string(nextPath_++));
        d->setPresence(true);
        devices_.push_back(d);
    }
}

void SimWorld::wakeReaders() {
    // Works on the copy from devices(), so mutex_ is not held during kick().
    for (const auto& d : devices()) {
        d->kick();
    }
}

void SimWorld::clear() {
    removeAllQuietly();
}

std::shared_ptr<SimBoard> SimWorld::addBoard(const BoardConfig& config) {
    auto board = std::make_shared<SimBoard>(config);
    addDevice(board);
    return board;
}

std::shared_ptr<SimUsbPanel> SimWorld::addPanel(const PanelConfig& config) {
    auto panel = std::make_shared<SimUsbPanel>(config);
    addDevice(panel);
    return panel;
}

// Listing comes first, then presence, then the notice, so a listener that asks for
// presentDevices() already finds the new device.
void SimWorld::addDevice(const std::shared_ptr<SimDevice>& device) {
    {
        std::lock_guard lock(mutex_);
        device->bindToWorld(shared_from_this(), "sim:" + std::to_string(nextPath_++));
        devices_.push_back(device);
    }
    device->setPresence(true);
    notify(true);
}

void SimWorld::remove(const std::shared_ptr<SimDevice>& device) {
    bool present = false;
    {
        std::lock_guard lock(mutex_);
        auto it = std::find(devices_.begin(), devices_.end(), device);
        if (it == devices_.end()) {
            return;
        }
        devices_.erase(it);
        // Read before presence is switched off. A device that was already unplugged had its
        // departure announced then, so removing it sends no second notice.
        present = device->attached();
    }
    device->setPresence(false);
    if (present) {
        notify(false);
    }
}

// The device stays in devices_ and keeps its path and position, ready for plug(). Unplugging it
// twice notifies once.
void SimWorld::unplug(const std::shared_ptr<SimDevice>& device) {
    if (!device->attached()) {
        return;
    }
    device->setPresence(false);
    notify(false);
}

void SimWorld::plug(const std::shared_ptr<SimDevice>& device) {
    if (device->attached()) {
        return;
    }
    {
        std::lock_guard lock(mutex_);
        // A device that was removed in the meantime, for instance while its delayed return was
        // pending, must not come back.
        if (std::find(devices_.begin(), devices_.end(), device) == devices_.end()) {
            return;
        }
    }
    device->setPresence(true);
    notify(true);
}

void SimWorld::reenumerate(const std::shared_ptr<SimDevice>& device) {
    unplug(device);
    plug(device);
}

// Without a delay value the device stays away; zero or less brings it back before this returns; a
// positive value schedules the return.
void SimWorld::leaveAndReturn(const std::shared_ptr<SimDevice>& device,
                              std::optional<std::int64_t> backAfterMs) {
    unplug(device);
    if (!backAfterMs) {
        return;
    }
    if (*backAfterMs <= 0) {
        plug(device);
        return;
    }
    std::uint64_t epoch = 0;
    {
        std::lock_guard lock(mutex_);
        epoch = epoch_;
    }
    // The world is captured weakly because it owns later_, and a waiting task should not keep it
    // alive. The device is held strongly so that it lasts until the task runs.
    later_->run(*backAfterMs, [world = weak_from_this(), device, epoch] {
        auto w = world.lock();
        if (!w) {
            return;
        }
        {
            std::lock_guard lock(w->mutex_);
            // If the task was scheduled at epoch 4 and reset() has since made it 5, the return is
            // dropped. The lock ends before plug(), which takes it again.
            if (w->epoch_ != epoch) {
                return;
            }
        }
        w->plug(device);
    });
}

// An empty name clears the choice. Devices that exist keep their family; the new one is used at
// the next reset().
bool SimWorld::setDefaultChipFamily(const std::string& name) {
    if (!name.empty() && !RomConfig::forFamily(name)) {
        return false;
    }
    std::lock_guard lock(mutex_);
    chipFamily_ = name;
    return true;
}

std::string SimWorld::defaultChipFamily() const {
    std::lock_guard lock(mutex_);
    return chipFamily_;
}

std::vector<std::shared_ptr<SimDevice>> SimWorld::devices() const {
    std::lock_guard lock(mutex_);
    return devices_;
}

std::vector<std::shared_ptr<SimDevice>> SimWorld::presentDevices() const {
    std::vector<std::shared_ptr<SimDevice>> out;
    std::lock_guard lock(mutex_);
    for (const auto& d : devices_) {
        if (d->attached()) {
            out.push_back(d);
        }
    }
    return out;
}

// Finds unplugged devices too, since they stay listed; null if no path matches.
std::shared_ptr<SimDevice> SimWorld::find(const std::string& path) const {
    std::lock_guard lock(mutex_);
    for (const auto& d : devices_) {
        if (d->path() == path) {
            return d;
        }
    }
    return nullptr;
}

namespace {

// The index counts only devices of type T. In a list of board, panel A, panel B, index 1 for
// panels skips the board, passes A and returns B; an index past the last match gives null.
template <typename T>
std::shared_ptr<T> nth(const std::vector<std::shared_ptr<SimDevice>>& devices, std::size_t index) {
    for (const auto& d : devices) {
        if (auto t = std::dynamic_pointer_cast<T>(d)) {
            if (index == 0) {
                return t;
            }
            --index;
        }
    }
    return nullptr;
}

}  // namespace

std::shared_ptr<SimBoard> SimWorld::board(std::size_t index) const {
    std::lock_guard lock(mutex_);
    return nth<SimBoard>(devices_, index);
}

std::shared_ptr<SimUsbPanel> SimWorld::panel(std::size_t index) const {
    std::lock_guard lock(mutex_);
    return nth<SimUsbPanel>(devices_, index);
}

int SimWorld::addListener(Listener listener) {
    std::lock_guard lock(mutex_);
    const int id = nextListener_++;
    listeners_.emplace(id, std::move(listener));
    return id;
}

void SimWorld::removeListener(int id) {
    std::lock_guard lock(mutex_);
    listeners_.erase(id);
}

void SimWorld::notify(bool arrived) {
    // Copied so that listeners run unlocked and may add or remove listeners. One removed after the
    // copy is made can still get this call.
    std::vector<Listener> copy;
    {
        std::lock_guard lock(mutex_);
        for (const auto& [id, l] : listeners_) {
            copy.push_back(l);
        }
    }
    for (const auto& l : copy) {
        l(arrived);
    }
}

}  // namespace sim
