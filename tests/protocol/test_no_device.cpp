// Without a device every operation answers at once, without touching the bridge.

#include "protocol/CComm_Corvana.h"
#include "protocol/CComm_KZT_Protocol.h"
#include "protocol/CComm_Orvex.h"
#include "protocol/CComm_Qindo.h"
#include "protocol/CComm_Velmar.h"
#include "protocol/CComm_Velmar_Tarvo.h"
#include "protocol/CComm_Win7.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <ostream>
#include <string>

namespace {

// The answer of each operation without a device: 9, except where the operation folds every
// failure into another value (touch reads of the 46-byte, sized and plain reports, the base's
// calibration, offset trims and work-mode registers report 12), has nothing to do (2, 0) or answers
// true/false (false, shown as 0).
struct Case {
    // Object name, a space, then the operation, such as "KZT SetGain". It becomes part of the test
    // name, so no two cases may share it.
    std::string name;
    // A factory instead of a finished object: cases get copied, which a unique_ptr does not allow,
    // and each test needs a fresh object that no earlier operation has changed.
    std::function<std::unique_ptr<CComm>()> make;
    // Runs one operation with fixed arguments. Operations that return bool are mapped to 1 or 0
    // inside the lambda, so one int comparison serves them all.
    std::function<int(CComm&)> op;
    int expected;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the same namespace as
// Case. Without it a failing case would be printed as raw bytes instead of its name.
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

// T must be default-constructible and derive from CComm.
template <typename T>
std::function<std::unique_ptr<CComm>()> maker() {
    // The unique_ptr<T> turns into a unique_ptr<CComm> through the return type of the
    // std::function. The object is therefore deleted through the base, which needs a virtual
    // destructor there.
    return [] { return std::make_unique<T>(); };
}

// Builds the whole table in two parts: the common operations for each of the seven objects, then
// the base operations on one object. No object is created here, only factories are stored.
std::vector<Case> cases() {
    // The names are more than labels: the flags in the loop compare against them to choose
    // expected answers and extra cases. A renamed entry needs the same change in those
    // comparisons.
    const std::vector<std::pair<std::string, std::function<std::unique_ptr<CComm>()>>> objects{
        {"Corvana", maker<CComm_Corvana>()},    {"Velmar", maker<CComm_Velmar>()},
        {"KZT", maker<CComm_KZT_Protocol>()},   {"KZT_26Bytes_C", maker<CComm_Velmar_Tarvo>()},
        {"IIC_Standard", maker<CComm_Qindo>()}, {"IIC_Standard_B", maker<CComm_Orvex>()},
        {"WIN7", maker<CComm_Win7>()}};
    std::vector<Case> out;
    for (const auto& [name, make] : objects) {
        // Whole names are compared, so "KZT_26Bytes_C" does not set this flag. It counts as plain
        // instead, and gets different answers from "KZT" for AutoCalibrate.
        const bool kzt = name == "KZT";
        const bool velmar = name == "Velmar";
        const bool qindo = name == "IIC_Standard" || name == "IIC_Standard_B";
        const bool plain = qindo || name == "KZT_26Bytes_C";
        const bool win7 = name == "WIN7";
        // Name and make are structured bindings, which a lambda cannot capture directly before
        // C++20, hence the init-captures. The other captures are references, which is enough
        // because add is used only within this pass of the loop.
        const auto add = [&, name = name, make = make](std::string op, std::function<int(CComm&)> f,
                                                       int expected) {
            out.push_back({name + " " + op, make, std::move(f), expected});
        };
        // These are static because the stored lambdas run long after cases() has returned, and
        // because captureless lambdas may name them. All tests share them as scratch outputs, and
        // their contents are not checked.
        static std::uint8_t v;
        static std::uint16_t w;
        static std::uint32_t words[8];
        static RawTouchCopy raw;
        static TouchFrame frame;
        add(
            "StoreCalibration", [](CComm& c) { return c.StoreCalibration(); }, 9);
        add(
            "SetChipVol", [](CComm& c) { return c.SetChipVol(1); }, 9);
        add(
            "GetChipVol", [](CComm& c) { return c.GetChipVol(&v); }, 9);
        add(
            "SetGain", [](CComm& c) { return c.SetGain(1); }, 9);
        add(
            "GetGain", [](CComm& c) { return c.GetGain(&v); }, 9);
        add(
            "SetStartRxNo", [](CComm& c) { return c.SetStartRxNo(1); }, 9);
        add(
            "GetStartRxNo", [](CComm& c) { return c.GetStartRxNo(&v); }, 9);
        add(
            "SetTxNum", [](CComm& c) { return c.SetTxNum(1); }, 9);
        add(
            "GetTxNum", [](CComm& c) { return c.GetTxNum(&v); }, 9);
        add(
            "SetRxNum", [](CComm& c) { return c.SetRxNum(1); }, 9);
        add(
            "GetRxNum", [](CComm& c) { return c.GetRxNum(&v); }, 9);
        add(
            "SetTxOrder", [](CComm& c) { return c.SetTxOrder(1, 1); }, 9);
        add(
            "GetTxOrder", [](CComm& c) { return c.GetTxOrder(1, &v); }, 9);
        add(
            "SetTxCap", [](CComm& c) { return c.SetTxCap(1, 1); }, 9);
        add(
            "GetTxCap", [](CComm& c) { return c.GetTxCap(1, &v); }, 9);
        // 9 for KZT, KZT_26Bytes_C and the two IIC_Standard objects; 12 for Corvana, Velmar and
        // WIN7. The three other offset operations split the same way.
        add(
            "SetTxOffset", [](CComm& c) { return c.SetTxOffset(1, 1); }, kzt || plain ? 9 : 12);
        add(
            "GetTxOffset", [](CComm& c) { return c.GetTxOffset(1, &v); }, kzt || plain ? 9 : 12);
        add(
            "SetRxCap", [](CComm& c) { return c.SetRxCap(1, 1); }, 9);
        add(
            "GetRxCap", [](CComm& c) { return c.GetRxCap(1, &v); }, 9);
        add(
            "SetRxOffset", [](CComm& c) { return c.SetRxOffset(1, 1); }, kzt || plain ? 9 : 12);
        add(
            "GetRxOffset", [](CComm& c) { return c.GetRxOffset(1, &v); }, kzt || plain ? 9 : 12);
        add(
            "GetScanFreq", [](CComm& c) { return c.GetScanFreq(&v); }, 9);
        add(
            "SetScanFreq", [](CComm& c) { return c.SetScanFreq(1); }, 9);
        add(
            "SetRegs0F12", [](CComm& c) { return c.SetRegs0F12(1, 2); }, 9);
        // Both outputs may point at the same variable, since just the return value counts here.
        add(
            "GetRegs0F12", [](CComm& c) { return c.GetRegs0F12(&w, &w); }, 9);
        add(
            "SetRegs1316", [](CComm& c) { return c.SetRegs1316(1, 2); }, 9);
        add(
            "GetRegs1316", [](CComm& c) { return c.GetRegs1316(&w, &w); }, 9);
        add(
            "SetReg17", [](CComm& c) { return c.SetReg17(1); }, 9);
        add(
            "GetReg17", [](CComm& c) { return c.GetReg17(&v); }, 9);
        add(
            "SetRegs1819", [](CComm& c) { return c.SetRegs1819(1); }, 9);
        add(
            "GetRegs1819", [](CComm& c) { return c.GetRegs1819(&w); }, 9);
        // KZT belongs to the 12 group here although its offset trims answer 9, so the two
        // conditions cannot be merged.
        add(
            "AutoCalibrate", [](CComm& c) { return c.AutoCalibrate(&v); }, plain ? 9 : 12);
        add(
            "EnterWorkMode", [](CComm& c) { return c.EnterWorkMode(); }, 9);
        add(
            "EnterFactoryMode", [](CComm& c) { return c.EnterFactoryMode(); }, 9);
        // Only the two IIC_Standard objects answer with the device error. For the others 2 means
        // there is nothing to do, and that holds with or without a device.
        add(
            "EnterAuxMode", [](CComm& c) { return c.EnterAuxMode(); }, qindo ? 9 : 2);
        add(
            "StartScan", [](CComm& c) { return c.StartScan(1); }, 9);
        // The 8 agrees with the length of words; keep the two in step if either changes.
        add(
            "ReadRawDataRow", [](CComm& c) { return c.ReadRawDataRow(0, 0, 8, words); }, 9);
        // Velmar and WIN7 pass the device error on as 9. The other five, KZT_26Bytes_C and both
        // IIC_Standard objects among them, fold it into 12.
        add(
            "ReadTouchData", [](CComm& c) { return c.ReadTouchData(&raw, &frame); }, velmar || win7 ? 9 : 12);
        // Corvana and KZT get no case for this operation. The other five must answer 9 even though
        // the input is a line of text and not a read from the bridge.
        if (velmar || plain || win7) {
            add(
                "ParsePacketLine",
                [](CComm& c) { return c.ParsePacketLine("0xaa 0xaa 0x1a 0x00 0x00", &frame); }, 9);
        }
        // WIN7 alone folds the failure into 12, for reading and writing alike. Its factory
        // registers below still answer 9.
        add(
            "ReadReg", [](CComm& c) { return c.ReadReg(0x3C, &v); }, win7 ? 12 : 9);
        add(
            "WriteReg", [](CComm& c) { return c.WriteReg(0x3C, 1); }, win7 ? 12 : 9);
        add(
            "ReadFactoryReg", [](CComm& c) { return c.ReadFactoryReg(1, &v); }, 9);
        add(
            "WriteFactoryReg", [](CComm& c) { return c.WriteFactoryReg(1, 1); }, 9);
        // This 0 is the operation's own int answer, whereas the 0 of WriteDebugData below stands
        // for false.
        add(
            "ReadDebugLog", [](CComm& c) { return c.ReadDebugLog(&v, words); }, 0);
        add(
            "WriteDebugData", [](CComm& c) { return c.WriteDebugData(&v, 1, 0, 0) ? 1 : 0; }, 0);
        add(
            "WriteSCapReg", [](CComm& c) { return c.WriteSCapReg(1, 1); }, 9);
        add(
            "ReadSCapReg", [](CComm& c) { return c.ReadSCapReg(1, &v); }, 9);
        add(
            "WriteSCapChannel", [](CComm& c) { return c.WriteSCapChannel(1, 1, true); }, 9);
        add(
            "ReadSCapBlock", [](CComm& c) { return c.ReadSCapBlock(0, 0, 4, words); }, 9);
        add(
            "WriteSCapReg2", [](CComm& c) { return c.WriteSCapReg2(1, 1); }, 9);
        add(
            "ReadSCapReg2", [](CComm& c) { return c.ReadSCapReg2(1, &v); }, 9);
        add(
            "WriteSCapChannel2", [](CComm& c) { return c.WriteSCapChannel2(1, 1); }, 9);
        add(
            "ReadSCapBlock2", [](CComm& c) { return c.ReadSCapBlock2(0, 0, 4, words); }, 9);
        add(
            "SelectRegBank", [](CComm& c) { return c.SelectRegBank(1); }, 9);
        add(
            "SetInterface", [](CComm& c) { return c.SetInterface(1); }, 9);
        // 0x72 differs from the 0x70 the test body checks afterwards, so a setter that stored the
        // address before looking at the device would be caught.
        add(
            "SetSlaveAddr", [](CComm& c) { return c.SetSlaveAddr(0x72); }, 9);
        add(
            "GetSlaveAddr", [](CComm& c) { return c.GetSlaveAddr(&v); }, 9);
        add(
            "SetSPIConf", [](CComm& c) { return c.SetSPIConf(1, 1); }, 9);
        add(
            "Transfer", [](CComm& c) { return c.Transfer(&v, 1, nullptr, 0); }, 9);
        add(
            "ProbeMode", [](CComm& c) { return c.ProbeMode(&v); }, 9);
        // The downcast is unchecked, so it holds for IIC_Standard_B only as long as CComm_Orvex
        // derives from CComm_Qindo.
        if (qindo) {
            // Captured by value in the cases below, because they outlive this block.
            const auto q = [](CComm& c) -> CComm_Qindo& { return static_cast<CComm_Qindo&>(c); };
            add(
                "SoftReset", [](CComm& c) { return c.SoftReset() ? 1 : 0; }, 0);
            // The same operation appears twice, once for each value of its bool argument, and the
            // suffix keeps the two test names apart.
            add(
                "EnterBoot7904_checked", [](CComm& c) { return c.EnterBoot7904(0, true) ? 1 : 0; }, 0);
            add(
                "EnterBoot7904_unchecked", [](CComm& c) { return c.EnterBoot7904(0, false) ? 1 : 0; }, 0);
            add(
                "EnterBootHandshake", [q](CComm& c) { return q(c).EnterBootHandshake(0) ? 1 : 0; }, 0);
            add(
                "EnterBootFC", [q](CComm& c) { return q(c).EnterBootFC(0) ? 1 : 0; }, 0);
            add(
                "AutoCalibrateMode", [q](CComm& c) { return q(c).AutoCalibrateMode(&v); }, 9);
        }
        // The flag is set just for the object built as CComm_KZT_Protocol, so the casts match its
        // real type.
        if (kzt) {
            add(
                "ReadPagedReg",
                [](CComm& c) { return static_cast<CComm_KZT_Protocol&>(c).ReadPagedReg(2, 1, &v); }, 9);
            add(
                "WritePagedReg",
                [](CComm& c) { return static_cast<CComm_KZT_Protocol&>(c).WritePagedReg(2, 1, 1); }, 9);
            add(
                "EnterBootHandshake",
                [](CComm& c) { return static_cast<CComm_KZT_Protocol&>(c).EnterBootHandshake() ? 1 : 0; }, 0);
        }
    }
    // The boot-loader, ROM-loader and debug operations of the base class, once. The bool ones
    // answer false (0). A few answer 12 for every failure, as the callers expect of them. The unlock
    // sequences A to D do not look at the device and are left out.
    const auto base = maker<CComm_Corvana>();
    // The fixed "base " prefix keeps these names distinct from the loop's, for example "base
    // SoftReset" beside "IIC_Standard SoftReset". Every case added here runs on a CComm_Corvana
    // object.
    const auto add = [&](std::string op, std::function<int(CComm&)> f, int expected) {
        out.push_back({"base " + op, base, std::move(f), expected});
    };
    // Static for the same reason as the scratch variables in the loop. Larger buffers serve the
    // flash, memory and ADC operations, and one buffer may be passed as both input and output
    // across cases.
    static std::uint8_t buf[512];
    static std::uint16_t id;
    static std::int32_t nibbles[256];
    static std::uint32_t bytes[128];
    add(
        "EnterBoot7902", [](CComm& c) { return c.EnterBoot7902(0, false) ? 1 : 0; }, 0);
    add(
        "EnterBoot7903", [](CComm& c) { return c.EnterBoot7903(0, true) ? 1 : 0; }, 0);
    add(
        "EnterBoot7904", [](CComm& c) { return c.EnterBoot7904(0, false) ? 1 : 0; }, 0);
    add(
        "EnterBoot7907", [](CComm& c) { return c.EnterBoot7907(0, true) ? 1 : 0; }, 0);
    add(
        "EnterBoot7906", [](CComm& c) { return c.EnterBoot7906(0, false) ? 1 : 0; }, 0);
    add(
        "EnterBoot7905", [](CComm& c) { return c.EnterBoot7905(0) ? 1 : 0; }, 0);
    add(
        "SoftReset", [](CComm& c) { return c.SoftReset() ? 1 : 0; }, 0);
    // Unlike the EnterBoot790x group, the two pin-driven entries return an int code, so they
    // expect 9 and not false.
    add(
        "EnterBootByPins", [](CComm& c) { return c.EnterBootByPins(5); }, 9);
    add(
        "EnterBootByPins50", [](CComm& c) { return c.EnterBootByPins50(5, 5); }, 9);
    add(
        "ReadBootId", [](CComm& c) { return c.ReadBootId(true, &id); }, 9);
    add(
        "FlashWriteEnable", [](CComm& c) { return c.FlashWriteEnable(false); }, 9);
    add(
        "FlashWriteDisable", [](CComm& c) { return c.FlashWriteDisable(true); }, 9);
    add(
        "EraseFlash60", [](CComm& c) { return c.EraseFlash60(false) ? 1 : 0; }, 0);
    add(
        "EraseFlash61", [](CComm& c) { return c.EraseFlash61(true) ? 1 : 0; }, 0);
    add(
        "WriteFlashPacket", [](CComm& c) { return c.WriteFlashPacket(4, true, 0, buf, false, 0) ? 1 : 0; },
        0);
    add(
        "WriteFlashPacket24", [](CComm& c) { return c.WriteFlashPacket24(0, true, buf, 4, true) ? 1 : 0; },
        0);
    add(
        "ReadFlash", [](CComm& c) { return c.ReadFlash(0, 4, buf); }, 9);
    add(
        "ReadFlashChecksum", [](CComm& c) { return c.ReadFlashChecksum(false, buf); }, 9);
    add(
        "BootReset", [](CComm& c) { return c.BootReset(false); }, 9);
    add(
        "WriteMainFlash", [](CComm& c) { return c.WriteMainFlash(4, 0, buf); }, 9);
    add(
        "WriteInfoFlash", [](CComm& c) { return c.WriteInfoFlash(4, 0, buf); }, 9);
    add(
        "ReadMainFlash", [](CComm& c) { return c.ReadMainFlash(0, 4, buf); }, 9);
    add(
        "ReadInfoFlash", [](CComm& c) { return c.ReadInfoFlash(0, 4, buf); }, 9);
    add(
        "EraseMainFlash", [](CComm& c) { return c.EraseMainFlash(); }, 9);
    add(
        "EraseInfoFlash", [](CComm& c) { return c.EraseInfoFlash(); }, 9);
    // The one case in this second part that expects 12; SendXmodemEot right after it reports the
    // plain 9.
    add(
        "SendXmodemBlock", [](CComm& c) { return c.SendXmodemBlock(1, buf); }, 12);
    add(
        "SendXmodemEot", [](CComm& c) { return c.SendXmodemEot(); }, 9);
    // The argument picks the way in, true for the pins and false for the command. Both ways must
    // stop at the missing device.
    add(
        "EnterDebugMode_by_pins", [](CComm& c) { return c.EnterDebugMode(true); }, 9);
    add(
        "EnterDebugMode_by_command", [](CComm& c) { return c.EnterDebugMode(false); }, 9);
    add(
        "EnterDebugModeByPins", [](CComm& c) { return c.EnterDebugModeByPins(); }, 9);
    add(
        "PulseResetPins", [](CComm& c) { return c.PulseResetPins(); }, 9);
    add(
        "ReadFlashArea", [](CComm& c) { return c.ReadFlashArea(4, 0, true, buf); }, 9);
    add(
        "ReadFlashArea2K", [](CComm& c) { return c.ReadFlashArea2K(4, 0, false, buf); }, 9);
    add(
        "ReadFlashAreaWords", [](CComm& c) { return c.ReadFlashAreaWords(4, 0, true, buf); }, 9);
    add(
        "WriteFlashArea", [](CComm& c) { return c.WriteFlashArea(4, true, 0, buf); }, 9);
    add(
        "WriteFlashArea2K", [](CComm& c) { return c.WriteFlashArea2K(4, false, 0, buf); }, 9);
    add(
        "WriteFlashAreaF0", [](CComm& c) { return c.WriteFlashAreaF0(4, false, 0, buf); }, 9);
    add(
        "WriteFlashAreaF0Words", [](CComm& c) { return c.WriteFlashAreaF0Words(4, false, 0, buf); }, 9);
    add(
        "WriteConfigPacket", [](CComm& c) { return c.WriteConfigPacket(0, buf) ? 1 : 0; }, 0);
    add(
        "ReadPram", [](CComm& c) { return c.ReadPram(4, 0, buf); }, 9);
    add(
        "WritePram", [](CComm& c) { return c.WritePram(4, 0, buf); }, 9);
    add(
        "SendCmd0A", [](CComm& c) { return c.SendCmd0A(); }, 9);
    add(
        "SendCmd0B", [](CComm& c) { return c.SendCmd0B(); }, 9);
    add(
        "ReadSfr", [](CComm& c) { return c.ReadSfr(0xF6, buf); }, 9);
    add(
        "WriteSfrF6", [](CComm& c) { return c.WriteSfrF6(true); }, 9);
    add(
        "WriteXramWord", [](CComm& c) { return c.WriteXramWord(0x1234, 1); }, 9);
    add(
        "ReadXramWord", [](CComm& c) { return c.ReadXramWord(0x1234, &id); }, 9);
    add(
        "InitSfrSetE", [](CComm& c) { return c.InitSfrSetE(true); }, 9);
    add(
        "DebugSfrSequenceA", [](CComm& c) { return c.DebugSfrSequenceA(); }, 9);
    add(
        "PrepareFlashMode", [](CComm& c) { return c.PrepareFlashMode(true); }, 9);
    add(
        "PrepareFlashModeB", [](CComm& c) { return c.PrepareFlashModeB(false); }, 9);
    add(
        "SetAdcMode", [](CComm& c) { return c.SetAdcMode(1, 8); }, 9);
    // The same buf stands in for three separate outputs, which works because nothing reads the
    // results.
    add(
        "ReadAdcPage", [](CComm& c) { return c.ReadAdcPage(buf, buf, buf, nibbles, bytes); }, 9);
    return out;
}

class NoDevice : public ::testing::TestWithParam<Case> {};

// One body serves every case: build a new object, run its single operation, compare the answer,
// then check that the link fields are unchanged.
TEST_P(NoDevice, AnswersWithoutTouchingTheBridge) {
    const Case& c = GetParam();
    auto comm = c.make();
    // ASSERT ends the test here, because with a non-zero handle the operation could reach a real
    // bridge and its answer would say nothing about the missing device.
    ASSERT_EQ(comm->m_hDevice, 0u);
    // Set explicitly so that the comparison after the operation starts from a known value and not
    // from whatever the constructor chose.
    comm->m_nInterface = kInterfaceI2c;
    EXPECT_EQ(c.op(*comm), c.expected);
    // Nothing it answered came from a link: the object kept its link fields.
    EXPECT_EQ(comm->m_nInterface, kInterfaceI2c);
    // The test never sets the address, so 0x70 is the value a new object starts with. A changed
    // default has to be changed here too.
    EXPECT_EQ(comm->m_nSlaveAddr, 0x70);
}

// GoogleTest calls cases() while registering the tests and keeps copies of the elements, so the
// returned vector need not live on.
INSTANTIATE_TEST_SUITE_P(EveryOperation, NoDevice, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<Case>& param) {
                             std::string n = param.param.name;
                             // Test names may hold only letters, digits and underscores, so
                             // "KZT_26Bytes_C SetGain" becomes "KZT_26Bytes_C_SetGain". Any other
                             // punctuation in a new case name would be rejected.
                             std::replace(n.begin(), n.end(), ' ', '_');
                             return n;
                         });

}  // namespace
