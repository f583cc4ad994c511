/*
 * Supplies the defaults and text forms of the build configuration and passes reads and writes on
 * to the INI helpers. ConfHexFile works on the path for each single value, while its Batch works
 * on one m_edit; both take their fallback from DefaultValue, so they agree on a missing key.
 */
#include "fwbuild/ConfHexIni.h"

namespace confhex {

namespace {

struct KeyDefault {
    std::string_view section;
    std::string_view key;
    std::string_view value;
};

constexpr KeyDefault kDefaults[] = {
    {kParam, kScanMethod, "0"},      {kParam, kScanSelect, "6"},  {kParam, kCurrentNumberSupported, "5"},
    {kParam, kI2cSlaveAddr, "0x70"}, {kParam, kI2cProtocol, "1"}, {kParam, kIoLevel, "0"},
    {kParam, kChipVer, " "},
};

}  // namespace

std::string_view ChipModelName(int index) {
    // The sign is tested first, since a negative index would turn into a huge one in the cast.
    if (index < 0 || static_cast<std::size_t>(index) >= kChipModels.size()) {
        return {};
    }
    return kChipModels[static_cast<std::size_t>(index)];
}

std::string_view DefaultValue(std::string_view section, std::string_view key) {
    // The key is not looked at here, so a missing switch, even an unknown one, counts as on.
    if (section == kFunc) {
        return kOn;
    }
    for (const KeyDefault& d : kDefaults) {
        if (d.section == section && d.key == key) {
            return d.value;
        }
    }
    return {};
}

bool IsOn(std::string_view value) {
    return value != kOff;
}

std::string TrimList(std::span<const std::uint8_t> values) {
    std::string text = "{";
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0) {
            text += ", ";
        }
        // to_string takes the byte as an int, so 12 becomes "12" and not a character; an empty
        // span gives "{}".
        text += std::to_string(values[i]);
    }
    text += "}";
    return text;
}

std::filesystem::path PathUnder(const std::filesystem::path& folder) {
    return folder / "res" / "Conf_Hex.ini";
}

}  // namespace confhex

std::string ConfHexFile::Read(std::string_view section, std::string_view key) const {
    return ReadIniString(m_path, section, key, confhex::DefaultValue(section, key));
}

IniFileStatus ConfHexFile::Write(std::string_view section, std::string_view key,
                                 std::string_view value) const {
    return WriteIniString(m_path, section, key, value);
}

std::string ConfHexFile::Batch::Read(std::string_view section, std::string_view key) const {
    return m_edit.Get(section, key, confhex::DefaultValue(section, key));
}

void ConfHexFile::Batch::Write(std::string_view section, std::string_view key, std::string_view value) {
    m_edit.Set(section, key, value);
}
