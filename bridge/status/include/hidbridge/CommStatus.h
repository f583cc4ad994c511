#pragma once

#include <cstdint>

// The status byte: the result of every export of the bridge library and of every operation of the
// protocol layer, 0 for success, and the index of its text (core/CommStatusText). Three parties
// give the values: the board, in byte 5 of an error reply, which the bridge passes through as it
// stands; the bridge itself; and the protocol layer, which passes the bridge's status up unchanged
// unless an operation says otherwise. The board may send codes beyond this list; those have no
// name and no text of their own.
using CommStatus = std::uint8_t;

namespace comm_status {

// "Comm OK.": success.
inline constexpr CommStatus kOk = 0;

// "Checksum Error!": the bridge found a reply whose checksum is wrong, or the protocol layer a
// check byte from the chip that does not match (a register reply, a raw-data row, a touch report).
inline constexpr CommStatus kChecksum = 1;

// "Invalid Command!": the protocol object has no such operation; the board also sends it.
inline constexpr CommStatus kInvalidCommand = 2;

// "Invalid Parameter!": an argument out of range (a length, a count, a scan flag of 0), refused by
// the bridge or the protocol layer before anything is sent.
inline constexpr CommStatus kInvalidParameter = 3;

// "IIC Write Error!": the board's code when the chip did not acknowledge an I2C transfer that
// writes. The chip refused; the link is alive.
inline constexpr CommStatus kIicWriteError = 4;

// "IIC Read Error!": the board's code when the chip did not acknowledge an I2C transfer that only
// reads. The chip refused; the link is alive.
inline constexpr CommStatus kIicReadError = 5;

// "Write USB Error!": the bridge could not write a report to the board (no device open, the board
// gone, the write not done within its wait), or a direct HID call to a USB panel failed.
inline constexpr CommStatus kWriteUsbError = 6;

// "Wait Response Timeout!": the bridge wrote its reports, but the board's replies did not all come
// within the reply wait.
inline constexpr CommStatus kResponseTimeout = 7;

// "Return Packet Error!": the bridge got a reply that is neither the echo, the acknowledgement nor
// the error reply the command expects, or an error reply without a code.
inline constexpr CommStatus kReturnPacketError = 8;

// "No Device!": the protocol object holds no device handle; nothing was sent.
inline constexpr CommStatus kNoDevice = 9;

// "Wait Write Timeout!": a direct read or write of a USB panel did not complete within its wait
// (also a read that waited for a report in vain).
inline constexpr CommStatus kUsbTimeout = 10;

// "Read USB Error!": a code of the board's.
inline constexpr CommStatus kReadUsbError = 11;

// "Comm Error!": the protocol layer: the operation does not work on the object's interface, a chip
// operation did not take (a mode that did not change, a scan that did not finish), or an operation
// that answers this for any failure of its transfers failed.
inline constexpr CommStatus kCommError = 12;

// "Allocate Buffer Error!": the protocol layer could not get a buffer.
inline constexpr CommStatus kAllocError = 13;

// "Device Opened!": a text only; no operation answers it. Shown as no error.
inline constexpr CommStatus kDeviceOpened = 14;

// "Device Closed!": a text only; no operation answers it.
inline constexpr CommStatus kDeviceClosed = 15;

// The statuses above, each with its text.
inline constexpr int kNamedCount = 16;

}  // namespace comm_status
