// What goes over the bus for each operation of the plain register-map protocols, transfer by
// transfer, as the plain chip on the simulated board saw it.

#include "PlainTest.h"
#include "chip/ChipConstants.h"
#include "sim/SimBoard.h"

#include <functional>
#include <numeric>
#include <optional>
#include <string>

namespace prototest {
namespace {

using sim::PlainChip;

// Runs single protocol operations against a simulated chip and compares the bus transfers they
// cause, in order, with hand-written lists, together with the returned status and, where given,
// the pauses and the chip's state afterwards. cases() holds one row per operation, and one loop
// plays them all: it sets the globals g_ChipClass and g_PanelConf, attaches a new chip, runs the
// row's setup and then its operation. The later tests use the same fixture for what a list of
// transfers shows poorly: refused page switches, and polling that ends early, late or not at all.
// The globals steer how an operation frames and pages its accesses, so they have to be set before
// it runs.
const auto k0 = chip::kResetKey[0];
const auto k1 = chip::kResetKey[1];
const auto p0 = chip::kEntryPattern[0];
const auto p1 = chip::kEntryPattern[1];

// Frames with the length byte (the default).
Xfer w(std::uint8_t reg, std::uint8_t v) {
    // An Xfer is the bytes written followed by the number of bytes read back; a count of 0 marks a
    // pure write. The 0x01 counts the single data byte, so w(0x07, 9) stands for 07 01 09 on the
    // bus. Rows without the length byte can't use this helper and spell out their frames.
    return {{reg, 0x01, v}, 0};
}
// IIC Standard's register read: the address alone, then a read of its own.
std::vector<Xfer> qread(std::uint8_t reg) {
    // The second transfer writes nothing and reads one byte, so a refusal of the first can stop
    // the operation between the two. The other protocol does the same read in one transfer, {{reg,
    // 0x01}, 1}, which is why its rows don't use this helper.
    return {{{reg, 0x01}, 0}, {{}, 1}};
}
// Joins the two-transfer reads of qread() with single writes, which callers wrap in braces to make
// them lists of one. Order matters, because the transfers are compared as a sequence.
std::vector<Xfer> cat(std::initializer_list<std::vector<Xfer>> parts) {
    std::vector<Xfer> out;
    for (const auto& p : parts) {
        out.insert(out.end(), p.begin(), p.end());
    }
    return out;
}

// Sets the mode register inside the simulated chip without a bus transfer, so the recorded list
// begins with the operation's own first access. 0x40 is also the value that paged operations write
// back to register 0 when they finish.
const auto factory = [](PlainChip& c) { c.setModeRegister(0x40); };
const auto nothing = [](PlainChip&) {};

// Row 2 of a scripted frame: 70 values, so every window of the longest rows holds data.
std::vector<std::uint16_t> rowValues() {
    // 70 values are 140 bytes, more than the longest row read here, 130 bytes.
    std::vector<std::uint16_t> v(70);
    for (std::size_t i = 0; i < v.size(); ++i) {
        // The high byte is i + 1 and the low byte is i, so value 0 is 0x0100, value 1 is 0x0201
        // and value 69 is 0x4645. No two values are equal and the two bytes of a value always
        // differ, so swapped bytes or a window that starts at the wrong value fail the comparison.
        v[i] = static_cast<std::uint16_t>(0x0100 * (i + 1) + i);
    }
    return v;
}
const auto scriptedRows = [](PlainChip& c) {
    c.setModeRegister(0x40);
    // Rows 0 and 1 stay empty, so the expected values exist only in the row that readRow() asks
    // for.
    c.setRawFrame({{}, {}, rowValues()});
};
// Reads row 2 of n bytes and checks the values against the scripted row.
std::function<int(CComm&)> readRow(std::uint32_t n) {
    // The length is in bytes and each value takes two, so a read of 100 bytes fills 50 values. n
    // is captured by copy because the returned function runs long after readRow() has ended.
    return [n](CComm& c) {
        std::vector<std::uint32_t> out(n / 2, 0);
        const auto st = c.ReadRawDataRow(0, 2, n, out.data());
        const auto want = rowValues();
        // Values are compared only after a successful read; for a failing one the caller checks
        // the returned status instead. The index runs straight across page changes, so in a row of
        // 60 + 40 bytes value 30 is the first from the second page.
        for (std::size_t k = 0; st == 0 && k < out.size(); ++k) {
            EXPECT_EQ(out[k], want[k]) << "value " << k;
        }
        return st;
    };
}

// One row of the table. The fields are filled by position, so a new field belongs at the end with
// a default; anywhere else it would shift the values of the existing rows.
struct PlainCase {
    std::string name;
    Plain object;
    // Runs on the newly attached chip before the operation, with the length-byte setting already
    // made.
    std::function<void(PlainChip&)> setup;
    std::function<int(CComm&)> op;
    // Compared with what op returns. Operations that report a bool are mapped to 1 and 0 by their
    // lambdas, so there a 1 means success, while for the others 0 does.
    int status;
    std::vector<Xfer> xfers;
    // Goes into g_ChipClass, which decides the page layout that the trims and raw rows use.
    std::uint32_t chipClass = 0;
    // Applied to both ends, the protocol's configuration and the simulated chip, because they have
    // to agree on how a frame is split into register, length and data.
    bool lengthByte = true;
    std::optional<std::vector<std::int64_t>> delays = std::nullopt;  // checked when given
    // Looks at the chip once the transfers have been compared, for effects that the bus traffic
    // alone doesn't prove. Null means there is nothing more to check.
    std::function<void(PlainChip&)> after = nullptr;
};

// Builds the whole table. The rows outlive this function's locals, so the lambdas stored in them
// capture the byte arrays by copy; a capture by reference would dangle once the table is returned.
std::vector<PlainCase> cases() {
    const auto Tv = Plain::Tarvo;
    const auto Q = Plain::Qindo;
    const auto getVol = [](CComm& c) {
        // 0x5C is a marker that differs from the 2 the chip answers. In the row with the refused
        // address write it has to survive, which shows that the output isn't touched on failure.
        std::uint8_t v = 0x5C;
        const auto st = c.GetChipVol(&v);
        EXPECT_EQ(v, st == 0 ? 2 : 0x5C) << "a value only from a read that succeeded";
        return st;
    };
    Bytes log250(250);
    // The bytes run from 0 to 249 without a repeat, so in the log of 220 + 30 the second piece has
    // to begin with 220. A piece that is lost, repeated or put at the wrong offset changes the
    // result.
    std::iota(log250.begin(), log250.end(), std::uint8_t{0});
    Bytes data300(300);
    // Starts at 1 and wraps to 0 after 255, but the 200 bytes that are sent, 1 to 200, are all
    // different.
    std::iota(data300.begin(), data300.end(), std::uint8_t{1});
    Bytes first200(data300.begin(), data300.begin() + 200);
    // Register, length, then data: 202 bytes in all. The length says 200 although the caller
    // passes 300, so it has to be worked out after the cut. Without the length byte the frame is
    // one byte shorter.
    Bytes debugFrameOn{0xF0, 200};
    debugFrameOn.insert(debugFrameOn.end(), first200.begin(), first200.end());
    Bytes debugFrameOff{0xF0};
    debugFrameOff.insert(debugFrameOff.end(), first200.begin(), first200.end());
    // Two lambdas, one inside the other: the outer takes the expected numbers, and the inner is
    // the operation kept in the table with its own copy of the log.
    const auto readLog = [log250](std::uint32_t expectedLength, int pieces) {
        return [=](CComm& c) {
            std::uint8_t buffer[256] = {};
            // 77 is a marker. With no log pending the expected length is 0, so ReadDebugLog has to
            // store that zero and not just return early.
            std::uint32_t length = 77;
            const auto st = c.ReadDebugLog(buffer, &length);
            EXPECT_EQ(length, expectedLength);
            // The number of pieces only turns the comparison of contents on or off; the split
            // itself is checked by the row's transfer list. It is 0 when no log is queued.
            if (pieces > 0) {
                EXPECT_EQ(Bytes(buffer, buffer + expectedLength),
                          Bytes(log250.begin(), log250.begin() + expectedLength));
            }
            return st;
        };
    };
    // Queues the first n bytes of the log, so a shorter log is a prefix of the longer one and
    // readLog() can compare both with the same data.
    const auto queueLog = [log250](std::size_t n) {
        return [=](PlainChip& c) {
            c.queueDebugLog(Bytes(log250.begin(), log250.begin() + static_cast<std::ptrdiff_t>(n)));
        };
    };
    // Reaches operations that are called on CComm_Qindo and not through the base class. The cast
    // isn't checked at run time, so it may be used only in rows whose object is Plain::Qindo.
    const auto qindo = [](CComm& c) -> CComm_Qindo& { return static_cast<CComm_Qindo&>(c); };

    // Each row gives name, object, setup, operation, status and transfers, then optionally the
    // chip class, length byte, delays and final check. Since these are positional, a row that
    // needs only the final check still writes out 0, true and std::nullopt to get to it.
    return {
        // One register, with and without the length byte.
        {"KZT_26Bytes_C register read, length byte", Tv, nothing, getVol, 0, {{{0x05, 0x01}, 1}}},
        {"KZT_26Bytes_C register read, no length byte", Tv, nothing, getVol, 0, {{{0x05}, 1}}, 0, false},
        {"IIC Standard register read, length byte", Q, nothing, getVol, 0, qread(0x05), 0, true,
         std::vector<std::int64_t>{1}},
        {"IIC Standard register read, no length byte",
         Q,
         nothing,
         getVol,
         0,
         {{{0x05}, 0}, {{}, 1}},
         0,
         false},
        {"KZT_26Bytes_C register write, length byte",
         Tv,
         nothing,
         [](CComm& c) { return c.SetGain(9); },
         0,
         {w(0x07, 9)}},
        {"KZT_26Bytes_C register write, no length byte",
         Tv,
         nothing,
         [](CComm& c) { return c.SetGain(9); },
         0,
         {{{0x07, 9}, 0}},
         0,
         false},
        {"IIC Standard address write refused: no read follows",
         Q,
         [](PlainChip& c) {
             c.setNackFilter([](std::span<const std::uint8_t> wr, std::size_t n) {
                 // Refuses just the pure write of this address. The refused transfer still appears
                 // in the expected list, as its only entry, which proves that no read was tried
                 // after it.
                 return n == 0 && Bytes(wr.begin(), wr.end()) == Bytes{0x05, 0x01};
             });
         },
         getVol,
         sim::board_error::kI2cWriteNack,
         {{{0x05, 0x01}, 0}}},
        {"store calibration",
         Q,
         nothing,
         [](CComm& c) { return c.StoreCalibration(); },
         0,
         {w(0x02, 5)},
         0,
         true,
         std::nullopt,
         [](PlainChip& c) { EXPECT_EQ(c.storedCalibrations(), 1); }},
        {"scan frequency", Q, nothing,
         [](CComm& c) {
             std::uint8_t v = 0;
             return c.GetScanFreq(&v);
         },
         0, qread(0x4E)},
        {"self-cap channel, first register",
         Q,
         nothing,
         [](CComm& c) { return c.WriteSCapChannel(2, 7, true); },
         0,
         {w(0x37, 7)}},
        {"self-cap channel, second register",
         Q,
         nothing,
         [](CComm& c) { return c.WriteSCapChannel(2, 7, false); },
         0,
         {w(0x38, 7)}},
        {"self-cap channel of the second set",
         Q,
         nothing,
         [](CComm& c) { return c.WriteSCapChannel2(1, 7); },
         0,
         {w(0x12, 7)}},
        {"register bank", Q, nothing, [](CComm& c) { return c.SelectRegBank(2); }, 0, {w(0xEF, 2)}},

        // Per-channel trims: pages and offsets by chip class.
        {"class 0 Tx order 45 on page 0x50",
         Q,
         factory,
         [](CComm& c) { return c.SetTxOrder(45, 0x33); },
         0,
         {w(0, 0x50), w(0x55, 0x33), w(0, 0x40)},
         0,
         true,
         std::nullopt,
         [](PlainChip& c) {
             // The second argument of reg() is the page, so this asks for register 0x55 as it
             // stands on page 0x50. Channel 10 lands on 0x50 + 10 = 0x5A without a page switch,
             // while 45 lands on 0x55 of the next page, which fits 40 channels a page: 45 - 40 =
             // 5.
             EXPECT_EQ(c.reg(0x55, 0x50), 0x33);
             // Register 0 selects the page and is the mode register too, so a trim that left it at
             // 0x50 would leave the chip in another mode for the next operation.
             EXPECT_EQ(c.modeRegister(), 0x40);
         }},
        {"class 0 Tx order 10 direct",
         Q,
         factory,
         [](CComm& c) { return c.SetTxOrder(10, 0x33); },
         0,
         {w(0x5A, 0x33)}},
        {"class 2 Tx order 65 on page 0x30",
         Q,
         factory,
         [](CComm& c) { return c.SetTxOrder(65, 0x33); },
         0,
         {w(0, 0x30), w(0x55, 0x33), w(0, 0x40)},
         2},
        {"class 2 Rx cap 25 on page 0x60", Q, factory,
         [](CComm& c) {
             // Class 2 fits 20 channels a page: 25 is the sixth on page 0x60 and lands on 0xA5,
             // and the Tx order row above puts 65 on the fourth page, 65 - 60 = 5. The value read
             // isn't compared; this row is about the path to it.
             std::uint8_t v = 0;
             return c.GetRxCap(25, &v);
         },
         0, cat({{w(0, 0x60)}, qread(0xA5), {w(0, 0x40)}}), 2},
        {"class 3 Tx cap 45 on page 0x70",
         Q,
         factory,
         [](CComm& c) { return c.SetTxCap(45, 1); },
         0,
         {w(0, 0x70), w(0x7D, 1), w(0, 0x40)},
         3},
        {"class 0 Tx offset 5 shares register 0xC1", Q,
         [](PlainChip& c) {
             c.setModeRegister(0x40);
             // Both halves start out non-zero to show which one changes. Channel 5 owns the high
             // nibble, so writing 7 turns 0xA3 into 0x73, and the 3 has to survive. That is why
             // the write follows a read, whereas class 2 gives the channel a whole register and
             // writes it directly.
             c.setReg(0xC1, 0xA3);
         },
         [](CComm& c) { return c.SetTxOffset(5, 0x7); }, 0, cat({qread(0xC1), {w(0xC1, 0x73)}})},
        {"class 2 Tx offset 5 is a whole register",
         Q,
         factory,
         [](CComm& c) { return c.SetTxOffset(5, 0x7); },
         0,
         {w(0xC4, 0x07)},
         2},
        {"class 0 Rx offset 33 on page 0x50, high nibble", Q,
         [](PlainChip& c) {
             c.setModeRegister(0x40);
             // The third argument is the page: the value is stored in register 0xD4 of page 0x50
             // and not on the first page, so a read without the page switch wouldn't find it.
             c.setReg(0xD4, 0xB4, 0x50);
         },
         [](CComm& c) {
             std::uint8_t v = 0;
             const auto st = c.GetRxOffset(33, &v);
             // 0xB4 holds two offsets. Channel 33 takes the high nibble, moved down to 0xB; the
             // low one would give 4.
             EXPECT_EQ(v, 0xB);
             return st;
         },
         0, cat({{w(0, 0x50)}, qread(0xD4), {w(0, 0x40)}})},
        {"KZT_26Bytes_C offsets: one page, two channels a register",
         Tv,
         [](PlainChip& c) { c.setReg(0xE6, 0x12); },
         [](CComm& c) { return c.SetRxOffset(39, 0xF); },
         0,
         {{{0xE6, 0x01}, 1}, w(0xE6, 0xF2)}},

        // Raw rows split into pieces across pages.
        {"KZT_26Bytes_C row of 100 bytes in one block",
         Tv,
         scriptedRows,
         readRow(100),
         0,
         {w(0x01, 2), {{0x10, 100}, 100}}},
        {"class 0 row of 100: 60 + 40 on page 0x50",
         Q,
         scriptedRows,
         readRow(100),
         0,
         {w(0x01, 2), {{0x10, 60}, 60}, w(0, 0x50), {{0x10, 40}, 40}, w(0, 0x40)}},
        {"class 0 row of 60 is one block", Q, scriptedRows, readRow(60), 0, {w(0x01, 2), {{0x10, 60}, 60}}},
        {"class 3 row of 100 as class 0",
         Q,
         scriptedRows,
         readRow(100),
         0,
         {w(0x01, 2), {{0x10, 60}, 60}, w(0, 0x50), {{0x10, 40}, 40}, w(0, 0x40)},
         3},
        {"class 2 row of 100: 40 + 40 + 20",
         Q,
         scriptedRows,
         readRow(100),
         0,
         {w(0x01, 2),
          {{0x10, 40}, 40},
          w(0, 0x60),
          {{0x10, 40}, 40},
          w(0, 0x70),
          {{0x10, 20}, 20},
          w(0, 0x40)},
         2},
        {"class 2 row of 80: 40 + 40",
         Q,
         scriptedRows,
         readRow(80),
         0,
         {w(0x01, 2), {{0x10, 40}, 40}, w(0, 0x60), {{0x10, 40}, 40}, w(0, 0x40)},
         2},
        {"class 2 row of 130: the rest on page 0x30",
         Q,
         scriptedRows,
         readRow(130),
         0,
         {w(0x01, 2),
          {{0x10, 40}, 40},
          w(0, 0x60),
          {{0x10, 40}, 40},
          w(0, 0x70),
          {{0x10, 40}, 40},
          w(0, 0x30),
          {{0x10, 10}, 10},
          w(0, 0x40)},
         2},
        {"class 0 row of 100 without length bytes",
         Q,
         scriptedRows,
         readRow(100),
         0,
         {{{0x01, 2}, 0}, {{0x10}, 60}, {{0, 0x50}, 0}, {{0x10}, 40}, {{0, 0x40}, 0}},
         0,
         false},
        {"class 1 row is the self-capacitance block",
         Q,
         [](PlainChip& c) {
             c.setModeRegister(0x40);
             // The same values as the scripted row, so readRow() can check them although they come
             // from the self-capacitance block. Its select is written as 01 00, with no length
             // byte even in length-byte mode, and the read splits into 80 + 20 bytes, not 60 + 40.
             c.setSelfCapValues(rowValues());
         },
         readRow(100),
         0,
         {{{0x01, 0x00}, 0}, {{0xB0, 80}, 80}, w(0, 0x50), {{0xB0, 20}, 20}, w(0, 0x40)},
         1},
        {"self-capacitance block of 80 in one piece, same select without length byte",
         Q,
         [](PlainChip& c) { c.setSelfCapValues(rowValues()); },
         [](CComm& c) {
             // 80 bytes are 40 values and fill the first page's share exactly, so no page is
             // switched and none has to be restored.
             std::uint32_t out[40] = {};
             return c.ReadSCapBlock2(0, 0, 80, out);
         },
         0,
         {{{0x01, 0x00}, 0}, {{0xB0}, 80}},
         0,
         false},

        // Debug log and debug data.
        {"debug log of 250: 220 + 30", Q, queueLog(250), readLog(250, 2), 1,
         cat({qread(0xFD), {{{0xFF, 0x01}, 220}, {{0xFF, 0x01}, 30}}})},
        {"debug log of 220: one piece", Q, queueLog(220), readLog(220, 1), 1,
         cat({qread(0xFD), {{{0xFF, 0x01}, 220}}})},
        {"debug log without length byte",
         Q,
         queueLog(250),
         readLog(250, 2),
         1,
         {{{0xFD}, 0}, {{}, 1}, {{0xFF}, 220}, {{0xFF}, 30}},
         0,
         false},
        {"no debug log pending", Q, nothing, readLog(0, 0), 0, qread(0xFD)},
        {"debug write cut to 200",
         Q,
         nothing,
         [data300](CComm& c) { return c.WriteDebugData(data300.data(), 300, 0, 0) ? 1 : 0; },
         1,
         {{debugFrameOn, 0}},
         0,
         true,
         std::nullopt,
         [first200](PlainChip& c) { EXPECT_EQ(c.debugWrites(), first200); }},
        {"debug write without length byte",
         Q,
         nothing,
         [data300](CComm& c) { return c.WriteDebugData(data300.data(), 300, 0, 0) ? 1 : 0; },
         1,
         {{debugFrameOff, 0}},
         0,
         false},

        // Modes and scans.
        {"factory mode from work mode",
         Tv,
         nothing,
         [](CComm& c) { return c.EnterFactoryMode(); },
         0,
         {{{0x00, 0x01}, 1}, w(0, 0x40), {{0x00, 0x01}, 1}}},
        {"factory mode already: only the read",
         Tv,
         factory,
         [](CComm& c) { return c.EnterFactoryMode(); },
         0,
         {{{0x00, 0x01}, 1}}},
        {"a further page counts as another mode", Q, [](PlainChip& c) { c.setModeRegister(0x50); },
         [](CComm& c) { return c.EnterWorkMode(); }, 0, cat({qread(0), {w(0, 0x00)}, qread(0)})},
        {"aux mode", Q, factory, [](CComm& c) { return c.EnterAuxMode(); }, 0,
         cat({qread(0), {w(0, 0x10)}, qread(0)})},
        {"KZT_26Bytes_C has no aux mode", Tv, nothing, [](CComm& c) { return c.EnterAuxMode(); }, 2, {}},
        {"KZT_26Bytes_C scan flag 0", Tv, factory, [](CComm& c) { return c.StartScan(0); }, 12, {}},
        {"IIC Standard scan flag 0", Q, factory, [](CComm& c) { return c.StartScan(0); }, 3, {}},
        {"scan busy until the third poll: about 24 ms",
         Tv,
         [](PlainChip& c) {
             c.setModeRegister(0x40);
             // The scan counts as finished at the third poll. The write of 0xC0 is the mode value
             // 0x40 with its top bit set, and each of the three polls comes after a pause of 8 ms,
             // hence the delays 8, 8, 8.
             c.setScanPolls(3);
         },
         [](CComm& c) { return c.StartScan(1); },
         0,
         {{{0x00, 0x01}, 1}, w(0, 0xC0), {{0x00, 0x01}, 1}, {{0x00, 0x01}, 1}, {{0x00, 0x01}, 1}},
         0,
         true,
         std::vector<std::int64_t>{8, 8, 8}},
        {"class 1 scans through register 0x08", Q,
         [](PlainChip& c) {
             c.setModeRegister(0x40);
             // Class 1 starts a scan by writing 1 to register 0x08 and then polls that same
             // register, leaving the mode register alone. Two polls give two reads after the
             // write, on top of the one before it.
             c.setScanPolls(2);
         },
         [](CComm& c) { return c.StartScan(1); }, 0,
         cat({qread(0x08), {w(0x08, 1)}, qread(0x08), qread(0x08)}), 1},

        // Touch report of the fixed-format replies: the chip sees a read of one 60-byte block.
        {"IIC Standard_B touch read",
         Plain::Orvex,
         nothing,
         [](CComm& c) {
             // Only the status and the request are compared here; the decoding of such reports has
             // its own tests.
             RawTouchCopy raw{};
             TouchFrame frame;
             return c.ReadTouchData(&raw, &frame);
         },
         0,
         {{{0x03}, 60}}},

        // Reset and boot-loader entries through register 0xFC.
        {"soft reset", Q, nothing, [](CComm& c) { return c.SoftReset() ? 1 : 0; }, 1,
         cat({{w(0xFC, k0)}, qread(0xFC), {w(0xFC, k1)}}), 0, true, std::vector<std::int64_t>{10, 1, 10},
         [](PlainChip& c) { EXPECT_EQ(c.rom().owner(), sim::ChipRom::Owner::Starting) << "restarted"; }},
        {"boot entry with the check", Q, nothing, [](CComm& c) { return c.EnterBoot7904(5, true) ? 1 : 0; },
         1, cat({{{{0xF3, 0x81}, 2}}, qread(0x3C), {w(0xFC, k0), w(0xFC, k1), {{p0}, 0}, {{p1}, 0}}}), 0,
         true, std::vector<std::int64_t>{1, 50, 35},
         [](PlainChip& c) { EXPECT_EQ(c.rom().owner(), sim::ChipRom::Owner::BootLoader); }},
        {"boot entry without the check",
         Q,
         nothing,
         [](CComm& c) { return c.EnterBoot7904(5, false) ? 1 : 0; },
         1,
         {{{p0}, 0}, {{p1}, 0}},
         0,
         true,
         std::vector<std::int64_t>{35}},
        {"boot entry refused when the factory frame is answered",
         Q,
         [](PlainChip& c) {
             // The check reads two bytes starting at 0xF3, so these two registers make up the
             // whole answer.
             c.setReg(0xF3, 0x03);
             // The second byte is the XOR of the two request bytes and the first answer byte: 0xF3
             // ^ 0x81 = 0x72, and 0x72 ^ 0x03 = 0x71. With a matching answer the entry returns
             // false right after this read, so neither the reset writes nor the entry pattern may
             // appear on the bus.
             c.setReg(0xF4, 0xF3 ^ 0x81 ^ 0x03);
         },
         [](CComm& c) { return c.EnterBoot7904(5, true) ? 1 : 0; },
         0,
         {{{0xF3, 0x81}, 2}}},
        {"boot entry through 0xFC with its own delay", Q, nothing,
         [qindo](CComm& c) { return qindo(c).EnterBootFC(5) ? 1 : 0; }, 1,
         cat({{{{0xF3, 0x81}, 2}}, qread(0x3C), {w(0xFC, k0), w(0xFC, k1), {{p0}, 0}, {{p1}, 0}}}), 0, true,
         std::vector<std::int64_t>{1, 50, 5},
         [](PlainChip& c) { EXPECT_EQ(c.rom().owner(), sim::ChipRom::Owner::BootLoader); }},
        {"boot handshake alone reports false",
         Q,
         nothing,
         [qindo](CComm& c) { return qindo(c).EnterBootHandshake(7) ? 1 : 0; },
         0,
         {{{p0}, 0}, {{p1}, 0}},
         0,
         true,
         std::vector<std::int64_t>{37}},
    };
}

// Adds the reset of the chip class to the shared fixture.
class PlainFrames : public PlainTest {
protected:
    void TearDown() override {
        // g_ChipClass is a global that outlives the test, and the last paged case leaves it at 1.
        // Without this line the following test would start with that class's registers and pages.
        g_ChipClass = 0;
        PlainTest::TearDown();
    }
};

TEST_F(PlainFrames, EveryOperationSendsItsTransfers) {
    for (const PlainCase& c : cases()) {
        SCOPED_TRACE(c.name);
        // The globals come first, then the object and the chip, so nothing is created or run under
        // the previous row's settings.
        g_ChipClass = c.chipClass;
        g_PanelConf.bLengthByte = c.lengthByte ? 1 : 0;
        auto comm = plainObject(c.object);
        // Takes away the previous row's chip before a new one is attached, so registers, recorded
        // transfers and refusal filters don't carry over.
        board->detachAll();
        attachPlain(*comm);
        // The chip has to be told as well: with only one side switched it would take the length
        // byte for data, or data for the length.
        plain->setLengthByte(c.lengthByte);
        c.setup(*plain);
        // Comes after the setup and directly before the operation, so the list holds only the
        // pauses the operation itself makes.
        clock.clearDelays();
        EXPECT_EQ(c.op(*comm), c.status);
        // Compares the whole list, so an extra, missing or reordered transfer fails the row even
        // when the status is right.
        EXPECT_EQ(transfers(), c.xfers);
        if (c.delays) {
            EXPECT_EQ(clock.delays(), *c.delays);
        }
        if (c.after) {
            c.after(*plain);
        }
    }
}

// The reset through register 0xFC and the entry pattern reach the chip's boot loader, which answers
// the boot identifier the tools expect of this entry.
TEST_F(PlainFrames, BootEntryReachesTheBootLoader) {
    for (Plain p : {Plain::Qindo, Plain::Orvex}) {
        auto comm = plainObject(p);
        board->detachAll();
        attachPlain(*comm);
        // Stops the test on failure, because an identifier read from a chip that isn't in its boot
        // loader would say nothing.
        ASSERT_TRUE(comm->EnterBoot7904(0, true));
        std::uint16_t id = 0;
        EXPECT_EQ(comm->ReadBootId(false, &id), 0);
        EXPECT_EQ(id, 0x7904);
    }
}

TEST_F(PlainFrames, IicStandardSetsTheBoardsByteDelayBeforeEachAccess) {
    CComm_Qindo comm;
    attachPlain(comm);
    auto s = board->settings();
    // Starting from 0 makes sure that the 2 found afterwards was set by the read and not left over
    // from attaching the chip.
    s.i2cByteDelay = 0;
    board->setSettings(s);
    std::uint8_t v = 0;
    EXPECT_EQ(comm.GetGain(&v), 0);
    EXPECT_EQ(board->settings().i2cByteDelay, 2);
}

// A paged access always selects the first page again; when only that last write fails, the chip is
// left on another page and the operation says so.
TEST_F(PlainFrames, PagedAccessesReportWhereTheyFailed) {
    // Builds a filter that refuses one exact frame and lets the rest through. Requiring n == 0
    // limits it to pure writes, and the frame is copied because the chip keeps the filter after
    // this call.
    const auto refuse = [](Bytes frame) {
        return [frame](std::span<const std::uint8_t> wr, std::size_t n) {
            return n == 0 && Bytes(wr.begin(), wr.end()) == frame;
        };
    };
    // Register 0, one byte, 0x40: the same frame as w(0, 0x40). The page switches differ from it
    // only in the last byte, so refusing one of them leaves the restore working.
    const Bytes restore{0x00, 0x01, 0x40};
    const auto nack = static_cast<int>(sim::board_error::kI2cWriteNack);
    struct Case {
        std::string name;
        std::uint32_t chipClass;
        Bytes refused;
        std::function<int(CComm&)> op;
        int status;
        std::size_t restoresSent;  // restoring writes that reached the bus (answered or not)
    };
    // The first failure decides the status: a refused access or page switch gives the bridge's
    // code even if the restore then succeeds, and 12 appears only when the restore alone fails. A
    // class 0 row whose single switch is refused never left the first page and sends no restore.
    // The class 2 row is refused at 0x70, when it is already on page 0x60, and so has to go back.
    const Case cases[] = {
        {"trim: restore refused", 0, restore, [](CComm& c) { return c.SetTxOrder(45, 1); }, 12, 1},
        {"trim: access refused, restore still made",
         0,
         {0x55, 0x01, 0x01},
         [](CComm& c) { return c.SetTxOrder(45, 1); },
         nack,
         1},
        {"trim: page switch refused, restore still made",
         0,
         {0x00, 0x01, 0x50},
         [](CComm& c) { return c.SetTxOrder(45, 1); },
         nack,
         1},
        {"class 0 row: restore refused", 0, restore, readRow(100), 12, 1},
        {"class 0 row: page switch refused, no restore", 0, {0x00, 0x01, 0x50}, readRow(100), nack, 0},
        {"class 2 row: restore refused", 2, restore, readRow(100), 12, 1},
        {"class 2 row: page switch refused, restore still made",
         2,
         {0x00, 0x01, 0x70},
         readRow(100),
         nack,
         1},
        {"self-capacitance block: restore refused", 1, restore, readRow(100), 12, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_ChipClass = c.chipClass;
        CComm_Qindo comm;
        board->detachAll();
        attachPlain(comm);
        // Replaces the usual setup and also puts the mode register at 0x40, the value the restore
        // writes back.
        scriptedRows(*plain);
        // Only the class 1 case reads these; the others take the scripted row. Loading both lets
        // readRow() serve every case.
        plain->setSelfCapValues(rowValues());
        plain->setNackFilter(refuse(c.refused));
        EXPECT_EQ(c.op(comm), c.status);
        const auto sent = transfers();
        // A refused restore is counted too, since it did reach the bus. That separates a restore
        // that failed from one that was never tried.
        EXPECT_EQ(std::count(sent.begin(), sent.end(), Xfer{restore, 0}), c.restoresSent);
    }
}

TEST_F(PlainFrames, ScansPollTwentyTimes) {
    struct Case {
        std::optional<int> finishesAt;
        int status;
        std::size_t polls;
    };
    for (Plain p : {Plain::Tarvo, Plain::Qindo}) {
        // 20 is the last poll that may still succeed. A scan that would finish at the 21st gives
        // 12 after 20 polls, exactly like one that never finishes.
        for (const Case& c : {Case{1, 0, 1}, Case{20, 0, 20}, Case{21, 12, 20}, Case{std::nullopt, 12, 20}}) {
            SCOPED_TRACE(testing::Message() << (p == Plain::Tarvo ? "KZT_26Bytes_C" : "IIC Standard")
                                            << ", done at " << c.finishesAt.value_or(-1));
            auto comm = plainObject(p);
            board->detachAll();
            attachPlain(*comm);
            factory(*plain);
            plain->setScanPolls(c.finishesAt);
            // Attaching the chip comes before this, so no pause from the setup can be counted as a
            // poll.
            clock.clearDelays();
            EXPECT_EQ(comm->StartScan(1), c.status);
            const auto d = clock.delays();
            // Counts just the pauses of 8 ms, one before each poll, since the IIC Standard
            // register reads add pauses of 1 ms of their own.
            EXPECT_EQ(std::count(d.begin(), d.end(), 8), static_cast<std::ptrdiff_t>(c.polls));
        }
    }
    // A poll that fails ends the scan as a failed one.
    CComm_Velmar_Tarvo comm;
    board->detachAll();
    attachPlain(comm);
    plain->setScanPolls(std::nullopt);
    int reads = 0;
    // Only reads of one byte advance the counter, because n == 1 is tested first. The first read
    // is the one before the scan starts, so the third is the second poll.
    plain->setNackFilter(
        [&reads](std::span<const std::uint8_t>, std::size_t n) { return n == 1 && ++reads == 3; });
    EXPECT_EQ(comm.StartScan(1), 12);
}

TEST_F(PlainFrames, CalibrationPollsTheModeRegister) {
    struct Case {
        std::string name;
        Plain object;
        bool modeVariant;  // AutoCalibrateMode
        // The poll at which the chip leaves calibration; without a value it never does.
        std::optional<int> endsAt;
        bool endsInFactory;
        int status;
        // If calibration doesn't end in time the status is still 0 and the caller's 7 is left as
        // it was, so *done is the only sign of it.
        std::uint8_t done;  // the caller set 7
        std::size_t polls;
        std::int64_t interval;
    };
    // Both protocols wait 5 seconds at most, as 10 polls of 500 ms or 50 of 100 ms. In the
    // calibration mode variant a return to factory mode counts only from the second poll on, so a
    // chip that is back at the first poll still takes two and gives 3, while work mode counts at
    // once and gives 1.
    const Case cases[] = {
        {"KZT_26Bytes_C, work mode at the 10th poll", Plain::Tarvo, false, 10, false, 0, 1, 10, 500},
        {"KZT_26Bytes_C, 11th poll is too late", Plain::Tarvo, false, 11, false, 0, 7, 10, 500},
        {"IIC Standard, 50 polls 100 ms apart", Plain::Qindo, false, 50, false, 0, 1, 50, 100},
        {"IIC Standard, never", Plain::Qindo, false, std::nullopt, false, 0, 7, 50, 100},
        {"IIC Standard ignores a return to factory mode", Plain::Qindo, false, 3, true, 0, 7, 50, 100},
        {"calibration mode: back in factory mode from the second poll", Plain::Qindo, true, 1, true, 0, 3, 2,
         500},
        {"calibration mode: work mode at the first poll", Plain::Qindo, true, 1, false, 0, 1, 1, 500},
        {"calibration mode: factory at the 10th poll", Plain::Qindo, true, 10, true, 0, 3, 10, 500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto comm = plainObject(c.object);
        board->detachAll();
        attachPlain(*comm);
        factory(*plain);
        plain->setCalibrationPolls(c.endsAt);
        plain->setCalibrationEndsInFactory(c.endsInFactory);
        clock.clearDelays();
        std::uint8_t done = 7;
        // The cast holds because every row with modeVariant set uses Plain::Qindo.
        const auto st = c.modeVariant ? static_cast<CComm_Qindo&>(*comm).AutoCalibrateMode(&done)
                                      : comm->AutoCalibrate(&done);
        EXPECT_EQ(st, c.status);
        EXPECT_EQ(done, c.done);
        auto d = clock.delays();
        std::erase(d, 1);  // the register reads' own pause
        // The parentheses matter: they make c.polls copies of the interval, where braces would
        // make a list of just those two numbers.
        EXPECT_EQ(d, std::vector<std::int64_t>(c.polls, c.interval));
        EXPECT_EQ(transfers().front(), w(0x02, 4)) << "command register := 4";
    }
    // A poll read that fails at the last poll clears *done.
    CComm_Velmar_Tarvo comm;
    board->detachAll();
    attachPlain(comm);
    plain->setCalibrationPolls(std::nullopt);
    int reads = 0;
    // Calibration begins with a write, so here the first read is already the first poll and the
    // tenth is the last one allowed.
    plain->setNackFilter(
        [&reads](std::span<const std::uint8_t>, std::size_t n) { return n == 1 && ++reads == 10; });
    std::uint8_t done = 7;
    // Unlike a failed poll in a scan, which becomes 12, the bridge's own status is passed on here.
    EXPECT_EQ(comm.AutoCalibrate(&done), sim::board_error::kI2cWriteNack);
    EXPECT_EQ(done, 0);
}

}  // namespace
}  // namespace prototest
