#pragma once

#include "ReplySlots.h"
#include "Report.h"
#include "Runtime.h"

#include <cstdint>
#include <functional>
#include <span>

namespace hidbridge {

// Writes the reports in order and waits for `expected` replies. Returns kOk, kWriteUsbError (a
// write failed, or no device) or kResponseTimeout (the replies did not all arrive in time);
// `replies` receives whatever was stored.
// The caller holds the runtime's transaction mutex.
int sendAndWait(Runtime& rt, std::span<const Report> reports, std::uint8_t expected,
                ReplySlots::Snapshot& replies);

// Judges the replies of a try whose transaction succeeded; copies data out only on success.
using ReplyCheck = std::function<int(const ReplySlots::Snapshot&)>;

// Up to `tries` tries (each one transaction and its check under the transaction mutex), stopping at
// the first success; returns the last try's result.
int runTries(Runtime& rt, std::span<const Report> reports, std::uint8_t expected, int tries,
             const ReplyCheck& check);

// The same for a request the board must never take twice (a firmware packet, which the board
// appends to the image it builds): a try is repeated only while its reports could not be written
// (kWriteUsbError). Once the board may have taken the request, a missing, late, damaged or unexpected reply
// is the result: sent again, a packet whose reply went astray would be in the image twice.
int runTriesUntilSent(Runtime& rt, std::span<const Report> reports, std::uint8_t expected, int tries,
                      const ReplyCheck& check);

// The check of an acknowledged command: damaged kChecksum, acknowledgement kOk, error reply its
// code, else kReturnPacketError.
int checkAcknowledgement(const Report& reply);

// The check of an echo query: damaged kChecksum; echo of `command` carrying at least `dataBytes`
// bytes kOk (then `copy` gets the reply); error reply its code; else kReturnPacketError.
int checkEcho(const Report& reply, std::uint8_t command, std::size_t dataBytes,
              const std::function<void(const Report&)>& copy);

// The status of an intact error reply: its code, or kReturnPacketError when it carries none (or 0).
int errorReplyStatus(const Report& reply);

// Acknowledged command, three tries.
int ackCommand(Runtime& rt, const Report& request);

// Echo query, three tries.
int echoQuery(Runtime& rt, const Report& request, std::size_t dataBytes,
              const std::function<void(const Report&)>& copy);

}  // namespace hidbridge
