#pragma once

#include "sim/SimBoard.h"
#include "sim/SimDevice.h"
#include "sim/SimUsbPanel.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace sim {

inline constexpr std::uint8_t kDefaultChipAddress = 0x70;
// Where the default board's chip answers as a Velmar chip (protocol "KZT_26Bytes_B").
inline constexpr std::uint8_t kVelmarChipAddress = 0x72;
// On SPI it answers as a Velmar chip in this SPI mode ("CKPHA=1,CKPOL=1").
inline constexpr std::uint8_t kVelmarSpiMode = 3;
// The USB touch panels of the default world (protocol "WIN7"), by their report layout. Both have
// this vendor id, five points (feature report 2) and the scenario's fingers.
inline constexpr std::uint16_t kDefaultPanelVendorId = 0x2F17;
inline constexpr std::uint16_t kSerialPanelProductId = 0x0A11;
inline constexpr std::uint16_t kParallelPanelProductId = 0x0A12;
inline constexpr std::uint8_t kDefaultPanelPoints = 5;
// The environment variable that names the chip family the default board's chip plays (a name of
// RomConfig::familyNames(), read when the world is made; `tactilab --simulate-chip=<family>` sets
// it). Unset, the chip keeps the defaults of each protocol's model (boot loader 0x7903 for the
// framed protocols).
inline constexpr const char* kChipFamilyVariable = "HIDBRIDGE_SIM_CHIP";

class Later;

// The process-wide simulated USB bus: which devices are present, in enumeration order, and who is
// told when they come and go. Tests script it; the bridge library's simulated transport reads it.
class SimWorld : public std::enable_shared_from_this<SimWorld> {
public:
    // The world every client of the process sees. It starts as reset() leaves it.
    static std::shared_ptr<SimWorld> shared();

    ~SimWorld();

    // Back to the default, where every protocol of the workbench sees the default scenario's
    // fingers: one board with the default ids carrying an AdaptiveChip, which answers in the
    // protocol it is spoken to, at I2C address kDefaultChipAddress and as the SPI device, as a
    // Velmar chip at kVelmarChipAddress and in SPI mode kVelmarSpiMode, and in flash mode at
    // chip::rom::kFlashModeAddress; and two WIN7 USB touch panels, kSerialPanelProductId with
    // serial and kParallelPanelProductId with parallel reports. The chip plays the default chip
    // family (setDefaultChipFamily) and its flash holds a valid configuration block at
    // chip::boot::kConfigBlockAddress and chip version "C" (0x6C) in byte 6 of its information
    // area. Devices that were present leave the bus (without notices), and what they were to do
    // later is dropped. A test that wants an empty chip bus calls board()->detachAll().
    void reset();
    // No devices at all (without notices).
    void clear();

    // A new board, present at once (arrival notice).
    std::shared_ptr<SimBoard> addBoard(const BoardConfig& config = {});
    // A new USB touch panel, present at once (arrival notice).
    std::shared_ptr<SimUsbPanel> addPanel(const PanelConfig& config = {});
    // Any simulated device, present at once (arrival notice).
    void addDevice(const std::shared_ptr<SimDevice>& device);
    // The device leaves the bus for good (removal notice).
    void remove(const std::shared_ptr<SimDevice>& device);

    // Unplug and plug again; handles opened before an unplug stay dead.
    void unplug(const std::shared_ptr<SimDevice>& device);
    void plug(const std::shared_ptr<SimDevice>& device);
    // Unplug then plug, as a device does when it changes its mode.
    void reenumerate(const std::shared_ptr<SimDevice>& device);
    // Unplug now, plug again after backAfterMs of platform::clock() (at once for 0 or less; never
    // for nullopt).
    void leaveAndReturn(const std::shared_ptr<SimDevice>& device, std::optional<std::int64_t> backAfterMs);

    // The chip family reset() gives the default chip, by a name of RomConfig::familyNames(); an
    // empty name keeps each model's defaults. False (and nothing changed) for an unknown name.
    bool setDefaultChipFamily(const std::string& name);
    std::string defaultChipFamily() const;

    // Every device that belongs to the world, present or not, in the order added.
    std::vector<std::shared_ptr<SimDevice>> devices() const;
    // The present ones, in enumeration order.
    std::vector<std::shared_ptr<SimDevice>> presentDevices() const;
    std::shared_ptr<SimDevice> find(const std::string& path) const;
    // The i-th board added (nullptr when there is none).
    std::shared_ptr<SimBoard> board(std::size_t index = 0) const;
    // The i-th panel added (nullptr when there is none).
    std::shared_ptr<SimUsbPanel> panel(std::size_t index = 0) const;

    // Wakes every waiting host read so it looks again for reports the devices send on their own:
    // a test changed what a chip or panel reports. Call without holding a device's lock.
    void wakeReaders();

    // Arrival (true) and removal (false) notices, called on the thread that changed the bus.
    using Listener = std::function<void(bool arrived)>;
    int addListener(Listener listener);
    void removeListener(int id);

private:
    SimWorld();
    void notify(bool arrived);
    void removeAllQuietly();

    mutable std::mutex mutex_;
    std::vector<std::shared_ptr<SimDevice>> devices_;
    std::string chipFamily_;
    // Bumped by reset() and clear(): what devices were to do later belongs to a world now gone.
    std::uint64_t epoch_ = 0;
    std::unique_ptr<Later> later_;
    std::uint64_t nextPath_ = 1;
    std::map<int, Listener> listeners_;
    int nextListener_ = 1;
};

// Shorthand for *SimWorld::shared().
SimWorld& world();

}  // namespace sim
