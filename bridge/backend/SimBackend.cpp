// The simulated transport: the devices of the process-wide simulator world.

#include "Backends.h"

#include "platform/Clock.h"
#include "sim/SimWorld.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace hidbridge::backend {

namespace {

// One host connection to a simulated device. The id names this connection in each call to the
// device, and the destructor closes it, so the object must be the only one that holds the id. The
// shared pointer keeps the device alive for as long as the connection exists, whatever the world
// does with its own reference.
class SimHidDevice final : public HidDevice {
public:
    SimHidDevice(std::shared_ptr<sim::SimDevice> device, sim::SimDevice::HostId id)
        : device_(std::move(device)), id_(id) {}
    ~SimHidDevice() override { device_->hostClose(id_); }

    IoStatus write(std::span<const std::uint8_t> report, std::chrono::milliseconds timeout) override {
        switch (device_->hostWriteTimed(id_, report, timeout)) {
            case sim::SimDevice::WriteOutcome::Ok:
                return IoStatus::Ok;
            case sim::SimDevice::WriteOutcome::Timeout:
                return IoStatus::Timeout;
            case sim::SimDevice::WriteOutcome::Error:
                // Leaves the switch for the return below it, so that an outcome outside the listed
                // ones also ends as an error.
                break;
        }
        return IoStatus::Error;
    }

    ReadResult read(std::span<std::uint8_t> buffer, std::chrono::milliseconds timeout) override {
        const auto r = device_->hostRead(id_, buffer, timeout);
        switch (r.status) {
            case sim::SimDevice::ReadOutcome::Status::Ok:
                return {IoStatus::Ok, r.length};
            case sim::SimDevice::ReadOutcome::Status::Timeout:
                // A length is passed on only with Ok; the other results report 0 bytes.
                return {IoStatus::Timeout, 0};
            case sim::SimDevice::ReadOutcome::Status::Error:
                break;
        }
        return {IoStatus::Error, 0};
    }

    std::optional<std::size_t> getFeatureReport(std::span<std::uint8_t> buffer) override {
        return device_->hostGetFeatureReport(id_, buffer);
    }
    std::optional<std::size_t> getInputReport(std::span<std::uint8_t> buffer) override {
        return device_->hostGetInputReport(id_, buffer);
    }
    bool setOutputReport(std::span<const std::uint8_t> report) override {
        return device_->hostSetOutputReport(id_, report);
    }
    bool cancelRead() override { return device_->hostCancelRead(id_); }

private:
    const std::shared_ptr<sim::SimDevice> device_;
    const sim::SimDevice::HostId id_;
};

class SimBackend final : public HidBackend {
public:
    explicit SimBackend(std::shared_ptr<sim::SimWorld> world) : world_(std::move(world)) {}

    std::vector<DeviceInfo> enumerate() override {
        std::vector<DeviceInfo> out;
        for (const auto& d : world_->presentDevices()) {
            out.push_back(DeviceInfo{d->path(), d->vendorId(), d->productId()});
        }
        return out;
    }

    // Gives null both when the path is not found in the world and when the device grants no host
    // id, so the caller cannot tell the two apart. A granted id passes to the new SimHidDevice,
    // which closes it when destroyed.
    std::unique_ptr<HidDevice> open(const std::string& path) override {
        auto device = world_->find(path);
        if (!device) {
            return nullptr;
        }
        auto id = device->hostOpen();
        if (!id) {
            return nullptr;
        }
        return std::make_unique<SimHidDevice>(std::move(device), *id);
    }

private:
    const std::shared_ptr<sim::SimWorld> world_;
};

// Notices come from whichever thread changed the simulated bus; like the system's monitor, this
// one hands them to the client on a thread of its own. Each notice is pending work until its
// callback has returned, so a flow waiting on the virtual clock for what the callback does sees it
// before its wait runs out.
class SimDeviceMonitor final : public DeviceMonitor {
public:
    explicit SimDeviceMonitor(std::shared_ptr<sim::SimWorld> world) : world_(std::move(world)) {}
    ~SimDeviceMonitor() override { stop(); }

