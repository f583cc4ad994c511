/*
 * Turns the link and panel records into a fixed byte sequence and back, and moves that sequence to
 * and from disk. Saving encodes in memory first and then replaces the file in one step. Loading
 * reads a bounded prefix, decodes it into copies, puts out-of-range fields back to start values
 * and only then assigns both records. The format has no field tags, so the write order in
 * EncodeSettingsFile and the read order in DecodeSettingsFile must stay the same, field for field
 * and width for width.
 */
#include "shell/settings/SettingsFile.h"

#include "core/SystemFileFormat.h"
#include "platform/BinaryArchive.h"
#include "platform/RegularFileRead.h"
#include "shell/FileUtils.h"
#include "shell/ShellLog.h"

#include <QFile>

namespace {

constexpr std::uint8_t kClosingByte = 1;

// Folds a 32-bit value to 0 or 1 before it is narrowed; a plain cast would turn 256 into 0 and
// lose the flag.
std::uint8_t flagByte(std::uint32_t value) {
    return value != 0 ? 1 : 0;
}

// Reads one flag byte, any value other than 0 as 1.
bool readFlag(platform::ArchiveReader& r, std::uint8_t& flag) {
    // Read into a local first, so a failed read leaves the caller's flag alone.
    std::uint8_t raw = 0;
    if (!r.readU8(raw)) {
        return false;
    }
    flag = flagByte(raw);
    return true;
}

// The names are string views without a promised terminator, so the length is passed along with the
// pointer.
void logReplaced(const QString& path, const std::vector<std::string_view>& names) {
    for (const auto name : names) {
        qCWarning(lcShell).noquote() << path << ": field"
                                     << QString::fromUtf8(name.data(), qsizetype(name.size()))
                                     << "out of range, start value used";
    }
}

}  // namespace

// Sizes add up to the header's constants: four numbers (16 bytes), three flags (19), seven numbers
// (47), the opened flag (48) and nine link bytes (57), then the closing byte (58). A change here
// needs both constants and the decoder changed too.
std::vector<std::uint8_t> EncodeSettingsFile(const LinkConf& link, const PanelConf& panel) {
    platform::ArchiveWriter w;
    w.writeU32(panel.nMaxPoints);
    w.writeU32(panel.nOrigin);
    w.writeU32(panel.nRxNum);
    w.writeU32(panel.nScreenMode);
    w.writeU8(flagByte(panel.bPointId));
    w.writeU8(flagByte(panel.bSwapXY));
    w.writeU8(flagByte(panel.bLengthByte));
    w.writeU32(panel.nTxNum);
    w.writeU32(panel.nUsbPid);
    w.writeU32(panel.nUsbVid);
    w.writeU32(panel.nWin7Mode);
    w.writeU32(panel.nMaxX);
    w.writeU32(panel.nMaxY);
    w.writeU32(panel.nZoom);
    // The link part starts here, at offset 47. The device handle is not written, since it means
    // nothing outside the running session.
    w.writeU8(flagByte(link.bOpened));
    w.writeU8(link.nClock);
    w.writeU8(link.nFwMajor);
    w.writeU8(link.nInterface);
    w.writeU8(link.nReadMode);
    w.writeU8(link.nFwMinor);
    w.writeU8(link.nSpiMode);
    w.writeU8(link.nProtocol);
    w.writeU8(link.nSlaveAddr);
    w.writeU8(link.nMaxPoints);
    w.writeU8(kClosingByte);
    return w.bytes();
}

bool DecodeSettingsFile(std::span<const std::uint8_t> bytes, LinkConf& link, PanelConf& panel) {
    // Starting from copies keeps the fields the file lacks, such as the device handle, and leaves
    // the caller's records alone if the data runs out.
    LinkConf l = link;
    PanelConf p = panel;
    platform::ArchiveReader r(bytes);
    // Single results are ignored; the check of r.ok() after the last field stands for the whole
    // sequence.
    r.readU32(p.nMaxPoints);
    r.readU32(p.nOrigin);
    r.readU32(p.nRxNum);
    r.readU32(p.nScreenMode);
    readFlag(r, p.bPointId);
    readFlag(r, p.bSwapXY);
    readFlag(r, p.bLengthByte);
    r.readU32(p.nTxNum);
    r.readU32(p.nUsbPid);
    r.readU32(p.nUsbVid);
    r.readU32(p.nWin7Mode);
    r.readU32(p.nMaxX);
    r.readU32(p.nMaxY);
    r.readU32(p.nZoom);
    readFlag(r, l.bOpened);
    r.readU8(l.nClock);
    r.readU8(l.nFwMajor);
    r.readU8(l.nInterface);
    r.readU8(l.nReadMode);
    r.readU8(l.nFwMinor);
    r.readU8(l.nSpiMode);
    r.readU8(l.nProtocol);
    r.readU8(l.nSlaveAddr);
    r.readU8(l.nMaxPoints);
    // The closing byte is not read: a file that ends before it loads all the same.
    if (!r.ok()) {
        return false;
    }
    link = l;
    panel = p;
    return true;
}

SettingsFileResult ReadSettingsFile(const QString& path, LinkConf& link, PanelConf& panel) {
    // Only the record is read, and only from a regular file: a FIFO or device picked in the file
    // dialog is refused before it is opened, so it can never block the dialog.
    const platform::RegularFileRead read = platform::readRegularFile(
        QFile::encodeName(path).toStdString(), kSettingsRecordBytes, platform::ReadExtent::Prefix);
    if (!read.ok()) {
        qCWarning(lcShell).noquote() << path << "not read:"
                                     << QString::fromStdString(
                                            platform::describe(read, kSettingsRecordBytes));
        return SettingsFileResult::OpenFailed;
    }
    // A second pair of copies is needed because decoding checks only the length: the caller must
    // not see raw values before the range checks below.
    LinkConf l = link;
    PanelConf p = panel;
    if (!DecodeSettingsFile(read.bytes, l, p)) {
        return SettingsFileResult::TooShort;
    }
    logReplaced(path, SanitizeLinkConf(l));
    logReplaced(path, SanitizePanelConf(p));
    link = l;
    panel = p;
    return SettingsFileResult::Loaded;
}

bool WriteSettingsFile(const QString& path, const LinkConf& link, const PanelConf& panel) {
    const std::vector<std::uint8_t> bytes = EncodeSettingsFile(link, panel);
    // QByteArray takes its own copy of the bytes, and any outcome other than Saved is reported as
    // false.
    return SaveFileAtomically(path, QByteArray(reinterpret_cast<const char*>(bytes.data()),
                                               static_cast<qsizetype>(bytes.size()))) ==
           FileSaveResult::Saved;
}
