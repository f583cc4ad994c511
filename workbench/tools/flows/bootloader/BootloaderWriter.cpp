/*
 * Writes the loaded image to a chip through its boot loader, into flash or OTP.
 * BootloaderWriteByMode builds one WriterRun per call, whose Run enters the boot loader, checks
 * the identifier and then writes, in that order. Flash is erased, written in packets and, without
 * the prefix, checked by one checksum at the end; OTP is checked after each packet and then read
 * back in full. A step whose command fails shows its own box, so its caller only has to stop and
 * clean up.
 */
#include "tools/flows/bootloader/BootloaderWriter.h"

#include "chip/ChipConstants.h"
#include "hidbridge.h"
#include "protocol/CComm.h"
#include "tools/flows/bootloader/BootLoaderTexts.h"
#include "tools/flows/bootloader/BootSteps.h"
#include "tools/flows/bootloader/UpgradeMembers.h"
#include "tools/runtime/FlowSteps.h"
#include "tools/runtime/LinkSession.h"

#include <algorithm>
#include <array>

namespace bootloader {

namespace {

constexpr std::int64_t kPowerOnBootOffMs = 500;
constexpr std::int64_t kPowerOnBootSettleMs = 5;
constexpr std::int64_t kWorkModeSettleMs = 2000;
constexpr std::uint8_t kIdentifyByteDelay = 10;
constexpr int kIdReads = 3;
constexpr std::int64_t kBetweenIdReadsMs = 150;
constexpr std::int64_t kEraseWaitMs = 2000;
constexpr std::int64_t kBeforeLastPacketMs = 10;
constexpr std::int64_t kBeforeChecksumMs = 10;
constexpr std::int64_t kOtpPacketSettleMs = 30;
constexpr std::uint32_t kOtpReadBlock = 256;

QString latin1(const char* text) {
    return QString::fromLatin1(text);
}

// One run over one image. The image is held as a view taken at construction, so it must not be
// resized while the run lasts, and the context and protocol object must outlive it.
class WriterRun {
public:
    WriterRun(FlowContext& ctx, CComm& comm, WriterMode mode)
        : m_ctx(ctx), m_link(ctx.Link()), m_comm(comm), m_mode(mode), m_image(ctx.Image().Bytes()) {}

    void Run();

private:
    // Both 0x7902 modes expect the same identifier; what sets them apart is the way in and the
    // memory written.
    std::uint16_t BootId() const { return m_mode == WriterMode::Flash7901 ? 0x7901 : 0x7902; }
    bool Enter();
    bool Identify();
    void WriteFlash();
    void WriteOtp();
    // The OTP read back over the image's length, compared with the image.
    void ReadBackOtp();
    // Every end after the identifier check.
    void CommonExit();

