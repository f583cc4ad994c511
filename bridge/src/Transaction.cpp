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
    if (result == comm_status::kOk && !rt.replyEvent().wait(t.replyWait)) {
        result = comm_status::kResponseTimeout;
    }
    replies = rt.slots().finish();
    return result;
}

namespace {

int tryUntil(Runtime& rt, std::span<const Report> reports, std::uint8_t expected, int tries,
             const ReplyCheck& check, bool onlyUnsent) {
    int result = comm_status::kWriteUsbError;
    ReplySlots::Snapshot replies;
    for (int i = 0; i < tries; ++i) {
        std::lock_guard lock(rt.transactionMutex());
        const int sent = sendAndWait(rt, reports, expected, replies);
        result = sent == comm_status::kOk ? check(replies) : sent;
        if (result == comm_status::kOk || (onlyUnsent && sent != comm_status::kWriteUsbError)) {
            break;
        }
    }
    return result;
}

}  // namespace

int runTries(Runtime& rt, std::span<const Report> reports, std::uint8_t expected, int tries,
             const ReplyCheck& check) {
    return tryUntil(rt, reports, expected, tries, check, false);
}

int runTriesUntilSent(Runtime& rt, std::span<const Report> reports, std::uint8_t expected, int tries,
                      const ReplyCheck& check) {
    return tryUntil(rt, reports, expected, tries, check, true);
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
