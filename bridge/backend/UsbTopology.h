#pragma once

#include <cstdint>

namespace hidbridge::backend {

// Where USB devices sit on the machine's buses.
class UsbTopology {
public:
    virtual ~UsbTopology() = default;

    // True when a device with these ids is connected directly to a root-hub port of bus 1 to 10.
    virtual bool onRootHubPort(std::uint16_t vendorId, std::uint16_t productId) = 0;
};

}  // namespace hidbridge::backend
