#pragma once

#include "tools/runtime/FlowReporter.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <variant>

// The chip's flash configuration block: 1 KB at 0x7800 holding the I2C slave address, the I/O
// voltage and a factory identifier, each followed by its complement as a check byte, and two
// zero-ended names. Every other byte is carried unchanged by a write: the block is read first and
// only the fields the operator ticked are replaced. Pure code: the page and the flows decode and
// encode through here.
namespace fwconfig {

inline constexpr std::uint16_t kBlockAddress = 0x7800;
inline constexpr std::size_t kBlockSize = 1024;
using Block = std::array<std::uint8_t, kBlockSize>;

inline constexpr std::size_t kSlaveAddressAt = 0;
inline constexpr std::size_t kIoVoltageAt = 2;
inline constexpr std::size_t kFactoryIdAt = 4;
inline constexpr std::size_t kProjectCodeAt = 0x20;
inline constexpr std::size_t kCustomerCodeAt = 0x42;
inline constexpr std::size_t kNameField = 32;  // the longest name is one less: its zero byte ends it

// The I/O voltages by their index in the block.
inline constexpr std::array<const char*, 2> kIoVoltages{"3.3V", "1.8V"};

// What a read block shows. A checked field is empty when its byte and check byte do not pair
// (an erased block, for one).
struct Fields {
    std::optional<std::uint8_t> slaveAddress;
    std::optional<std::uint8_t> ioVoltage;
    std::optional<std::uint8_t> factoryId;
    QString projectCode;
    QString customerCode;
};

Fields Decode(std::span<const std::uint8_t, kBlockSize> block);

// The box texts of a Get.
inline constexpr const char* kSlaveAddressUnreadable = "Failed to get Slave Address!";
inline constexpr const char* kIoVoltageUnreadable = "Failed to get IO VOL!";
inline constexpr const char* kFactoryIdUnreadable = "Failed to get FACTORY ID!";
// "0x%02x" of the slave address, as box 1014 shows a read one.
QString SlaveAddressText(std::uint8_t address);

// What the operator asked a Set to change: the ticked fields with the page's values.
struct Edits {
    std::optional<QString> slaveAddress;  // the text of box 1014
    std::optional<int> ioVoltage;         // the selection of list 1176
    std::optional<int> factoryId;         // the selection of list 1177
    std::optional<QString> projectCode;
    std::optional<QString> customerCode;
};

// The same, checked and encoded.
struct Changes {
    std::optional<std::uint8_t> slaveAddress;
    std::optional<std::uint8_t> ioVoltage;  // 0 for 3.3 V, 1 for 1.8 V
    std::optional<std::uint8_t> factoryId;
    std::optional<QByteArray> projectCode;  // without its zero byte
    std::optional<QByteArray> customerCode;

    friend bool operator==(const Changes&, const Changes&) = default;
};

// The slave address as typed: blanks around it, an optional "0x" and one or two hexadecimal
// digits. nullopt for anything else.
std::optional<std::uint8_t> ParseSlaveAddress(const QString& text);

// The names go to the chip as UTF-8; a name's length is that of its bytes.
QByteArray EncodeName(const QString& name);

// Checks the edits in the order the operator is told: nothing ticked, then the project name, the
// customer name, then the slave address. The box that refuses them, or the changes.
std::variant<FlowBox, Changes> Check(const Edits& edits);

// Writes the changes into the block: a checked field with its complement, a name with its zero
// byte.
void Apply(std::span<std::uint8_t, kBlockSize> block, const Changes& changes);

}  // namespace fwconfig
