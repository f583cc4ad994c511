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

// The judgement of one try of a request the board must take once and once only. `refused`: the
// board's reply is intact and says it did not take the request, so sending it again cannot give
// the board a second copy.
struct OnceVerdict {
    int status = comm_status::kOk;
    bool refused = false;
};
using OnceCheck = std::function<OnceVerdict(const ReplySlots::Snapshot&)>;

// Up to `tries` tries of a request the board must never take twice (a firmware packet, which the
// board appends to the image it builds), stopping at the first success. A try is repeated, with
// the same reports, only while they could not be written (kWriteUsbError: the board never saw
// them) or the board refused them. A try whose fate is unknown ends the tries with its own result:
// no reply in time, a damaged reply or a reply of another kind may follow a request the board did
// take, and sent again it would be in the image twice.
int runTriesUntilTaken(Runtime& rt, std::span<const Report> reports, std::uint8_t expected, int tries,
                       const OnceCheck& check);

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