    // Each start makes a new Queue, shared by this object, the listener and the thread, so each of
    // them can use it without relying on the lifetime of the others. A running monitor must be
    // stopped before it is started again: assigning to a std::thread that is still joinable
    // terminates the process.
    bool start(Callback callback) override {
        queue_ = std::make_shared<Queue>();
        listener_ = world_->addListener([q = queue_](bool arrived) {
            {
                std::lock_guard lock(q->mutex);
                // The pending work is created on the thread that raised the notice, not when the
                // monitor thread takes it, so a notice is never queued without being counted.
                q->notices.emplace_back(arrived, platform::PendingWork());
            }
            q->cv.notify_all();
        });
        thread_ = std::thread([q = queue_, cb = std::move(callback)] {
            std::unique_lock lock(q->mutex);
            for (;;) {
                // The condition is checked under the lock before sleeping, so a notice queued
                // before the thread got here is not missed and a spurious wake-up does no harm.
                q->cv.wait(lock, [&] { return q->stop || !q->notices.empty(); });
                // Stop goes before the queue: notices still waiting are dropped, not delivered.
                if (q->stop) {
                    return;
                }
                auto [arrived, pending] = std::move(q->notices.front());
                q->notices.pop_front();
                // The callback runs without the lock, so that other threads can queue notices
                // meanwhile and a callback that changes the simulated bus does not block on this
                // mutex.
                lock.unlock();
                cb(arrived);
                { const auto done = std::move(pending); }
                lock.lock();
            }
        });
        return true;
    }

    // The listener goes first, then the flag is set and the thread joined, and only then is the
    // queue let go. An empty queue_ marks a monitor that is not running, which makes a second
    // stop, such as the destructor's, do nothing. It must not be called from the callback, because
    // the thread would then join itself.
    void stop() override {
        if (!queue_) {
            return;
        }
        world_->removeListener(listener_);
        {
            // The flag is set under the mutex; otherwise the thread could test it, miss the
            // notification and then sleep for good.
            std::lock_guard lock(queue_->mutex);
            queue_->stop = true;
        }
        queue_->cv.notify_all();
        if (thread_.joinable()) {
            thread_.join();
        }
        queue_.reset();
    }

private:
    // The mutex guards both notices and stop.
    struct Queue {
        std::mutex mutex;
        std::condition_variable cv;
        std::deque<std::pair<bool, platform::PendingWork>> notices;
        bool stop = false;
    };

    const std::shared_ptr<sim::SimWorld> world_;
    std::shared_ptr<Queue> queue_;
    int listener_ = 0;
    std::thread thread_;
};

class SimTopology final : public UsbTopology {
public:
    explicit SimTopology(std::shared_ptr<sim::SimWorld> world) : world_(std::move(world)) {}

    bool onRootHubPort(std::uint16_t vendorId, std::uint16_t productId) override {
        for (const auto& d : world_->presentDevices()) {
            // Ids and port must match on the same device. Of two boards with equal ids, one behind
            // a hub and one on a root-hub port, the second is enough for true.
            if (d->vendorId() == vendorId && d->productId() == productId && d->onRootHubPort()) {
                return true;
            }
        }
        return false;
    }

private:
    const std::shared_ptr<sim::SimWorld> world_;
};

}  // namespace

// The backend, the topology and each monitor share one world, so a change to its devices shows in
// all of them. The monitor factory holds its own reference to the world and makes a new, unstarted
// monitor at each call.
Backends makeSimulatedBackends() {
    auto world = sim::SimWorld::shared();
    Backends b;
    b.hid = std::make_unique<SimBackend>(world);
    b.topology = std::make_unique<SimTopology>(world);
    b.makeMonitor = [world]() -> std::unique_ptr<DeviceMonitor> {
        return std::make_unique<SimDeviceMonitor>(world);
    };
    b.simulated = true;
    return b;
}

}  // namespace hidbridge::backend
