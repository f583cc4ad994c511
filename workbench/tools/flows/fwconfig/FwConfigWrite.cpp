/*
 * Writes the configuration block to the chip through its boot loader, by one of two routes.
 * WriteBlock sends the KR3x04 and KR3x54 through writeByPackets, which enters the boot loader,
 * enables writing, erases, sends the packets and power cycles. The KR4701 goes through
 * KR4701Write, which searches for the boot loader, erases, sends body and tail and compares
 * checksums. Both use the same erase command and need it to succeed before the first packet, and a
 * wait cut short by a stop makes the result false.
 */
#include "chip/ChipConstants.h"
#include "hidbridge.h"
#include "protocol/CComm.h"
#include "tools/flows/bootloader/BootLoaderTexts.h"
#include "tools/flows/bootloader/BootSteps.h"
#include "tools/flows/bootloader/EntrySweep.h"
#include "tools/flows/bootloader/UpgradeMembers.h"
#include "tools/flows/fwconfig/FwConfigFlows.h"
#include "tools/runtime/LinkSession.h"

namespace fwconfig {

using namespace bootloader;

namespace {

constexpr std::int64_t kWorkModeSettleMs = 2000;
constexpr std::int64_t kBeforeWriteEnableMs = 50;
constexpr std::int64_t kAfterEraseMs = 300;
constexpr std::int64_t kBeforeFinishMs = 100;
constexpr std::int64_t kBeforePowerCycleMs = 150;
constexpr std::int64_t kPowerOffMs = 500;
constexpr int kKR3x54EntryDelay = 10;

// The KR4701's packets: its erase wait, and the wait before the tail and the checksum read.
constexpr std::int64_t kKR4701EraseWaitMs = 2000;
constexpr std::int64_t kBeforeTailMs = 20;
constexpr std::int64_t kBeforeChecksumMs = 10;

QString latin1(const char* text) {
    return QString::fromLatin1(text);
}

// The boot loader's erase of the configuration block alone, on I2C.
bool eraseConfigBlock(LinkSession& link) {
    const std::uint8_t erase = chip::boot::kEraseConfig;
    // Without a device the test ends before the transfer and the erase counts as failed. The
    // command is one byte with no reply.
    return link.HasDevice() && KV_IIC_IO(link.Device(), &erase, 1, nullptr, 0) == 0;
}

void endProgress(FlowContext& ctx) {
    ctx.ShowProgress(false);
    ctx.ShowStatus(false);
    ctx.Progress(0);
    ctx.Status(QString());
}

// The KR3x04 and KR3x54 write: the chip into work mode, its boot loader entered straight away,
// write enable, the block erased and written in eight 128-byte packets.
bool writeByPackets(FlowContext& ctx, Chip chip, const Block& block) {
    LinkSession& link = ctx.Link();
    CComm* comm = link.Comm();
    if (comm == nullptr) {
        return false;
    }
    const bool kr3x54 = chip == Chip::KR3x54;
    ctx.ProgressRange(0, static_cast<int>(kBlockSize));
    ctx.ShowProgress(true);
    ctx.ShowStatus(true);
    ctx.Status(QStringLiteral("Set FW Config..."));

    comm->EnterWorkMode();
    // A stop here ends the write before the boot loader is entered, so nothing has been erased
    // yet.
    if (!ctx.Delay(kWorkModeSettleMs)) {
        return false;
    }
    // The entry call and the write enable below both depend on the chip type and have to be chosen
    // by the same flag.
    const bool entered =
        kr3x54 ? comm->EnterBoot7907(kKR3x54EntryDelay, false) : comm->EnterBoot7903(0, true);
    if (!entered) {
        ctx.Message(ErrorBox("could not enter upgrade!", "error"));
        endProgress(ctx);
        return false;
    }
    if (!ctx.Delay(kBeforeWriteEnableMs)) {
        return false;
    }
    const CommStatus enabled = kr3x54 ? comm->InitSfrSetB() : comm->FlashWriteEnable(false);
    if (enabled != 0) {
        ctx.Message(ErrorBox("Failed ot set write enable!"));
        endProgress(ctx);
        SetByteDelay(link, 0);
        return false;
    }
    if (kr3x54) {
        std::uint16_t id = 0;
        comm->ReadBootId(false, &id);
    } else {
        std::uint8_t mode = 0;
        comm->ReadReg(0xCD, &mode);
    }

    ctx.Status(QStringLiteral("Erase flash, please wait..."));
    if (!eraseConfigBlock(link)) {
        ctx.Message(WarningBox(QStringLiteral("Erase main memory flash failed!"), QStringLiteral("warning")));
        endProgress(ctx);
        // The chip is in its boot loader by now, so a failed erase also releases the pins to hand
        // it back to its application.
        SetPins(link, 1, 1, 1);
        return false;
    }
    if (!ctx.Delay(kAfterEraseMs)) {
        return false;
    }
    bool written = true;
    // The packets go to 0x7800, 0x7880 and so on up to 0x7B80, which takes the block's last 128
    // bytes.
    for (std::size_t offset = 0; offset < kBlockSize; offset += kPacketSize) {
        if (!comm->WriteConfigPacket(static_cast<std::uint16_t>(kBlockAddress + offset),
                                     block.data() + offset)) {
            ctx.Message(ErrorBox("Write flash error!", "warning"));
            // Packets already sent stay in flash, so after a failure the block can be part new and
            // part erased.
            written = false;
            break;
        }
        const int count = static_cast<int>(offset + kPacketSize);
        ctx.Status(QStringLiteral("Write flash, data number: %1...").arg(count));
        ctx.Progress(count);
    }

    // The finish runs after a failed packet as well, so the chip is left running; only a complete
    // write says it finished.
    if (ctx.Delay(kBeforeFinishMs) && written) {
        ctx.Finished(
            InformationBox(QStringLiteral("Set FW Config is finished!"), QStringLiteral("information")));
    }
    endProgress(ctx);
    SetPins(link, 1, 1, 1);
    if (ctx.Delay(kBeforePowerCycleMs)) {
        PowerCycle(ctx, kPowerOffMs);
    }
    comm->FlashWriteDisable(false);
    SetByteDelay(link, 0);
    // A stop during the last waits turns the answer false even when all eight packets went out.
    return written && !ctx.Stopped();
}

// The KR4701 write follows its family's upgrade: the same boot-loader search, erase, pacing and
// tail, with the block in place of an image and its packets at the block's address.
class KR4701Write {
public:
    // Only references are kept, so the context, protocol object and block must outlive this
    // object; WriteBlock builds and runs it in one statement.
    KR4701Write(FlowContext& ctx, CComm& comm, const Block& block)
        : m_ctx(ctx), m_comm(comm), m_block(block), m_member(UpgradeMemberOf(UpgradeMemberId::KR4x01)) {}

