#pragma once

#include "fwbuild/IniDocument.h"
#include "platform/AtomicFile.h"

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

// An INI file on disk, read and changed through an IniDocument. Nothing keeps the file open: an
// IniFileEdit reads it when it is made and writes it back, whole and atomically, on Commit.
//
// A missing file reads as an empty one. A file that exists but cannot be read (no regular file,
// larger than kMaxFileBytes, a read error) gives every read its default and is never written over,
// so an operator's file is not lost to a passing fault.
// The file is created only when its folder exists; no folder is made for it.

// Why a write did not happen.
enum class IniFileError {
    None,
    BadText,        // a name or value holds a line break (or would not stay one entry)
    FolderMissing,  // the file's folder does not exist
    Unreadable,     // the file exists but could not be read, so it is left alone
    WriteFailed,    // the new file could not be put in place (see write)
};

struct IniFileStatus {
    IniFileError error = IniFileError::None;
    platform::FileWriteStatus write;  // the atomic write's own result, for WriteFailed
    std::string detail;               // for BadText: the section and key refused

    bool ok() const { return error == IniFileError::None; }
    // "the folder ... does not exist", "a line break in Param/CHIP_VER", ... for a status line.
    std::string Describe() const;
};

class IniFileEdit {
public:
    // Reads of a value give at most this many characters, as the profile functions' 260-byte
    // buffers did.
    static constexpr std::size_t kMaxValueChars = 259;
    // Far more than a build configuration holds.
    static constexpr std::size_t kMaxFileBytes = 1024 * 1024;

    explicit IniFileEdit(std::filesystem::path path);

    const std::filesystem::path& Path() const { return m_path; }

    // The stored value (its first kMaxValueChars characters), or def when the file, the section or
    // the key is missing or the file could not be read.
    std::string Get(std::string_view section, std::string_view key, std::string_view def) const;

    // Changes the value in memory. A name or value with a line break is refused (false): the
    // change is left out and Commit reports it.
    bool Set(std::string_view section, std::string_view key, std::string_view value);

    // Writes the file when anything changed. Reports the first refused Set, else the write's
    // result; after a refused Set the accepted changes are still written.
    IniFileStatus Commit();

private:
    std::filesystem::path m_path;
    IniDocument m_doc;
    bool m_bUnreadable = false;
    bool m_bChanged = false;
    IniFileStatus m_refused;
};

// One value of the file, read on its own.
std::string ReadIniString(const std::filesystem::path& path, std::string_view section, std::string_view key,
                          std::string_view def);
// One value of the file, written on its own.
IniFileStatus WriteIniString(const std::filesystem::path& path, std::string_view section,
                             std::string_view key, std::string_view value);
