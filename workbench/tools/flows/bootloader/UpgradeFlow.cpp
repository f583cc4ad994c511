/*
 * Carries out one firmware upgrade as a sequence of steps whose differences between chips come
 * from an `UpgradeMember`. `Run` passes through preparation, boot loader search and
 * identification, each ending the run on its own failure, then erasing, sending, verifying and
 * cleanup. The steps share the write address, the first-packet mark and `m_bAllSent`, which
 * decides whether the chip's checksum is read at all. `RunUpgrade` is the entry point, and
 * `RefuseUpgradeImage` rejects unsuitable lengths before any command is sent.
 */
#include "tools/flows/bootloader/UpgradeFlow.h"

#include "platform/Clock.h"
#include "protocol/CComm.h"
#include "tools/flows/bootloader/BootLoaderTexts.h"
#include "tools/flows/bootloader/BootSteps.h"
#include "tools/runtime/LinkSession.h"

#include <algorithm>
#include <array>

namespace bootloader {

namespace {

constexpr std::int64_t kPowerOnBootOffMs = 500;
constexpr std::int64_t kPowerOnBootSettleMs = 5;
constexpr std::int64_t kBeforeTailMs = 20;
constexpr std::int64_t kBeforeChecksumMs = 10;

QString latin1(const char* text) {
    return QString::fromLatin1(text);
}

// One run of a member: its image, options and link, and where the run stands.
class UpgradeRun {
public:
    // Keeps references and a view of the image bytes, not copies, so the context, the member and
    // the protocol object must outlive the run. `RunUpgrade` meets this by using a temporary.
    UpgradeRun(FlowContext& ctx, const UpgradeMember& member, CComm& comm)
        : m_ctx(ctx), m_member(member), m_comm(comm), m_image(ctx.Image().Bytes()) {}

    void Run();

private:
    bool Start();
    bool Search();
    bool Identify();
    bool Erase();
    void SendPackets();
    void SendTail();
    void Verify();
    bool SendPacket(std::uint32_t address, std::span<const std::uint8_t> bytes);
    void EndSteps();

