#include "chip/ChipConstants.h"
#include "hidbridge.h"
#include "protocol/CComm.h"
#include "tools/flows/bootloader/BootLoaderTexts.h"
#include "tools/flows/bootloader/BootSteps.h"
#include "tools/flows/bootloader/EntrySweep.h"
#include "tools/flows/bootloader/UpgradeMembers.h"
#include "tools/flows/fwconfig/FwConfigFlows.h"
#include "tools/runtime/LinkSession.h"

#include <QCoreApplication>

namespace fwconfig {

using namespace bootloader;

namespace {

// The work-mode register an old firmware's boot loader answers with its own number.
constexpr std::uint8_t kOldFirmwareRegister = 0xCD;

struct ReadEntry {
    EntryKind kind;
    std::uint16_t bootId;
};

ReadEntry readEntryOf(Chip chip) {
    switch (chip) {
        case Chip::KR3x04:
            return {EntryKind::Boot7903, 0x7903};
        case Chip::KR3x54:
            return {EntryKind::Boot7907, 0x7907};
        case Chip::KR4701:
            return {EntryKind::Boot7905, 0x7905};
    }
    return {EntryKind::Boot7903, 0x7903};
}

// The KR3x04 upgrade's two sweeps (the register reset, then power cycles; delays 0, 3, ... 24,
// then 21 down to -24 on a 30 ms lead; 50 ms, then 100 ms after a miss), with the chip type's
// entry and identifier.
BootSearch readSearch(Chip chip) {
    const ReadEntry entry = readEntryOf(chip);
    BootSearch search = UpgradeMemberOf(UpgradeMemberId::KR3x04).Search(false);
    search.bootId = entry.bootId;
    for (EntrySweep& sweep : search.sweeps) {
        sweep.entry.kind = entry.kind;
    }
    return search;
}

FlowBox plainBox(const char* text) {
    return {QString::fromLatin1(text), QCoreApplication::applicationName(), QMessageBox::NoIcon,
            QMessageBox::Ok};
}

// Ends a flow that failed before reading: the status line hidden, the byte delay back to 0.
bool failEarly(FlowContext& ctx, const FlowBox& box) {
    ctx.Message(box);
    ctx.ShowStatus(false);
    SetByteDelay(ctx.Link(), 0);
    return false;
}

bool readBytes(FlowContext& ctx, Block& out) {
    LinkSession& link = ctx.Link();
    for (std::size_t i = 0; i < kBlockSize; ++i) {
        if (ctx.Stopped()) {
            return false;
        }
        const auto address = static_cast<std::uint16_t>(kBlockAddress + i);
        const std::array<std::uint8_t, 4> frame{chip::boot::kRead, 0x00,
                                                static_cast<std::uint8_t>(address >> 8),
                                                static_cast<std::uint8_t>(address)};
        if (!link.HasDevice() || KV_IIC_IO(link.Device(), frame.data(), frame.size(), &out[i], 1) != 0) {
            return false;
        }
        const int count = static_cast<int>(i + 1);
        ctx.Status(QStringLiteral("Read flash data: %1...").arg(count));
        ctx.Progress(count);
    }
    return true;
}

}  // namespace

bool ReadBlock(FlowContext& ctx, Chip chip, Block& out) {
    CComm* comm = ctx.Link().Comm();
    if (comm == nullptr) {
        return false;
    }
    const SearchResult found = SearchBootLoader(ctx, readSearch(chip));
    switch (found.end) {
        case SearchResult::End::Found:
            break;
        case SearchResult::End::ReadFailed:
            return failEarly(ctx, ErrorBox(kReadIdFailed));
        case SearchResult::End::WrongId:
            ctx.Message(plainBox("Id error!"));
            return false;
        case SearchResult::End::Stopped:
            return false;
    }

    std::uint8_t mode = 0;
    comm->ReadReg(kOldFirmwareRegister, &mode);
    if (mode == kOldFirmwareRegister) {
        ctx.Message(ErrorBox("Not support this FW version, it may be the old version!", "error"));
        return false;
    }

    ctx.Status(QString::fromLatin1(kEnableWrite));
    if (comm->FlashWriteEnable(false) != 0) {
        return failEarly(ctx, ErrorBox(kSetWriteEnableFailed));
    }

    ctx.ProgressRange(0, static_cast<int>(kBlockSize));
    ctx.ShowProgress(true);
    ctx.ShowStatus(true);
    Block bytes{};
    const bool read = readBytes(ctx, bytes);
    if (!read && !ctx.Stopped()) {
        ctx.Message(plainBox("read data error"));
    }
    // The boot loader gives the chip back to its application when the board releases the pins.
    SetPins(ctx.Link(), 1, 1, 1);
    ctx.ShowProgress(false);
    ctx.ShowStatus(false);
    ctx.Progress(0);
    ctx.Status(QString());
    out = bytes;
    return read;
}

}  // namespace fwconfig
