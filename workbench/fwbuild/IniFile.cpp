/*
 * Keeps an INI file's text in memory between one read and one whole-file write. The constructor
 * reads the file and settles whether the edit starts empty, filled or unreadable; Get and Set then
 * touch only that copy. Commit combines the first refused Set, the changed flag and the unreadable
 * flag to decide whether to write and what to report. The two free functions run the same sequence
 * for a single value, so each call reads the file afresh.
 */
#include "fwbuild/IniFile.h"

#include "platform/RegularFileRead.h"

#include <cstring>
#include <system_error>

namespace {

const char* WriteErrorText(platform::FileWriteError error) {
    switch (error) {
        case platform::FileWriteError::NotRegularFile:
            return "it is not a regular file";
        case platform::FileWriteError::CreateFailed:
            return "the temporary file could not be made";
        case platform::FileWriteError::WriteFailed:
            return "writing failed";
        case platform::FileWriteError::SyncFailed:
            return "flushing to the disk failed";
        case platform::FileWriteError::RenameFailed:
            return "the new file could not take the old one's place";
        case platform::FileWriteError::NotOpen:
        case platform::FileWriteError::None:
            break;
    }
    return "writing failed";
}

}  // namespace

std::string IniFileStatus::Describe() const {
    switch (error) {
        case IniFileError::None:
            return {};
        case IniFileError::BadText:
            return "a line break in " + detail;
        case IniFileError::FolderMissing:
            return "its folder does not exist";
        case IniFileError::Unreadable:
            return "the file could not be read, so it was left as it is";
        case IniFileError::WriteFailed: {
            std::string text = WriteErrorText(write.error);
            // Zero means there is no system error to explain, so the text stands alone.
            if (write.systemError != 0) {
                text += " (" + std::string(std::strerror(write.systemError)) + ")";
            }
            return text;
        }
    }
    return {};
}

IniFileEdit::IniFileEdit(std::filesystem::path path) : m_path(std::move(path)) {
    const platform::RegularFileRead read = platform::readRegularFile(m_path.string(), kMaxFileBytes);
    // m_bUnreadable stays false here, so a later Commit may create the file.
    if (read.status == platform::RegularFileRead::Status::Missing) {
        return;
    }
    if (!read.ok()) {
        m_bUnreadable = true;
        return;
    }
    m_doc =
        IniDocument(std::string_view(reinterpret_cast<const char*>(read.bytes.data()), read.bytes.size()));
}

std::string IniFileEdit::Get(std::string_view section, std::string_view key, std::string_view def) const {
    std::string value = std::string(def);
    if (!m_bUnreadable) {
        if (auto stored = m_doc.Get(section, key)) {
            value = std::move(*stored);
        }
    }
    // The cut counts bytes and applies to def too: 300 bytes come back as the first 259, while the
    // document keeps the full value.
    if (value.size() > kMaxValueChars) {
        value.resize(kMaxValueChars);
    }
    return value;
}

bool IniFileEdit::Set(std::string_view section, std::string_view key, std::string_view value) {
    if (!m_doc.Set(section, key, value)) {
        // Later refusals don't replace the first one.
        if (m_refused.ok()) {
            m_refused.error = IniFileError::BadText;
            m_refused.detail = std::string(section) + "/" + std::string(key);
        }
        return false;
    }
    // Set without comparing old and new values, so storing an equal value still makes Commit
    // write.
    m_bChanged = true;
    return true;
}

IniFileStatus IniFileEdit::Commit() {
    IniFileStatus status = m_refused;
    if (!m_bChanged) {
        return status;
    }
    IniFileStatus written;
    std::error_code ec;
    // The folder check takes an error code, so a failed lookup counts as a missing folder instead
    // of throwing. A bare file name has an empty parent path and is checked against ".".
    if (m_bUnreadable) {
        written.error = IniFileError::Unreadable;
    } else if (!std::filesystem::is_directory(m_path.parent_path().empty() ? "." : m_path.parent_path(),
                                              ec)) {
        written.error = IniFileError::FolderMissing;
    } else {
        written.write = platform::writeFileAtomically(m_path, m_doc.Text());
        if (!written.write.ok()) {
            written.error = IniFileError::WriteFailed;
        }
    }
    // After a failed write the flag stays set, so another Commit tries again.
    if (written.ok()) {
        m_bChanged = false;
    }
    return status.ok() ? written : status;
}

std::string ReadIniString(const std::filesystem::path& path, std::string_view section, std::string_view key,
                          std::string_view def) {
    return IniFileEdit(path).Get(section, key, def);
}

IniFileStatus WriteIniString(const std::filesystem::path& path, std::string_view section,
                             std::string_view key, std::string_view value) {
    IniFileEdit edit(path);
    // The result can be ignored: a refusal leaves nothing changed, and Commit returns it as
    // BadText.
    edit.Set(section, key, value);
    return edit.Commit();
}
