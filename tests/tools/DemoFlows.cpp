/*
 * Runs small flows against a register chip over I2C and lists them in a table keyed by operation
 * code. The write and read flows take one path: switch the link to the chip's address, move
 * 16-byte blocks through WriteBlocks or ReadBlocks with a lambda that does one transfer, then give
 * display and link back through endSteps before a result box opens. A lambda reports its block as
 * failed by returning false. An error box depends on the outcome's failed field; a run with
 * neither a result nor a failed block ends without a box.
 */
#include "DemoFlows.h"

#include "hidbridge.h"
#include "tools/ToolOperation.h"
#include "tools/runtime/FlowSteps.h"
#include "tools/runtime/LinkSession.h"

#include <vector>

namespace toolstest {
namespace {

FlowBox warning(const QString& text) {
    return {text, QStringLiteral("warning"), QMessageBox::Critical, QMessageBox::Ok};
}

// Progress and status away, link back, pins released: every end after the switch.
void endSteps(FlowContext& ctx) {
    LinkSession& link = ctx.Link();
    link.Restore();
    // The pins are driven only when the session has a device, so a flow that ran without a board
    // can still end through here.
    if (link.HasDevice()) {
        KV_Brodix_IO_Ctrl(link.Device(), 1, 1, 1);
    }
    ctx.ShowProgress(false);
    ctx.Progress(0);
    ctx.ShowStatus(false);
    ctx.Status(QString());
}

}  // namespace

void DemoWrite(FlowContext& ctx) {
    ImageBuffer& image = ctx.Image();
    // Both length checks come before the link is switched, so these returns have nothing to
    // restore and skip endSteps.
    if (image.length == 0) {
        return;
    }
    if (image.length > kDemoMaxImage) {
        ctx.Message(warning(QStringLiteral("Demo image too long!")));
        return;
    }
    // With 5 bytes, data[5] becomes 0xFF and the length 6. The limit is even, so an odd length is
    // at most 255 here and the padded one still fits 256. Padding has to come before Bytes() is
    // called below, or the extra byte would be neither written nor compared.
    if (image.length % 2 != 0) {
        image.data[image.length] = 0xFF;
        ++image.length;
    }
    LinkSession& link = ctx.Link();
    link.SwitchToI2c(kDemoChipAddress);
    CComm* comm = link.Comm();
    const std::span<const std::uint8_t> bytes = image.Bytes();
    const int length = static_cast<int>(bytes.size());
    ctx.ShowProgress(true);
    ctx.ShowStatus(true);
    ctx.ProgressRange(0, length);

    const WriteOutcome write = WriteBlocks(ctx, bytes, kDemoBlock, [&](const Block& block, auto data) {
        // The first byte on the wire is the register to start at, the data follows. One byte is
        // enough for it: in an image of 256 bytes the last block starts at 240.
        std::vector<std::uint8_t> frame{static_cast<std::uint8_t>(block.offset)};
        frame.insert(frame.end(), data.begin(), data.end());
        if (comm == nullptr ||
            comm->Transfer(frame.data(), static_cast<std::uint16_t>(frame.size()), nullptr, 0) != 0) {
            return false;
        }
        // Counts the bytes done including this block, so a 40-byte image reports 16, 32 and 40,
        // and the bar ends at its upper limit.
        const int reached = static_cast<int>(block.offset + block.length);
        ctx.Status(QStringLiteral("Write demo, data number: %1...").arg(reached));
        ctx.Progress(reached);
        ctx.Delay(block.last ? 10 : 5);
        return true;
    });
    if (!write.written) {
        // The link is restored and the bar hidden before the box, which may stay open for as long
        // as the operator likes.
        endSteps(ctx);
        if (write.failed) {
            ctx.Message(warning(QStringLiteral("Demo write error! Addr:%1").arg(write.failed->offset)));
        }
        return;
    }

    ctx.Status(QStringLiteral("Start read demo..."));
    ctx.Progress(0);
    // One transfer both sends the start register and receives the block. A missing protocol object
    // counts as a failed block, as in the write.
    const ReadOutcome read = ReadBlocks(ctx, bytes.size(), kDemoBlock, [&](const Block& block, auto out) {
        const auto reg = static_cast<std::uint8_t>(block.offset);
        return comm != nullptr &&
               comm->Transfer(&reg, 1, out.data(), static_cast<std::uint16_t>(out.size())) == 0;
    });
    if (!read.dump) {
        endSteps(ctx);
        if (read.failed) {
            ctx.Message(warning(QStringLiteral("Demo read error!")));
        }
        return;
    }
    const CompareOutcome compare = CompareReadBack(*write.written, *read.dump, bytes);
    // The comparison works on data already in memory, so the link can go back before its result is
    // shown.
    endSteps(ctx);
    if (compare.verified) {
        ctx.Message({QStringLiteral("Demo write successful!"), QStringLiteral("information"),
                     QMessageBox::Information, QMessageBox::Ok});
    } else if (compare.difference) {
        // Index and values are printed in base 16 without padding: index 26 appears as 0x1a, value
        // 5 as 0x5.
        ctx.Message(warning(QStringLiteral("Demo check error! Addr:0x%1,Ori:0x%2, Act:0x%3")
                                .arg(compare.difference->index, 0, 16)
                                .arg(compare.difference->expected, 0, 16)
                                .arg(compare.difference->actual, 0, 16)));
    }
}

void DemoRead(FlowContext& ctx) {
    LinkSession& link = ctx.Link();
    link.SwitchToI2c(kDemoChipAddress);
    CComm* comm = link.Comm();
    ctx.ShowProgress(true);
    ctx.ProgressRange(0, kDemoReadLength);
    const ReadOutcome read = ReadBlocks(ctx, kDemoReadLength, kDemoBlock, [&](const Block& block, auto out) {
        const auto reg = static_cast<std::uint8_t>(block.offset);
        if (comm == nullptr ||
            comm->Transfer(&reg, 1, out.data(), static_cast<std::uint16_t>(out.size())) != 0) {
            return false;
        }
        ctx.Status(QStringLiteral("Read demo data: %1...").arg(block.offset + block.length));
        ctx.Progress(static_cast<int>(block.offset + block.length));
        return true;
    });
    // Called once for success, failure and stop alike; the dump offered below no longer needs the
    // link.
    endSteps(ctx);
    if (!read.dump) {
        if (read.failed) {
            ctx.Message(warning(QStringLiteral("Demo read error!")));
        }
        return;
    }
    OfferChipDump(ctx, *read.dump, QStringLiteral("Read demo complete, do you want to save data?"),
                  QStringLiteral("Read demo complete!"));
}

void DemoEndless(FlowContext& ctx) {
    LinkSession& link = ctx.Link();
    link.SwitchToI2c(kDemoChipAddress);
    CComm* comm = link.Comm();
    // A stop is noticed in two places: by Stopped() before a pass begins, and by Delay() returning
    // false during the wait, which spares the rest of the loop.
    for (int pass = 1; !ctx.Stopped(); ++pass) {
        ctx.Status(QStringLiteral("Pass %1").arg(pass));
        std::uint8_t reg = 0;
        std::uint8_t value = 0;
        if (comm != nullptr) {
            // Neither the result nor the value is looked at, so a failed read does not end the
            // loop.
            comm->Transfer(&reg, 1, &value, 1);
        }
        if (!ctx.Delay(1000)) {
            break;
        }
    }
}

void DemoAsk(FlowContext& ctx) {
    ctx.Ask({QStringLiteral("Keep going?"), QStringLiteral("Tool Dlg"), QMessageBox::Question,
             QMessageBox::Yes | QMessageBox::No});
}

std::span<const FlowSpec> DemoFlows() {
    // Static storage keeps the returned span valid after the call. The write and read flows are
    // each listed twice, differing in code and repeat rule.
    static const FlowSpec flows[] = {
        {TOOL_OP_KR3x04_DOWNLOAD, "DemoWrite", DemoWrite, RepeatRule::BoxesShown, true},
        {TOOL_OP_KR3x04_READ_FLASH, "DemoRead", DemoRead, RepeatRule::BoxesShown, true},
        {TOOL_OP_KR4x01_DOWNLOAD, "DemoWrite", DemoWrite, RepeatRule::BoxesLogged, true},
        {TOOL_OP_KR4x01_READ_FLASH, "DemoRead", DemoRead, RepeatRule::BoxesLogged, true},
        {TOOL_OP_KR3674_WRITE_FLASH, "DemoEndless", DemoEndless, RepeatRule::BoxesShown, true},
        {TOOL_OP_KR3674_READ_FLASH, "DemoAsk", DemoAsk, RepeatRule::BoxesShown, true},
    };
    return flows;
}

}  // namespace toolstest
