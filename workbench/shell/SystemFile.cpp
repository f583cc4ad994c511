/*
 * Moves the link and panel records between a fixed-layout file and the globals g_LinkConf and
 * g_PanelConf. Loading reads the file, corrects fields that are out of range, then passes the
 * values on to the bridge library and the protocol objects. Saving encodes both records and
 * replaces the file. The protocol objects have to exist before loading, or they do not receive the
 * values.
 */
#include "shell/SystemFile.h"

#include "core/SystemFileFormat.h"
#include "hidbridge.h"
#include "platform/RegularFileRead.h"
#include "shell/AppPaths.h"
#include "shell/CommTable.h"
#include "shell/FileUtils.h"
#include "shell/ShellLog.h"

#include <QFile>
#include <QFileInfo>

#include <span>

bool ReadSystemFile(const QString& path, LinkConf& link, PanelConf& panel) {
    // A file that may not be written is left alone, as is anything that is not a regular file:
    // that is never opened, so a FIFO or device in its place cannot block the start.
    if (!QFileInfo(path).isWritable()) {
        return false;
    }
    const platform::RegularFileRead read = platform::readRegularFile(
        QFile::encodeName(path).toStdString(), kSystemFileBytes, platform::ReadExtent::Prefix);
    if (!read.ok()) {
        qCWarning(lcShell).noquote() << path << "not read:"
                                     << QString::fromStdString(platform::describe(read, kSystemFileBytes));
        return false;
    }
    // Reached only after a successful read, so a failed one leaves both records untouched.
    DecodeSystemFile(read.bytes, link, panel);
    return true;
}

bool WriteSystemFile(const QString& path, const LinkConf& link, const PanelConf& panel) {
    const SystemFileBytes bytes = EncodeSystemFile(link, panel);
    return SaveFileAtomically(path, QByteArray(reinterpret_cast<const char*>(bytes.data()),
                                               static_cast<qsizetype>(bytes.size()))) ==
           FileSaveResult::Saved;
}

void LoadSystemFile() {
    LoadSystemFileFrom(SystemFilePath());
}

void LoadSystemFileFrom(const QString& path) {
    // When the read fails, the range check is skipped but the steps below still run, passing on
    // whatever the records already hold.
    if (ReadSystemFile(path, g_LinkConf, g_PanelConf)) {
        auto replaced = SanitizeLinkConf(g_LinkConf);
        const auto panelReplaced = SanitizePanelConf(g_PanelConf);
        // Both checks return the names of the fields they replaced; joined, they give one warning
        // per field.
        replaced.insert(replaced.end(), panelReplaced.begin(), panelReplaced.end());
        for (const auto name : replaced) {
            qCWarning(lcShell).noquote()
                << path << ": field" << QString::fromUtf8(name.data(), qsizetype(name.size()))
                << "out of range, start value used";
        }
    }
    // The ids go out after the range check, so the bridge gets corrected values, cut to 16 bits.
    KV_SetUsbPidVid(static_cast<std::uint16_t>(g_PanelConf.nUsbPid),
                    static_cast<std::uint16_t>(g_PanelConf.nUsbVid));
    if (CComm* comm = CurrentComm()) {
        comm->m_nInterface = g_LinkConf.nInterface;
    }
    // This comes last because it copies the link record as it stands, corrections included.
    SyncCommParams();
}

bool SaveSystemFile() {
    return SaveSystemFileTo(SystemFilePath());
}

bool SaveSystemFileTo(const QString& path) {
    const bool saved = WriteSystemFile(path, g_LinkConf, g_PanelConf);
    if (!saved) {
        // Logged as information, which the category drops by default, so the return value is what
        // tells a caller that the save failed.
        qCInfo(lcShell).noquote() << path << "not saved";
    }
    return saved;
}
