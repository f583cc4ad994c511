#include "sim/SimWorld.h"

#include "sim/chips/AdaptiveChip.h"
#include "sim/panels/Win7Panel.h"

#include <algorithm>

namespace sim {

std::shared_ptr<SimWorld> SimWorld::shared() {
    // Clients (the bridge library's transport) keep their own reference, so the world outlives
    // them however the process tears its statics down.
    static const std::shared_ptr<SimWorld> instance = [] {
        std::shared_ptr<SimWorld> w(new SimWorld());
        w->reset();
        return w;
    }();
    return instance;
}

SimWorld& world() {
    return *SimWorld::shared();
}

void SimWorld::removeAllQuietly() {
    std::vector<std::shared_ptr<SimDevice>> gone;
    {
        std::lock_guard lock(mutex_);
        gone.swap(devices_);
    }
    for (auto& d : gone) {
        d->setPresence(false);
    }
}

void SimWorld::reset() {
    removeAllQuietly();
    auto board = std::make_shared<SimBoard>(BoardConfig{});
    // A panel to look at whatever protocol is chosen: fingers from the default scenario.
    auto chip = std::make_shared<AdaptiveChip>();
    board->attachI2c(kDefaultChipAddress, chip);
    board->attachI2c(kVelmarChipAddress, chip->pinnedTo(AdaptiveChip::Personality::Velmar));
    board->attachSpi(chip);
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
        present = device->attached();
    }
    device->setPresence(false);
    if (present) {
        notify(false);
    }
}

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