    bool Run() {
        // Search deals with its own failures, so Run returns at once; past this point every
        // outcome meets the same endProgress and byte delay reset.
        if (!Search()) {
            return false;
        }
        bool ok = false;
        if (Erase()) {
            // Body and tail are called separately, so the tail is tried even after a failed body;
            // the && then keeps Verify for the case where both went out.
            const bool body = SendBody();
            const bool tail = SendTail();
            ok = body && tail && Verify();
        }
        endProgress(m_ctx);
        SetByteDelay(m_ctx.Link(), 0);
        return ok;
    }

private:
    bool Search() {
        m_ctx.ShowStatus(true);
        const SearchResult found = SearchBootLoader(m_ctx, m_member.Search(false));
        if (found.end == SearchResult::End::Stopped) {
            return false;
        }
        if (found.end == SearchResult::End::ReadFailed) {
            m_ctx.Message(ErrorBox(kReadIdFailed));
            m_ctx.ShowStatus(false);
            SetByteDelay(m_ctx.Link(), 0);
            return false;
        }
        m_ctx.Status(latin1(kCalculateChecksum));
        // Taken before the identifier is judged and kept for Verify. It covers the leading bytes
        // of the block, as many as ChecksumLength gives for 1,024.
        m_nPcChecksum = XorOf(std::span(m_block).first(m_member.ChecksumLength(kBlockSize)));
        if (found.end != SearchResult::End::Found) {
            m_ctx.Message(ErrorBox(kIdError));
            m_ctx.ShowStatus(false);
            SetByteDelay(m_ctx.Link(), 0);
            return false;
        }
        return true;
    }

