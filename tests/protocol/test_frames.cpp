// What goes over the bus for each operation of the framed protocols, byte for byte, as the chip on
// the simulated board saw it.

#include "ProtocolTest.h"
#include "chip/ChipConstants.h"
#include "protocol/CComm_Corvana.h"
#include "protocol/CComm_KZT_Protocol.h"
#include "protocol/CComm_Velmar.h"
#include "sim/FaultPlan.h"

#include <functional>
#include <string>

namespace prototest {
namespace {

using sim::FramedChip;
using sim::FramedVariant;
using Mode = FramedChip::Mode;

// Builds the protocol object that matches a chip variant and hands its ownership to the caller as
// a CComm, so the table's operations go through the base interface. A variant without its own case
// falls to default and gets a CComm_Corvana: a new FramedVariant needs a case here, or its frames
// are checked against the wrong class.
std::unique_ptr<CComm> objectFor(FramedVariant v) {
    switch (v) {
        case FramedVariant::Velmar:
            return std::make_unique<CComm_Velmar>();
        case FramedVariant::Kzt:
            return std::make_unique<CComm_KZT_Protocol>();
        default:
            return std::make_unique<CComm_Corvana>();
    }
}

// Folds the bytes with XOR, the check byte that the frames written out through x end with. For F3
// 05 11 it gives F3 ^ 05 = F6, then F6 ^ 11 = E7. The caller decides which bytes count: Velmar's
// work-mode frames leave the leading FC out, so FC 3C 01 ends in 3D there and in C1 on Corvana.
std::uint8_t x(std::initializer_list<std::uint8_t> bytes) {
    std::uint8_t r = 0;
    for (auto b : bytes) {
        r ^= b;
    }
    return r;
}

// One row of the table: the object and chip to pair, the state to put the chip in, the operation,
// and what must have crossed the bus. Rows are independent, since the test builds a new object and
// attaches a chip again for each.
struct FrameCase {
    std::string name;
    // Selects both the object (through objectFor) and the simulated chip, so the two speak the
    // same dialect.
    FramedVariant variant;
    // 0 in the I2C rows, 1 in the SPI rows. Some operations have other frames or checks on SPI, so
    // the same read can need a row for each.
    std::uint8_t iface;
    // Runs after the chip is attached and before op, so it can set modes, registers and faults on
    // the chip that the operation will meet.
    std::function<void(FramedChip&)> setup;
    // Runs the operation and checks what it handed back; returns its status.
    std::function<CommStatus(CComm&)> op;
    CommStatus status;
    // The complete list of frames in order, compared as a whole: one extra or missing transfer
    // fails the row. An empty list therefore states that nothing may reach the chip, as in the
    // rows refused with 2 or 3.
    std::vector<Bytes> written;
    std::vector<Bytes> replies;  // checked when not empty
};

// Setups shared by the rows that need no more than a mode. The mode decides which probes are
// answered: in factory mode EnterWorkMode gets its answer from F3 81 at once, in work mode it goes
// on to FC 7C.
const auto factoryMode = [](FramedChip& c) { c.setMode(Mode::Factory); };
const auto workMode = [](FramedChip& c) { c.setMode(Mode::Work); };

// Builds the table. The checks on values handed back sit inside the op lambdas, next to the
// buffers they read; they run under the row's SCOPED_TRACE, so a failure there still names its
// row.
std::vector<FrameCase> frameCases() {
    // Reaches EnterBootHandshake through the KZT type. The cast is unchecked, so kz may be used
    // only in rows whose variant is Kzt, where objectFor has made that class. It captures nothing,
    // and the rows copy it, so it outlives this function.
    const auto kz = [](CComm& c) -> CComm_KZT_Protocol& { return static_cast<CComm_KZT_Protocol&>(c); };
    return {
        {"factory read of 0x0A",
         FramedVariant::Corvana,
         0,
         [](FramedChip& c) {
             // A factory read sends the register with bit 7 set, 0x0A as 0x8A. The reply's check
             // covers the command too: F3 ^ 8A ^ 0F = 76.
             c.setMode(Mode::Factory);
             c.setFactoryRegister(0x0A, 0x0F);
         },
         [](CComm& c) {
             std::uint8_t v = 0;
             const auto st = c.ReadFactoryReg(0x0A, &v);
             EXPECT_EQ(v, 0x0F);
             return st;
         },
         0,
         {{0xF3, 0x8A}},
         {{0x0F, 0x76}}},
        {"factory write of 5 to 0x0C",
         FramedVariant::Corvana,
         0,
         factoryMode,
         [](CComm& c) { return c.WriteFactoryReg(0x0C, 5); },
         0,
         {{0xF3, 0x0C, 0x05, 0xFA}},
         {}},
        {"factory write masks the register to 7 bits",
         FramedVariant::Corvana,
         0,
         factoryMode,
         [](CComm& c) { return c.WriteFactoryReg(0x85, 0x11); },
         0,
         {{0xF3, 0x05, 0x11, x({0xF3, 0x05, 0x11})}},
         {}},
        {"factory read with a damaged check",
         FramedVariant::Corvana,
         0,
         [](FramedChip& c) {
             c.setMode(Mode::Factory);
             // Spoils one reply, the next one. The operation must therefore have a single read, or
             // the damage would hit a transfer other than the one the row is about.
             c.damageNextReply();
         },
         [](CComm& c) {
             // A preset that the register does not supply: finding 0x5C afterwards shows that the
             // value is stored only once the check has passed.
             std::uint8_t v = 0x5C;
             const auto st = c.ReadFactoryReg(0x0A, &v);
             EXPECT_EQ(v, 0x5C) << "value left as it was";
             return st;
         },
         1,
         {{0xF3, 0x8A}},
         {}},
        {"Corvana work read of 0x3C",
         FramedVariant::Corvana,
         0,
         workMode,
         [](CComm& c) {
             // Register 0x3C reads 1 in work mode. The check is FC ^ 7C ^ 01 = 81, with the
             // leading FC counted.
             std::uint8_t v = 0;
             const auto st = c.ReadReg(0x3C, &v);
             EXPECT_EQ(v, 1);
             return st;
         },
         0,
         {{0xFC, 0x7C}},
         {{0x01, 0x81}}},
        {"Velmar work read of 0x3C",
         FramedVariant::Velmar,
         0,
         workMode,
         [](CComm& c) {
             // The same command and value as on Corvana, but the check leaves FC out: 7C ^ 01 =
             // 7D. An object of the other variant would reject this reply.
             std::uint8_t v = 0;
             const auto st = c.ReadReg(0x3C, &v);
             EXPECT_EQ(v, 1);
             return st;
         },
         0,
         {{0xFC, 0x7C}},
         {{0x01, 0x7D}}},
        {"Velmar work write",
         FramedVariant::Velmar,
         0,
         workMode,
         [](CComm& c) { return c.WriteReg(0x3C, 0x01); },
         0,
         {{0xFC, 0x3C, 0x01, 0x3D}},
         {}},
        {"Corvana work write",
         FramedVariant::Corvana,
         0,
         workMode,
         [](CComm& c) { return c.WriteReg(0x3C, 0x01); },
         0,
         {{0xFC, 0x3C, 0x01, 0xC1}},
         {}},
        {"KZT work read is Corvana's",
         FramedVariant::Kzt,
         0,
         workMode,
         [](CComm& c) {
             std::uint8_t v = 0;
             return c.ReadReg(0x3C, &v);
         },
         0,
         {{0xFC, 0x7C}},
         {{0x01, 0x81}}},
        {"store calibration",
         FramedVariant::Corvana,
         0,
         factoryMode,
         [](CComm& c) { return c.StoreCalibration(); },
         0,
         {{0xF3, 0x00, 0x00, 0xF3}},
         {}},
        {"self-cap register write",
         FramedVariant::Corvana,
         0,
         workMode,
         [](CComm& c) { return c.WriteSCapReg(0x35, 0x10); },
         0,
         {{0xF2, 0x35, 0x10, 0xD7}},
         {}},
        {"self-cap register read on I2C",
         FramedVariant::Corvana,
         0,
         [](FramedChip& c) { c.setSelfCapRegister(0x00, 0x05); },
         [](CComm& c) {
             // The register goes out as it is, 0x00, without the 0x80 that factory reads add,
             // though both start with F3. The check is F3 ^ 00 ^ 05 = F6.
             std::uint8_t v = 0;
             const auto st = c.ReadSCapReg(0x00, &v);
             EXPECT_EQ(v, 5);
             return st;
         },
         0,
         {{0xF3, 0x00}},
         {{0x05, 0xF6}}},
        {"self-cap register read on SPI",
         FramedVariant::Corvana,
         1,
         [](FramedChip& c) { c.setSelfCapRegister(0x00, 0x05); },
         [](CComm& c) {
             // The command bytes equal those on I2C, but the reply's check is 76 instead of F6.
             // The two differ in bit 7 alone, which is why the two interfaces have separate read
             // methods and rows.
             std::uint8_t v = 0;
             const auto st = c.ReadSCapReg2(0x00, &v);
             EXPECT_EQ(v, 5);
             return st;
         },
         0,
         {{0xF3, 0x00}},
         {{0x05, 0x76}}},
        {"self-cap channel, first register",
         FramedVariant::Corvana,
         0,
         workMode,
         [](CComm& c) { return c.WriteSCapChannel(2, 7, true); },
         0,
         {{0xF2, 0x37, 0x07, x({0xF2, 0x37, 0x07})}},
         {}},
        {"self-cap channel, second register",
         FramedVariant::Corvana,
         0,
         workMode,
         [](CComm& c) { return c.WriteSCapChannel(2, 7, false); },
         0,
         {{0xF2, 0x38, 0x07, x({0xF2, 0x38, 0x07})}},
         {}},
        {"self-cap channel of the second set",
         FramedVariant::Corvana,
         0,
         workMode,
         [](CComm& c) { return c.WriteSCapChannel2(1, 7); },
         0,
         {{0xF2, 0x12, 0x07, x({0xF2, 0x12, 0x07})}},
         {}},
        {"self-cap block of 4 bytes on I2C",
         FramedVariant::Corvana,
         0,
         [](FramedChip& c) {
             // Two 16-bit values travel as four bytes, high byte first, and widen to 32 bits in
             // out. The second command byte is the byte count, not the number of values. The check
             // runs over command and data: F5 ^ 04 ^ 01 ^ 02 ^ 03 ^ 04 = F5.
             c.setSelfCapValues({0x0102, 0x0304});
         },
         [](CComm& c) {
             std::uint32_t out[2] = {};
             const auto st = c.ReadSCapBlock2(0, 0, 4, out);
             EXPECT_EQ(out[0], 0x0102u);
             EXPECT_EQ(out[1], 0x0304u);
             return st;
         },
         0,
         {{0xF5, 0x04}},
         {{0x01, 0x02, 0x03, 0x04, x({0xF5, 0x04, 0x01, 0x02, 0x03, 0x04})}}},
        {"self-cap block on SPI",
         FramedVariant::Corvana,
         1,
         [](FramedChip& c) {
             // On SPI the block command has a third byte, 00, which ReadSCapBlock2 does not send
             // on I2C. The row also switches the chip's self capacitance on, which the I2C row
             // does without.
             c.setSelfCapacitance(true);
             c.setSelfCapValues({0x0102, 0x0304});
         },
         [](CComm& c) {
             std::uint32_t out[2] = {};
             const auto st = c.ReadSCapBlock(0, 0, 4, out);
             EXPECT_EQ(out[1], 0x0304u);
             return st;
         },
         0,
         {{0xF5, 0x04, 0x00}},
         {}},
        {"register bank",
         FramedVariant::Corvana,
         0,
         factoryMode,
         [](CComm& c) { return c.SelectRegBank(1); },
         0,
         {{0xF3, 0x6F, 0x01, 0x9D}},
         {}},
        {"raw-data row on I2C",
         FramedVariant::Corvana,
         0,
         [](FramedChip& c) {
             c.setMode(Mode::Factory);
             // The two rows hold different values so that reading row 0 by mistake would show. The
             // command carries the row as its third byte, and the check is F5 ^ 0C ^ 01 ^ 0A ^ 0B
             // ^ 0C ^ 0D = F8.
             c.setRawFrame({{1, 2}, {0x0A0B, 0x0C0D}});
         },
         [](CComm& c) {
             std::uint32_t out[2] = {};
             const auto st = c.ReadRawDataRow(0, 1, 4, out);
             EXPECT_EQ(out[0], 0x0A0Bu);
             EXPECT_EQ(out[1], 0x0C0Du);
             return st;
         },
         0,
         {{0xF5, 0x0C, 0x01}},
         {{0x0A, 0x0B, 0x0C, 0x0D, x({0xF5, 0x0C, 0x01, 0x0A, 0x0B, 0x0C, 0x0D})}}},
        {"raw-data row on SPI",
         FramedVariant::Corvana,
         1,
         [](FramedChip& c) {
             c.setMode(Mode::Factory);
             c.setRawFrame({{1, 2}, {0x0A0B, 0x0C0D}});
         },
         [](CComm& c) {
             std::uint32_t out[2] = {};
             // The data type is folded into the second command byte: type 0 goes out as 0C, type 2
             // as 0E. The row number and byte count are given as on I2C.
             const auto st = c.ReadRawDataRow(2, 1, 4, out);
             EXPECT_EQ(out[1], 0u) << "type 2 is the differ, none on a scripted frame";
             return st;
         },
         0,
         {{0xF5, 0x0E, 0x01}},
         {}},
        {"raw-data row of no data is its check byte",
         FramedVariant::Corvana,
         0,
         factoryMode,
         [](CComm& c) { return c.ReadRawDataRow(0, 2, 0, nullptr); },
         0,
         {{0xF5, 0x0C, 0x02}},
         {{0xF5 ^ 0x0C ^ 0x02}}},
        {"raw-data row with a damaged check leaves out alone",
         FramedVariant::Corvana,
         0,
         [](FramedChip& c) {
             // The mode is set as well, so that the damaged check is the one reason for the
             // failure; a chip outside factory mode could fail the read on its own.
             c.setMode(Mode::Factory);
             c.damageNextReply();
         },
         [](CComm& c) {
             // Presets that the failed read must leave in place. The check byte comes last in the
             // reply, so the values may be handed over only after the whole row has been verified.
             std::uint32_t out[2] = {77, 77};
             const auto st = c.ReadRawDataRow(0, 0, 4, out);
             EXPECT_EQ(out[0], 77u);
             return st;
         },
         1,
         {{0xF5, 0x0C, 0x00}},
         {}},
        {"raw-data row longer than one transfer reads",
         FramedVariant::Corvana,
         0,
         factoryMode,
         [](CComm& c) {
             // 360 data bytes and the check byte would make a 361-byte read, one too many, so the
             // call answers 3 before sending. The buffer has room for the 180 values, so a limit
             // that moved would fail the row rather than write out of bounds.
             std::vector<std::uint32_t> out(200);
             return c.ReadRawDataRow(0, 0, 360, out.data());
         },
         3,
         {},
         {}},
        {"longest raw-data row",
         FramedVariant::Corvana,
         0,
         factoryMode,
         [](CComm& c) {
             // The other side of the limit: 359 data bytes plus the check byte fill a 360-byte
             // read exactly. Together with the row above this pins the boundary to one byte.
             std::vector<std::uint32_t> out(200);
             return c.ReadRawDataRow(0, 0, 359, out.data());
         },
         0,
         {{0xF5, 0x0C, 0x00}},
         {}},
        {"self-cap block longer than its count byte",
         FramedVariant::Corvana,
         0,
         workMode,
         [](CComm& c) {
             // The command has a single byte for the count, as in F5 04, and 256 would become 00
             // in it. The request is refused with 3 instead of being sent as a read of nothing.
             std::vector<std::uint32_t> out(200);
             return c.ReadSCapBlock(0, 0, 256, out.data());
         },
         3,
         {},
         {}},
        {"scan",
         FramedVariant::Corvana,
         0,
         [](FramedChip& c) {
             c.setMode(Mode::Factory);
             // With one poll set, the scan is over at the first F3 88, so the expected list holds
             // a single poll. A higher count would put more F3 88 frames in it.
             c.setScanPolls(1);
         },
         [](CComm& c) { return c.StartScan(1); },
         0,
         {{0xF3, 0x08, 0x01, 0xFA}, {0xF3, 0x88}},
         {}},
        {"scan flag 0",
         FramedVariant::Corvana,
         0,
         factoryMode,
         [](CComm& c) { return c.StartScan(0); },
         3,
         {},
         {}},
        {"work mode already: only the two probes",
         FramedVariant::Corvana,
         0,
         workMode,
         [](CComm& c) { return c.EnterWorkMode(); },
         0,
         {{0xF3, 0x81}, {0xFC, 0x7C}},
         {}},
        {"work mode from factory mode",
         FramedVariant::Velmar,
         0,
         factoryMode,
         [](CComm& c) { return c.EnterWorkMode(); },
         0,
         {{0xF3, 0x81}, {0xF3, 0x01, 0x01, 0xF3}},
         {}},
        {"factory mode from work mode",
         FramedVariant::Corvana,
         0,
         workMode,
         [](CComm& c) { return c.EnterFactoryMode(); },
         0,
         {{0xF3, 0x81}, {0xFC, 0x7C}, {0xFC, 0x3C, 0x03, 0xC3}, {0xF3, 0x81}},
         {}},
        {"factory mode refused: still in work mode",
         FramedVariant::Corvana,
         0,
         [](FramedChip& c) { c.setModeSwitching(false); },
         [](CComm& c) { return c.EnterFactoryMode(); },
         12,
         {{0xF3, 0x81}, {0xFC, 0x7C}, {0xFC, 0x3C, 0x03, 0xC3}, {0xF3, 0x81}, {0xFC, 0x7C}},
         {}},
        {"KZT factory read of register 1",
         FramedVariant::Kzt,
         0,
         factoryMode,
         [](CComm& c) {
             // The paged chip reads with C3 and the bare register number, without bit 7. Register
             // 1 gives 3 in factory mode, and the check is C3 ^ 01 ^ 03 = C1.
             std::uint8_t v = 0;
             const auto st = c.ReadFactoryReg(0x01, &v);
             EXPECT_EQ(v, 3);
             return st;
         },
         0,
         {{0xC3, 0x01}},
         {{0x03, 0xC1}}},
        {"KZT transmit cap of channel 25",
         FramedVariant::Kzt,
         0,
         factoryMode,
         [](CComm& c) { return c.SetTxCap(25, 0x33); },
         0,
         {{0xE7, 0x45, 0x33, 0x91}},
         {}},
        {"KZT receive offset of channel 79",
         FramedVariant::Kzt,
         0,
         factoryMode,
         [](CComm& c) {
             // Channel 79 is the last one: page 79 / 20 = 3 and register A0 + 19 = B3. The page
             // sits in bits 3-2 of the command, so C3 becomes CF.
             std::uint8_t v = 0;
             return c.GetRxOffset(79, &v);
         },
         0,
         {{0xCF, 0xB3}},
         {}},
        {"KZT channel 80",
         FramedVariant::Kzt,
         0,
         factoryMode,
         [](CComm& c) { return c.SetRxCap(80, 1); },
         2,
         {},
         {}},
        {"KZT scan frequency",
         FramedVariant::Kzt,
         0,
         factoryMode,
         [](CComm& c) { return c.SetScanFreq(7); },
         0,
         {{0xE3, 0x1A, 0x07, x({0xE3, 0x1A, 0x07})}},
         {}},
        {"KZT mode probe",
         FramedVariant::Kzt,
         0,
         workMode,
         [](CComm& c) { return c.EnterWorkMode(); },
         0,
         {{0xC3, 0x01}, {0xFC, 0x7C}},
         {}},
        {"KZT boot handshake",
         FramedVariant::Kzt,
         0,
         workMode,
         [kz](CComm& c) { return static_cast<CommStatus>(kz(c).EnterBootHandshake() ? 0 : 1); },
         0,
         {{0xC3, 0x01},
          {0xFC, 0x7C},
          {0xFC, 0x27, chip::kResetKey[0], x({0xFC, 0x27, chip::kResetKey[0]})},
          {0xFC, 0x27, chip::kResetKey[1], x({0xFC, 0x27, chip::kResetKey[1]})},
          {chip::kEntryPattern[0]},
          {chip::kEntryPattern[1]}},
         {}},
        {"KZT boot handshake refused in factory mode",
         FramedVariant::Kzt,
         0,
         factoryMode,
         [kz](CComm& c) { return static_cast<CommStatus>(kz(c).EnterBootHandshake() ? 0 : 1); },
         1,
         {{0xC3, 0x01}},
         {}},
        {"Corvana touch report",
         FramedVariant::Corvana,
         0,
         workMode,
         [](CComm& c) {
             // The row checks the status and the one-byte command F9 alone; the two destinations
             // are there because the call fills them. Read lengths have their own test below.
             RawTouchCopy raw{};
             TouchFrame frame;
             return c.ReadTouchData(&raw, &frame);
         },
         0,
         {{0xF9}},
         {}},
    };
}

class FrameTable : public ProtocolTest {};

TEST_F(FrameTable, EveryOperationSendsItsFrameAndChecksItsReply) {
    for (const FrameCase& c : frameCases()) {
        SCOPED_TRACE(c.name);
        auto comm = objectFor(c.variant);
        // Takes the previous row's chip off the board before the next is attached, so that just
        // one chip answers and written() holds this row's frames alone.
        board->detachAll();
        attach(c.variant, *comm, c.iface);
        c.setup(*chip);
        EXPECT_EQ(c.op(*comm), c.status);
        EXPECT_EQ(written(), c.written);
        if (!c.replies.empty()) {
            // Collects one entry for each transfer, reads and writes alike. A row that fills
            // replies must therefore list an entry for each of its frames, not just for the reads.
            std::vector<Bytes> replies;
            for (const auto& f : chip->frames()) {
                replies.push_back(f.read);
            }
            EXPECT_EQ(replies, c.replies);
        }
    }
}

// The handshake's pauses as the simulated clock recorded them: 50 first, then 10 on I2C or 5 on
// SPI. The whole list is compared, so an added wait fails too.
TEST_F(FrameTable, KztBootHandshakeWaitsBetweenItsSteps) {
    for (std::uint8_t iface : {kInterfaceI2c, kInterfaceSpi}) {
        CComm_KZT_Protocol comm;
        board->detachAll();
        attach(FramedVariant::Kzt, comm, iface);
        // Cleared after attaching, so the list starts with the handshake's own first wait.
        clock.clearDelays();
        EXPECT_TRUE(comm.EnterBootHandshake());
        EXPECT_EQ(clock.delays(), (std::vector<std::int64_t>{50, iface == kInterfaceI2c ? 10 : 5}));
    }
}

// A report takes 6 bytes plus 6 for each point. On I2C the read follows that length; on SPI it is
// 66 bytes whatever the count. The raw copy takes the smaller of the report length and the bytes
// read.
TEST_F(FrameTable, KztTouchReadLengthFollowsTheMaximumPointCount) {
    struct Case {
        std::uint8_t iface;
        std::uint32_t maxPoints;
        std::size_t read;
        std::uint8_t rawLength;
    };
    // On I2C 5 points need 5 * 6 + 6 = 36 bytes and 11 need 72. On SPI with 5 points 66 bytes are
    // read but 36 are copied; with 11 the copy stops at 66, because the remaining 6 bytes of the
    // 72 were not transferred.
    for (const Case& c : {Case{0, 5, 36, 36}, Case{0, 10, 66, 66}, Case{0, 11, 72, 72}, Case{1, 5, 66, 36},
                          Case{1, 11, 66, 66}}) {
        SCOPED_TRACE(testing::Message() << "interface " << int(c.iface) << ", points " << c.maxPoints);
        CComm_KZT_Protocol comm;
        board->detachAll();
        attach(FramedVariant::Kzt, comm, c.iface);
        // The point count reaches the object through this global, not through an argument, so it
        // has to be set before the read.
        g_PanelConf.nMaxPoints = c.maxPoints;
        RawTouchCopy raw{};
        TouchFrame frame;
        EXPECT_EQ(comm.ReadTouchData(&raw, &frame), 0);
        // An ASSERT, since the next line indexes the first frame.
        ASSERT_EQ(chip->frames().size(), 1u);
        EXPECT_EQ(chip->frames()[0].read.size(), c.read);
        EXPECT_EQ(raw.length, c.rawLength) << "the copy holds only bytes that were read";
    }
}

// Offsets share a register between two channels: the even one in bits 3-0, the odd one in 7-4.
TEST_F(FrameTable, OffsetTrimsReadModifyWriteTheirNibble) {
    struct Case {
        std::string name;
        std::function<CommStatus(CComm&, std::uint8_t*)> op;
        std::uint8_t reg;
        std::uint8_t before;
        // For a getter this equals before, which makes the same comparison prove that reading
        // changes nothing.
        std::uint8_t after;  // register afterwards
        int valueRead;       // -1: a setter
    };
    // Tx registers start at 0x62 and Rx registers at 0x70, one for two channels. Tx channel 3 is
    // 62 + 3 / 2 = 63, odd, so A7 becomes 57; channel 2 shares that register and turns A7 into A5.
    // Of the value 1C the low nibble C is kept, so 93 becomes 9C and the neighbour's 9 stays.
    const Case cases[] = {
        {"Tx channel 3 := 5", [](CComm& c, std::uint8_t*) { return c.SetTxOffset(3, 0x5); }, 0x63, 0xA7, 0x57,
         -1},
        {"Tx channel 2 := 5", [](CComm& c, std::uint8_t*) { return c.SetTxOffset(2, 0x5); }, 0x63, 0xA7, 0xA5,
         -1},
        {"Rx channel 0 := 0x1C keeps the low bits",
         [](CComm& c, std::uint8_t*) { return c.SetRxOffset(0, 0x1C); }, 0x70, 0x93, 0x9C, -1},
        {"Rx channel 1 read", [](CComm& c, std::uint8_t* v) { return c.GetRxOffset(1, v); }, 0x70, 0xB4, 0xB4,
         0xB},
        {"Tx channel 6 read", [](CComm& c, std::uint8_t* v) { return c.GetTxOffset(6, v); }, 0x65, 0xB4, 0xB4,
         0x4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CComm_Corvana comm;
        board->detachAll();
        attach(FramedVariant::Corvana, comm);
        chip->setMode(Mode::Factory);
        chip->setFactoryRegister(c.reg, c.before);
        // No nibble can equal 0xEE, so a getter that stored nothing would be noticed. Setters
        // ignore v.
        std::uint8_t v = 0xEE;
        EXPECT_EQ(c.op(comm, &v), 0);
        EXPECT_EQ(chip->factoryRegister(c.reg), c.after);
        if (c.valueRead >= 0) {
            EXPECT_EQ(v, c.valueRead);
            EXPECT_EQ(written().size(), 1u);
        } else {
            // The read has to come first: the frame writes a whole byte, and the other channel's
            // nibble is known only from the chip. For Tx channel 3 that is F3 E3, then F3 63 57
            // with its check.
            EXPECT_EQ(written(), (std::vector<Bytes>{{0xF3, static_cast<std::uint8_t>(0x80 | c.reg)},
                                                     {0xF3, c.reg, c.after, x({0xF3, c.reg, c.after})}}));
        }
    }
    // A read that fails is a failed operation, whatever the bridge said, and nothing is written:
    // a chip that does not answer its factory register, and a board that sends no reply, alike
    // (test_folded_results has every way of failing).
    CComm_Corvana comm;
    board->detachAll();
    // The chip is not put into factory mode here, and the two calls below rely on that: in factory
    // mode the reads would succeed and the trims would answer 0.
    attach(FramedVariant::Corvana, comm);
    std::uint8_t v = 0;
    EXPECT_EQ(comm.SetTxOffset(3, 5), 12);
    EXPECT_EQ(comm.GetRxOffset(3, &v), 12);
    // One read from each call. A third frame would mean that the setter had written a register it
    // could not read.
    EXPECT_EQ(written().size(), 2u);
    // Drops two replies, one for each of the next two calls. The requests still reach the chip, so
    // the frame count below rises from 2 to 4.
    board->faults().add(sim::Fault::drop(0x21, 2));
    EXPECT_EQ(comm.SetTxOffset(3, 5), 12);
    EXPECT_EQ(comm.GetRxOffset(3, &v), 12);
    EXPECT_EQ(written().size(), 4u);
}

// The factory map ends at 0x7F: a trim whose register would lie beyond it is refused with 3 and
// nothing is sent (the frame's 7-bit field would otherwise write another register: Tx Cap 74 would
// land on register 0x00, the calibration store).
TEST_F(FrameTable, TrimsBeyondTheFactoryMapAreRefused) {
    // Pairs a setter with its getter through member pointers, so both are held to the same limit.
    struct Trim {
        const char* name;
        CommStatus (CComm::*set)(std::uint8_t, std::uint8_t);
        CommStatus (CComm::*get)(std::uint8_t, std::uint8_t*);
        std::uint8_t lastChannel;  // the last channel with a register
        std::uint8_t lastRegister;
    };
    // The last channel follows from each trim's first register: Tx Cap 36 + 73 = 7F and Rx Cap 52
    // + 45 = 7F, in hexadecimal with decimal channels. Offsets put two channels in a register, so
    // 62 + 59 / 2 and 70 + 31 / 2 end at 7F as well.
    const Trim trims[] = {
        {"Tx Cap", &CComm::SetTxCap, &CComm::GetTxCap, 73, 0x7F},
        {"Rx Cap", &CComm::SetRxCap, &CComm::GetRxCap, 45, 0x7F},
        {"Tx Offset", &CComm::SetTxOffset, &CComm::GetTxOffset, 59, 0x7F},
        {"Rx Offset", &CComm::SetRxOffset, &CComm::GetRxOffset, 31, 0x7F},
    };
    for (const Trim& t : trims) {
        SCOPED_TRACE(t.name);
        CComm_Corvana comm;
        board->detachAll();
        attach(FramedVariant::Corvana, comm);
        chip->setMode(Mode::Factory);
        std::uint8_t v = 0;
        EXPECT_EQ((comm.*t.set)(t.lastChannel, 1), 0);
        EXPECT_EQ((comm.*t.get)(t.lastChannel, &v), 0);
        // The last frame is the getter's read, and its second byte is FF: register 7F with the
        // read bit.
        EXPECT_EQ(written().back()[1], 0x80 | t.lastRegister);
        // Forgets the accepted frames, so that the empty list expected after the loop speaks for
        // the refused calls alone.
        chip->clearFrames();
        // The first channel past the end, then two further out, 255 being the highest a byte can
        // hold. The sum is an int and is cast back for the call.
        for (const int channel : {t.lastChannel + 1, 79, 255}) {
            SCOPED_TRACE(channel);
            EXPECT_EQ((comm.*t.set)(static_cast<std::uint8_t>(channel), 1), 3);
            v = 0xEE;
            EXPECT_EQ((comm.*t.get)(static_cast<std::uint8_t>(channel), &v), 3);
            EXPECT_EQ(v, 0xEE);
        }
        EXPECT_TRUE(written().empty());
    }
    // Register 0x00 untouched by Tx Cap 74.
    CComm_Corvana comm;
    board->detachAll();
    attach(FramedVariant::Corvana, comm);
    chip->setMode(Mode::Factory);
    // Channel 74 would be register 36 + 4A = 80, which is 00 in seven bits. With the value 0 the
    // frame would be F3 00 00 F3, exactly the one that StoreCalibration sends, so the chip's count
    // of stored calibrations would reveal it.
    EXPECT_EQ(comm.SetTxCap(74, 0), 3);
    EXPECT_EQ(chip->storedCalibrations(), 0);
}

// Per-channel settings of the paged chip: channel c lies in page c / 20 at base + c % 20, a whole
// byte each.
TEST_F(FrameTable, KztChannelsLieInTheirPages) {
    struct Setting {
        std::string name;
        std::uint8_t base;
        CommStatus (CComm::*set)(std::uint8_t, std::uint8_t);
        CommStatus (CComm::*get)(std::uint8_t, std::uint8_t*);
    };
    const Setting settings[] = {
        {"Tx order", 0x20, &CComm::SetTxOrder, &CComm::GetTxOrder},
        {"Tx cap", 0x40, &CComm::SetTxCap, &CComm::GetTxCap},
        {"Rx cap", 0x60, &CComm::SetRxCap, &CComm::GetRxCap},
        {"Tx offset", 0x80, &CComm::SetTxOffset, &CComm::GetTxOffset},
        {"Rx offset", 0xA0, &CComm::SetRxOffset, &CComm::GetRxOffset},
    };
    for (const Setting& s : settings) {
        // Both sides of a page boundary (19 and 20), a channel inside a page, the last channel,
        // and two beyond it. Channel 45 lies in page 2 at offset 5, so its Tx cap is register 45
        // in hexadecimal.
        for (std::uint8_t channel : {0, 19, 20, 45, 79, 80, 200}) {
            SCOPED_TRACE(testing::Message() << s.name << " channel " << int(channel));
            CComm_KZT_Protocol comm;
            board->detachAll();
            attach(FramedVariant::Kzt, comm);
            chip->setMode(Mode::Factory);
            // The top two bits are set so that the value needs the whole byte: channel 45 gives
            // ED, which a four-bit field would cut to D. The channel in the low bits tells the
            // channels apart.
            const auto value = static_cast<std::uint8_t>(0xC0 | (channel & 0x3F));
            std::uint8_t back = 0;
            // The paged chip refuses a channel out of range with 2, where the base map's trims
            // answer 3. Getter and setter both stop before sending.
            if (channel >= 80) {
                EXPECT_EQ((comm.*s.set)(channel, value), 2);
                EXPECT_EQ((comm.*s.get)(channel, &back), 2);
                EXPECT_TRUE(written().empty());
                continue;
            }
            const auto page = static_cast<std::uint8_t>(channel / 20);
            const auto reg = static_cast<std::uint8_t>(s.base + channel % 20);
            EXPECT_EQ((comm.*s.set)(channel, value), 0);
            EXPECT_EQ(chip->pagedRegister(page, reg), value) << "whole byte, no nibble packing";
            EXPECT_EQ((comm.*s.get)(channel, &back), 0);
            EXPECT_EQ(back, value);
            // The page goes into bits 3-2, which are clear in E3 and C3. Page 2 gives EB for a
            // write and CB for a read; the shift binds before the OR.
            const auto w = static_cast<std::uint8_t>(0xE3 | page << 2);
            const auto r = static_cast<std::uint8_t>(0xC3 | page << 2);
            EXPECT_EQ(written(), (std::vector<Bytes>{{w, reg, value, x({w, reg, value})}, {r, reg}}));
        }
    }
}

// The chip settings and the factory registers they live in, base map and paged map alike.
TEST_F(FrameTable, SettingsLiveInTheirFactoryRegisters) {
    struct Setting {
        std::string name;
        std::uint8_t reg;  // base map; the paged chip uses the same numbers on page 0
        CommStatus (CComm::*set)(std::uint8_t);
        CommStatus (CComm::*get)(std::uint8_t*);
    };
    const Setting settings[] = {
        {"chip voltage", 0x0C, &CComm::SetChipVol, &CComm::GetChipVol},
        {"gain", 0x0E, &CComm::SetGain, &CComm::GetGain},
        {"start Rx", 0x0D, &CComm::SetStartRxNo, &CComm::GetStartRxNo},
        {"Tx count", 0x0A, &CComm::SetTxNum, &CComm::GetTxNum},
        {"Rx count", 0x0B, &CComm::SetRxNum, &CComm::GetRxNum},
        {"scan frequency", 0x4E, &CComm::SetScanFreq, &CComm::GetScanFreq},
        {"register 0x17", 0x17, &CComm::SetReg17, &CComm::GetReg17},
    };
    for (FramedVariant v : {FramedVariant::Corvana, FramedVariant::Kzt}) {
        for (const Setting& s : settings) {
            SCOPED_TRACE(s.name);
            auto comm = objectFor(v);
            board->detachAll();
            attach(v, *comm);
            chip->setMode(Mode::Factory);
            // The scan frequency is the exception to the shared numbers: 4E on the base map, 1A on
            // the paged chip.
            const std::uint8_t reg = v == FramedVariant::Kzt && s.reg == 0x4E ? 0x1A : s.reg;
            EXPECT_EQ(((*comm).*s.set)(0x2B), 0);
            // Looks into the chip itself. A setter and getter that agreed on the same wrong
            // register would pass the read-back alone.
            EXPECT_EQ(chip->factoryRegister(reg), 0x2B);
            std::uint8_t back = 0;
            EXPECT_EQ(((*comm).*s.get)(&back), 0);
            EXPECT_EQ(back, 0x2B);
        }
        // Per-channel settings of the base map.
        if (v == FramedVariant::Corvana) {
            // The paged chip's channels have their own test above. Here channel 3 is added to the
            // first registers 1A, 36 and 52, giving 1D, 39 and 55; the three values differ so that
            // a swapped setter shows.
            auto comm = objectFor(v);
            board->detachAll();
            attach(v, *comm);
            chip->setMode(Mode::Factory);
            EXPECT_EQ(comm->SetTxOrder(3, 9), 0);
            EXPECT_EQ(comm->SetTxCap(3, 10), 0);
            EXPECT_EQ(comm->SetRxCap(3, 11), 0);
            EXPECT_EQ(chip->factoryRegister(0x1D), 9);
            EXPECT_EQ(chip->factoryRegister(0x39), 10);
            EXPECT_EQ(chip->factoryRegister(0x55), 11);
        }
    }
}

TEST_F(FrameTable, SixteenBitPairsAreHighByteFirstAndReportAFailure) {
    CComm_Corvana comm;
    attach(FramedVariant::Corvana, comm);
    chip->setMode(Mode::Factory);
    EXPECT_EQ(comm.SetRegs0F12(0x1234, 0x5678), 0);
    EXPECT_EQ(comm.SetRegs1316(0x9ABC, 0xDEF0), 0);
    EXPECT_EQ(comm.SetRegs1819(0x0102), 0);
    // Indexed by register minus 0F. The entry 00 at index 8 stands in the place of register 17,
    // which none of the three calls sets, and the loop skips it; without that entry 18 and 19
    // would be off by one.
    const Bytes expected{0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0, 0x00, 0x01, 0x02};
    for (std::uint8_t r = 0x0F; r <= 0x19; ++r) {
        if (r != 0x17) {
            EXPECT_EQ(chip->factoryRegister(r), expected[r - 0x0F]) << "register " << int(r);
        }
    }
    std::uint16_t a = 0;
    std::uint16_t b = 0;
    EXPECT_EQ(comm.GetRegs0F12(&a, &b), 0);
    EXPECT_EQ(a, 0x1234);
    EXPECT_EQ(b, 0x5678);
    EXPECT_EQ(comm.GetRegs1819(&a), 0);
    EXPECT_EQ(a, 0x0102);
    // A chip that stops answering half way: every register is still tried, and the failure shows.
    chip->setMode(Mode::Work);
    // Drops the earlier frames so that the count below is this call's alone: two 16-bit values are
    // four single-byte writes, 13 to 16, and all four are expected although the first is already
    // refused.
    chip->clearFrames();
    EXPECT_NE(comm.SetRegs1316(1, 2), 0);
    EXPECT_EQ(written().size(), 4u);
}

}  // namespace
}  // namespace prototest
