/*
 * Downloads an image over XMODEM-CRC and picks the route of the KR3x07 upgrade; both start with a
 * search for the boot loader and its reset command. A chip found there goes to the KR3x57 flows;
 * otherwise XmodemRun talks to the ROM loader, or the boot-loader writer takes over.
 * XmodemRun::Run moves the link and the pins, checks the handshake, lets SendBlocks do the
 * transfer and calls End on both of its paths.
 */
#include "tools/flows/bootloader/XmodemDownload.h"

#include "chip/Xmodem.h"
#include "hidbridge.h"
#include "protocol/CComm.h"
#include "tools/flows/bootloader/BootLoaderTexts.h"
#include "tools/flows/bootloader/BootSteps.h"
#include "tools/flows/bootloader/BootloaderWriter.h"
#include "tools/flows/bootloader/EntrySweep.h"
#include "tools/flows/bootloader/UpgradeFlow.h"
#include "tools/runtime/LinkSession.h"

namespace bootloader {

namespace {

constexpr std::uint8_t kLoaderAddress = 0x70;
constexpr std::uint32_t kBlockSize = chip::xmodem::kBlockData;
constexpr std::int64_t kAnswerWaitSpiMs = 1;
constexpr std::int64_t kAnswerWaitI2cMs = 10;

FlowBox warning(const QString& text) {
    return WarningBox(text, QStringLiteral("warning"));
}

// The search of both flows and the reset command that follows it whatever it found: true when the
// chip answered 0x7902. Nothing on a stop.
std::optional<bool> searchAndReset(FlowContext& ctx, const BootSearch& search) {
    const SearchResult found = SearchBootLoader(ctx, search);
    // A stop has to stay apart from "not found": false would send the caller on into the XMODEM
    // download or the boot-loader writer.
    if (found.end == SearchResult::End::Stopped) {
        return std::nullopt;
    }
    SendBootReset(ctx.Link(), true);
    return found.Found();
}

class XmodemRun {
public:
    XmodemRun(FlowContext& ctx, CComm& comm) : m_ctx(ctx), m_link(ctx.Link()), m_comm(comm) {}

    // After the search: the download at the loader's address.
    void Run();

private:
    // The blocks and the end of transmission; the outcome's message.
    void SendBlocks();
    // The slave address and the pins back; with the progress bar and status text when asked.
    void End(bool withProgress);

    FlowContext& m_ctx;
    LinkSession& m_link;
    CComm& m_comm;
};

void XmodemRun::Run() {
    // The handshake and the blocks all go to this address, so the switch comes first; from here on
    // each path has to reach End.
    m_link.SwitchAddress(kLoaderAddress);
    SetPins(m_link, 1, 0, 1);
    const std::optional<std::uint8_t> handshake = ReadOneByte(m_link);
    // An empty optional never equals a value, so an unreadable byte fails the handshake too, and
    // the message then shows 0x0.
    if (handshake != chip::xmodem::kCrcRequest) {
        m_ctx.Message(
            warning(QStringLiteral("Handshake failed! The code is 0x%1").arg(handshake.value_or(0), 0, 16)));
        End(false);
        return;
    }
    SendBlocks();
    End(true);
}

void XmodemRun::SendBlocks() {
    const ImageBuffer& image = m_ctx.Image();
    const std::uint32_t n = image.length;
    m_ctx.ShowProgress(true);
    m_ctx.ShowStatus(true);
    m_ctx.ProgressRange(0, static_cast<int>(n));
    std::uint8_t number = 1;
    // Turn k sends the 128 bytes from offset 128 * (k - 1). An image of 300 bytes takes three
    // turns: 128 and 256 fall short of 300, 384 reaches it, and the third block carries 44 image
    // bytes and 84 that follow them.
    for (std::uint32_t k = 1;; ++k) {
        if (m_ctx.Stopped()) {
            return;
        }
        // The last block carries the bytes of the buffer that follow the image: an image of at most
        // 64 KB always leaves whole blocks inside the 64 KB buffer.
        const std::uint8_t* data = image.data.data() + kBlockSize * (k - 1);
        if (m_comm.SendXmodemBlock(number, data) != 0) {
            m_ctx.Message(warning(QStringLiteral("Sending data failed!")));
            return;
        }
        m_ctx.Status(QStringLiteral("packet number: %1...").arg(k));
        std::uint8_t iface = 0;
        // The wait below depends on the interface, so the board is asked for it at each block;
        // when it gives no answer, m_nInterface keeps its previous value.
        if (m_link.HasDevice() && KV_GetInterface(m_link.Device(), &iface) == 0) {
            m_comm.m_nInterface = iface;
        }
        if (!m_ctx.Delay(m_comm.m_nInterface == kInterfaceSpi ? kAnswerWaitSpiMs : kAnswerWaitI2cMs)) {
            return;
        }
        // One read per block and no resend: a missing answer, or one other than the
        // acknowledgement, ends the transfer.
        const std::optional<std::uint8_t> answer = ReadOneByte(m_link);
        if (!answer) {
            m_ctx.Message(warning(QStringLiteral("Sending data failed!")));
            return;
        }
        m_ctx.Status(QStringLiteral("Response code: 0x%1").arg(*answer, 0, 16));
        if (*answer != chip::xmodem::kAck) {
            m_ctx.Message(warning(QStringLiteral("Response code error!")));
            return;
        }
        // Tested only after the acknowledgement, so the last block is confirmed before the end of
        // transmission goes out. A length of exactly 256 stops after two blocks, with no third
        // one.
        if (kBlockSize * k >= n) {
            break;
        }
        m_ctx.Progress(static_cast<int>(kBlockSize * k));
        number = chip::xmodem::nextBlock(number);
    }
    if (m_comm.SendXmodemEot() != 0) {
        m_ctx.Message(warning(QStringLiteral("Send EOT failed!")));
        return;
    }
    m_ctx.Finished(
        InformationBox(QStringLiteral("Transferring is completed!"), QStringLiteral("information")));
}

void XmodemRun::End(bool withProgress) {
    m_link.Restore();
    SetPins(m_link, 1, 1, 1);
    // SendBlocks turns the bar and the status text on, so only a run that got past the handshake
    // has them to hide and clear.
    if (withProgress) {
        m_ctx.ShowProgress(false);
        m_ctx.ShowStatus(false);
        m_ctx.Progress(0);
        m_ctx.Status(QString());
    }
}

}  // namespace

void XmodemDownload(FlowContext& ctx) {
    CComm* comm = ctx.Link().Comm();
    // An empty image must end here: SendBlocks sends a block before it compares the length, so a
    // length of 0 would still transmit 128 bytes.
    if (comm == nullptr || ctx.Image().length == 0) {
        return;
    }
    const std::optional<bool> found7902 = searchAndReset(ctx, XmodemSearch());
    if (!found7902) {
        return;
    }
    if (*found7902) {
        DownloadKR3x57(ctx);
        return;
    }
    XmodemRun(ctx, *comm).Run();
}

void UpgradeKR3x07(FlowContext& ctx) {
    if (ctx.Link().Comm() == nullptr) {
        return;
    }
    const std::optional<bool> found7902 = searchAndReset(ctx, Kr3x07UpgradeSearch());
    if (!found7902) {
        return;
    }
    if (*found7902) {
        UpgradeKR3x57(ctx);
    } else {
        BootloaderWriteByMode(ctx, WriterMode::Flash7902);
    }
}

}  // namespace bootloader