    FlowContext& m_ctx;
    LinkSession& m_link;
    CComm& m_comm;
    WriterMode m_mode;
    std::span<const std::uint8_t> m_image;
    // Taken once at the start of Run, so all steps work from the same settings.
    OptionSnapshot m_options;
    // Set from the oldProtocol option before the first boot command. It goes with the boot
    // commands of the run and also decides whether WriteFlash asks for a checksum.
    bool m_bPrefixed = false;
    std::uint16_t m_nId = 0;
};

void WriterRun::Run() {
    m_options = m_ctx.Options();
    if (m_image.empty()) {
        m_ctx.Message(ErrorBox(kFileDoesNotExist));
        return;
    }
    m_bPrefixed = m_options.oldProtocol;
    // Identify undoes its own changes when it fails, so Run can return here. Once it has
    // succeeded, write enable is on and the byte delay is set, so every end of the writing, failed
    // or stopped ones too, must pass through CommonExit.
    if (!Enter() || !Identify()) {
        return;
    }
    if (m_mode == WriterMode::Otp7902) {
        WriteOtp();
    } else {
        WriteFlash();
    }
    CommonExit();
}

// Two choices are made independently. The powerOnBoot option replaces work mode and soft reset by
// a power cycle, and OTP mode adds the pin entry in either case. OTP without powerOnBoot therefore
// goes straight to the pins.
bool WriterRun::Enter() {
    if (m_options.powerOnBoot) {
        if (!PowerCycle(m_ctx, kPowerOnBootOffMs) || !m_ctx.Delay(kPowerOnBootSettleMs)) {
            return false;
        }
    } else {
        m_ctx.ShowStatus(true);
        if (m_mode != WriterMode::Otp7902) {
            m_ctx.Status(latin1(kEnterWorkMode));
            m_comm.EnterWorkMode();
            if (!m_ctx.Delay(kWorkModeSettleMs)) {
                return false;
            }
            m_comm.SoftReset();
        }
    }
    if (m_mode == WriterMode::Otp7902) {
        // The closing wait is the "Erase Delay(MS):" value; one of zero or less is no wait.
        if (m_comm.EnterBootByPins50(m_options.UpgradeDelayMs(), m_options.EraseDelayMs()) != 0) {
            m_ctx.Message(WarningBox(QStringLiteral("Enter OTP mode failed!"), QStringLiteral("ToolDlg")));
            return false;
        }
        m_ctx.Status(QStringLiteral("Enter OTP mode..."));
    }
    return !m_ctx.Stopped();
}

// Leaves the chip write-enabled and the progress bar set to the image size on success. Each
// failure after the byte delay is set has to put it back to 0 before returning.
bool WriterRun::Identify() {
    SetByteDelay(m_link, kIdentifyByteDelay);
    m_ctx.Status(latin1(kReadId));
    for (int t = 0; t < kIdReads; ++t) {
        if (t > 0 && !m_ctx.Delay(kBetweenIdReadsMs)) {
            break;
        }
        const bool answered = m_comm.ReadBootId(m_bPrefixed, &m_nId) == 0;
        if (answered && m_nId == BootId()) {
            break;
        }
        // Only a missing answer on the third read fails here. A wrong identifier on that read
        // leaves the loop normally and is reported further down as an id error.
        if (!answered && t + 1 == kIdReads) {
            m_ctx.Message(ErrorBox(kReadIdFailed));
            m_ctx.ShowStatus(false);
            SetByteDelay(m_link, 0);
            return false;
        }
    }
    if (m_ctx.Stopped()) {
        m_ctx.ShowStatus(false);
        SetByteDelay(m_link, 0);
        return false;
    }
    m_ctx.Status(latin1(kEnableWrite));
    if (m_comm.FlashWriteEnable(m_bPrefixed) != 0) {
        m_ctx.Message(ErrorBox(kSetWriteEnableFailed));
        m_ctx.ShowStatus(false);
        SetByteDelay(m_link, 0);
        return false;
    }
    m_ctx.Status(latin1(kCalculateChecksum));
    // Write enable has already been sent by now, so this failure also has to send write disable,
    // which the earlier ones do not.
    if (m_nId != BootId()) {
        m_ctx.Message(ErrorBox(kIdError));
        m_ctx.ShowStatus(false);
        m_comm.FlashWriteDisable(m_bPrefixed);
        SetByteDelay(m_link, 0);
        return false;
    }
    m_ctx.ShowProgress(true);
    m_ctx.ProgressRange(0, static_cast<int>(m_image.size()));
    return true;
}

// Any early return leaves the clean-up to CommonExit, which Run calls next. The erase comes first
// and is followed by a fixed wait before any packet is sent.
void WriterRun::WriteFlash() {
    const QString caption = QStringLiteral("Update");
    const std::uint8_t pcChecksum = XorOf(m_image);
    m_ctx.Status(latin1(kEraseFlash));
    if (!m_comm.EraseFlash60(m_bPrefixed)) {
        m_ctx.Message(ErrorBox(kEraseFlashError));
        return;
    }
    if (!m_ctx.Delay(kEraseWaitMs)) {
        return;
    }
    bool first = true;
    const WriteOutcome write = WriteBlocks(m_ctx, m_image, kPacketSize, [&](const Block& block, auto data) {
        // Only a short final block gets this wait; an image that is an exact multiple of
        // kPacketSize has none.
        if (block.length < kPacketSize && !m_ctx.Delay(kBeforeLastPacketMs)) {
            return false;
        }
        // The last argument is 0 because flash is checked once at the end, whereas WriteOtp passes
        // its running checksum there.
        if (!m_comm.WriteFlashPacket(static_cast<std::uint16_t>(block.length), first,
                                     static_cast<std::uint16_t>(block.offset), data.data(), m_bPrefixed, 0)) {
            m_ctx.Message(ErrorBox("Update failed!"));
            return false;
        }
        first = false;
        const std::uint32_t reached = block.offset + block.length;
        m_ctx.Status(QStringLiteral("Updating %1 bytes...").arg(reached));
        m_ctx.Progress(static_cast<int>(reached));
        return true;
    });
    if (!write.written) {
        return;
    }
    if (m_bPrefixed) {
        // The prefixed boot loader has no checksum to ask for: every packet was accepted.
        m_comm.BootReset(true);
        m_ctx.Finished(InformationBox(QStringLiteral("Update is successful!"), caption));
        return;
    }
    if (!m_ctx.Delay(kBeforeChecksumMs)) {
        return;
    }
    std::uint8_t chipChecksum = 0;
    // Only the unprefixed protocol gets this far, hence the fixed false. The chip's answer must
    // equal the exclusive-or of the whole image, and the boot reset is sent only when it does.
    if (m_comm.ReadFlashChecksum(false, &chipChecksum) != 0) {
        m_ctx.Message(ErrorBox(QStringLiteral("Get checksum error, update is failed!"), caption));
    } else if (chipChecksum == pcChecksum) {
        m_comm.BootReset(false);
        m_ctx.Finished(InformationBox(QStringLiteral("Update is successful!"), caption));
    } else {
        m_ctx.Message(ErrorBox(
            QStringLiteral("Compare checksum error, ChecksumPC: %1, ChecksumFW: %2, update is failed!")
                .arg(pcChecksum)
                .arg(chipChecksum),
            caption));
    }
}

// Each packet must be confirmed before the next is sent. If two packets have the exclusive-ors
// 0x12 and 0x34, the chip has to answer 0x12 after the first and 0x26 after the second. A mismatch
// ends the write at that packet.
void WriterRun::WriteOtp() {
    const QString caption = QStringLiteral("Write OTP");
    bool first = true;
    std::uint8_t running = 0;
    const WriteOutcome write = WriteBlocks(m_ctx, m_image, kPacketSize, [&](const Block& block, auto data) {
        if (block.length < kPacketSize && !m_ctx.Delay(kBeforeLastPacketMs)) {
            return false;
        }
        // The sub-command byte carries the checksum of everything written so far, this packet included.
        running ^= XorOf(data);
        if (!m_comm.WriteFlashPacket(static_cast<std::uint16_t>(block.length), first,
                                     static_cast<std::uint16_t>(block.offset), data.data(), m_bPrefixed,
                                     running)) {
            m_ctx.Message(ErrorBox("Write OTP failed!"));
            return false;
        }
        first = false;
        if (!m_ctx.Delay(kOtpPacketSettleMs)) {
            return false;
        }
        std::uint8_t chipChecksum = 0;
        if (m_comm.ReadFlashChecksum(m_bPrefixed, &chipChecksum) != 0) {
            m_ctx.Message(ErrorBox(QStringLiteral("Get checksum error, update is failed!"), caption));
            return false;
        }
        if (chipChecksum != running) {
            m_ctx.Message(ErrorBox(
                QStringLiteral("Compare checksum error, ChecksumPC: %1, ChecksumFW: %2, write OTP is failed!")
                    .arg(running)
                    .arg(chipChecksum),
                caption));
            return false;
        }
        const std::uint32_t reached = block.offset + block.length;
        m_ctx.Status(QStringLiteral("Writing %1 bytes...").arg(reached));
        m_ctx.Progress(static_cast<int>(reached));
        return true;
    });
    if (write.written) {
        ReadBackOtp();
    }
}

// Runs only after every packet was confirmed. It shows the progress bar afresh, since the reading
// counts from 0 again.
void WriterRun::ReadBackOtp() {
    const QString caption = QStringLiteral("Write OTP");
    const auto n = static_cast<std::uint32_t>(m_image.size());
    m_ctx.ShowProgress(true);
    m_ctx.ShowStatus(true);
    m_ctx.ProgressRange(0, static_cast<int>(n));
    const ReadOutcome read =
        ReadBlocks(m_ctx, n, kOtpReadBlock, [&](const Block& block, std::span<std::uint8_t> out) {
            if (!ReadBootBlock(m_link, block.offset, out)) {
                m_ctx.Message(ErrorBox("Read OTP data error!"));
                return false;
            }
            // Progress moves on full blocks only: for 600 bytes it shows 256 and 512, and the last
            // 88 bytes add no step.
            if (block.length == kOtpReadBlock) {
                const std::uint32_t next = block.offset + block.length;
                m_ctx.Status(QStringLiteral("Read OTP data: %1...").arg(next));
                m_ctx.Progress(static_cast<int>(next));
            }
            return true;
        });
    if (!read.dump) {
        return;
    }
    // What the chip holds goes into the image only once it is known to be the image.
    const auto mismatch = std::ranges::mismatch(read.dump->Bytes(), m_image);
    // Reaching the end of the bytes read means that none of them differed from the image.
    if (mismatch.in1 != read.dump->Bytes().end()) {
        m_ctx.Message(ErrorBox(QStringLiteral("Check data error, write OTP failed!"), caption));
        return;
    }
    // Copied in place without resizing, so the m_image view stays valid.
    std::ranges::copy(read.dump->Bytes(), m_ctx.Image().data.begin());
    SendBootReset(m_link, m_bPrefixed);
    m_ctx.Finished(InformationBox(QStringLiteral("Write OTP is successful!"), caption));
}

void WriterRun::CommonExit() {
    m_ctx.ShowProgress(false);
    m_ctx.Progress(0);
    m_ctx.ShowStatus(false);
    m_comm.FlashWriteDisable(m_bPrefixed);
    SetByteDelay(m_link, 0);
}

}  // namespace

// Without a protocol object nothing happens and no box is shown.
void BootloaderWriteByMode(FlowContext& ctx, WriterMode mode) {
    if (CComm* comm = ctx.Link().Comm()) {
        WriterRun(ctx, *comm, mode).Run();
    }
}

}  // namespace bootloader
