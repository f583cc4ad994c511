/*
 * Runs the editor's Get and Set on top of ReadBlock and WriteBlock. Get decodes the block it read,
 * hands over the fields and then reports those that failed their check; Set puts the changes into
 * a freshly read block and writes the whole of it back. Neither keeps state between calls.
 */
#include "tools/flows/bootloader/BootSteps.h"
#include "tools/flows/fwconfig/FwConfigFlows.h"

#include <QCoreApplication>

namespace fwconfig {

namespace {

constexpr std::int64_t kBeforePowerCycleMs = 150;
constexpr std::int64_t kPowerOffMs = 500;

void tellUnreadable(FlowContext& ctx, const char* text) {
    ctx.Message({QString::fromLatin1(text), QCoreApplication::applicationName(), QMessageBox::NoIcon,
                 QMessageBox::Ok});
}

}  // namespace

Chip ChipOf(const QString& listText) {
    if (listText == QLatin1String(kChipNames[0])) {
        return Chip::KR3x04;
    }
    if (listText == QLatin1String(kChipNames[1])) {
        return Chip::KR3x54;
    }
    return Chip::KR4701;
}

// SetConfig does not ask this itself, so its caller has to.
bool CanSet(Chip chip) {
    return chip == Chip::KR3x04;
}

void GetConfig(FlowContext& ctx, Chip chip, const std::function<void(const Fields&)>& show) {
    ctx.Status(QStringLiteral("Read Config Data..."));
    Block block{};
    if (ReadBlock(ctx, chip, block)) {
        const Fields fields = Decode(block);
        show(fields);
        if (!fields.slaveAddress) {
            tellUnreadable(ctx, kSlaveAddressUnreadable);
        }
        if (!fields.ioVoltage) {
            tellUnreadable(ctx, kIoVoltageUnreadable);
        }
        if (!fields.factoryId) {
            tellUnreadable(ctx, kFactoryIdUnreadable);
        }
    }
    // The chip restarts whatever the read came to.
    if (ctx.Delay(kBeforePowerCycleMs)) {
        bootloader::PowerCycle(ctx, kPowerOffMs);
    }
}

void SetConfig(FlowContext& ctx, Chip chip, const Changes& changes) {
    ctx.Status(QStringLiteral("Read Config Data From IC..."));
    Block block{};
    // Without the chip's own bytes there is nothing to merge the changes into, so a failed read
    // ends the Set before anything is written.
    if (!ReadBlock(ctx, chip, block)) {
        return;
    }
    Apply(block, changes);
    ctx.Status(QStringLiteral("Write Config Data To IC..."));
    WriteBlock(ctx, chip, block);
}

}  // namespace fwconfig
