#pragma once

#include "sim/Report.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

namespace sim {

// One scripted misbehaviour of a simulated device. A fault matches output reports by their
// command byte (any command when unset), lets `skip` matching reports pass and then hits the next
// `times` of them (every one from then on when times is negative). A reply fault counts only
// output reports that the device answers: the leading reports of a multi-report request, which
// get no reply of their own, pass it by. A bus-transfer fault counts the board's chip transfers
// instead (see FailTransfer).
struct Fault {
    enum class Kind {
        // On the output report itself:
        FailWrite,          // the write fails; the device never sees the report
        RemoveMidTransfer,  // the device leaves the bus as the report arrives; the write fails
        StallWrite,         // the write does not complete within the host's wait; the device never
                            // sees the report
        // On the report the device takes:
        Refuse,  // the device does not act on it and answers `report` alone (as a board that turns
                 // a request down); the reply faults then act on that answer
        // On the replies to it (only reply number `reply` of the set, when set):
        DropReply,       // no reply is sent
        LateReply,       // the replies (and whatever the device sends after them) wait `delay`,
                         // and then for a host read that finds nothing: they come after a host
                         // that waits less than `delay` for them has given up, however late its
                         // reads run
        DamageChecksum,  // the checksum byte of each reply is wrong
        PatchReply,      // byte `offset` of each reply := `value`, checksum recomputed
        ErrorReply,      // the replies are replaced by one error reply with `code`
        RepeatReply,     // the last reply is sent until `copies` replies went out
        PrecedeReply,    // `report` goes out just before the replies
        // On the board's transfers to the chip (I2C, SPI, firmware stream), whatever report
        // carried them: a transfer whose written bytes begin with `head` counts (every transfer
        // when head is empty; `command` is not looked at). A hit transfer never reaches the chip
        // and the board answers as for a chip that did not acknowledge.
        FailTransfer,
    };

    Kind kind = Kind::DropReply;
    std::optional<std::uint8_t> command;
    int skip = 0;
    int times = 1;
    std::chrono::milliseconds delay{0};
    std::size_t offset = 0;
    std::uint8_t value = 0;
    std::uint8_t code = 0;
    int copies = 0;
    Report report{};
    std::optional<std::size_t> reply;
    std::vector<std::uint8_t> head;

    static Fault failWrite(std::optional<std::uint8_t> command = {}, int times = 1);
    static Fault removeMidTransfer(std::optional<std::uint8_t> command = {}, int skip = 0);
    static Fault stallWrite(std::optional<std::uint8_t> command = {}, int times = 1);
    static Fault drop(std::optional<std::uint8_t> command = {}, int times = 1);
    static Fault late(std::chrono::milliseconds delay, std::optional<std::uint8_t> command = {},
                      int times = 1);
    static Fault damageChecksum(std::optional<std::uint8_t> command = {}, int times = 1);
    static Fault patch(std::size_t offset, std::uint8_t value, std::optional<std::uint8_t> command = {},
                       int times = 1);
    // The reply kind (byte 4) replaced, e.g. an acknowledgement where an echo belongs.
    static Fault wrongKind(std::uint8_t kind, std::optional<std::uint8_t> command = {}, int times = 1) {
        return patch(4, kind, command, times);
    }
    static Fault error(std::uint8_t code, std::optional<std::uint8_t> command = {}, int times = 1);
    static Fault repeat(int copies, std::optional<std::uint8_t> command = {}, int times = 1);
    static Fault precede(const Report& report, std::optional<std::uint8_t> command = {}, int times = 1);
    // The device leaves the request undone and answers `reply` instead.
    static Fault refuse(const Report& reply, std::optional<std::uint8_t> command = {}, int times = 1);
    // The n-th chip transfer (n from 1) that begins with head fails, and `times` after it.
    static Fault failTransfer(std::vector<std::uint8_t> head, int nth = 1, int times = 1);

    // The same fault limited to one reply of each reply set it hits (drop, damage and patch).
    Fault onlyReply(std::size_t index) const {
        Fault f = *this;
        f.reply = index;
        return f;
    }

    bool actsOnWrite() const {
        return kind == Kind::FailWrite || kind == Kind::RemoveMidTransfer || kind == Kind::StallWrite;
    }
    bool actsOnTransfer() const { return kind == Kind::FailTransfer; }
    bool refuses() const { return kind == Kind::Refuse; }
};

// A reply on its way to the host, with the time it may be read.
struct PendingReply {
    Report report;
    std::chrono::milliseconds delay{0};
};

// The faults scripted for one device. Thread-safe.
class FaultPlan {
public:
    void add(Fault fault);
    void clear();
    bool empty() const;

    // The write fault that hits this output report, if any (consumes one hit).
    std::optional<Fault> takeWriteFault(std::uint8_t command);

    // The refusal that hits this accepted output report, if any (consumes one hit).
    std::optional<Fault> takeRefusal(std::uint8_t command);

    // Applies the reply faults that hit the reply set of a request with this command.
    std::vector<PendingReply> applyToReplies(std::uint8_t command, std::vector<Report> replies);

    // True when a transfer fault hits the chip transfer that writes these bytes (consumes one hit).
    bool takeTransferFault(std::span<const std::uint8_t> written);

private:
    struct Entry {
        Fault fault;
        int seen = 0;
        int hits = 0;
    };
    static bool hit(Entry& e, std::uint8_t command);
    static bool count(Entry& e);

    mutable std::mutex mutex_;
    std::vector<Entry> entries_;
};

}  // namespace sim
