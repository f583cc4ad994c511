#pragma once

#include <cstdint>

// The byte result of every bridge export and protocol operation, 0 for success. Values the
// bridge produces (and the board's own error codes) pass through the protocol layer unchanged.
using CommStatus = std::uint8_t;

namespace comm_status {
inline constexpr CommStatus kOk = 0;
inline constexpr CommStatus kChecksum = 1;          // a check byte from the chip does not match
inline constexpr CommStatus kInvalidCommand = 2;    // the protocol does not have this operation
inline constexpr CommStatus kInvalidParameter = 3;  // a bad argument (flag 0, a length beyond a limit)
inline constexpr CommStatus kNoDevice = 9;          // the object holds no device handle
inline constexpr CommStatus kUsbTimeout = 10;       // a USB panel sent no report within the read's wait
inline constexpr CommStatus kCommError = 12;        // wrong interface, or a chip operation failed
inline constexpr CommStatus kAllocError = 13;       // a buffer could not be allocated
}  // namespace comm_status
