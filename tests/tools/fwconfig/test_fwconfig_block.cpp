// The configuration block's codec: decoding a read block, checking the page's values, and
// replacing only the ticked fields.

#include "tools/flows/fwconfig/FwConfigBlock.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

namespace {

using namespace fwconfig;

// With 0xFF in every byte no value pairs with its check byte, because the complement of 0xFF is
// 0x00. Tests start from here when they need to see exactly which bytes were written.
Block erased() {
    Block b;
    b.fill(0xFF);
    return b;
}

// Slave address 0x70, 3.3 V, factory id 1, two names; the rest erased.
Block factoryBlock() {
    Block b = erased();
    // A numeric field is two bytes, the value and then its complement: 0x70 is stored as 0x70,
    // 0x8F. The cast is needed because ~ works on int and would give a negative number.
    const auto field = [&](std::size_t at, std::uint8_t v) {
        b[at] = v;
        b[at + 1] = static_cast<std::uint8_t>(~v);
    };
    field(0, 0x70);
    field(2, 0);
    field(4, 1);
    // Copies the characters and then a single zero. DEMO-PANEL has ten, so it fills 0x20 to 0x29
    // with the zero at 0x2A, and the rest of its field stays 0xFF.
    const auto name = [&](std::size_t at, const char* text) {
        const std::size_t n = std::strlen(text);
        std::copy_n(text, n, b.begin() + static_cast<std::ptrdiff_t>(at));
        b[at + n] = 0;
    };
    name(0x20, "DEMO-PANEL");
    name(0x42, "SIMULATED");
    return b;
}

TEST(FwConfigBlock, DecodesAFactoryBlock) {
    const Fields f = Decode(factoryBlock());
    EXPECT_EQ(f.slaveAddress, 0x70);
    EXPECT_EQ(f.ioVoltage, 0);
    EXPECT_EQ(f.factoryId, 1);
    EXPECT_EQ(f.projectCode, QStringLiteral("DEMO-PANEL"));
    EXPECT_EQ(f.customerCode, QStringLiteral("SIMULATED"));
    EXPECT_EQ(SlaveAddressText(0x70), QStringLiteral("0x70"));
    // The text has two digits in lower case, so a value below 0x10 keeps its leading zero.
    EXPECT_EQ(SlaveAddressText(0x0a), QStringLiteral("0x0a"));
}

// Each row spoils or replaces one pair in an otherwise good block. A value counts only if the next
// byte is its exact complement: 0x72 needs 0x8D, and 0x8C leaves the field empty. A value of 0xFF
// is therefore still possible, as 0xFF, 0x00, and differs from erased flash.
TEST(FwConfigBlock, AFieldIsReadOnlyWhenItsCheckBytePairs) {
    const struct {
        const char* name;
        std::size_t at;
        std::uint8_t value, check;
        bool valid;
    } rows[] = {
        {"erased slave address", 0, 0xFF, 0xFF, false},
        {"slave address with its complement", 0, 0x72, 0x8D, true},
        {"slave address with a wrong check", 0, 0x72, 0x8C, false},
        {"1.8 V", 2, 0x01, 0xFE, true},
        {"I/O voltage both zero", 2, 0x00, 0x00, false},
        {"factory id 0xff", 4, 0xFF, 0x00, true},
        {"erased factory id", 4, 0xFF, 0xFF, false},
    };
    for (const auto& row : rows) {
        Block b = factoryBlock();
        b[row.at] = row.value;
        b[row.at + 1] = row.check;
        const Fields f = Decode(b);
        // The row's offset picks the decoded field, and any offset other than 0 or 2 is taken as
        // the factory id. A row for a further field needs this line extended.
        const auto& field = row.at == 0 ? f.slaveAddress : row.at == 2 ? f.ioVoltage : f.factoryId;
        EXPECT_EQ(field.has_value(), row.valid) << row.name;
        // An empty optional must not be dereferenced, so the value is compared only for rows that
        // expect one.
        if (row.valid) {
            EXPECT_EQ(*field, row.value) << row.name;
        }
    }
}

TEST(FwConfigBlock, ANameEndsAtItsZeroByteOrAfter32Bytes) {
    Block b = erased();
    const Fields blank = Decode(b);  // 0xFF bytes, no zero: 32 bytes of non-UTF-8
    EXPECT_FALSE(blank.projectCode.isEmpty());
    // Fills 0x20 to 0x3F exactly. The B at 0x40 lies just behind the field, so a decoder that read
    // one byte too far would return 33 characters.
    std::fill_n(b.begin() + 0x20, 32, 'A');  // no zero inside the field
    b[0x40] = 'B';
    EXPECT_EQ(Decode(b).projectCode, QString(32, QLatin1Char('A')));
    // A zero in the first byte gives an empty name. QString compares null and empty as equal, so
    // this does not tell which of the two is returned.
    b[0x42] = 0;
    EXPECT_EQ(Decode(b).customerCode, QString());
}

// Check() returns either a refusal box or the accepted changes. A field left out of the row's
// Edits is not ticked, while one set to an empty QString is ticked with nothing in it; the two
// lead to different boxes. A name passes with 31 bytes and is refused with 32, because its 32-byte
// field also has to hold the closing zero.
TEST(FwConfigBlock, ChecksThePageValuesBeforeAnythingIsRead) {
    const QString name31(31, QLatin1Char('n'));
    const QString name32(32, QLatin1Char('n'));
    const QString app = QCoreApplication::applicationName();
    const struct {
        const char* name;
        Edits edits;
        std::optional<FlowBox> refusal;  // nullopt: accepted
    } rows[] = {
        {"nothing ticked", {}, FlowBox{"No items selected!", app, QMessageBox::NoIcon, QMessageBox::Ok}},
        {"customer code ticked and empty",
         {.customerCode = QString()},
         FlowBox{" The name of Customer Code is empty!", "Error", QMessageBox::Critical, QMessageBox::Ok}},
        {"project code ticked and empty",
         {.projectCode = QString()},
         FlowBox{" The name of Project Code is empty!", "Error", QMessageBox::Critical, QMessageBox::Ok}},
        {"project code of 31 characters", {.projectCode = name31}, std::nullopt},
        {"project code of 32 characters",
         {.projectCode = name32},
         FlowBox{"The length of project's name must less than 31 bytes!", "Error", QMessageBox::Critical,
                 QMessageBox::Ok}},
        {"customer code of 31 characters", {.customerCode = name31}, std::nullopt},
        {"customer code of 32 characters",
         {.customerCode = name32},
         FlowBox{"The length of Customer's name must less than 31 bytes!", "Error", QMessageBox::Critical,
                 QMessageBox::Ok}},
        // Sixteen characters of two bytes each are 32 bytes: too long for the field.
        {"customer code of 32 UTF-8 bytes",
         {.customerCode = QString(16, QChar(0x00E9))},
         FlowBox{"The length of Customer's name must less than 31 bytes!", "Error", QMessageBox::Critical,
                 QMessageBox::Ok}},
        {"the project's refusal comes first",
         {.projectCode = QString(), .customerCode = QString()},
         FlowBox{" The name of Project Code is empty!", "Error", QMessageBox::Critical, QMessageBox::Ok}},
        {"unreadable slave address",
         {.slaveAddress = QStringLiteral("zz")},
         FlowBox{"The slave address must be one or two hexadecimal digits, with or without 0x!", "Error",
                 QMessageBox::Critical, QMessageBox::Ok}},
    };
    for (const auto& row : rows) {
        const auto result = Check(row.edits);
        if (row.refusal) {
            // This has to stop the test, since std::get throws when the variant holds the other
            // type.
            ASSERT_TRUE(std::holds_alternative<FlowBox>(result)) << row.name;
            EXPECT_EQ(std::get<FlowBox>(result), *row.refusal) << row.name;
        } else {
            EXPECT_TRUE(std::holds_alternative<Changes>(result)) << row.name;
        }
    }
}

// Spaces around the text are ignored but not inside it, the prefix may be 0x or 0X, and one or two
// digits must follow with nothing after them. Rows with {} expect no value at all, which also
// covers a bare prefix and the empty text.
TEST(FwConfigBlock, ASlaveAddressIsOneOrTwoHexDigitsWithAnOptional0x) {
    const struct {
        const char* text;
        std::optional<std::uint8_t> value;
    } rows[] = {
        {"0x72", 0x72}, {"0X7E", 0x7E}, {"  0x70  ", 0x70}, {"72", 0x72},  {"7", 0x07},
        {"0xa", 0x0A},  {"0x", {}},     {"", {}},           {"0x123", {}}, {"0x7g", {}},
        {"x72", {}},    {"0x 72", {}},  {"-1", {}},         {"0x72;", {}},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(ParseSlaveAddress(QString::fromLatin1(row.text)), row.value) << row.text;
    }
}

// A row lists the bytes that must differ from the original, and everything else has to stay equal.
// Choosing 3.3 V again lists none, because 0x00, 0xFF is already there. The name AB writes 0x20 to
// 0x22 and stops: the O of DEMO-PANEL at 0x23 stays behind the new zero.
TEST(FwConfigBlock, ReplacesOnlyTheTickedFields) {
    const Block original = factoryBlock();
    const struct {
        const char* name;
        Edits edits;
        std::vector<std::pair<std::size_t, std::uint8_t>> changed;  // offset, new byte
    } rows[] = {
        {"1.8 V", {.ioVoltage = 1}, {{2, 0x01}, {3, 0xFE}}},
        {"3.3 V over 3.3 V", {.ioVoltage = 0}, {}},
        {"slave address 0x7e", {.slaveAddress = QStringLiteral("0x7e")}, {{0, 0x7E}, {1, 0x81}}},
        {"factory id 0x5a", {.factoryId = 0x5A}, {{4, 0x5A}, {5, 0xA5}}},
        {"project code AB", {.projectCode = QStringLiteral("AB")}, {{0x20, 'A'}, {0x21, 'B'}, {0x22, 0}}},
        {"customer code XY", {.customerCode = QStringLiteral("XY")}, {{0x42, 'X'}, {0x43, 'Y'}, {0x44, 0}}},
    };
    for (const auto& row : rows) {
        const auto checked = Check(row.edits);
        ASSERT_TRUE(std::holds_alternative<Changes>(checked)) << row.name;
        // Every row edits a fresh copy, so one row's change cannot hide in the next.
        Block b = original;
        Apply(b, std::get<Changes>(checked));
        Block expected = original;
        for (const auto& [at, value] : row.changed) {
            expected[at] = value;
        }
        EXPECT_EQ(b, expected) << row.name;
    }
}

TEST(FwConfigBlock, AName31BytesLongEndsAtTheFieldsLastByte) {
    Block b = erased();
    Apply(b, std::get<Changes>(Check({.projectCode = QString(31, QLatin1Char('p'))})));
    // The name takes 0x20 to 0x3E and its zero 0x3F, the 32nd byte. The byte at 0x40 must still be
    // erased, which shows that nothing was written past the field.
    EXPECT_EQ(b[0x3E], 'p');
    EXPECT_EQ(b[0x3F], 0);
    EXPECT_EQ(b[0x40], 0xFF);
    EXPECT_EQ(Decode(b).projectCode, QString(31, QLatin1Char('p')));
}

}  // namespace
