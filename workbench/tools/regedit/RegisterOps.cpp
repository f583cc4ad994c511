/*
 * Carries out the register page's actions on the chip and turns their results into status lines
 * and box texts. Typed text is checked and converted first; the work then runs as a callable
 * inside WithCurrentComm, whose empty result means that the link was busy. Register, SFR and
 * double-byte operations share two helpers, one for reads and one for writes, so their messages
 * stay alike. Debug frames and SFR writes bypass the object's own methods and go to the bridge
 * with its device handle, which is why they test that handle themselves.
 */
#include "tools/regedit/RegisterOps.h"

#include "chip/ChipConstants.h"
#include "core/AccessRun.h"
#include "core/CommStatusText.h"
#include "core/NumberText.h"
#include "core/ProtocolIndex.h"
#include "core/Records.h"
#include "hidbridge.h"
#include "hidbridge/CommStatus.h"
#include "tools/regedit/ChipLease.h"
#include "tools/regedit/CommandLine.h"

#include <array>
#include <cstdio>

namespace {

using namespace comm_status;

StatusLine linkBusy() {
    return {1, kLinkBusyText};
}

StatusLine commStatus(int code) {
    // Any code but 0 counts as an error, and the text names the particular code; okOrError below
    // reduces a result to two fixed lines instead.
    return {code != 0 ? 1 : 0, CommStatusText(code)};
}

StatusLine okOrError(bool ok) {
    return ok ? StatusLine{0, kCommunicationOk} : StatusLine{1, kCommunicationError};
}

std::string hexText(std::uint32_t value) {
    // A 32-bit value has at most eight hex digits, so 12 bytes hold it with its terminator.
    // Leading zeros are not written: 0x0A becomes "a".
    char text[12];
    std::snprintf(text, sizeof text, "%x", value);
    return text;
}

std::uint8_t lowByte(std::string_view text) {
    // Higher digits are dropped, not refused: "1A5" gives 0xA5.
    return static_cast<std::uint8_t>(HexOrZero(text));
}

std::uint16_t lowWord(std::string_view text) {
    // The same cut at 16 bits: "12345" gives 0x2345.
    return static_cast<std::uint16_t>(HexOrZero(text));
}

// A read that shows its value in a box: the value on success, else the error line.
template <class Read>
BoxOutcome readIntoBox(Read read) {
    // Two layers of optional come back: the outer one is empty when the link was busy, the inner
    // one when the chip read failed. They must be tested in this order before the value is taken
    // out.
    const auto got = WithCurrentComm([&](CComm& comm) { return read(comm); });
    if (!got) {
        return {linkBusy(), std::nullopt};
    }
    if (!*got) {
        return {okOrError(false), std::nullopt};
    }
    return {okOrError(true), hexText(**got)};
}

// A write hands back no value on any path, so the outcome carries a status line alone.
template <class Write>
BoxOutcome writeFromBoxes(Write write) {
    const auto status = WithCurrentComm([&](CComm& comm) { return write(comm); });
    if (!status) {
        return {linkBusy(), std::nullopt};
    }
    return {okOrError(*status == kOk), std::nullopt};
}

// A raw frame through the bridge's I2C transfer on the object's device, whatever its interface.
CommStatus rawFrame(const CComm& comm, std::span<const std::uint8_t> frame) {
    return static_cast<CommStatus>(
        KV_IIC_IO(comm.m_hDevice, frame.data(), static_cast<std::uint16_t>(frame.size()), nullptr, 0));
}

}  // namespace

BoxOutcome ReadRegisterBox(std::string_view address) {
    // An empty box has to be caught before the conversion, which would turn it into 0 and read
    // register 0.
    if (address.empty()) {
        return {};
    }
    return readIntoBox([reg = lowByte(address)](CComm& comm) -> std::optional<std::uint32_t> {
        std::uint8_t value = 0;
        if (comm.ReadReg(reg, &value) != kOk) {
            return std::nullopt;
        }
        return value;
    });
}

BoxOutcome WriteRegisterBox(std::string_view address, std::string_view value) {
    if (address.empty() || value.empty()) {
        return {};
    }
    return writeFromBoxes(
        [reg = lowByte(address), v = lowByte(value)](CComm& comm) { return comm.WriteReg(reg, v); });
}

BoxOutcome ReadSfrBox(std::string_view address) {
    if (address.empty()) {
        return {};
    }
    return readIntoBox([reg = lowByte(address)](CComm& comm) -> std::optional<std::uint32_t> {
        std::uint8_t value = 0;
        if (comm.ReadSfr(reg, &value) != kOk) {
            return std::nullopt;
        }
        return value;
    });
}

BoxOutcome WriteSfrBox(std::string_view address, std::string_view value) {
    if (address.empty() || value.empty()) {
        return {};
    }
    return writeFromBoxes([reg = lowByte(address), v = lowByte(value)](CComm& comm) {
        // The raw frame takes the handle directly, so a missing device is answered here, before
        // the bridge is called.
        if (comm.m_hDevice == 0) {
            return kNoDevice;
        }
        // The register address and the value travel as the third and fourth byte, after the two
        // fixed ones.
        const std::array<std::uint8_t, 4> frame{chip::debug::kWriteSfr, 0xF6, reg, v};
        return rawFrame(comm, frame);
    });
}

