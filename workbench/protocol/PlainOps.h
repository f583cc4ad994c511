#pragma once

#include "protocol/CComm.h"

#include <cstdint>

// Operations that the plain register-map variants share, written on the object's own register
// access (slots 40 and 41), so each variant's way of reading and writing one register is used.
namespace plainops {

// Reads the mode register and, unless its mode field already holds the target's, writes the
// target value and reads back: 0 when the field then matches, 12 when it does not, or the status
// of a failed access. 12 on an interface other than I2C.
CommStatus switchMode(CComm& comm, std::uint8_t target);

// The 4-bit trim of a channel in a register shared by two channels (odd channel high nibble).
// A failed read or write returns its status.
CommStatus setNibble(CComm& comm, std::uint8_t reg, std::uint8_t channel, std::uint8_t value);
CommStatus getNibble(CComm& comm, std::uint8_t reg, std::uint8_t channel, std::uint8_t* value);

// Polls reg up to 20 times, 8 ms apart, until done(value): 0 when it was seen, 12 when it never
// was or a poll read failed (CComm::FoldFailure).
CommStatus pollScan(CComm& comm, std::uint8_t reg, bool (*done)(std::uint8_t));

// The chip's calibration: command register := 4, then up to `polls` reads of the mode register,
// each after intervalMs, until the mode field reads work (*done := 1). With endsInFactory, a
// factory mode field from the second poll on also ends it (*done := 3). A failed write or poll
// read returns its status (a failure at the last poll also sets *done := 0); polls that never see
// an end give 0 and leave *done alone; so does a stop request, which ends the polls.
CommStatus calibrate(CComm& comm, int polls, int intervalMs, bool endsInFactory, std::uint8_t* done,
                     const std::stop_token& stop);

// out[k] := data[2k] * 256 + data[2k + 1] for k < n / 2.
void toWords(const std::uint8_t* data, std::uint32_t n, std::uint32_t* out);

}  // namespace plainops