    bool Erase() {
        m_ctx.ProgressRange(0, static_cast<int>(kBlockSize));
        m_ctx.ShowProgress(true);
        m_ctx.Status(latin1(kEraseFlash));
        if (!eraseConfigBlock(m_ctx.Link())) {
            m_ctx.Message(ErrorBox(kEraseFlashError));
            return false;
        }
        // The chip gets 2,000 ms after the erase command; a stop in that time answers false, and
        // no packet follows.
        return m_ctx.Delay(kKR4701EraseWaitMs);
    }

    bool SendPacket(std::uint32_t address, std::span<const std::uint8_t> bytes) {
        // The buffer has the full packet size, so a shorter packet is followed by zeros while its
        // true size goes out as the first argument. The copy has no length check: bytes must not
        // be longer than kPacketSize.
        std::array<std::uint8_t, kPacketSize> buffer{};
        std::ranges::copy(bytes, buffer.begin());
        return m_comm.WriteFlashPacket(static_cast<std::uint16_t>(bytes.size()), true,
                                       static_cast<std::uint16_t>(address), buffer.data(), false, 0);
    }

    // The block less its last eight bytes: seven full packets, then the shorter last one.
    bool SendBody() {
        const std::uint32_t end = m_member.BodyLength(kBlockSize);
        for (std::uint32_t offset = 0; offset < end;) {
            // With a body of 1,016 bytes, offsets 0 to 768 take full packets; at 896 the sum is
            // 1,024, past the end, so the last length is 120.
            const bool full = offset + kPacketSize <= end;
            const std::uint32_t length = full ? kPacketSize : end - offset;
            if (!m_ctx.Delay(full ? m_member.fullPacketWaitMs : m_member.lastPacketWaitMs)) {
                return false;
            }
            if (!SendPacket(kBlockAddress + offset, std::span(m_block).subspan(offset, length))) {
                m_ctx.Message(ErrorBox(m_member.texts.packetFailed));
                return false;
            }
            // Moved on before the report, so progress shows the bytes sent, this packet included:
            // 128 first, 1,016 at the end.
            offset += length;
            m_ctx.Status(latin1(m_member.texts.progress).arg(offset));
            m_ctx.Progress(static_cast<int>(offset));
            if (!m_ctx.Delay(m_member.afterPacketWaitMs)) {
                return false;
            }
        }
        return true;
    }

    // The six bytes after the body go to the tail block; the last two are never sent.
    bool SendTail() {
        if (!m_ctx.Delay(kBeforeTailMs)) {
            return false;
        }
        // With a trailer of eight bytes and a tail of six, this is bytes 1,016 to 1,021 of the
        // block.
        const auto tail = std::span(m_block).subspan(kBlockSize - kTrailerSize, kTailSize);
        // The tail has its own address instead of following the body. The member must have one,
        // since it is dereferenced directly.
        if (!SendPacket(*m_member.tailAddress, tail)) {
            m_ctx.Message(ErrorBox(m_member.texts.packetFailed));
            return false;
        }
        return true;
    }

    bool Verify() {
        if (!m_ctx.Delay(kBeforeChecksumMs)) {
            return false;
        }
        const QString caption = latin1(m_member.texts.caption);
        std::uint8_t chipChecksum = 0;
        if (m_comm.ReadFlashChecksum(false, &chipChecksum) != 0) {
            m_ctx.Message(ErrorBox(latin1(m_member.texts.checksumError), caption));
            return false;
        }
        // Compared with the checksum Search took from the block; BootReset and the success box
        // come only after the two agree.
        if (chipChecksum != m_nPcChecksum) {
            m_ctx.Message(
                ErrorBox(latin1(m_member.texts.compareError).arg(m_nPcChecksum).arg(chipChecksum), caption));
            return false;
        }
        m_comm.BootReset(false);
        m_ctx.Finished(InformationBox(latin1(m_member.texts.success), caption));
        return true;
    }

    FlowContext& m_ctx;
    CComm& m_comm;
    const Block& m_block;
    const UpgradeMember& m_member;
    std::uint8_t m_nPcChecksum = 0;
};

}  // namespace

bool WriteBlock(FlowContext& ctx, Chip chip, const Block& block) {
    if (chip != Chip::KR4701) {
        return writeByPackets(ctx, chip, block);
    }
    CComm* comm = ctx.Link().Comm();
    return comm != nullptr && KR4701Write(ctx, *comm, block).Run();
}

}  // namespace fwconfig
