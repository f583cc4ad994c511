#include "Transaction.h"

#include "Timings.h"

namespace hidbridge {

// A code of 0, or no code at all, would read as success: such a reply is not one the board sends,
// so it counts as unexpected.
int errorReplyStatus(const Report& reply) {
    if (replyDataLength(reply) < 1 || reply[5] == comm_status::kOk) {
        return comm_status::kReturnPacketError;
    }
    return reply[5];
}

namespace {
constexpr std::chrono::milliseconds kReaderVerdictBound{5000};
}  // namespace

int sendAndWait(Runtime& rt, std::span<const Report> reports, std::uint8_t expected,
                ReplySlots::Snapshot& replies) {
    const Timings t = timings();
    // Hold the device for the whole transaction; a close meanwhile does not pull it away.
    const auto dev = rt.device();
    rt.slots().begin(expected);
    int result = comm_status::kOk;
    for (const auto& report : reports) {
        if (!dev || dev->write(report, t.writeWait) != backend::IoStatus::Ok) {
            result = comm_status::kWriteUsbError;
            break;
        }
    }
    // The caller sleeps until the reader hands the last reply over: a board answers after a USB
    // frame or more, which is far too long to spend looking.
    if (result == comm_status::kOk) {
        rt.slots().setDeadline(std::chrono::steady_clock::now() + t.replyWait);
        if (!rt.replyEvent().wait(t.replyWait)) {
            // The time is up, but a reply that reached the host in time may still be on its way
            // through a reader that a busy machine has not run yet: the reader says when nothing is
            // left, at its first look that finds nothing (a sleeping reader looks at once).
            rt.wakeReader();
            // A reader that never looks again (a device read that ignores its timeout) must not
            // hold the caller for ever: past a bound far beyond any scheduling delay, the replies
            // are missing.
            rt.replyEvent().wait(kReaderVerdictBound + t.readWait);
        }
    }
    replies = rt.slots().finish();
    if (result == comm_status::kOk && !replies.complete) {
        result = comm_status::kResponseTimeout;
    }
    return result;
}

int runTries(Runtime& rt, std::span<const Report> reports, std::uint8_t expected, int tries,
             const ReplyCheck& check) {
    int result = comm_status::kWriteUsbError;
    ReplySlots::Snapshot replies;
    for (int i = 0; i < tries; ++i) {
        std::lock_guard lock(rt.transactionMutex());
        result = sendAndWait(rt, reports, expected, replies);
        if (result == comm_status::kOk) {
            result = check(replies);
        }
        if (result == comm_status::kOk) {
            break;
        }
    }
    return result;
}

int runTriesUntilTaken(Runtime& rt, std::span<const Report> reports, std::uint8_t expected, int tries,
                       const OnceCheck& check) {
    int result = comm_status::kWriteUsbError;
    ReplySlots::Snapshot replies;
    for (int i = 0; i < tries; ++i) {
        std::lock_guard lock(rt.transactionMutex());
        result = sendAndWait(rt, reports, expected, replies);
        if (result == comm_status::kWriteUsbError) {
            continue;  // the board never saw the request
        }
        if (result != comm_status::kOk) {
            break;  // no reply in time: the board may have taken it all the same
        }
        const OnceVerdict verdict = check(replies);
        result = verdict.status;
        if (result == comm_status::kOk || !verdict.refused) {
            break;
        }
    }
    return result;
}

int checkAcknowledgement(const Report& reply) {
    if (!replyIntact(reply)) {
        return comm_status::kChecksum;
    }
    if (reply[4] == kKindAck) {
        return comm_status::kOk;
    }
    if (reply[4] == kKindError) {
        return errorReplyStatus(reply);
    }
    return comm_status::kReturnPacketError;
}

int checkEcho(const Report& reply, std::uint8_t command, std::size_t dataBytes,
              const std::function<void(const Report&)>& copy) {
    if (!replyIntact(reply)) {
        return comm_status::kChecksum;
    }
    if (reply[4] == command) {
        // An echo too short for the data it must carry is not the reply we asked for.
        if (replyDataLength(reply) < dataBytes) {
            return comm_status::kReturnPacketError;
        }
        if (copy) {
            copy(reply);
        }
        return comm_status::kOk;
    }
    if (reply[4] == kKindError) {
        return errorReplyStatus(reply);
    }
    return comm_status::kReturnPacketError;
}

int ackCommand(Runtime& rt, const Report& request) {
    return runTries(rt, std::span(&request, 1), 1, 3,
                    [](const ReplySlots::Snapshot& r) { return checkAcknowledgement(r.slots[0]); });
}

int echoQuery(Runtime& rt, const Report& request, std::size_t dataBytes,
              const std::function<void(const Report&)>& copy) {
    const std::uint8_t command = request[4];
    return runTries(rt, std::span(&request, 1), 1, 3, [&](const ReplySlots::Snapshot& r) {
        return checkEcho(r.slots[0], command, dataBytes, copy);
    });
}

}  // namespace hidbridge