    FlowContext& m_ctx;
    const UpgradeMember& m_member;
    CComm& m_comm;
    std::span<const std::uint8_t> m_image;
    OptionSnapshot m_options;
    // Chosen once in `Start` and reused for the search, write enable, erase, packets and reset.
    // The checksum read asks the member separately through `ChecksumPrefixed`.
    bool m_bPrefixed = false;
    // Set when the search begins, so the reported time leaves out the work in `Start`.
    std::int64_t m_nStartMs = 0;
    SearchResult m_found;
    std::uint8_t m_nPcChecksum = 0;
    std::uint32_t m_nAddress = 0;  // the write address: the bytes the chip accepted
    bool m_bFirst = true;          // no packet accepted yet
    bool m_bAllSent = false;       // every packet (and the tail) was accepted
};

// The first three steps clean up after themselves, so a false result returns directly. From
// `Erase` on the progress bar is visible, and `EndSteps` must run whether or not erasing worked.
// Members with `AfterPackets` disable writing before the checksum is read, even when a packet
// failed.
void UpgradeRun::Run() {
    if (!Start() || !Search() || !Identify()) {
        return;
    }
    if (Erase()) {
        SendPackets();
        SendTail();
        if (m_member.writeDisable == WriteDisable::AfterPackets) {
            m_comm.FlashWriteDisable(m_bPrefixed);
            SetByteDelay(m_ctx.Link(), 0);
        }
        Verify();
    }
    EndSteps();
}

bool UpgradeRun::Start() {
    const std::uint32_t len = static_cast<std::uint32_t>(m_image.size());
    if (len == 0) {
        m_ctx.Message(ErrorBox(kFileDoesNotExist));
        return false;
    }
    if (const auto refusal = RefuseUpgradeImage(len, m_member)) {
        m_ctx.Message(ErrorBox(*refusal));
        return false;
    }
    m_options = m_ctx.Options();
    m_bPrefixed = m_member.Prefixed(m_options);
    // The power cycle needs both the member's support and the user's option. Otherwise the status
    // text is set either way, but made visible here only for members that ask for it.
    if (m_member.readsPowerOnBoot && m_options.powerOnBoot) {
        if (!PowerCycle(m_ctx, kPowerOnBootOffMs) || !m_ctx.Delay(kPowerOnBootSettleMs)) {
            SetByteDelay(m_ctx.Link(), 0);
            return false;
        }
    } else {
        if (m_member.showsStatusAtStart) {
            m_ctx.ShowStatus(true);
        }
        m_ctx.Status(latin1(kEnterWorkMode));
    }
    return !m_ctx.Stopped();
}

// Ends the run only for a stop or a failed read. A search that finished without finding the
// identifier also returns true; `Identify` judges it through `Found()`.
bool UpgradeRun::Search() {
    m_nStartMs = platform::clock().nowMs();
    m_found = SearchBootLoader(m_ctx, m_member.Search(m_bPrefixed));
    if (m_found.end == SearchResult::End::Stopped) {
        m_ctx.ShowStatus(false);
        SetByteDelay(m_ctx.Link(), 0);
        return false;
    }
    if (m_found.end == SearchResult::End::ReadFailed) {
        m_ctx.Message(ErrorBox(kReadIdFailed));
        m_ctx.ShowStatus(false);
        const int delay = m_member.byteDelayFromUpgradeDelay ? m_options.UpgradeDelayMs() : 0;
        SetByteDelay(m_ctx.Link(), static_cast<std::uint8_t>(delay));
        return false;
    }
    return true;
}

// Enables writing where the member needs it and computes the image's checksum before judging the
// search result. A chip that was not found can therefore show up first as a failed write enable.
bool UpgradeRun::Identify() {
    LinkSession& link = m_ctx.Link();
    if (m_member.writeEnable) {
        m_ctx.Status(latin1(kEnableWrite));
        if (m_comm.FlashWriteEnable(m_bPrefixed) != 0) {
            m_ctx.Message(ErrorBox(kSetWriteEnableFailed));
            m_ctx.ShowStatus(false);
            SetByteDelay(link, 0);
            return false;
        }
    }
    m_ctx.Status(latin1(kCalculateChecksum));
    // One XOR byte over the part of the image the member counts; `ChecksumLength` must not exceed
    // the image size, as `first` requires. `Verify` compares the chip's byte with it.
    m_nPcChecksum = XorOf(m_image.first(m_member.ChecksumLength(static_cast<std::uint32_t>(m_image.size()))));
    if (m_found.Found() && !m_ctx.Stopped()) {
        return true;
    }
    m_ctx.Message(ErrorBox(kIdError));
    m_ctx.ShowStatus(false);
    // The members without a tail leave the byte delay as it is here.
    if (m_member.tailAddress) {
        SetByteDelay(link, 0);
    }
    // `EndSteps` is not reached after a false return, so members that disable writing at the end
    // must do it here.
    if (m_member.writeDisable == WriteDisable::AtTheEnd) {
        m_comm.FlashWriteDisable(m_bPrefixed);
    }
    return false;
}

bool UpgradeRun::Erase() {
    const int len = static_cast<int>(m_image.size());
    m_ctx.ShowProgress(true);
    m_ctx.ProgressRange(0, len);
    // A wait of 0 marks a member without an erase step, as with both KR3x57 entries. The progress
    // bar is set up before this test because those members send packets too.
    if (m_member.eraseWaitMs <= 0) {
        return true;
    }
    m_ctx.Status(latin1(kEraseFlash));
    if (!m_comm.EraseFlash61(m_bPrefixed)) {
        m_ctx.Message(ErrorBox(kEraseFlashError));
        return false;
    }
    // The chip gets the member's time to finish erasing, 2000 or 3000 ms in the table, before the
    // first packet goes out.
    if (!m_ctx.Delay(m_member.eraseWaitMs)) {
        return false;
    }
    m_ctx.ProgressRange(0, len);
    return true;
}

bool UpgradeRun::SendPacket(std::uint32_t address, std::span<const std::uint8_t> bytes) {
    // Each packet goes out of a zeroed buffer.
    std::array<std::uint8_t, kPacketBuffer> buffer{};
    // The copy has no bounds check: `bytes` must fit into `kPacketBuffer`.
    std::ranges::copy(bytes, buffer.begin());
    const auto length = static_cast<std::uint16_t>(bytes.size());
    // The other call narrows the address to 16 bits. A tail at 0x1FF00 would become 0xFF00 there,
    // so a member with such addresses has to set `packets24`.
    if (m_member.packets24) {
        return m_comm.WriteFlashPacket24(address, m_bFirst, buffer.data(), length, m_bPrefixed);
    }
    return m_comm.WriteFlashPacket(length, m_bFirst, static_cast<std::uint16_t>(address), buffer.data(),
                                   m_bPrefixed, 0);
}

// Splits the body into packets: with 128-byte packets, 300 bytes go out as 128, 128 and 44. Only a
// short remainder uses `lastPacketWaitMs`; a body of 256 consists of two full packets. Each early
// return leaves `m_bAllSent` false.
void UpgradeRun::SendPackets() {
    const std::uint32_t end = m_member.BodyLength(static_cast<std::uint32_t>(m_image.size()));
    const int fullWait = m_member.FullPacketWait(m_options);
    while (m_nAddress < end) {
        const bool full = m_nAddress + kPacketSize <= end;
        const std::uint32_t length = full ? kPacketSize : end - m_nAddress;
        if (!m_ctx.Delay(full ? fullWait : m_member.lastPacketWaitMs)) {
            return;
        }
        if (!SendPacket(m_nAddress, m_image.subspan(m_nAddress, length))) {
            m_ctx.Message(ErrorBox(m_member.texts.packetFailed));
            return;
        }
        // The address and the first-packet mark change only after the chip accepted the packet, so
        // the progress shows accepted bytes.
        m_nAddress += length;
        m_bFirst = false;
        m_ctx.Status(latin1(m_member.texts.progress).arg(m_nAddress));
        m_ctx.Progress(static_cast<int>(m_nAddress));
        if (!m_ctx.Delay(m_member.afterPacketWaitMs)) {
            return;
        }
    }
    m_bAllSent = true;
}

void UpgradeRun::SendTail() {
    if (!m_member.tailAddress) {
        return;
    }
    // The tail goes out even after a failed body packet; only a complete body is verified.
    if (!m_ctx.Delay(kBeforeTailMs)) {
        m_bAllSent = false;
        return;
    }
    const std::uint32_t len = static_cast<std::uint32_t>(m_image.size());
    // Takes 6 bytes from the start of the 8-byte trailer: in an image of 1000 bytes these are
    // offsets 992 to 997. `RefuseUpgradeImage` has already ensured that `len - kTrailerSize`
    // cannot wrap below zero.
    if (!SendPacket(*m_member.tailAddress, m_image.subspan(len - kTrailerSize, kTailSize))) {
        m_ctx.Message(ErrorBox(m_member.texts.packetFailed));
        m_bAllSent = false;
    }
}

// Ends in at most one box of its own. `SendTail` can withdraw `m_bAllSent` but never sets it, so a
// successful tail cannot hide a failed body.
void UpgradeRun::Verify() {
    const QString caption = latin1(m_member.texts.caption);
    if (!m_bAllSent || m_ctx.Stopped()) {
        // The packet failure has already been reported; members with a `notEqual` text add a
        // second box, and a stopped run adds none.
        if (m_member.texts.notEqual != nullptr && !m_ctx.Stopped()) {
            m_ctx.Message(ErrorBox(latin1(m_member.texts.notEqual), caption));
        }
        return;
    }
    if (!m_ctx.Delay(kBeforeChecksumMs)) {
        return;
    }
    std::uint8_t chipChecksum = 0;
    if (m_comm.ReadFlashChecksum(m_member.ChecksumPrefixed(), &chipChecksum) != 0) {
        m_ctx.Message(ErrorBox(latin1(m_member.texts.checksumError), caption));
        return;
    }
    if (chipChecksum != m_nPcChecksum) {
        m_ctx.Message(
            ErrorBox(latin1(m_member.texts.compareError).arg(m_nPcChecksum).arg(chipChecksum), caption));
        return;
    }
    // Measured before the reset, so the reset does not count towards the time. Only members with
    // `timed` show it.
    const std::int64_t elapsedMs = platform::clock().nowMs() - m_nStartMs;
    m_comm.BootReset(m_bPrefixed);
    QString text = latin1(m_member.texts.success);
    if (m_member.timed) {
        text = QStringLiteral("Upgrade is successful! Total time is:%1 ms").arg(elapsedMs);
    }
    m_ctx.Finished(InformationBox(text, caption));
}

void UpgradeRun::EndSteps() {
    m_ctx.ShowProgress(false);
    m_ctx.Progress(0);
    m_ctx.ShowStatus(false);
    // Members without a tail are skipped here; the KR3x57 entries have their byte delay cleared in
    // `Run`, right after writing is disabled.
    if (m_member.tailAddress) {
        SetByteDelay(m_ctx.Link(), 0);
    }
    if (m_member.writeDisable == WriteDisable::AtTheEnd) {
        m_comm.FlashWriteDisable(m_bPrefixed);
    }
}

}  // namespace

// Applies only to members with a tail block; the others get no length limit here.
std::optional<QString> RefuseUpgradeImage(std::uint32_t length, const UpgradeMember& member) {
    if (!member.tailAddress) {
        return std::nullopt;
    }
    if (length < kTrailerSize) {
        return QStringLiteral("The file is too short: an upgrade image holds at least %1 bytes, this one %2!")
            .arg(kTrailerSize)
            .arg(length);
    }
    // The length check above must come first, since this unsigned subtraction would wrap for short
    // images. With the tail at 0x6FFA (28666), 28674 bytes still pass, as 28674 - 8 = 28666; one
    // byte more is refused.
    if (length - kTrailerSize > *member.tailAddress) {
        return QStringLiteral("The file is too long: its data would reach the tail block at 0x%1!")
            .arg(QString::number(*member.tailAddress, 16).toUpper());
    }
    return std::nullopt;
}

void RunUpgrade(FlowContext& ctx, const UpgradeMember& member) {
    // The runtime pins a protocol object for every flow that uses the link; without a protocol
    // table there is nothing to talk through.
    if (CComm* comm = ctx.Link().Comm()) {
        UpgradeRun(ctx, member, *comm).Run();
    }
}

void UpgradeKR3x57(FlowContext& ctx) {
    RunUpgrade(ctx, UpgradeMemberOf(UpgradeMemberId::KR3x57Upgrade));
}

void DownloadKR3x57(FlowContext& ctx) {
    RunUpgrade(ctx, UpgradeMemberOf(UpgradeMemberId::KR3x57Download));
}

}  // namespace bootloader
