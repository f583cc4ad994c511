#pragma once

#include "core/Records.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

// The bridge settings file the settings dialog saves and loads: 58 bytes, panel record fields, then
// link record fields, then a closing byte of 1, every number little-endian, no header.

inline constexpr std::size_t kSettingsFileBytes = 58;
// What loading reads: everything but the closing byte.
inline constexpr std::size_t kSettingsRecordBytes = 57;

// Flag bytes are written as 1 for any value other than 0.
std::vector<std::uint8_t> EncodeSettingsFile(const LinkConf& link, const PanelConf& panel);

// Reads the record from the start of bytes into link and panel, fields the file does not hold
// keeping their values; flag bytes other than 0 become 1. Nothing is checked but the length: with
// fewer than kSettingsRecordBytes bytes, false and both records are left as they were.
bool DecodeSettingsFile(std::span<const std::uint8_t> bytes, LinkConf& link, PanelConf& panel);

enum class SettingsFileResult {
    Loaded,
    OpenFailed,  // missing or unreadable
    TooShort,    // ends inside the record; nothing taken from it
};

// Loads a settings file into link and panel: the whole record is read and its fields out of range
// put back to their start values (as System.sys's are) before anything is changed. Either both
// records take the file's values or neither changes.
SettingsFileResult ReadSettingsFile(const QString& path, LinkConf& link, PanelConf& panel);

// Writes the file whole or not at all (an existing file is kept on failure). False when nothing
// was written.
bool WriteSettingsFile(const QString& path, const LinkConf& link, const PanelConf& panel);
