#pragma once

#include "fwbuild/IniFile.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

// Conf_Hex.ini, the build configuration that the outside firmware build reads: the chip model,
// channel counts, voltage and gain, scan settings, host interface, the channels' trims, the panel
// pin order (section "Param") and seven function switches (section "Func"), all as text.
//
// The file is <start folder>/res/Conf_Hex.ini, created only when res/ exists. Its lines end in
// CR LF, as the build tool's own platform writes them; an existing file keeps the endings it has.
namespace confhex {

inline constexpr std::string_view kParam = "Param";
inline constexpr std::string_view kFunc = "Func";

// Section "Param", in the order a fresh file gets them.
inline constexpr std::string_view kChipVer = "CHIP_VER";
inline constexpr std::string_view kVoltageValue = "VOLTAGE_VALUE";
inline constexpr std::string_view kGainValue = "GAIN_VALUE";
inline constexpr std::string_view kNumTxLocal = "NUM_TX_LOCAL";
inline constexpr std::string_view kNumRxLocal = "NUM_RX_LOCAL";
inline constexpr std::string_view kScanMethod = "SCAN_METHOD";
inline constexpr std::string_view kScanSelect = "SCAN_SELECT";
inline constexpr std::string_view kCurrentNumberSupported = "CURRENT_NUMBER_SUPPORTED";
inline constexpr std::string_view kIicEn = "IICEN";
inline constexpr std::string_view kSpiEn = "SPIEN";
inline constexpr std::string_view kI2cSlaveAddr = "I2C_SLAVE_ADDR";
inline constexpr std::string_view kI2cProtocol = "CFG_SUPPORT_COM_I2C_PROTOCOL";
inline constexpr std::string_view kIoLevel = "IO_LEVEL_SELECTION";
inline constexpr std::string_view kTxCapValue = "TX_CAP_VALUE";
inline constexpr std::string_view kTxOffsetValue = "TX_OFFSET_VALUE";
inline constexpr std::string_view kRxCapValue = "RX_CAP_VALUE";
inline constexpr std::string_view kRxOffsetValue = "RX_OFFSET_VALUE";
inline constexpr std::string_view kTpTxOrder = "TP_TX_ORDER";
inline constexpr std::string_view kTpRxOrder = "TP_RX_ORDER";

// Section "Func": the switches of the function blocks "Gesture", "Auto Mapping", "Liftup Filter",
// "Water Clear", "Point Filter", "Big Area" and "Point ID", in this order.
inline constexpr std::array<std::string_view, 7> kFuncKeys = {
    "GESTURE_FUNC",         "AUTO_MAPPING",    "LIFTUP_FILTER", "WATER_CLEAR",
    "POINT_FILTER_PROCESS", "BIGAREA_PROCESS", "POINT_ID_PROC"};

// A switch is on with a single blank and off with two slashes.
inline constexpr std::string_view kOn = " ";
inline constexpr std::string_view kOff = "//";

// The chip models by chip version index.
inline constexpr std::array<std::string_view, 7> kChipModels = {"KR3705", "KR3805", "KR3707", "KR3807",
                                                                "KR3704", "KR3804", "KR3904"};

// The model name of a chip version index; empty for an index above 6.
std::string_view ChipModelName(int index);

// The value a read gives when the file, the section or the key is missing: "0" for SCAN_METHOD,
// "6" SCAN_SELECT, "5" CURRENT_NUMBER_SUPPORTED, "0x70" I2C_SLAVE_ADDR, "1"
// CFG_SUPPORT_COM_I2C_PROTOCOL, "0" IO_LEVEL_SELECTION, " " CHIP_VER and every "Func" switch;
// empty for the keys nobody reads.
std::string_view DefaultValue(std::string_view section, std::string_view key);

// A switch is off only when it holds exactly "//"; anything else, "" and " " included, is on.
bool IsOn(std::string_view value);

// "{12, 9, 30}": the values in decimal between braces, separated by comma and blank.
std::string TrimList(std::span<const std::uint8_t> values);

// <folder>/res/Conf_Hex.ini.
std::filesystem::path PathUnder(const std::filesystem::path& folder);

}  // namespace confhex

// The file at one path, read and written one value at a time or in batches.
class ConfHexFile {
public:
    explicit ConfHexFile(std::filesystem::path path) : m_path(std::move(path)) {}

    const std::filesystem::path& Path() const { return m_path; }

    // The stored value, or the key's default (confhex::DefaultValue).
    std::string Read(std::string_view section, std::string_view key) const;
    // One value on its own: read, change, write back.
    IniFileStatus Write(std::string_view section, std::string_view key, std::string_view value) const;

    // Several reads and writes on one reading of the file, written back once by Commit. Reads see
    // the batch's own writes, as separate reads and writes would.
    class Batch {
    public:
        explicit Batch(const std::filesystem::path& path) : m_edit(path) {}
        std::string Read(std::string_view section, std::string_view key) const;
        void Write(std::string_view section, std::string_view key, std::string_view value);
        IniFileStatus Commit() { return m_edit.Commit(); }

    private:
        IniFileEdit m_edit;
    };
    Batch Begin() const { return Batch(m_path); }

private:
    std::filesystem::path m_path;
};