BoxOutcome ReadDoubleByteBox(std::string_view address) {
    if (address.empty()) {
        return {};
    }
    // The address is cut to 16 bits before the lease is taken, and the 16-bit value read is
    // widened for the shared hex output.
    return readIntoBox([at = lowWord(address)](CComm& comm) -> std::optional<std::uint32_t> {
        std::uint16_t value = 0;
        if (comm.ReadXramWord(at, &value) != kOk) {
            return std::nullopt;
        }
        return value;
    });
}

BoxOutcome WriteDoubleByteBox(std::string_view address, std::string_view value) {
    if (address.empty() || value.empty()) {
        return {};
    }
    return writeFromBoxes(
        [at = lowWord(address), v = lowWord(value)](CComm& comm) { return comm.WriteXramWord(at, v); });
}

StatusLine SendDebugFrame(DebugFrame which) {
    namespace dbg = chip::debug;
    // The whole switch runs under one lease, so both steps of the debug entry happen without
    // giving the link back in between.
    const auto line = WithCurrentComm([which](CComm& comm) -> StatusLine {
        if (comm.m_hDevice == 0) {
            return commStatus(kNoDevice);
        }
        switch (which) {
            case DebugFrame::EnterDebugMode: {
                // The pattern as one write puts a freshly reset chip into debug mode; whether this one
                // took it shows only in the board's entry that follows. A board that did not answer
                // the pattern at all gets no entry: it would only wait out a second reply timeout.
                AccessRun run;
                if (!run.Count(rawFrame(comm, chip::kEntryPattern))) {
                    return {1, run.FailureText("Enter debug mode", 2)};
                }
                return commStatus(KV_ENTER_DEBUG_MODE(comm.m_hDevice, chip::kEntryPattern.data(),
                                                      static_cast<std::uint8_t>(chip::kEntryPattern.size()),
                                                      dbg::kEntryBoardDelay, dbg::kEntryBoardC,
                                                      dbg::kEntryBoardD));
            }
            case DebugFrame::McuReset:
                // In this frame and the next two the second byte is the complement of the first:
                // 0x0A and 0xF5 together give 0xFF.
                return commStatus(rawFrame(comm, std::array<std::uint8_t, 2>{dbg::kReset0A, 0xF5}));
            case DebugFrame::SystemReset:
                return commStatus(rawFrame(comm, std::array<std::uint8_t, 2>{dbg::kReset0B, 0xF4}));
            case DebugFrame::External:
                return commStatus(rawFrame(comm, std::array<std::uint8_t, 2>{dbg::kExternal0C, 0xF3}));
        }
        // Reached when the argument is none of the four enumerators, as after a cast from a
        // number.
        return commStatus(kInvalidParameter);
    });
    return line ? *line : linkBusy();
}

CommandOutcome RunCommandLine(std::string_view command) {
    // Parsing comes before the lease, so an invalid or empty command never touches the link.
    const ParsedCommand parsed = ParseCommandLine(command);
    if (!parsed.valid()) {
        return {.invalid = true};
    }
    if (parsed.sendsNothing()) {
        return {};
    }
    std::array<std::uint8_t, kCommandBufferBytes> write;
    std::array<std::uint8_t, kCommandBufferBytes> read;
    write.fill(0xFF);
    read.fill(0xFF);
    // The parser refuses more than kCommandBufferBytes for either direction, so this copy and the
    // read below stay within the arrays.
    std::copy(parsed.write.begin(), parsed.write.end(), write.begin());
    const auto status = WithCurrentComm([&](CComm& comm) {
        // The lengths are the parsed ones, not the buffer size: "W: 00 R: 2" writes one byte and
        // reads two.
        return comm.Transfer(write.data(), static_cast<std::uint16_t>(parsed.write.size()), read.data(),
                             parsed.readCount);
    });
    if (!status) {
        return {.status = linkBusy()};
    }
    CommandOutcome outcome{.status = commStatus(*status)};
    // After a failed transfer the read buffer is not shown; a command that just writes reports its
    // status with an empty output.
    if (*status == kOk && parsed.readCount > 0) {
        outcome.output = FormatReadBytes(std::span(read.data(), parsed.readCount));
    }
    return outcome;
}

StatusLine ActivateRegisterPage() {
    // The bridge is told the protocol outside the lease, so this happens even when the link turns
    // out to be busy.
    KV_Win7_Setting(g_LinkConf.nProtocol == kWin7Protocol ? 1 : 0);
    // A flow holding the link keeps it: the chip stays in the flow's mode.
    const auto status = WithCurrentComm([](CComm& comm) { return comm.EnterWorkMode(); });
    return status ? commStatus(*status) : linkBusy();
}

SupplyPulse PulsePanelSupply() {
    constexpr std::array<std::uint8_t, 3> kLevels{0, 1, 0};
    // The run is returned out of the lease so that its result can be judged after the link is free
    // again. Without a device the loop is skipped and the run comes back unused.
    const auto pulse = WithCurrentComm([&](CComm& comm) {
        AccessRun run;
        if (comm.m_hDevice != 0) {
            for (const std::uint8_t level : kLevels) {
                if (!run.Count(KV_Brodix_Power_Ctrl(comm.m_hDevice, level))) {
                    break;
                }
            }
        }
        return run;
    });
    if (!pulse) {
        // Busy leaves linkDown false, so the caller can tell it from a board that stopped
        // answering, though both carry a status.
        return {linkBusy(), false};
    }
    // The board's answers are not looked at, except that one which stopped answering gets nothing
    // more: the GUI thread waits out one reply timeout, not three.
    if (pulse->Stopped()) {
        return {StatusLine{1, pulse->FailureText("Pulse the panel supply", static_cast<int>(kLevels.size()))},
                true};
    }
    return {};
}
