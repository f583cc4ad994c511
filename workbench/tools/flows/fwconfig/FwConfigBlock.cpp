/*
 * Converts between the raw configuration block and the values an operator sees. Decode turns a
 * read block into fields; in the other direction Check turns edits into encoded changes or a
 * refusing box, and Apply puts those changes into a block that was read before. Check touches no
 * block and Apply refuses nothing, so edits have to pass through Check first. No state is kept
 * between calls.
 */
#include "tools/flows/fwconfig/FwConfigBlock.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include <algorithm>

namespace fwconfig {

namespace {

std::optional<std::uint8_t> checked(std::span<const std::uint8_t, kBlockSize> block, std::size_t at) {
    // A byte and its complement XOR to 0xFF: 0x6A with 0x95 passes. Erased flash reads 0xFF twice,
    // which gives 0x00, so the field comes back empty.
    if ((block[at] ^ block[at + 1]) != 0xFF) {
        return std::nullopt;
    }
    return block[at];
}

QString name(std::span<const std::uint8_t, kBlockSize> block, std::size_t at) {
    const auto field = block.subspan(at, kNameField);
    // With no zero byte in the field, find answers its end and all 32 bytes become the name, so
    // the read never runs past the field.
    const auto end = std::ranges::find(field, std::uint8_t{0});
    return QString::fromUtf8(reinterpret_cast<const char*>(field.data()), end - field.begin());
}

void setChecked(std::span<std::uint8_t, kBlockSize> block, std::size_t at, std::uint8_t value) {
    block[at] = value;
    block[at + 1] = static_cast<std::uint8_t>(~value);
}

void setName(std::span<std::uint8_t, kBlockSize> block, std::size_t at, const QByteArray& bytes) {
    // At most 31 bytes are copied, which leaves index 31 for the zero. Bytes after the zero keep
    // their old values; decoding stops before them.
    const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(bytes.size()), kNameField - 1);
    std::copy_n(bytes.constData(), n, block.begin() + static_cast<std::ptrdiff_t>(at));
    block[at + n] = 0;
}

FlowBox errorBox(const char* text) {
    return {QString::fromLatin1(text), QStringLiteral("Error"), QMessageBox::Critical, QMessageBox::Ok};
}

// A name box's refusal: empty, or longer than the field holds.
std::optional<FlowBox> refuseName(const QByteArray& bytes, const char* emptyText, const char* longText) {
    if (bytes.isEmpty()) {
        return errorBox(emptyText);
    }
    // The limit counts UTF-8 bytes: 16 two-byte letters make 32 and are refused, though they are
    // only 16 characters.
    if (static_cast<std::size_t>(bytes.size()) > kNameField - 1) {
        return errorBox(longText);
    }
    return std::nullopt;
}

}  // namespace

Fields Decode(std::span<const std::uint8_t, kBlockSize> block) {
    return {checked(block, kSlaveAddressAt), checked(block, kIoVoltageAt), checked(block, kFactoryIdAt),
            name(block, kProjectCodeAt), name(block, kCustomerCodeAt)};
}

QString SlaveAddressText(std::uint8_t address) {
    // Padded to two digits: 10 becomes "0x0a", which ParseSlaveAddress takes back.
    return QStringLiteral("0x%1").arg(address, 2, 16, QLatin1Char('0'));
}

std::optional<std::uint8_t> ParseSlaveAddress(const QString& text) {
    static const QRegularExpression form(QStringLiteral("^(?:0[xX])?([0-9A-Fa-f]{1,2})$"));
    const QRegularExpressionMatch match = form.match(text.trimmed());
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    // The pattern lets through two digits at most, so the value fits in a byte: "0x6A" and "6a"
    // both give 0x6A, while "0x" alone does not match.
    return static_cast<std::uint8_t>(match.captured(1).toUInt(nullptr, 16));
}

QByteArray EncodeName(const QString& name) {
    return name.toUtf8();
}

std::variant<FlowBox, Changes> Check(const Edits& edits) {
    if (!edits.slaveAddress && !edits.ioVoltage && !edits.factoryId && !edits.projectCode &&
        !edits.customerCode) {
        return FlowBox{QStringLiteral("No items selected!"), QCoreApplication::applicationName(),
                       QMessageBox::NoIcon, QMessageBox::Ok};
    }
    Changes changes;
    if (edits.projectCode) {
        changes.projectCode = EncodeName(*edits.projectCode);
        if (auto refusal = refuseName(*changes.projectCode, " The name of Project Code is empty!",
                                      "The length of project's name must less than 31 bytes!")) {
            return *refusal;
        }
    }
    if (edits.customerCode) {
        changes.customerCode = EncodeName(*edits.customerCode);
        if (auto refusal = refuseName(*changes.customerCode, " The name of Customer Code is empty!",
                                      "The length of Customer's name must less than 31 bytes!")) {
            return *refusal;
        }
    }
    if (edits.slaveAddress) {
        changes.slaveAddress = ParseSlaveAddress(*edits.slaveAddress);
        if (!changes.slaveAddress) {
            return errorBox("The slave address must be one or two hexadecimal digits, with or without 0x!");
        }
    }
    if (edits.ioVoltage) {
        // Index 0 stays 0 and any other index becomes 1.
        changes.ioVoltage = static_cast<std::uint8_t>(*edits.ioVoltage == 0 ? 0 : 1);
    }
    if (edits.factoryId) {
        // Clamped before the cast, so 300 becomes 255 instead of wrapping to 44.
        changes.factoryId = static_cast<std::uint8_t>(std::clamp(*edits.factoryId, 0, 255));
    }
    return changes;
}

void Apply(std::span<std::uint8_t, kBlockSize> block, const Changes& changes) {
    if (changes.slaveAddress) {
        setChecked(block, kSlaveAddressAt, *changes.slaveAddress);
    }
    if (changes.ioVoltage) {
        setChecked(block, kIoVoltageAt, *changes.ioVoltage);
    }
    if (changes.factoryId) {
        setChecked(block, kFactoryIdAt, *changes.factoryId);
    }
    if (changes.projectCode) {
        setName(block, kProjectCodeAt, *changes.projectCode);
    }
    if (changes.customerCode) {
        setName(block, kCustomerCodeAt, *changes.customerCode);
    }
}

}  // namespace fwconfig
